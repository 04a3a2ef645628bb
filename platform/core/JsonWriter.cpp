#include "platform/core/JsonWriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Utf8.h"

namespace kf {

void JsonWriter::BeginObject() {
    Separate();
    out += '{';
    needComma = false;
#ifndef NDEBUG
    names.emplace_back();
#endif
}

void JsonWriter::EndObject() {
    out += '}';
    needComma = true;
#ifndef NDEBUG
    names.pop_back();
#endif
}

void JsonWriter::BeginArray() {
    Separate();
    out += '[';
    needComma = false;
#ifndef NDEBUG
    names.emplace_back();
#endif
}

void JsonWriter::EndArray() {
    out += ']';
    needComma = true;
#ifndef NDEBUG
    names.pop_back();
#endif
}

void JsonWriter::Key(std::string_view name) {
#ifndef NDEBUG
    assert(!names.empty() && "a member outside an object");
    assert(std::find(names.back().begin(), names.back().end(), name) == names.back().end() &&
           "a name set twice in one object");
    names.back().emplace_back(name);
#endif
    Separate();
    AppendString(name, out);
    out += ':';
    needComma = false;
}

void JsonWriter::Null() {
    Separate();
    out += "null";
    needComma = true;
}

void JsonWriter::Put(bool b) {
    Separate();
    out += b ? "true" : "false";
    needComma = true;
}

void JsonWriter::Integer(std::int64_t i) {
    Separate();
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, end);
    needComma = true;
}

void JsonWriter::Put(double d) {
    Separate();
    AppendNumber(d, out);
    needComma = true;
}

void JsonWriter::Put(std::string_view s) {
    Separate();
    AppendString(s, out);
    needComma = true;
}

void JsonWriter::Put(const Value& v) {
    Separate();
    AppendValue(v, out);
    needComma = true;
}

void JsonWriter::AppendValue(const Value& v, std::string& out) {
    if (v.IsNull()) {
        out += "null";
    } else if (v.IsBool()) {
        out += v.AsBool() ? "true" : "false";
    } else if (v.IsInt()) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.AsInt());
        out.append(buf, end);
    } else if (v.IsNumber()) {
        AppendNumber(v.AsNumber(), out);
    } else if (v.IsString()) {
        AppendString(v.AsString(), out);
    } else if (v.IsArray()) {
        out += '[';
        bool first = true;
        for (const auto& item : v.Items()) {
            if (!first) out += ',';
            first = false;
            AppendValue(item, out);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : v.Fields()) {
            if (!first) out += ',';
            first = false;
            AppendString(key, out);
            out += ':';
            AppendValue(item, out);
        }
        out += '}';
    }
}

// Numbers as the JSON library lays them out: the shortest digits that read back the same,
// plain up to 15 integer digits or down to 4 leading zeros, else d.ddde+XX.
void JsonWriter::AppendNumber(double d, std::string& out) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    // A whole number below 10^15 is its digits and ".0" (the common case: positions, counts).
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        if (std::signbit(d)) out += '-';
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(std::fabs(d)));
        out.append(buf, static_cast<std::size_t>(end - buf));
        out += ".0";
        return;
    }
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    if (ec != std::errc()) {
        out += "null";
        return;
    }
    const char* p = buf;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    // d.ddd then e+XX or e-XX: the digits without the point, and the exponent.
    char digits[32];
    int k = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[k++] = *p;
    ++p;
    const bool negative = *p == '-';
    int exponent = 0;
    std::from_chars(p + 1, end, exponent);
    if (negative) exponent = -exponent;
    const int n = exponent + 1;  // the decimal point sits after n digits
    constexpr int MIN_EXP = -4;
    constexpr int MAX_EXP = 15;
    if (k <= n && n <= MAX_EXP) {
        out.append(digits, static_cast<std::size_t>(k));
        out.append(static_cast<std::size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= MAX_EXP) {
        out.append(digits, static_cast<std::size_t>(n));
        out += '.';
        out.append(digits + n, static_cast<std::size_t>(k - n));
    } else if (MIN_EXP < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits, static_cast<std::size_t>(k));
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(k - 1));
        }
        out += 'e';
        int x = n - 1;
        out += x < 0 ? '-' : '+';
        x = std::abs(x);
        if (x < 10) out += '0';
        auto [xEnd, xEc] = std::to_chars(buf, buf + sizeof buf, x);
        out.append(buf, xEnd);
    }
}

void JsonWriter::AppendString(std::string_view s, std::string& out) {
    static const char HEX[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out += '"';
    // Runs that need no escape are copied whole. Text up to the first byte past ASCII is valid
    // UTF-8 as it stands; from there the rest is checked once.
    const char* run = s.data();
    const char* const last = s.data() + s.size();
    bool checked = false;
    for (const char* q = run; q != last; ++q) {
        const auto c = static_cast<unsigned char>(*q);
        if (c >= 0x80) {
            if (!checked && !Utf8::IsValid(std::string_view(q, static_cast<std::size_t>(last - q)))) {
                // Rare: the library's own replacement of bad bytes.
                out.resize(start);
                out += nlohmann::ordered_json(std::string(s))
                           .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
                return;
            }
            checked = true;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(run, static_cast<std::size_t>(q - run));
        run = q + 1;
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
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 0xF];
        }
    }
    out.append(run, static_cast<std::size_t>(last - run));
    out += '"';
}

}  // namespace kf
