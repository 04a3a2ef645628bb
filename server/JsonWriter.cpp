#include "JsonWriter.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "common/Utf8.h"

namespace kanafall::server {

namespace {

// True when the text can be written as it is: well-formed UTF-8 with nothing to escape. Runs of
// ASCII, the most of every answer, are checked a byte at a time without decoding.
bool IsPlainText(std::string_view text) {
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            uint32_t cp = 0;
            size_t taken = kf::Utf8::Decode(text, i, cp);
            if (taken == 0) return false;
            i += taken;
            continue;
        }
        if (c < 0x20 || c == '"' || c == '\\') return false;
        ++i;
    }
    return true;
}

}  // namespace

void JsonWriter::Separate() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (started.empty()) return;
    if (started.back()) out += ',';
    started.back() = true;
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    out += '{';
    started.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    out += '}';
    started.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    out += '[';
    started.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    out += ']';
    started.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    // Member names are the answers' own plain ASCII words: nothing to check or escape.
    Separate();
    out += '"';
    out += name;
    out += "\":";
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::Value(std::string_view text) {
    Separate();
    if (IsPlainText(text)) {
        out += '"';
        out += text;
        out += '"';
    } else {
        // Escapes and invalid bytes are rare: the document writer's own rules, to the byte.
        out +=
            nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return *this;
}

JsonWriter& JsonWriter::Value(int64_t number) {
    Separate();
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
    return *this;
}

JsonWriter& JsonWriter::Value(bool flag) {
    Separate();
    out += flag ? "true" : "false";
    return *this;
}

}  // namespace kanafall::server
