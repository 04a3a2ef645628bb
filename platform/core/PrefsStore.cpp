#include "platform/core/PrefsStore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "platform/core/JsonFile.h"
#include "platform/core/Log.h"

// The file is one JSON object; each key keeps its type beside its value, so an int read back is
// still an int and a float never turns into a string:
//   {"best_score":{"t":"i","v":120},"music_volume":{"t":"f","v":0.5},"player":{"t":"s","v":"Aki"}}

namespace kf {
namespace {

// Reads the members "t" and "v"; members a later version may add beside them are left alone.
bool ReadEntry(const Value& stored, PrefsStore::Entry& out) {
    const Value* type = stored.Find("t");
    const Value* value = stored.Find("v");
    if (!type || !value || !type->IsString()) return false;
    const std::string& t = type->AsString();
    if (t == "s") {
        if (!value->IsString()) return false;
        out = value->AsString();
        return true;
    }
    if (t == "i") {
        // Integers past 64 signed bits are read as other numbers, so they fail here too.
        if (!value->IsInt()) return false;
        const std::int64_t v = value->AsInt();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (t == "f") {
        if (!value->IsNumber()) return false;
        const double v = value->AsNumber();
        if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
        out = static_cast<float>(v);
        return true;
    }
    return false;
}

Value WriteEntry(const PrefsStore::Entry& entry) {
    Value stored = Value::MakeObject();
    if (const auto* s = std::get_if<std::string>(&entry)) {
        stored.Set("t", "s");
        stored.Set("v", *s);
    } else if (const auto* i = std::get_if<int>(&entry)) {
        stored.Set("t", "i");
        stored.Set("v", *i);
    } else {
        stored.Set("t", "f");
        stored.Set("v", static_cast<double>(std::get<float>(entry)));
    }
    return stored;
}

// The value with every object's members in the order of their names, as the file has always
// been written: the same settings give the same bytes.
Value Sorted(const Value& value) {
    if (value.IsArray()) {
        Value items = Value::MakeArray();
        for (const Value& item : value.Items())
            items.Push(Sorted(item));
        return items;
    }
    if (!value.IsObject()) return value;
    Value::Members members;
    members.reserve(value.Size());
    for (const auto& [name, member] : value.Fields())
        members.emplace_back(name, Sorted(member));
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return Value(std::move(members));
}

using Entries = std::map<std::string, PrefsStore::Entry>;

// The stored value of `key` when it holds a T, otherwise `fallback`.
template <class T>
T Lookup(const Entries& entries, const std::string& key, const T& fallback) {
    const auto found = entries.find(key);
    if (found == entries.end()) return fallback;
    const auto* value = std::get_if<T>(&found->second);
    return value ? *value : fallback;
}

// Puts `value` under `key`; false when the key already held exactly that, so nothing need be saved.
bool Store(Entries& entries, const std::string& key, PrefsStore::Entry value) {
    const auto found = entries.find(key);
    // Entries of different types are never equal: int 1 replaced by float 1.0 counts as a change
    // and is saved.
    if (found != entries.end() && found->second == value) return false;
    entries[key] = std::move(value);
    return true;
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path file) : file(std::move(file)) {
    if (this->file.empty()) return;  // kept in memory only
    try {
        JsonFile::Contents stored =
            JsonFile::Read(this->file, JsonFile::ANY_SIZE, JsonFile::IfDamaged::SetAside, "Stored settings");
        // One entry this version cannot read (damaged, or written by a later version) costs only
        // itself: it stays in the file as it was, and every other setting, the login among them,
        // is read. The names are unique (a repeated one takes its last value).
        std::set<std::string> unreadable;
        for (auto& [key, value] : std::move(stored.value).TakeFields()) {
            Entry entry;
            if (ReadEntry(value, entry)) {
                entries.emplace(key, std::move(entry));
                if (value.Size() != 2) kept.emplace(key, std::move(value));
            } else {
                kept.emplace(key, std::move(value));
                unreadable.insert(key);
            }
        }
        for (const std::string& key : unreadable)
            Log::Error("Stored setting could not be read, kept aside: " + key);
    } catch (const std::exception& e) {
        entries.clear();
        kept.clear();
        Log::Error(std::string("Stored settings could not be read: ") + e.what());
    }
}

std::string PrefsStore::GetString(const std::string& key, const std::string& fallback) const {
    return Lookup(entries, key, fallback);
}

int PrefsStore::GetInt(const std::string& key, int fallback) const {
    return Lookup(entries, key, fallback);
}

float PrefsStore::GetFloat(const std::string& key, float fallback) const {
    // Nothing is converted: an int 1 stored under `key` gives `fallback` here, not 1.0.
    return Lookup(entries, key, fallback);
}

bool PrefsStore::HasKey(const std::string& key) const {
    return entries.count(key) != 0;
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
    if (Store(entries, key, value)) Changed(key);
}

void PrefsStore::SetInt(const std::string& key, int value) {
    if (Store(entries, key, value)) Changed(key);
}

void PrefsStore::SetFloat(const std::string& key, float value) {
    // JSON has no spelling for NaN or infinity; writing one would leave a store that cannot be read.
    if (!std::isfinite(value)) {
        Log::Error("Stored setting refused, not a finite number: " + key);
        return;
    }
    if (Store(entries, key, value)) Changed(key);
}

void PrefsStore::DeleteKey(const std::string& key) {
    const bool read = entries.erase(key) != 0;
    if (kept.erase(key) != 0 || read) Save();
}

void PrefsStore::DeleteAll() {
    entries.clear();
    kept.clear();
    Save();
}

void PrefsStore::Changed(const std::string& key) {
    // This version's value replaces whatever form the file held it in.
    kept.erase(key);
    Save();
}

void PrefsStore::Save() {
    if (file.empty()) return;
    try {
        // In the order of the keys; an entry kept as it was read stands in place of its value.
        std::map<std::string, Value> stored;
        for (const auto& [key, entry] : entries)
            stored.emplace(key, WriteEntry(entry));
        for (const auto& [key, raw] : kept)
            stored.insert_or_assign(key, Sorted(raw));
        Value text = Value::MakeObject();
        for (auto& [key, value] : stored)
            text.Set(key, std::move(value));
        // Text from outside may hold cut UTF-8: it is written with the bad bytes replaced.
        JsonFile::Write(file, text, "Stored settings");
    } catch (const std::exception& e) {
        Log::Error(std::string("Stored settings could not be written: ") + e.what());
    }
}

}  // namespace kf
