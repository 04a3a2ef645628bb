#include "platform/core/JsonWriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/core/NumberText.h"
#include "platform/core/Utf8.h"

namespace kf {

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ULL;
constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;

// Whether any of the eight bytes is below `n` (at most 0x80), or is zero.
constexpr std::uint64_t AnyBelow(std::uint64_t w, std::uint64_t n) {
    return (w - ONES * n) & ~w & HIGHS;
}
constexpr std::uint64_t AnyZero(std::uint64_t w) {
    return AnyBelow(w, 1);
}

// Whether any of the eight bytes needs more than a copy: a control character, a quote or a
// backslash, or (until the text has been checked as UTF-8) a byte past ASCII.
bool AnySpecial(const char* p, bool checked) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return AnyBelow(w, 0x20) | AnyZero(w ^ (ONES * '"')) | AnyZero(w ^ (ONES * '\\')) |
           (checked ? 0 : w & HIGHS);
}

}  // namespace

JsonWriter::JsonWriter(std::string& out) : out(out) {
    const std::size_t used = out.size();
    out.resize(used + 256);
    cursor = out.data() + used;
    end = out.data() + out.size();
}

void JsonWriter::Finish() {
    out.resize(static_cast<std::size_t>(cursor - out.data()));
    cursor = out.data() + out.size();
    end = cursor;
}

void JsonWriter::Grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(cursor - out.data());
    out.resize(std::max(out.size() * 2, used + n + 256));
    cursor = out.data() + used;
    end = out.data() + out.size();
}

void JsonWriter::Bytes(const char* p, std::size_t n) {
    Room(n);
    std::memcpy(cursor, p, n);
    cursor += n;
}

void JsonWriter::BeginObject() {
    Separate();
    Char('{');
    needComma = false;
#ifndef NDEBUG
    names.emplace_back();
#endif
}

void JsonWriter::EndObject() {
    Char('}');
    needComma = true;
#ifndef NDEBUG
    names.pop_back();
#endif
}

void JsonWriter::BeginArray() {
    Separate();
    Char('[');
    needComma = false;
#ifndef NDEBUG
    names.emplace_back();
#endif
}

void JsonWriter::EndArray() {
    Char(']');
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
    WriteString(name);
    Char(':');
    needComma = false;
}

void JsonWriter::Null() {
    Separate();
    Bytes("null", 4);
    needComma = true;
}

void JsonWriter::Put(bool b) {
    Separate();
    if (b)
        Bytes("true", 4);
    else
        Bytes("false", 5);
    needComma = true;
}

void JsonWriter::Integer(std::int64_t i) {
    Separate();
    Room(24);
    cursor = std::to_chars(cursor, end, i).ptr;
    needComma = true;
}

void JsonWriter::Put(double d) {
    Separate();
    WriteNumber(d);
    needComma = true;
}

void JsonWriter::Put(std::string_view s) {
    Separate();
    WriteString(s);
    needComma = true;
}

void JsonWriter::Put(const Value& v) {
    Separate();
    WriteValue(v);
    needComma = true;
}

void JsonWriter::AppendValue(const Value& v, std::string& out) {
    JsonWriter writer(out);
    writer.WriteValue(v);
}

// A value's text, with no names kept: a Value has each name once already.
void JsonWriter::WriteValue(const Value& v) {
    if (v.IsNull()) {
        Bytes("null", 4);
    } else if (v.IsBool()) {
        if (v.AsBool())
            Bytes("true", 4);
        else
            Bytes("false", 5);
    } else if (v.IsInt()) {
        Room(24);
        cursor = std::to_chars(cursor, end, v.AsInt()).ptr;
    } else if (v.IsNumber()) {
        WriteNumber(v.AsNumber());
    } else if (v.IsString()) {
        WriteString(v.AsString());
    } else if (v.IsArray()) {
        Char('[');
        bool first = true;
        for (const auto& item : v.Items()) {
            if (!first) Char(',');
            first = false;
            WriteValue(item);
        }
        Char(']');
    } else {
        Char('{');
        bool first = true;
        for (const auto& [key, item] : v.Fields()) {
            if (!first) Char(',');
            first = false;
            WriteString(key);
            Char(':');
            WriteValue(item);
        }
        Char('}');
    }
}

