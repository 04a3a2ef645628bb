#include "Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include <unistd.h>

namespace kanafall::server {

namespace {

// Control characters from outside (a path with %0A or an escape sequence) could forge log lines or
// drive the operator's terminal: they are written as \xNN, C1 controls as \u00NN.
std::string Escaped(std::string_view text) {
    static const char* HEX = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == '\\') {
            out += '\\';
            if (c == '\\') {
                out += '\\';
                continue;
            }
            out += 'x';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            auto d = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += HEX[d >> 4];
            out += HEX[d & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void Write(const char* level, std::string_view message) {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = std::string(stamp) + " " + level + " " + Escaped(message) + "\n";
    // One write per line: lines from several threads do not interleave, and no thread waits on a
    // lock to log.
    for (size_t at = 0; at < line.size();) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + at, line.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
}

}  // namespace

void Log::Info(std::string_view message) {
    Write("info", message);
}
void Log::Warn(std::string_view message) {
    Write("warn", message);
}
void Log::Error(std::string_view message) {
    Write("error", message);
}

}  // namespace kanafall::server
