/*
 * Guards a data directory with an exclusive flock on serve.lock. The lock alone decides who owns
 * the directory; the text in the file only feeds the message, so a file left behind by a dead
 * process blocks nobody.
 */
#include "DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kanafall::server {

namespace {

std::string Contents(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    off_t at = 0;
    while ((n = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
        text.pop_back();
    return text;
}

void Rewrite(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) return;
    (void)!::pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

DataDirLock::DataDirLock(const std::filesystem::path& dir) : file(dir / "serve.lock") {
    // O_CLOEXEC keeps a program started with exec from inheriting the descriptor, and with it the
    // lock.
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::string holder = Contents(fd);
        ::close(fd);
        fd = -1;
        // Empty text means the holder has the lock but has not written its pid yet.
        throw Taken("another kanafall-server (" + (holder.empty() ? std::string("starting") : holder) +
                    ") is serving " + dir.string());
    }
    Rewrite(fd, "pid " + std::to_string(::getpid()) + "\n");
}

DataDirLock::~DataDirLock() {
    if (fd < 0) return;
    // Cleared while the lock is still held, so the next holder's text cannot be wiped.
    Rewrite(fd, "");
    ::close(fd);
}

void DataDirLock::Describe(const std::string& address) {
    Rewrite(fd, "pid " + std::to_string(::getpid()) + ", " + address + "\n");
}

}  // namespace kanafall::server
