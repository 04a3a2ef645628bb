#pragma once
// Settings the build provides: the game server's address, its app token, the terms and privacy
// addresses, an extra CA file and the HTTP limits. Defaults come from `kanafall.settings.json`
// beside the executable; an environment variable KANAFALL_<KEY IN UPPER CASE> overrides each
// (KANAFALL_DOMAIN_URL for domain_url, and so on). No secret lives in the code.

#include <filesystem>
#include <string>

#include "platform/core/Http.h"

namespace kf {

class BuildSettings {
  public:
    static constexpr const char* FILE_NAME = "kanafall.settings.json";

    // Empty when the key is unset, except terms_url and privacy_url, which are then the game
    // server's own pages: domain_url followed by "/terms" and "/privacy".
    static std::string Get(const std::string& key);
    // Replaces every setting with the file's, then applies the environment. A missing or
    // unreadable file is logged and leaves only the environment; returns whether the file was read.
    static bool Load(const std::filesystem::path& file);
    static bool LoadDefault(const std::filesystem::path& executableDir);
    static void Set(const std::string& key, const std::string& value);
    // The HTTP limits from http_connect_timeout and http_total_timeout (seconds) and
    // http_max_body (bytes); a missing or invalid value keeps its default.
    static HttpLimits HttpLimitsFromSettings();
};

}  // namespace kf
