// The JSON reader every body from outside goes through: any text is read or refused, never a
// crash; it reads what the JSON library's own tree reads (unless nested past the limit); what is
// read writes back as text that reads to the same tree; a part moved out of a tree outlives it.

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/core/Utf8.h"
#include "platform/core/Value.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

int Depth(const kf::Value& v) {
    int deepest = 0;
    for (const auto& item : v.Items())
        deepest = std::max(deepest, Depth(item));
    for (const auto& [name, item] : v.Fields())
        deepest = std::max(deepest, Depth(item));
    return (v.IsArray() || v.IsObject()) ? deepest + 1 : 0;
}

// The library's tree as a Value, member by member: the reader's answer, built another way.
kf::Value FromLibrary(const nlohmann::ordered_json& j) {
    using Type = nlohmann::ordered_json::value_t;
    switch (j.type()) {
        case Type::boolean:
            return kf::Value(j.get<bool>());
        case Type::number_integer:
            return kf::Value(static_cast<long long>(j.get<std::int64_t>()));
        case Type::number_unsigned: {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(INT64_MAX)) return kf::Value(static_cast<double>(u));
            return kf::Value(static_cast<long long>(u));
        }
        case Type::number_float:
            return kf::Value(j.get<double>());
        case Type::string:
            return kf::Value(j.get<std::string>());
        case Type::array: {
            kf::Value a = kf::Value::MakeArray();
            for (const auto& item : j)
                a.Push(FromLibrary(item));
            return a;
        }
        case Type::object: {
            kf::Value o = kf::Value::MakeObject();
            for (auto it = j.begin(); it != j.end(); ++it)
                o.Set(it.key(), FromLibrary(it.value()));
            return o;
        }
        default:
            return kf::Value();
    }
}

int LibraryDepth(const nlohmann::ordered_json& j) {
    int deepest = 0;
    if (j.is_structured())
        for (const auto& item : j)
            deepest = std::max(deepest, LibraryDepth(item));
    return j.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::string_view input = kf::fuzz::Bytes(data, size);
    auto value = kf::Value::Parse(input, &error);
    // The reader mends broken UTF-8 before it reads; the library is given the mended text.
    const auto library = nlohmann::ordered_json::parse(kf::Utf8::Sanitize(input), nullptr, false);
    if (library.is_discarded() || LibraryDepth(library) > kf::Value::MAX_DEPTH) {
        FUZZ_CHECK(!value);
    } else {
        FUZZ_CHECK(value && *value == FromLibrary(library));
    }
    if (!value) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(Depth(*value) <= kf::Value::MAX_DEPTH);
    const std::string text = value->Dump();
    FUZZ_CHECK(kf::Utf8::IsValid(text));
    const auto again = kf::Value::Parse(text);
    FUZZ_CHECK(again);
    // Numbers too large for a double are written as null, so compare the second writing.
    FUZZ_CHECK(again->Dump() == text);
    for (const auto& [name, item] : value->Fields())
        FUZZ_CHECK(value->Find(name) == &item);

    // A part moved out of the tree (down the last members) stays whole once the rest is gone,
    // and still grows as its copy does.
    kf::Value* at = &*value;
    while (at->IsObject() && at->Size() > 0 && at->Fields().back().second.IsObject())
        at = at->Find(at->Fields().back().first);
    if (at->IsObject() && at->Size() > 0) at = at->Find(at->Fields().back().first);
    kf::Value copy = *at;
    kf::Value part = std::move(*at);
    value.reset();
    FUZZ_CHECK(part == copy);
    if (part.IsArray()) {
        for (int i = 0; i < 3; ++i) {
            part.Push(i);
            copy.Push(i);
        }
        FUZZ_CHECK(part == copy);
    }
    return 0;
}
