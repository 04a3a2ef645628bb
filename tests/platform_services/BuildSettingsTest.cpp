// Build settings: the file beside the executable, overridden by KANAFALL_* variables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "TempDir.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"

namespace kf {
namespace {

// Checks how a JSON settings file and environment variables combine into one set of values held
// behind static calls. The fixture clears the variables before a test and restores them
// afterwards. A test writes a file into its own temporary directory, or points at the shipped one,
// sets variables and then loads. It reads the result as text through Get and as numbers through
// HttpLimitsFromSettings. Settings and the error log are shared by the whole process, so tests
// reload and drain them rather than expect a clean start.
class BuildSettingsTest : public ::testing::Test {
  protected:
    // A variable that a test sets must be listed here, because SetUp and TearDown save, clear and
    // restore these names alone.
    static constexpr const char* VARIABLES[] = {
        "KANAFALL_DOMAIN_URL",         "KANAFALL_API_TOKEN",     "KANAFALL_TERMS_URL",
        "KANAFALL_PRIVACY_URL",        "KANAFALL_CA_FILE",       "KANAFALL_HTTP_CONNECT_TIMEOUT",
        "KANAFALL_HTTP_TOTAL_TIMEOUT", "KANAFALL_HTTP_MAX_BODY", "KANAFALL_EXTRA_KEY"};

