/*
 * Holds the settings as text in one map shared by the whole program. Load empties the map, fills
 * it from the JSON file and then lays the environment over it, so a value given with Set lasts
 * only until the next Load. Get reads the map and works out the two page addresses when they are
 * unset; the HTTP limits are parsed from that text each time they are asked for.
 */
#include "platform/core/BuildSettings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Value.h"

namespace kf {
namespace {

constexpr const char* KNOWN_KEYS[] = {"domain_url",         "api_token",    "terms_url",
                                      "privacy_url",        "ca_file",      "http_connect_timeout",
                                      "http_total_timeout", "http_max_body"};

std::map<std::string, std::string>& Values() {
    static std::map<std::string, std::string> values;
    return values;
}

std::string EnvironmentName(const std::string& key) {
    std::string name = "KANAFALL_";
    // toupper is undefined for a negative char, hence the cast to unsigned char.
    for (const char c : key)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void ApplyEnvironment() {
    // The known keys are tried even when the file lacks them, and the file's own keys are added.
    // The names are copied first so the map is not changed while it is walked.
    std::vector<std::string> keys(std::begin(KNOWN_KEYS), std::end(KNOWN_KEYS));
    for (const auto& [key, value] : Values())
        keys.push_back(key);
    for (const auto& key : keys) {
        if (const char* value = std::getenv(EnvironmentName(key).c_str())) Values()[key] = value;
    }
}

bool ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Info("Build settings file not found: " + file.string());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const auto settings = Value::Parse(text.str());
    if (!settings || !settings->IsObject()) {
        Log::Error("Build settings file is not a JSON object: " + file.string());
        return false;
    }
    for (const auto& [key, value] : settings->Fields()) {
        if (value.IsString()) {
            Values()[key] = value.AsString();
        } else if (value.IsNumber() || value.IsBool()) {
            // Kept as JSON text, so a timeout may be written in the file as a number or as a
            // string.
            Values()[key] = value.Dump();
        } else if (!value.IsNull()) {
            Log::Error("Build setting " + key + " is neither text nor a number: " + file.string());
        }
    }
    return true;
}

double SecondsSetting(const std::string& key, double fallback) {
    const std::string text = BuildSettings::Get(key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The whole text has to be a number: "10s" stops at the s and is refused. strtod also accepts
    // "inf" and "nan", which isfinite turns away.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0) {
        Log::Error("Build setting " + key + " is not a positive number of seconds: " + text);
        return fallback;
    }
    return seconds;
}

std::size_t BytesSetting(const std::string& key, std::size_t fallback) {
    const std::string text = BuildSettings::Get(key);
    if (text.empty()) return fallback;
    std::size_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    // from_chars takes no minus sign for an unsigned type and reports a value that is too large,
    // so "-1" and an overflow both keep the fallback, as does "10k".
    if (error != std::errc() || end != text.data() + text.size() || bytes == 0) {
        Log::Error("Build setting " + key + " is not a positive number of bytes: " + text);
        return fallback;
    }
    return bytes;
}

}  // namespace

std::string BuildSettings::Get(const std::string& key) {
    const auto found = Values().find(key);
    if (found != Values().end() && !found->second.empty()) return found->second;
    // Unset, the terms and privacy pages are the ones the game server itself serves.
    const char* page = key == "terms_url" ? "/terms" : key == "privacy_url" ? "/privacy" : nullptr;
    if (!page) return std::string();
    // Goes only one level deep, since domain_url has no page of its own. Trailing slashes are cut,
    // so "host/" gives "host/terms"; with no server the result stays empty.
    std::string server = Get("domain_url");
    if (server.empty()) return server;
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    return server + page;
}

bool BuildSettings::Load(const std::filesystem::path& file) {
    Values().clear();
    bool read = false;
    try {
        read = ReadFile(file);
    } catch (const std::exception& e) {
        Log::Error("Build settings file could not be read (" + std::string(e.what()) + "): " + file.string());
    }
    ApplyEnvironment();
    return read;
}

bool BuildSettings::LoadDefault(const std::filesystem::path& executableDir) {
    return Load(executableDir / FILE_NAME);
}

void BuildSettings::Set(const std::string& key, const std::string& value) {
    Values()[key] = value;
}

HttpLimits BuildSettings::HttpLimitsFromSettings() {
    // The fresh limits carry the defaults, and each is passed as its own fallback, so one bad
    // value leaves the other two alone.
    HttpLimits limits;
    limits.connectTimeoutSeconds = SecondsSetting("http_connect_timeout", limits.connectTimeoutSeconds);
    limits.totalTimeoutSeconds = SecondsSetting("http_total_timeout", limits.totalTimeoutSeconds);
    limits.maxBodyBytes = BytesSetting("http_max_body", limits.maxBodyBytes);
    return limits;
}

}  // namespace kf
