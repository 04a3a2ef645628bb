#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kanafall::server {

// Writes an answer's JSON straight into one string. Answers are small records written on every
// request, and building them as a document first cost more than the query behind them. The text is
// the same as nlohmann's dump() of the same values (no spaces, text as UTF-8 with invalid bytes
// replaced), so callers give members in name order, as a document would hold them.
class JsonWriter {
  public:
    JsonWriter() { out.reserve(2048); }

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& Value(std::string_view text);
    JsonWriter& Value(const char* text) { return Value(std::string_view(text)); }
    JsonWriter& Value(int64_t number);
    JsonWriter& Value(int number) { return Value(static_cast<int64_t>(number)); }
    JsonWriter& Value(bool flag);

    template <typename T>
    JsonWriter& Member(std::string_view name, const T& value) {
        return Key(name).Value(value);
    }

    const std::string& Text() const { return out; }
    std::string Take() { return std::move(out); }

  private:
    void Separate();

    std::string out;
    // Per open object or array: whether a value has been written in it yet.
    std::vector<bool> started;
    bool afterKey = false;
};

}  // namespace kanafall::server
