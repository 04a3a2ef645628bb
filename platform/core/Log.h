#pragma once
// The developer log. Error lines are kept so tests and the driver can read what went wrong;
// every line also goes to stderr (never stdout, which belongs to the driver).

#include <string>
#include <string_view>
#include <vector>

namespace kf {

class Log {
  public:
    static void Error(std::string_view line);
    static void Info(std::string_view line);
    // Error lines logged since the last call, oldest first.
    static std::vector<std::string> TakeErrors();
    // Silences stderr echo (tests that provoke errors on purpose keep their output readable).
    static void SetEcho(bool echo);
};

}  // namespace kf
