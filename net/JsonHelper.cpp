/*
 * Pulls the auth record out of a list body by way of AuthWrapper.
 */
#include "net/JsonHelper.h"

std::optional<AuthResponse> JsonHelper::AuthFromJson(std::string_view json) {
    if (json.empty()) return std::nullopt;
    auto wrapper = kf::JsonRecord::Read<AuthWrapper>(json);
    if (!wrapper) return std::nullopt;
    return wrapper->auth;
}
