#include "platform/core/Value.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Utf8.h"

namespace kf {
namespace {

const std::string EMPTY_STRING;
const Value::Array EMPTY_ARRAY;
const Value::Members EMPTY_MEMBERS;
const Value NULL_VALUE;

nlohmann::ordered_json ToJson(const Value& v) {
    if (v.IsNull()) return nullptr;
    if (v.IsBool()) return v.AsBool();
    if (v.IsInt()) return v.AsInt();
    if (v.IsNumber()) {
        double d = v.AsNumber();
        if (!std::isfinite(d)) return nullptr;
        return d;
    }
    if (v.IsString()) return v.AsString();
    if (v.IsArray()) {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (const auto& item : v.Items())
            a.push_back(ToJson(item));
        return a;
    }
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& [key, item] : v.Fields())
        o[key] = ToJson(item);
    return o;
}

Value FromJson(const nlohmann::ordered_json& j) {
    switch (j.type()) {
        case nlohmann::ordered_json::value_t::boolean:
            return Value(j.get<bool>());
        case nlohmann::ordered_json::value_t::number_integer:
            return Value(static_cast<long long>(j.get<std::int64_t>()));
        case nlohmann::ordered_json::value_t::number_unsigned: {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
            return Value(static_cast<long long>(u));
        }
        case nlohmann::ordered_json::value_t::number_float:
            return Value(j.get<double>());
        case nlohmann::ordered_json::value_t::string:
            return Value(j.get<std::string>());
        case nlohmann::ordered_json::value_t::array: {
            Value a = Value::MakeArray();
            for (const auto& item : j)
                a.Push(FromJson(item));
            return a;
        }
        case nlohmann::ordered_json::value_t::object: {
            Value o = Value::MakeObject();
            for (auto it = j.begin(); it != j.end(); ++it)
                o.Set(it.key(), FromJson(it.value()));
            return o;
        }
        default:
            return Value();
    }
}

}  // namespace

std::int64_t Value::AsInt(std::int64_t fallback) const {
    if (IsInt()) return std::get<std::int64_t>(data);
    return fallback;
}

double Value::AsNumber(double fallback) const {
    if (IsInt()) return static_cast<double>(std::get<std::int64_t>(data));
    if (std::holds_alternative<double>(data)) return std::get<double>(data);
    return fallback;
}

const std::string& Value::AsString() const {
    return IsString() ? std::get<std::string>(data) : EMPTY_STRING;
}
const Value::Array& Value::Items() const {
    return IsArray() ? std::get<Array>(data) : EMPTY_ARRAY;
}
const Value::Members& Value::Fields() const {
    return IsObject() ? std::get<Members>(data) : EMPTY_MEMBERS;
}

std::size_t Value::Size() const {
    if (IsArray()) return Items().size();
    if (IsObject()) return Fields().size();
    return 0;
}

const Value& Value::operator[](std::size_t index) const {
    const auto& items = Items();
    return index < items.size() ? items[index] : NULL_VALUE;
}

const Value* Value::Find(std::string_view key) const {
    for (const auto& [name, item] : Fields())
        if (name == key) return &item;
    return nullptr;
}

Value* Value::Find(std::string_view key) {
    if (!IsObject()) return nullptr;
    for (auto& [name, item] : std::get<Members>(data))
        if (name == key) return &item;
    return nullptr;
}

Value& Value::Set(std::string_view key, Value value) {
    if (!IsObject()) data = Members{};
    if (Value* existing = Find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    auto& members = std::get<Members>(data);
    members.emplace_back(std::string(key), std::move(value));
    return members.back().second;
}

Value& Value::Push(Value value) {
    if (!IsArray()) data = Array{};
    auto& items = std::get<Array>(data);
    items.push_back(std::move(value));
    return items.back();
}

std::string Value::Dump() const {
    return ToJson(*this).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<Value> Value::Parse(std::string_view text, std::string* error) {
    try {
        // Broken UTF-8 from outside is read with the bad bytes replaced rather than refused.
        if (!Utf8::IsValid(text)) {
            std::string clean = Utf8::Sanitize(text);
            return FromJson(nlohmann::ordered_json::parse(clean.begin(), clean.end()));
        }
        return FromJson(nlohmann::ordered_json::parse(text.begin(), text.end()));
    } catch (const nlohmann::ordered_json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace kf
