#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kanafall::server {

// The one `serve` of a data directory holds DIR/serve.lock (flock) for its life, with its pid and
// address written in it, so a second one can say which server it collided with.
class DataDirLock {
  public:
    class Taken : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // Throws Taken, naming the holder, when another process holds the directory.
    explicit DataDirLock(const std::filesystem::path& dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Records where this server listens, for the message a second one gives.
    void Describe(const std::string& address);

  private:
    std::filesystem::path file;
    int fd = -1;
};

}  // namespace kanafall::server
