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
#include <vector>

#include "platform/core/TreeArena.h"

namespace kf {

class Value {
  public:
    // A tree read by Parse keeps its arrays' items in one arena (see TreeArena.h); an array
    // made in code, or copied, keeps them on the heap. Either way it is used as a vector.
    using Array = std::vector<Value, TreeAllocator<Value>>;
    using Members = std::vector<std::pair<std::string, Value>>;  // kept in insertion order

    // Text nested deeper than this is refused by Parse: bodies from outside are never recursed
    // into without bound, and no tree the game reads needs more.
    static constexpr int MAX_DEPTH = 128;

    Value() {}
    Value(std::nullptr_t) {}
    Value(bool b) : kind(Kind::Bool), flag(b) {}
    Value(int i) : kind(Kind::Int), integer(i) {}
    Value(long i) : kind(Kind::Int), integer(i) {}
    Value(long long i) : kind(Kind::Int), integer(i) {}
    Value(unsigned i) : kind(Kind::Int), integer(i) {}
    Value(unsigned long i) : kind(Kind::Int), integer(static_cast<std::int64_t>(i)) {}
    Value(double d) : kind(Kind::Double), number(d) {}
    Value(float f) : kind(Kind::Double), number(static_cast<double>(f)) {}
    Value(const char* s) : kind(Kind::String), text(s) {}
    Value(std::string s) : kind(Kind::String), text(std::move(s)) {}
    Value(std::string_view s) : kind(Kind::String), text(s) {}
    Value(Array a) : kind(Kind::Array), items(std::move(a)) {}
    // A repeated name keeps its first place and takes the last value, as Set would.
    Value(Members m);
    template <class T>
    Value(const std::vector<T>& list) : kind(Kind::Array), items() {
        items.reserve(list.size());
        for (const auto& item : list)
            items.emplace_back(item);
    }
    template <class T>
    Value(const std::map<std::string, T>& map) : kind(Kind::Object), object() {
        for (const auto& [key, item] : map)
            Set(key, Value(item));
    }

    static Value MakeObject() { return Value(Object{}); }
    static Value MakeArray() { return Value(Array{}); }

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() {
        if (kind >= Kind::String) Release();
    }

    bool IsNull() const { return kind == Kind::Null; }
    bool IsBool() const { return kind == Kind::Bool; }
    bool IsInt() const { return kind == Kind::Int; }
    bool IsNumber() const { return kind == Kind::Int || kind == Kind::Double; }
    bool IsString() const { return kind == Kind::String; }
    bool IsArray() const { return kind == Kind::Array; }
    bool IsObject() const { return kind == Kind::Object; }

    bool AsBool(bool fallback = false) const { return IsBool() ? flag : fallback; }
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

    bool operator==(const Value& other) const;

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
        // Set, taking the name's hash when it is known already.
        template <class Name>
        Value& Put(Name&& name, Value&& value, std::optional<std::uint64_t> hash = std::nullopt);
        // Starts fetching the name's slot of a large object's table; gives the hash, if any.
        std::optional<std::uint64_t> Prefetch(std::string_view key) const;
        // Room for `count` more members, their table included.
        void Reserve(std::size_t count);
        bool operator==(const Object& other) const { return members == other.members; }

      private:
        struct Index;
        // Builds the table afresh with at least this many slots.
        void Reindex(std::size_t slotsWanted);
        Members members;
        std::unique_ptr<Index> index;
    };

    explicit Value(Object o) : kind(Kind::Object), object(std::move(o)) {}

    // Takes over what `other` holds, leaving it null; this holds nothing before.
    void Adopt(Value&& other) noexcept;
    void Release() noexcept;  // ends the string, array or object held

    // A tag and one of its kinds in place (40 bytes): short strings and the containers' own
    // buffers need no allocation of their own, and a move copies a few words.
    enum class Kind : std::uint8_t { Null, Bool, Int, Double, String, Array, Object };
    Kind kind = Kind::Null;
    union {
        bool flag;
        std::int64_t integer;
        double number;
        std::string text;
        Array items;
        Object object;
    };
};

}  // namespace kf