// Numbers as the JSON library lays them out: the shortest digits that read back the same,
// plain up to 15 integer digits or down to 4 leading zeros, else d.ddde+XX.
void JsonWriter::WriteNumber(double d) {
    if (!std::isfinite(d)) {
        Bytes("null", 4);
        return;
    }
    // Room for the longest layout: a sign, 17 digits, 4 leading zeros and "0." or an exponent.
    Room(40);
    // A whole number below 10^15 is its digits and ".0" (the common case: positions, counts).
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        if (std::signbit(d)) *cursor++ = '-';
        cursor = std::to_chars(cursor, end, static_cast<std::int64_t>(std::fabs(d))).ptr;
        *cursor++ = '.';
        *cursor++ = '0';
        return;
    }
    char buf[64];
    auto [last, ec] = WriteShortestScientific(buf, buf + sizeof buf, d);
    if (ec != std::errc()) {
        Bytes("null", 4);
        return;
    }
    const char* p = buf;
    if (*p == '-') {
        *cursor++ = '-';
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
    std::from_chars(p + 1, last, exponent);
    if (negative) exponent = -exponent;
    const int n = exponent + 1;  // the decimal point sits after n digits
    constexpr int MIN_EXP = -4;
    constexpr int MAX_EXP = 15;
    auto copy = [&](const char* from, int count) {
        std::memcpy(cursor, from, static_cast<std::size_t>(count));
        cursor += count;
    };
    if (k <= n && n <= MAX_EXP) {
        copy(digits, k);
        std::memset(cursor, '0', static_cast<std::size_t>(n - k));
        cursor += n - k;
        copy(".0", 2);
    } else if (0 < n && n <= MAX_EXP) {
        copy(digits, n);
        *cursor++ = '.';
        copy(digits + n, k - n);
    } else if (MIN_EXP < n && n <= 0) {
        copy("0.", 2);
        std::memset(cursor, '0', static_cast<std::size_t>(-n));
        cursor += -n;
        copy(digits, k);
    } else {
        *cursor++ = digits[0];
        if (k > 1) {
            *cursor++ = '.';
            copy(digits + 1, k - 1);
        }
        *cursor++ = 'e';
        int x = n - 1;
        *cursor++ = x < 0 ? '-' : '+';
        x = std::abs(x);
        if (x < 10) *cursor++ = '0';
        cursor = std::to_chars(cursor, end, x).ptr;
    }
}

void JsonWriter::WriteString(std::string_view s) {
    static const char HEX[] = "0123456789abcdef";
    const std::size_t start = static_cast<std::size_t>(cursor - out.data());
    Char('"');
    // Runs that need no escape are copied whole, found eight bytes at a time. Text up to the
    // first byte past ASCII is valid UTF-8 as it stands; from there the rest is checked once.
    const char* run = s.data();
    const char* q = run;
    const char* const last = s.data() + s.size();
    bool checked = false;
    for (;;) {
        while (last - q >= 8 && !AnySpecial(q, checked))
            q += 8;
        if (q == last) break;
        const auto c = static_cast<unsigned char>(*q);
        if (c >= 0x80) {
            if (!checked && !Utf8::IsValid(std::string_view(q, static_cast<std::size_t>(last - q)))) {
                // Rare: the library's own replacement of bad bytes.
                cursor = out.data() + start;
                Bytes(nlohmann::ordered_json(std::string(s))
                          .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
                return;
            }
            checked = true;
            ++q;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++q;
            continue;
        }
        Bytes(run, static_cast<std::size_t>(q - run));
        run = ++q;
        switch (c) {
            case '"':
                Bytes("\\\"", 2);
                break;
            case '\\':
                Bytes("\\\\", 2);
                break;
            case '\b':
                Bytes("\\b", 2);
                break;
            case '\f':
                Bytes("\\f", 2);
                break;
            case '\n':
                Bytes("\\n", 2);
                break;
            case '\r':
                Bytes("\\r", 2);
                break;
            case '\t':
                Bytes("\\t", 2);
                break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 0xF]};
                Bytes(escaped, sizeof escaped);
            }
        }
    }
    Bytes(run, static_cast<std::size_t>(last - run));
    Char('"');
}

}  // namespace kf