    // The developer's own environment must not leak into the test, nor the test's into theirs.
    void SetUp() override {
        for (const char* name : VARIABLES) {
            const char* value = std::getenv(name);
            // The text is copied before unsetenv, as the pointer from getenv need not stay valid
            // after the environment changes. A nullopt marks a variable that was not set, which
            // differs from one set to an empty string.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        Log::SetEcho(false);
        // Drops errors left by earlier tests, so later counts cover this test alone.
        Log::TakeErrors();
    }
    void TearDown() override {
        // Runs even when an ASSERT ended the test early. The last argument of setenv, 1,
        // overwrites whatever value the test left behind.
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        Log::SetEcho(true);
    }

    std::filesystem::path WriteSettings(const std::string& json) {
        const auto file = dir / BuildSettings::FILE_NAME;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a caller loads it. Opening truncates, so a test can call this again to
        // replace the settings.
        std::ofstream(file) << json;
        return file;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    test::TempDir dir;
};

TEST_F(BuildSettingsTest, EnvironmentOverridesTheFileKeyByKey) {
    WriteSettings(
        R"({"domain_url":"https://file.example","api_token":"","terms_url":"https://file.example/terms",
                      "http_connect_timeout":2.5,"http_total_timeout":30,"http_max_body":4096,
                      "extra_key":"from file"})");
    ::setenv("KANAFALL_DOMAIN_URL", "https://127.0.0.1:9443", 1);
    ::setenv("KANAFALL_API_TOKEN", "local-token", 1);
    ::setenv("KANAFALL_HTTP_TOTAL_TIMEOUT", "7", 1);
    ::setenv("KANAFALL_EXTRA_KEY", "from env", 1);
    ::setenv("KANAFALL_CA_FILE", "/tmp/local-ca.pem", 1);

    ASSERT_TRUE(BuildSettings::LoadDefault(dir.Path()));
    EXPECT_EQ(BuildSettings::Get("domain_url"), "https://127.0.0.1:9443");
    EXPECT_EQ(BuildSettings::Get("api_token"), "local-token");
    EXPECT_EQ(BuildSettings::Get("terms_url"), "https://file.example/terms");
    EXPECT_EQ(BuildSettings::Get("ca_file"), "/tmp/local-ca.pem");  // set only in the environment
    EXPECT_EQ(BuildSettings::Get("extra_key"), "from env");
    // Not set anywhere: the server's own page.
    EXPECT_EQ(BuildSettings::Get("privacy_url"), "https://127.0.0.1:9443/privacy");

    // The connect timeout and body cap come from JSON numbers in the file, while the total timeout
    // is the variable's text "7" in place of the file's 30.
    const HttpLimits limits = BuildSettings::HttpLimitsFromSettings();
    EXPECT_EQ(limits.connectTimeoutSeconds, 2.5);
    EXPECT_EQ(limits.totalTimeoutSeconds, 7.0);
    EXPECT_EQ(limits.maxBodyBytes, 4096u);
    EXPECT_TRUE(Log::TakeErrors().empty());

    // Loading again starts over: nothing set by hand or by the old file survives.
    BuildSettings::Set("domain_url", "https://by-hand.example");
    ::unsetenv("KANAFALL_DOMAIN_URL");
    WriteSettings(R"({"terms_url":"https://other.example/terms"})");
    ASSERT_TRUE(BuildSettings::LoadDefault(dir.Path()));
    // The new file has no domain_url and the variable is gone, so the key reads as an empty
    // string.
    EXPECT_EQ(BuildSettings::Get("domain_url"), "");
    EXPECT_EQ(BuildSettings::Get("terms_url"), "https://other.example/terms");
}

TEST_F(BuildSettingsTest, UnsetPageAddressesAreTheGameServersOwnPages) {
    struct Case {
        const char* settings;
        const char* terms;
        const char* privacy;
    };
    // The second case ends its address with a slash and still gets a single slash before "terms";
    // its empty terms_url counts as unset. In the last case there is no server address to build
    // on, so both pages stay empty.
    const Case cases[] = {
        {R"({"domain_url":"https://school.example"})", "https://school.example/terms",
         "https://school.example/privacy"},
        {R"({"domain_url":"https://school.example:9443/kana/","terms_url":""})",
         "https://school.example:9443/kana/terms", "https://school.example:9443/kana/privacy"},
        {R"({"domain_url":"https://school.example","terms_url":"https://pages.example/t"})",
         "https://pages.example/t", "https://school.example/privacy"},
        {R"({"domain_url":""})", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_TRUE(BuildSettings::Load(WriteSettings(c.settings)));
        EXPECT_EQ(BuildSettings::Get("terms_url"), c.terms);
        EXPECT_EQ(BuildSettings::Get("privacy_url"), c.privacy);
    }
}

TEST_F(BuildSettingsTest, MissingOrBrokenFileLeavesTheEnvironmentAndDefaultLimits) {
    ::setenv("KANAFALL_DOMAIN_URL", "https://127.0.0.1:9443", 1);
    // A missing file makes Load return false without logging, yet the environment is still
    // applied.
    EXPECT_FALSE(BuildSettings::Load(dir / "absent.json"));
    EXPECT_EQ(BuildSettings::Get("domain_url"), "https://127.0.0.1:9443");
    EXPECT_TRUE(Log::TakeErrors().empty());

    // The text stops after the colon, so parsing fails; unlike a missing file, this logs one
    // error.
    EXPECT_FALSE(BuildSettings::Load(WriteSettings("{\"domain_url\": ")));
    EXPECT_EQ(BuildSettings::Get("domain_url"), "https://127.0.0.1:9443");
    EXPECT_EQ(Log::TakeErrors().size(), 1u);

    const HttpLimits defaults;
    const HttpLimits limits = BuildSettings::HttpLimitsFromSettings();
    EXPECT_EQ(limits.connectTimeoutSeconds, defaults.connectTimeoutSeconds);
    EXPECT_EQ(limits.totalTimeoutSeconds, defaults.totalTimeoutSeconds);
    EXPECT_EQ(limits.maxBodyBytes, defaults.maxBodyBytes);
}

TEST_F(BuildSettingsTest, InvalidLimitsKeepTheirDefaultsAndAreLogged) {
    // Each row holds connect timeout, total timeout and body cap. Rejected are words, trailing
    // letters, zero, negatives, NaN and a number too large for a double.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"soon", "-1", "12abc"},
        {"0", "nan", "0"},
        {"1e999", "", "-5"},
    };
    const HttpLimits defaults;
    for (const auto& [connect, total, body] : cases) {
        SCOPED_TRACE(std::string(connect) + " / " + total + " / " + body);
        // Loading a missing file clears what the previous round set by hand; its false result is
        // expected and ignored.
        BuildSettings::Load(dir / "absent.json");
        BuildSettings::Set("http_connect_timeout", connect);
        BuildSettings::Set("http_total_timeout", total);
        BuildSettings::Set("http_max_body", body);
        const HttpLimits limits = BuildSettings::HttpLimitsFromSettings();
        EXPECT_EQ(limits.connectTimeoutSeconds, defaults.connectTimeoutSeconds);
        EXPECT_EQ(limits.totalTimeoutSeconds, defaults.totalTimeoutSeconds);
        EXPECT_EQ(limits.maxBodyBytes, defaults.maxBodyBytes);
        // An empty value counts as unset rather than invalid, so the third row logs two errors,
        // not three.
        EXPECT_EQ(Log::TakeErrors().size(), std::string(total).empty() ? 2u : 3u);
    }
}

// The file shipped beside the game: the local server, https pages, and no secret in it.
TEST_F(BuildSettingsTest, ShippedSettingsPointAtTheLocalServerAndHoldNoToken) {
    ASSERT_TRUE(BuildSettings::LoadDefault(KANAFALL_APP_DIR));
    EXPECT_EQ(BuildSettings::Get("domain_url"), "https://127.0.0.1:8443");
    EXPECT_EQ(BuildSettings::Get("api_token"), "");
    // The pages the local server serves, and those of any other server the address names.
    EXPECT_EQ(BuildSettings::Get("terms_url"), "https://127.0.0.1:8443/terms");
    EXPECT_EQ(BuildSettings::Get("privacy_url"), "https://127.0.0.1:8443/privacy");
    ::setenv("KANAFALL_DOMAIN_URL", "https://127.0.0.1:9443", 1);
    // Only the server address changes, so the terms page moving from port 8443 to 9443 shows that
    // the shipped file fixes no terms address of its own.
    ASSERT_TRUE(BuildSettings::LoadDefault(KANAFALL_APP_DIR));
    EXPECT_EQ(BuildSettings::Get("terms_url"), "https://127.0.0.1:9443/terms");
    const HttpLimits shipped = BuildSettings::HttpLimitsFromSettings();
    EXPECT_EQ(shipped.connectTimeoutSeconds, 10.0);
    EXPECT_EQ(shipped.totalTimeoutSeconds, 30.0);
    EXPECT_EQ(shipped.maxBodyBytes, 16u * 1024u * 1024u);
    EXPECT_TRUE(Log::TakeErrors().empty());
}

}  // namespace
}  // namespace kf
