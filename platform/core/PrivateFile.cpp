#include "platform/core/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

namespace kf {
namespace {

// Reads errno at the moment of the call, so it must run before any other call that may change it.
std::string ErrnoText() {
    return std::strerror(errno);
}

// Creates the missing folders of `folder`, each private to the player.
bool MakeFolders(const std::filesystem::path& folder) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
        // The browser's file system answers EINVAL, not EEXIST, for its root: a folder that is
        // there is enough.
        struct stat info {};
        if (::stat(built.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // One write may take only part: if it accepts 4 of 10 bytes, data moves on by 4 and left
        // drops to 6.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool PrivateFile::Write(const std::filesystem::path& file, const std::string& text, const std::string& what) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (!MakeFolders(folder)) {
        Log::Error(what + " folder could not be made (" + ErrnoText() + "): " + folder.string());
        return false;
    }
    const std::string temp = file.string() + ".tmp";
    // Not blocking: a named pipe left there would wait for a reader (a regular file never waits).
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        Log::Error(what + " could not be written (" + ErrnoText() + "): " + temp);
        return false;
    }
    // The temp file may be left over from a writer that was killed, with another mode.
    const bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    const std::string failure = ok ? "" : ErrnoText();
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        Log::Error(what + " could not be written (" + (ok ? ErrnoText() : failure) + "): " + file.string());
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is only durable once the folder is on disk.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

PrivateFile::Contents PrivateFile::Load(const std::filesystem::path& file, std::size_t maxBytes) {
    Contents contents;
    const auto unreadable = [&contents](std::string fault) {
        contents.state = Contents::State::Unreadable;
        contents.text.clear();
        contents.fault = std::move(fault);
        return contents;
    };
    // Not blocking: a named pipe there would wait for a writer; it is refused below as no regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return contents;
        return unreadable(ErrnoText());
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return unreadable("not a regular file of at most " + std::to_string(maxBytes) + " bytes");
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string fault = ErrnoText();
            ::close(fd);
            return unreadable(fault);
        }
        if (n == 0) break;
        contents.text.append(buffer, static_cast<std::size_t>(n));
        // It may have grown since the look.
        if (contents.text.size() > maxBytes) {
            ::close(fd);
            return unreadable("longer than " + std::to_string(maxBytes) + " bytes");
        }
    }
    ::close(fd);
    contents.state = Contents::State::Read;
    return contents;
}

void PrivateFile::Remove(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        Log::Error("File could not be removed (" + ErrnoText() + "): " + file.string());
}

}  // namespace kf
