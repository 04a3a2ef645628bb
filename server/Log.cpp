#include "Log.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include <unistd.h>

#include "common/Utf8.h"

namespace kanafall::server {

namespace {

// Text from outside (a path with %0A, an escape sequence, bytes that are not UTF-8, a character
// that turns the rest of the line around) could forge log lines, drive the operator's terminal
// or make a line read otherwise than it is: control characters are written as \xNN, C1 controls
// and the bidirectional embeddings, overrides and isolates as \u00NN and \u20NN, and each byte
// that is not part of well-formed UTF-8 as \xNN.
std::string Escaped(std::string_view text) {
    static const char* HEX = "0123456789abcdef";
    auto hex = [](std::string& out, unsigned value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            out += HEX[(value >> shift) & 15];
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t point = 0;
        size_t length = kf::Utf8::Decode(text, i, point);
        if (length == 0) {
            out += "\\x";
            hex(out, static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        if (point == '\\') {
            out += "\\\\";
        } else if (point < 0x20 || point == 0x7F) {
            out += "\\x";
            hex(out, static_cast<unsigned>(point), 2);
        } else if ((point >= 0x80 && point <= 0x9F) || (point >= 0x202A && point <= 0x202E) ||
                   (point >= 0x2066 && point <= 0x2069)) {
            out += "\\u";
            hex(out, static_cast<unsigned>(point), 4);
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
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
