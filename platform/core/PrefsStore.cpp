#include "platform/core/PrefsStore.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/PrivateFile.h"

// The file is one JSON object; each key keeps its type beside its value, so an int read back is
// still an int and a float never turns into a string:
//   {"best_score":{"t":"i","v":120},"music_volume":{"t":"f","v":0.5},"player":{"t":"s","v":"Aki"}}

namespace kf {
namespace {

using Json = nlohmann::json;

// Reads the members "t" and "v"; members a later version may add beside them are left alone.
bool ReadEntry(const Json& stored, PrefsStore::Entry& out) {
    if (!stored.is_object() || !stored.contains("t") || !stored.contains("v")) return false;
    const Json& type = stored["t"];
    const Json& value = stored["v"];
    if (!type.is_string()) return false;
    const std::string& t = type.get_ref<const std::string&>();
    if (t == "s") {
        if (!value.is_string()) return false;
        out = value.get<std::string>();
        return true;
    }
    if (t == "i") {
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
            out = static_cast<int>(v);
            return true;
        }
        if (!value.is_number_integer()) return false;
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(v);
        return true;
    }
    if (t == "f") {
        if (!value.is_number()) return false;
        const double v = value.get<double>();
        if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
        out = static_cast<float>(v);
        return true;
    }
    return false;
}

Json WriteEntry(const PrefsStore::Entry& entry) {
    if (const auto* s = std::get_if<std::string>(&entry)) return {{"t", "s"}, {"v", *s}};
    if (const auto* i = std::get_if<int>(&entry)) return {{"t", "i"}, {"v", *i}};
    return {{"t", "f"}, {"v", static_cast<double>(std::get<float>(entry))}};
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
    if (found != entries.end() && found->second == value) return false;
    entries[key] = std::move(value);
    return true;
}

void SetAside(const std::filesystem::path& file) {
    const std::string base = file.string() + ".damaged-" + std::to_string(std::time(nullptr));
    std::string aside = base;
    std::error_code ec;
    for (int n = 1;
         std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found; ++n) {
        aside = base + "-" + std::to_string(n);
    }
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        Log::Error("Stored settings damaged and could not be set aside (" +
                   std::string(std::strerror(errno)) + "): " + file.string());
        return;
    }
    Log::Error("Stored settings damaged, set aside: " + file.string());
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path file) : file(std::move(file)) {
    if (this->file.empty()) return;  // kept in memory only
    try {
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(this->file, ec);
        if (status.type() == std::filesystem::file_type::not_found) return;

        std::string text;
        bool readable = false;
        if (status.type() == std::filesystem::file_type::regular) {
            std::ifstream in(this->file, std::ios::binary);
            std::ostringstream buffer;
            buffer << in.rdbuf();
            readable = in.good() || in.eof();
            text = buffer.str();
        }
        const Json stored = readable ? Json::parse(text, nullptr, false) : Json();
        if (!stored.is_object()) {
            SetAside(this->file);
            return;
        }
        // One entry this version cannot read (damaged, or written by a later version) costs only
        // itself: it stays in the file as it was, and every other setting, the login among them,
        // is read.
        for (const auto& [key, value] : stored.items()) {
            Entry entry;
            if (ReadEntry(value, entry)) {
                entries.emplace(key, std::move(entry));
                if (value.size() != 2) kept.emplace(key, value.dump());
            } else {
                kept.emplace(key, value.dump());
                Log::Error("Stored setting could not be read, kept aside: " + key);
            }
        }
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
        Json stored = Json::object();
        for (const auto& [key, entry] : entries)
            stored[key] = WriteEntry(entry);
        // Entries kept as they were read: parsed from this file, so they parse again.
        for (const auto& [key, raw] : kept)
            stored[key] = Json::parse(raw);
        // Text from outside may hold cut UTF-8; replacing it beats losing the whole write.
        const std::string text = stored.dump(-1, ' ', false, Json::error_handler_t::replace);

        PrivateFile::Write(file, text, "Stored settings");
    } catch (const std::exception& e) {
        Log::Error(std::string("Stored settings could not be written: ") + e.what());
    }
}

}  // namespace kf
