#pragma once
// Fills plain records from JSON by member name. A record lists its fields once:
//
//     struct WordDetail {
//         int id = 0;
//         std::string meaning;
//         template <class V> void Fields(V& v) { v("id", id); v("meaning", meaning); }
//     };
//     std::optional<WordDetail> w = JsonRecord::Read<WordDetail>(text);
//
// Unknown members are ignored; a missing member, or one of the wrong JSON type, leaves the field
// at its default and the rest of the record is still read. Text that is not JSON reads as nothing.
// Field kinds: bool, int, long long, float, double, std::string, records, and vectors of these.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Value.h"

namespace kf {

class JsonRecord {
  public:
    template <class T>
    static std::optional<T> Read(std::string_view text) {
        auto v = Value::Parse(text);
        if (!v || !v->IsObject()) return std::nullopt;
        return FromValue<T>(*v);
    }

    template <class T>
    static T FromValue(const Value& v) {
        T record{};
        Filler filler{v};
        record.Fields(filler);
        return record;
    }

    // Reads a top-level array of records; nothing when the text is not a JSON array.
    template <class T>
    static std::optional<std::vector<T>> ReadArray(std::string_view text) {
        auto v = Value::Parse(text);
        if (!v || !v->IsArray()) return std::nullopt;
        std::vector<T> out;
        ReadInto(*v, out);
        return out;
    }

    // Writes a record back as JSON (for tests and tools).
    template <class T>
    static Value ToValue(T& record) {
        Writer writer;
        record.Fields(writer);
        return writer.out;
    }

    template <class T>
    static bool ReadInto(const Value& v, T& field) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!v.IsBool()) return false;
            field = v.AsBool();
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!v.IsString()) return false;
            field = v.AsString();
        } else if constexpr (std::is_integral_v<T>) {
            if (!v.IsInt()) {
                // Whole numbers written with a fraction part ("3.0") still count as integers. The
                // range comes first: turning a double the type cannot hold into it is undefined.
                if (!v.IsNumber()) return false;
                const double d = v.AsNumber();
                const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
                if (!(d >= (std::is_signed_v<T> ? -limit : 0.0) && d < limit) || d != std::trunc(d))
                    return false;
                field = static_cast<T>(d);
                return true;
            }
            std::int64_t i = v.AsInt();
            if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return false;
            field = static_cast<T>(i);
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!v.IsNumber()) return false;
            field = static_cast<T>(v.AsNumber());
        } else if constexpr (IsVector<T>::value) {
            if (!v.IsArray()) return false;
            T items;
            for (const auto& item : v.Items()) {
                typename T::value_type element{};
                // An element of the wrong type reads as a default element, as a field would.
                ReadInto(item, element);
                items.push_back(std::move(element));
            }
            field = std::move(items);
        } else {
            if (!v.IsObject()) return false;
            field = FromValue<T>(v);
        }
        return true;
    }

  private:
    template <class T>
    struct IsVector : std::false_type {};
    template <class T, class A>
    struct IsVector<std::vector<T, A>> : std::true_type {};

    struct Filler {
        const Value& source;
        template <class T>
        void operator()(std::string_view name, T& field) {
            if (const Value* member = source.Find(name)) ReadInto(*member, field);
        }
    };

    struct Writer {
        Value out = Value::MakeObject();
        template <class T>
        void operator()(std::string_view name, T& field) {
            out.Set(name, Write(field));
        }
        template <class T>
        static Value Write(T& field) {
            if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> ||
                          std::is_arithmetic_v<T>) {
                return Value(field);
            } else if constexpr (IsVector<T>::value) {
                Value a = Value::MakeArray();
                for (auto& item : field)
                    a.Push(Write(item));
                return a;
            } else {
                return ToValue(field);
            }
        }
    };
};

}  // namespace kf
