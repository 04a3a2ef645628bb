#pragma once
// A JSON-shaped value tree: what screen files, component descriptions and the driver speak.
// Only Value.cpp knows the JSON library, so game code never depends on it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kf {

class Value {
  public:
    using Array = std::vector<Value>;
    using Members = std::vector<std::pair<std::string, Value>>;  // kept in insertion order

    // Text nested deeper than this is refused by Parse: bodies from outside are never recursed
    // into without bound, and no tree the game reads needs more.
    static constexpr int MAX_DEPTH = 128;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data(b) {}
    Value(int i) : data(static_cast<std::int64_t>(i)) {}
    Value(long i) : data(static_cast<std::int64_t>(i)) {}
    Value(long long i) : data(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : data(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : data(static_cast<std::int64_t>(i)) {}
    Value(double d) : data(d) {}
    Value(float f) : data(static_cast<double>(f)) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(std::string_view s) : data(std::string(s)) {}
    Value(Array a) : data(std::move(a)) {}
    // A repeated name keeps its first place and takes the last value, as Set would.
    Value(Members m);
    template <class T>
    Value(const std::vector<T>& items) : data(Array{}) {
        for (const auto& item : items)
            Push(Value(item));
    }
    template <class T>
    Value(const std::map<std::string, T>& map) : data(Object{}) {
        for (const auto& [key, item] : map)
            Set(key, Value(item));
    }

    static Value MakeObject() { return Value(Object{}); }
    static Value MakeArray() { return Value(Array{}); }

    bool IsNull() const { return std::holds_alternative<std::monostate>(data); }
    bool IsBool() const { return std::holds_alternative<bool>(data); }
    bool IsInt() const { return std::holds_alternative<std::int64_t>(data); }
    bool IsNumber() const { return IsInt() || std::holds_alternative<double>(data); }
    bool IsString() const { return std::holds_alternative<std::string>(data); }
    bool IsArray() const { return std::holds_alternative<Array>(data); }
    bool IsObject() const { return std::holds_alternative<Object>(data); }

    bool AsBool(bool fallback = false) const { return IsBool() ? std::get<bool>(data) : fallback; }
    std::int64_t AsInt(std::int64_t fallback = 0) const;  // integers only
    double AsNumber(double fallback = 0.0) const;         // any number
    const std::string& AsString() const;                  // empty unless a string
    std::string AsString(const std::string& fallback) const { return IsString() ? AsString() : fallback; }

    const Array& Items() const;     // empty unless an array
    const Members& Fields() const;  // empty unless an object
    // Moves the members out (nothing unless an object), leaving this value empty.
    Members TakeFields() &&;
    std::size_t Size() const;
    const Value& operator[](std::size_t index) const;  // null when out of range

    // Object access. Find gives null when absent or not an object.
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    // Sets or replaces a member (a replaced one keeps its place); turns a non-object into an
    // object first. Finding and setting take constant time on average, whatever the size.
    Value& Set(std::string_view key, Value value);
    // Appends to an array; turns a null value into an array first.
    Value& Push(Value value);

    // Compact JSON text. Strings that are not valid UTF-8 are written with the bad bytes replaced.
    std::string Dump() const;
    // Parses JSON text; on failure returns nothing and describes the fault in `error`.
    static std::optional<Value> Parse(std::string_view text, std::string* error = nullptr);

    bool operator==(const Value& other) const { return data == other.data; }

  private:
    friend class ValueReader;

    // The members in their order, and past a handful of them a hash table of their positions,
    // so a body with a million members is read in linear time with no second copy of the names.
    class Object {
      public:
        Object();
        Object(const Object& other);
        Object(Object&& other) noexcept;
        Object& operator=(const Object& other);
        Object& operator=(Object&& other) noexcept;
        ~Object();

        const Members& Items() const { return members; }
        // The members moved out; the object is left empty.
        Members Take() &&;
        const Value* Find(std::string_view key) const;
        Value* Find(std::string_view key);
        Value& Set(std::string_view key, Value value);
        template <class Name>
        Value& Put(Name&& name, Value value);
        // Room for `count` more members, their table included.
        void Reserve(std::size_t count);
        bool operator==(const Object& other) const { return members == other.members; }

      private:
        struct Index;
        // Builds the table afresh, with room for `expected` members.
        void Reindex(std::size_t expected);
        Members members;
        std::unique_ptr<Index> index;
    };

    explicit Value(Object o) : data(std::move(o)) {}

    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> data;
};

}  // namespace kf
