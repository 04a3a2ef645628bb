#include "platform/core/Value.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/core/Utf8.h"

namespace kf {
namespace {

const std::string EMPTY_STRING;
const Value::Array EMPTY_ARRAY;
const Value::Members EMPTY_MEMBERS;
const Value NULL_VALUE;

// Objects this small are searched member by member: quicker than hashing, and no table to keep.
constexpr std::size_t LINEAR_MEMBERS = 8;

// SipHash-1-3 under a key drawn once per run. std::hash has no key, so a hostile server could
// send names that all fall in one place of the table and make reading a body slow again.
std::uint64_t HashName(std::string_view name) {
    static const std::array<std::uint64_t, 2> KEY = [] {
        std::random_device device;
        auto draw = [&] { return (std::uint64_t{device()} << 32) | device(); };
        return std::array<std::uint64_t, 2>{draw(), draw()};
    }();
    std::uint64_t v0 = KEY[0] ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = KEY[1] ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = KEY[0] ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = KEY[1] ^ 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1;
        v1 = std::rotl(v1, 13) ^ v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v2 = std::rotl(v2, 32);
    };
    auto word = [&](std::size_t at, std::size_t count) {
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < count; ++i)
            m |= std::uint64_t{static_cast<unsigned char>(name[at + i])} << (8 * i);
        return m;
    };
    const std::size_t whole = name.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = word(at, 8);
        v3 ^= m;
        round();
        v0 ^= m;
    }
    const std::uint64_t last = word(whole, name.size() - whole) | (std::uint64_t{name.size()} << 56);
    v3 ^= last;
    round();
    v0 ^= last;
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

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

// Builds the tree straight from the parser's events, with its own stack of open containers:
// nothing here recurses, and text nested deeper than MAX_DEPTH stops the parse.
class TreeBuilder {
  public:
    using Json = nlohmann::json;

    Value root;
    std::string error;

    bool null() { return Add(Value()); }
    bool boolean(bool b) { return Add(Value(b)); }
    bool number_integer(Json::number_integer_t i) { return Add(Value(static_cast<long long>(i))); }
    bool number_unsigned(Json::number_unsigned_t u) {
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return Add(Value(static_cast<double>(u)));
        return Add(Value(static_cast<long long>(u)));
    }
    bool number_float(Json::number_float_t d, const Json::string_t&) { return Add(Value(d)); }
    bool string(Json::string_t& s) { return Add(Value(std::move(s))); }
    bool binary(Json::binary_t&) { return false; }  // JSON text has none
    bool start_object(std::size_t) { return Open(Value::MakeObject()); }
    bool key(Json::string_t& name) {
        keys.back() = std::move(name);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Value::MakeArray()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }

  private:
    // The containers still open, outermost first, and for each the name of its next member.
    std::vector<Value*> open;
    std::vector<std::string> keys;

    Value* Place(Value v) {
        if (open.empty()) {
            root = std::move(v);
            return &root;
        }
        Value& parent = *open.back();
        return parent.IsArray() ? &parent.Push(std::move(v)) : &parent.Set(keys.back(), std::move(v));
    }
    bool Add(Value v) {
        Place(std::move(v));
        return true;
    }
    // The new container's place stays put while it is open: its parent grows only after it closes.
    bool Open(Value container) {
        if (open.size() >= static_cast<std::size_t>(Value::MAX_DEPTH)) {
            error = "nested deeper than " + std::to_string(Value::MAX_DEPTH) + " levels";
            return false;
        }
        open.push_back(Place(std::move(container)));
        keys.emplace_back();
        return true;
    }
    bool Close() {
        open.pop_back();
        keys.pop_back();
        return true;
    }
};

}  // namespace

// --- Objects ------------------------------------------------------------------------------------

// Open addressing over the members' positions (each stored plus one; zero marks a free slot),
// kept at most half full.
struct Value::Object::Index {
    std::vector<std::uint32_t> slots;

    void Insert(const Members& members, std::size_t position) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = HashName(members[position].first) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = static_cast<std::uint32_t>(position + 1);
    }
};

Value::Object::Object(const Object& other)
    : members(other.members), index(other.index ? std::make_unique<Index>(*other.index) : nullptr) {}
Value::Object::Object() = default;
Value::Object::Object(Object&& other) noexcept = default;
Value::Object& Value::Object::operator=(Object&& other) noexcept = default;
Value::Object::~Object() = default;

Value::Object& Value::Object::operator=(const Object& other) {
    if (this != &other) {
        Object copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value::Members Value::Object::Take() && {
    index.reset();
    return std::move(members);
}

const Value* Value::Object::Find(std::string_view key) const {
    if (!index) {
        for (const auto& [name, item] : members)
            if (name == key) return &item;
        return nullptr;
    }
    const std::size_t mask = index->slots.size() - 1;
    for (std::size_t i = HashName(key) & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = index->slots[i];
        if (slot == 0) return nullptr;
        const auto& member = members[slot - 1];
        if (member.first == key) return &member.second;
    }
}

Value* Value::Object::Find(std::string_view key) {
    return const_cast<Value*>(std::as_const(*this).Find(key));
}

Value& Value::Object::Set(std::string_view key, Value value) {
    if (Value* existing = Find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    members.emplace_back(std::string(key), std::move(value));
    if (index && members.size() * 2 <= index->slots.size())
        index->Insert(members, members.size() - 1);
    else if (members.size() > LINEAR_MEMBERS)
        Reindex();
    return members.back().second;
}

void Value::Object::Reindex() {
    // Four slots a member, so the table fills to half only after the members double again.
    std::size_t capacity = 32;
    while (capacity < members.size() * 4)
        capacity *= 2;
    if (!index) index = std::make_unique<Index>();
    index->slots.assign(capacity, 0);
    for (std::size_t i = 0; i < members.size(); ++i)
        index->Insert(members, i);
}

// --- Values -------------------------------------------------------------------------------------

Value::Value(Members m) : data(Object{}) {
    auto& object = std::get<Object>(data);
    for (auto& [key, item] : m)
        object.Set(key, std::move(item));
}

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
    return IsObject() ? std::get<Object>(data).Items() : EMPTY_MEMBERS;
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
    return IsObject() ? std::get<Object>(data).Find(key) : nullptr;
}

Value* Value::Find(std::string_view key) {
    return IsObject() ? std::get<Object>(data).Find(key) : nullptr;
}

Value& Value::Set(std::string_view key, Value value) {
    if (!IsObject()) data = Object{};
    return std::get<Object>(data).Set(key, std::move(value));
}

Value& Value::Push(Value value) {
    if (!IsArray()) data = Array{};
    auto& items = std::get<Array>(data);
    items.push_back(std::move(value));
    return items.back();
}

Value::Members Value::TakeFields() && {
    if (!IsObject()) return {};
    Members out = std::move(std::get<Object>(data)).Take();
    data = std::monostate{};
    return out;
}

std::string Value::Dump() const {
    std::string out;
    Write(*this, out);
    return out;
}

std::optional<Value> Value::Parse(std::string_view text, std::string* error) {
    // Broken UTF-8 from outside is read with the bad bytes replaced rather than refused.
    std::string clean;
    if (!Utf8::IsValid(text)) {
        clean = Utf8::Sanitize(text);
        text = clean;
    }
    TreeBuilder builder;
    bool whole = false;
    try {
        whole = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& e) {
        builder.error = e.what();
    }
    if (!whole) {
        if (error) *error = builder.error.empty() ? "not readable as JSON" : builder.error;
        return std::nullopt;
    }
    return std::move(builder.root);
}

}  // namespace kf
