/*
 * Log lines go to stderr while echo is on; error lines are also kept in one program-wide list,
 * echo or not, until TakeErrors swaps it for an empty one.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace kf {
namespace {
std::vector<std::string>& ErrorLines() {
    static std::vector<std::string> lines;
    return lines;
}
bool& Echo() {
    static bool echo = true;
    return echo;
}
}  // namespace

void Log::Error(std::string_view line) {
    ErrorLines().emplace_back(line);
    // A string_view need not end in a zero byte, so the length goes along.
    if (Echo()) std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(line.size()), line.data());
}

void Log::Info(std::string_view line) {
    if (Echo()) std::fprintf(stderr, "[info] %.*s\n", static_cast<int>(line.size()), line.data());
}

std::vector<std::string> Log::TakeErrors() {
    std::vector<std::string> taken;
    taken.swap(ErrorLines());
    return taken;
}

void Log::SetEcho(bool echo) {
    Echo() = echo;
}

}  // namespace kf
