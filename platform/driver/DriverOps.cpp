/*
 * Maps op names to handlers; registering a name again replaces its handler, and unknown names give
 * null.
 */
#include "platform/driver/DriverOps.h"

#include <map>

namespace kf {
namespace {
// Built on first call, so handlers can be registered during static initialisation.
std::map<std::string, DriverOps::Handler>& Table() {
    static std::map<std::string, DriverOps::Handler> table;
    return table;
}
}  // namespace

void DriverOps::Register(const std::string& op, Handler handler) {
    Table()[op] = std::move(handler);
}

const DriverOps::Handler* DriverOps::Find(const std::string& op) {
    auto it = Table().find(op);
    return it == Table().end() ? nullptr : &it->second;
}

}  // namespace kf
