#include "Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace kanafall::server {

namespace {

std::mutex logMutex;

void Write(const char* level, std::string_view message) {
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = std::string(stamp) + " " + level + " " + std::string(message) + "\n";
    std::lock_guard lock(logMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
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
