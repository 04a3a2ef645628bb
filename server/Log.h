#pragma once

#include <string_view>

namespace kanafall::server {

// Operator log on stderr, one line per event, with a UTC time stamp. Never given secrets.
class Log {
  public:
    static void Info(std::string_view message);
    static void Warn(std::string_view message);
    static void Error(std::string_view message);
};

}  // namespace kanafall::server
