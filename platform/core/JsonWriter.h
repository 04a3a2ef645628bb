#pragma once
// Writes compact JSON text straight into a string, in the one form Value::Dump writes (strings
// with their UTF-8 kept, numbers in the shortest form that reads back the same), without a tree.
// Where the driver answers with a shape it knows (an object's description, a component's fields),
// it writes the text as it goes instead of building Values to write them afterwards.
//
// Members are written in the order they are set, and each name may be set only once in an object
// (a Value tree would keep one member for a repeated name; text cannot take one back). Debug
// builds check that.
//
// The writer fills `out`'s own bytes through a cursor and trims `out` to the text when it ends
// (or at Finish): leave `out` alone while a writer on it lives.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Value.h"

namespace kf {

class JsonWriter {
  public:
    // Appends to what `out` holds.
    explicit JsonWriter(std::string& out);
    ~JsonWriter() { Finish(); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;
    // Trims `out` to the text written so far (writing may go on).
    void Finish();

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // A member's name; its value is written next.
    void Key(std::string_view name);

    // Values: an array's next item, or the value of the member just named. The overloads take
    // what Value's constructors take, and write what those Values would.
    void Put(std::nullptr_t) { Null(); }
    void Put(bool b);
    void Put(int i) { Integer(i); }
    void Put(long i) { Integer(i); }
    void Put(long long i) { Integer(i); }
    void Put(unsigned i) { Integer(i); }
    void Put(unsigned long i) { Integer(static_cast<std::int64_t>(i)); }
    void Put(double d);
    void Put(float f) { Put(static_cast<double>(f)); }
    void Put(const char* s) { Put(std::string_view(s)); }
    void Put(const std::string& s) { Put(std::string_view(s)); }
    void Put(std::string_view s);
    void Put(const Value& v);
    template <class T>
    void Put(const std::vector<T>& list) {
        BeginArray();
        for (const auto& item : list)
            Put(item);
        EndArray();
    }
    template <class T>
    void Put(const std::optional<T>& maybe) {  // null when empty
        if (maybe)
            Put(*maybe);
        else
            Null();
    }
    template <class T, std::size_t N>
    void Put(const std::array<T, N>& list) {  // as the vector of the same items
        BeginArray();
        for (const auto& item : list)
            Put(item);
        EndArray();
    }
    template <class T>
    void Put(const std::map<std::string, T>& map) {
        BeginObject();
        for (const auto& [key, item] : map)
            Set(key, item);
        EndObject();
    }
    void Null();

    // A member: its name, then its value.
    template <class T>
    void Set(std::string_view name, T&& value) {
        Key(name);
        Put(std::forward<T>(value));
    }

    // The text of a value as Value::Dump writes it, appended to `out`.
    static void AppendValue(const Value& v, std::string& out);

  private:
    void Integer(std::int64_t i);
    void WriteValue(const Value& v);
    void WriteNumber(double d);
    void WriteString(std::string_view s);
    // Before a value or a container: the comma that parts it from the one before.
    void Separate() {
        if (needComma) Char(',');
    }
    // Room for `n` more bytes at the cursor.
    void Room(std::size_t n) {
        if (static_cast<std::size_t>(end - cursor) < n) Grow(n);
    }
    void Grow(std::size_t n);
    void Char(char c) {
        Room(1);
        *cursor++ = c;
    }
    void Bytes(const char* p, std::size_t n);
    void Bytes(std::string_view text) { Bytes(text.data(), text.size()); }

    std::string& out;
    char* cursor;  // out's bytes up to here are the text; the rest up to `end` is room
    char* end;
    bool needComma = false;
#ifndef NDEBUG
    std::vector<std::vector<std::string>> names;  // each open object's names so far; arrays hold none
#endif
};

}  // namespace kf
