#pragma once
// Reads the list answers of the game server: {"auth": AuthResponse, "data": [records]}.
// The same body is read twice: once for "auth" when the answer arrives, once for "data" by the
// screen that shows the list.

#include <optional>
#include <string_view>
#include <vector>

#include "net/AuthResponse.h"
#include "net/AuthWrapper.h"
#include "net/Wrapper.h"
#include "platform/core/JsonRecord.h"

class JsonHelper {
  public:
    // The records of the body's "data" array, in array order; empty when "data" is missing or
    // not an array. Nothing at all for an empty body (a failed connection) or one that is not a
    // JSON object: the caller's handling stops there.
    template <class T>
    static std::optional<std::vector<T>> FromJson(std::string_view json) {
        if (json.empty()) return std::nullopt;
        auto wrapper = kf::JsonRecord::Read<Wrapper<T>>(json);
        if (!wrapper) return std::nullopt;
        return std::move(wrapper->data);
    }

    // The body's "auth" record; every field at its default (so `success` false) when "auth" is
    // missing. Nothing for a body that is not a JSON object.
    static std::optional<AuthResponse> AuthFromJson(std::string_view json);
};
