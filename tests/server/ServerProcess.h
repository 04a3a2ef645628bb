#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kanafall::test {

// A kanafall-server child process: `serve` on 127.0.0.1 with --port 0, or one operator command.
class ServerProcess {
  public:
    struct Outcome {
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    explicit ServerProcess(std::filesystem::path dataDir) : dataDir(std::move(dataDir)) {}
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts `serve` and waits for its "listening on" line; false if it never comes.
    bool Start(const std::vector<std::string>& extra = {}, bool withApiToken = true);
    // SIGTERM, then waits; returns the exit code (-1 when it died by a signal).
    int Stop();
    // SIGKILL, as a crash or an out-of-memory kill ends it, then waits.
    void Kill();

    int Port() const { return port; }
    pid_t Pid() const { return pid; }
    // From /proc: the most memory the server has held (VmHWM), in KiB.
    long PeakMemoryKiB() const;
    const std::string& ListeningLine() const { return line; }
    std::string Log() const;
    const std::filesystem::path& DataDir() const { return dataDir; }

    // Runs `kanafall-server COMMAND --data-dir DIR args...` with `input` on stdin, on the store
    // `serve` was given (its --database).
    Outcome Command(const std::vector<std::string>& args, const std::string& input = "") const;

    static const char* Binary();
    static constexpr const char* API_TOKEN = "0123abcd-4567-89ef-0123-456789abcdef";

  private:
    std::filesystem::path dataDir;
    pid_t pid = -1;
    int port = 0;
    std::string line;
    std::vector<std::string> storeFlags;
};

}  // namespace kanafall::test
