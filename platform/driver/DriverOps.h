#pragma once
// Ops the game adds to the driver (for example "start_game"). A handler gets the whole request
// and returns the answer's extra fields as an object; it throws DriverError for ok:false.

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/core/Value.h"

namespace kf {

class DriverError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DriverOps {
  public:
    using Handler = std::function<Value(const Value& request)>;
    static void Register(const std::string& op, Handler handler);
    static const Handler* Find(const std::string& op);
};

}  // namespace kf
