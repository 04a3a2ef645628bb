#include "platform/core/Value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/core/Utf8.h"

namespace kf {
namespace {

const std::string EMPTY_STRING;
const Value::Array EMPTY_ARRAY;
const Value::Members EMPTY_MEMBERS;
const Value NULL_VALUE;

// JSON text written straight from the tree, byte for byte as the JSON library would write it
// (compact, UTF-8 kept, its number format), without building its tree first.
void WriteNumber(double d, std::string& out) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // The shortest digits that read back the same, then laid out as the library lays them out:
    // plain up to 15 integer digits or down to 4 leading zeros, else d.ddde+XX.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    if (ec != std::errc()) {
        out += "null";
        return;
    }
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    int k = static_cast<int>(digits.size());
    int n = exponent + 1;  // the decimal point sits after n digits
    constexpr int MIN_EXP = -4;
    constexpr int MAX_EXP = 15;
    if (k <= n && n <= MAX_EXP) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= MAX_EXP) {
        out.append(digits, 0, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits, static_cast<std::size_t>(n));
    } else if (MIN_EXP < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        int x = n - 1;
        out += x < 0 ? '-' : '+';
        x = std::abs(x);
        if (x < 10) out += '0';
        out += std::to_string(x);
    }
}

void WriteString(const std::string& s, std::string& out) {
    if (!Utf8::IsValid(s)) {
        // Rare: the library's own replacement of bad bytes.
        out +=
            nlohmann::ordered_json(s).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        return;
    }
    static const char HEX[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

void Write(const Value& v, std::string& out) {
    if (v.IsNull()) {
        out += "null";
    } else if (v.IsBool()) {
        out += v.AsBool() ? "true" : "false";
    } else if (v.IsInt()) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.AsInt());
        out.append(buf, end);
    } else if (v.IsNumber()) {
        WriteNumber(v.AsNumber(), out);
    } else if (v.IsString()) {
        WriteString(v.AsString(), out);
    } else if (v.IsArray()) {
        out += '[';
        bool first = true;
        for (const auto& item : v.Items()) {
            if (!first) out += ',';
            first = false;
            Write(item, out);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : v.Fields()) {
            if (!first) out += ',';
            first = false;
            WriteString(key, out);
            out += ':';
            Write(item, out);
        }
        out += '}';
    }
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

Value::Members Value::TakeFields() && {
    if (!IsObject()) return {};
    Members out = std::move(std::get<Members>(data));
    data = std::monostate{};
    return out;
}

std::string Value::Dump() const {
    std::string out;
    Write(*this, out);
    return out;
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
