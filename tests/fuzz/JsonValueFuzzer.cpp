// The JSON reader every body from outside goes through: any text is read or refused, never a
// crash; what is read writes back as text that reads to the same tree.

#include <algorithm>
#include <cstdint>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto value = kf::Value::Parse(kf::fuzz::Bytes(data, size), &error);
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
    return 0;
}
