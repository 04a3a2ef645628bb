// Opening web addresses: only http(s), handed over as one argument with no shell in between; the
// local zone's offset from UTC.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempDir.h"
#include "platform/core/Log.h"
#include "platform/core/System.h"

namespace kf {
namespace {

class SystemTest : public ::testing::Test {
  protected:
    // The stand-in browser writes each argument it gets on a line of its own.
    void SetUp() override {
        record = dir / "opened.txt";
        const auto stub = dir / "open-url";
        std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
        ::chmod(stub.c_str(), 0700);
        ::setenv("KANAFALL_OPEN_URL_COMMAND", stub.c_str(), 1);
        Log::SetEcho(false);
        Log::TakeErrors();
    }
    void TearDown() override {
        ::unsetenv("KANAFALL_OPEN_URL_COMMAND");
        Log::SetEcho(true);
    }

    // Waits for the stand-in to have written `lines` lines; five seconds is only a hang guard.
    std::vector<std::string> Recorded(std::size_t lines) const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::vector<std::string> seen;
        do {
            seen.clear();
            std::ifstream in(record);
            for (std::string line; std::getline(in, line);)
                seen.push_back(line);
            if (seen.size() >= lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < giveUp);
        return seen;
    }

    test::TempDir dir;
    std::filesystem::path record;
};

TEST_F(SystemTest, AppVersionIsTheBuildVersion) {
    EXPECT_EQ(System::AppVersion(), KANAFALL_VERSION);
    const std::string version = System::AppVersion();
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
}

TEST_F(SystemTest, UtcOffsetIsMinutesAheadOfUtcInTheLocalZone) {
    // TZ's own sign runs the other way ("JST-9" is nine hours ahead), which is the easy mistake.
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    const std::pair<const char*, int> zones[] = {
        {"UTC0", 0}, {"JST-9", 540}, {"EST5", -300}, {"<+0545>-5:45", 345}, {"<-0330>3:30", -210},
    };
    for (const auto& [zone, minutes] : zones) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ(System::UtcOffsetMinutes(), minutes) << zone;
    }
    if (before) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(SystemTest, OpensHttpAddressesAsOneUntouchedArgument) {
    // Would run a command, split into words or expand if a shell ever saw it.
    const std::string tricky = "https://kanafall.example/terms?a=1&b=$(touch${IFS}pwned)';\"`id`|x>y*";
    const std::string upper = "HTTP://Kanafall.Example/Privacy";
    const std::string japanese = "https://kanafall.example/ことば";
    EXPECT_TRUE(System::OpenUrl(tricky));
    EXPECT_EQ(Recorded(1), std::vector<std::string>{tricky});
    EXPECT_TRUE(System::OpenUrl(upper));
    EXPECT_EQ(Recorded(2), (std::vector<std::string>{tricky, upper}));
    EXPECT_TRUE(System::OpenUrl(japanese));
    EXPECT_EQ(Recorded(3), (std::vector<std::string>{tricky, upper, japanese}));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_TRUE(Log::TakeErrors().empty());
}

TEST_F(SystemTest, RefusesAnythingButAPlainHttpAddress) {
    const std::string refused[] = {
        "",
        "https://",
        "ftp://kanafall.example/file",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "kanafall.example/terms",
        "-https://kanafall.example",
        "httpsx://kanafall.example",
        " https://kanafall.example",
        "https://kanafall.example/two words",
        "https://kanafall.example/\ttab",
        "https://kanafall.example/\nline",
        "https://kanafall.example/\x7f",
        std::string("https://kanafall.example/\0nul", 29),
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(System::OpenUrl(url));
        EXPECT_EQ(Log::TakeErrors().size(), 1u);
    }
    // Nothing was started: a later accepted address is the first thing the stand-in sees.
    EXPECT_TRUE(System::OpenUrl("https://kanafall.example/"));
    EXPECT_EQ(Recorded(1), std::vector<std::string>{"https://kanafall.example/"});
}

TEST_F(SystemTest, ProgramThatCannotStartIsReported) {
    ::setenv("KANAFALL_OPEN_URL_COMMAND", (dir / "no-such-browser").c_str(), 1);
    EXPECT_FALSE(System::OpenUrl("https://kanafall.example/"));
    EXPECT_EQ(Log::TakeErrors().size(), 1u);
}

}  // namespace
}  // namespace kf
