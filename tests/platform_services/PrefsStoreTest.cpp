// Stored settings: types kept, durable against a writer killed mid-write, damaged stores set aside,
// and an entry that cannot be read costing only itself.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "TempDir.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"

namespace kf {
namespace {

using test::TempDir;

class PrefsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::TakeErrors();
    }
    void TearDown() override { Log::SetEcho(true); }

    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::vector<std::filesystem::path> SetAsideFiles(const std::filesystem::path& folder) {
        std::vector<std::filesystem::path> found;
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            if (item.path().filename().string().find(".damaged-") != std::string::npos)
                found.push_back(item.path());
        }
        return found;
    }

    static unsigned Mode(const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }

    TempDir dir;
};

TEST_F(PrefsStoreTest, ValuesKeepTheirTypeAcrossReopening) {
    const auto file = dir / "prefs.json";
    const std::map<std::string, PrefsStore::Entry> written = {
        {"empty", std::string()},
        {"name", std::string("タナカ \"Aki\"\n\\")},
        {"level", 7},
        {"lowest", INT_MIN},
        {"highest", INT_MAX},
        {"volume", 0.1f},
        {"tiny", 1e-45f},
        {"huge", -FLT_MAX},
        {"whole float", 3.0f},
    };
    {
        PrefsStore store(file);
        for (const auto& [key, value] : written) {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::string>) store.SetString(key, v);
                    if constexpr (std::is_same_v<T, int>) store.SetInt(key, v);
                    if constexpr (std::is_same_v<T, float>) store.SetFloat(key, v);
                },
                value);
        }
        store.SetString("gone", "soon");
        store.DeleteKey("gone");
        store.SetString("retyped", "was text");
        store.SetInt("retyped", 5);
    }
    PrefsStore reopened(file);
    auto expected = written;
    expected["retyped"] = 5;
    EXPECT_EQ(reopened.Entries(), expected);
    // A value read as another type gives the fallback rather than a conversion.
    EXPECT_EQ(reopened.GetInt("whole float", -1), -1);
    EXPECT_EQ(reopened.GetFloat("level", -1.0f), -1.0f);
    EXPECT_EQ(reopened.GetString("level", "none"), "none");
    EXPECT_FALSE(reopened.HasKey("gone"));
    EXPECT_TRUE(Log::TakeErrors().empty());

    reopened.DeleteAll();
    EXPECT_TRUE(PrefsStore(file).Entries().empty());
}

TEST_F(PrefsStoreTest, NonFiniteFloatsAreRefusedAndCutTextIsStillStored) {
    const auto file = dir / "prefs.json";
    {
        PrefsStore store(file);
        store.SetFloat("volume", 0.5f);
        for (const float bad : {NAN, INFINITY, -INFINITY})
            store.SetFloat("volume", bad);
        EXPECT_EQ(store.GetFloat("volume"), 0.5f);
        EXPECT_EQ(Log::TakeErrors().size(), 3u);
        store.SetString("name", "\xE3\x81");  // a kana cut after two of its three bytes
    }
    PrefsStore reopened(file);
    EXPECT_EQ(reopened.GetFloat("volume"), 0.5f);
    EXPECT_TRUE(reopened.HasKey("name"));
    EXPECT_TRUE(Log::TakeErrors().empty());
    EXPECT_TRUE(SetAsideFiles(dir.Path()).empty());
}

TEST_F(PrefsStoreTest, StoreThatIsNoObjectIsSetAsideLoggedAndTheGameStartsEmpty) {
    const std::string damaged[] = {
        "",
        "{\"level\":{\"t\":\"i\",\"v\":3}",  // cut short
        std::string("\x00\x01garbage", 9),
        "[1,2,3]",
        "\"auth_token\"",
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content);
        TempDir folder;
        const auto file = folder / "prefs.json";
        std::ofstream(file, std::ios::binary) << content;

        PrefsStore store(file);
        EXPECT_TRUE(store.Entries().empty());
        EXPECT_EQ(Log::TakeErrors(),
                  std::vector<std::string>{"Stored settings damaged, set aside: " + file.string()});
        EXPECT_FALSE(std::filesystem::exists(file));
        const auto aside = SetAsideFiles(folder.Path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), content);

        // The fresh store works and does not disturb the set-aside copy.
        store.SetInt("level", 2);
        EXPECT_EQ(PrefsStore(file).GetInt("level"), 2);
        EXPECT_EQ(SetAsideFiles(folder.Path()).size(), 1u);
    }
}

// Beside the login, one entry that cannot be read: the login and the volume are read, the entry
// is logged by its key and written back as it was, until a value is stored under its key.
TEST_F(PrefsStoreTest, AnUnreadableEntryCostsOnlyItself) {
    const std::string unreadable[] = {
        R"(3)",
        R"({"t":"i","v":1.5})",
        R"({"t":"i","v":99999999999})",
        R"({"t":"f","v":"loud"})",
        R"({"t":"f","v":1e300})",
        R"({"t":7,"v":"x"})",
        R"({"v":"x"})",
        // Types a later version may write.
        R"({"t":"b","v":true})",
        R"({"t":"j","v":{"lanes":8,"colours":["teal"]}})",
    };
    for (const std::string& entry : unreadable) {
        SCOPED_TRACE(entry);
        TempDir folder;
        const auto file = folder / "prefs.json";
        std::ofstream(file, std::ios::binary)
            << R"({"auth_token":{"t":"s","v":"tok-7"},"odd":)" << entry << R"(,"volume":{"t":"f","v":0.5}})";

        {
            PrefsStore store(file);
            EXPECT_EQ(store.Entries(), (std::map<std::string, PrefsStore::Entry>{
                                           {"auth_token", std::string("tok-7")}, {"volume", 0.5f}}));
            EXPECT_EQ(Log::TakeErrors(),
                      std::vector<std::string>{"Stored setting could not be read, kept aside: odd"});
            EXPECT_TRUE(SetAsideFiles(folder.Path()).empty());
            store.SetInt("level", 2);
        }
        const auto written = nlohmann::json::parse(ReadText(file));
        EXPECT_EQ(written["odd"], nlohmann::json::parse(entry));
        {
            PrefsStore reopened(file);
            EXPECT_EQ(reopened.GetString("auth_token"), "tok-7");
            EXPECT_EQ(reopened.GetInt("level"), 2);
            EXPECT_FALSE(reopened.HasKey("odd"));
            Log::TakeErrors();
            reopened.SetString("odd", "now text");
        }
        EXPECT_EQ(PrefsStore(file).GetString("odd"), "now text");
        EXPECT_TRUE(Log::TakeErrors().empty());
    }
}

// A file a later version wrote, with members beside "t" and "v" and keys of its own: nothing of
// it is lost, the login least of all, and the later version finds its members again.
TEST_F(PrefsStoreTest, ALaterVersionsFileKeepsTheLoginAndComesBackWhole) {
    const auto file = dir / "prefs.json";
    const std::string later =
        R"({"auth_token":{"t":"s","v":"tok-7","since":1767225600},"theme":{"t":"s","v":"dusk"},)"
        R"("lanes":{"t":"u8","v":8}})";
    std::ofstream(file, std::ios::binary) << later;
    {
        PrefsStore store(file);
        EXPECT_EQ(store.GetString("auth_token"), "tok-7");
        EXPECT_EQ(store.GetString("theme"), "dusk");
        Log::TakeErrors();
        store.SetFloat("master_sound_volume", 0.5f);
    }
    auto expected = nlohmann::json::parse(later);
    expected["master_sound_volume"] = {{"t", "f"}, {"v", 0.5}};
    EXPECT_EQ(nlohmann::json::parse(ReadText(file)), expected);

    // A new login is this version's own value: the old members go with the old value.
    PrefsStore(file).SetString("auth_token", "tok-8");
    EXPECT_EQ(nlohmann::json::parse(ReadText(file))["auth_token"],
              (nlohmann::json{{"t", "s"}, {"v", "tok-8"}}));
    EXPECT_EQ(nlohmann::json::parse(ReadText(file))["lanes"], expected["lanes"]);
}

TEST_F(PrefsStoreTest, FolderInPlaceOfTheStoreIsSetAside) {
    const auto file = dir / "prefs.json";
    std::filesystem::create_directory(file);
    PrefsStore store(file);
    EXPECT_EQ(Log::TakeErrors(),
              std::vector<std::string>{"Stored settings damaged, set aside: " + file.string()});
    store.SetString("name", "Aki");
    EXPECT_EQ(PrefsStore(file).GetString("name"), "Aki");
}

// A child writes as fast as it can and is killed at random moments; every time, the store must
// open whole, with the newest value no older than the last round's and untouched keys kept.
// A thousand rounds, cut short after half a minute on a machine too slow for them (a sanitizer
// build forks slowly), so the test stays inside its time-out.
TEST_F(PrefsStoreTest, WriterKilledMidWriteLeavesTheOldOrTheNewValue) {
    const auto folder = dir / "kanafall";  // made by the store itself
    const auto file = folder / "prefs.json";
    // Large enough that a kill often lands inside the write of one value.
    const auto payload = [](int n) { return std::to_string(n) + ":" + std::string(48 * 1024, 'a' + n % 26); };
    { PrefsStore(file).SetString("kept", "untouched"); }
    EXPECT_EQ(Mode(folder), 0700u);

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicros(0, 6000);
    constexpr int ROUNDS = 1000;
    const auto stopBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int last = 0;
    int round = 0;
    for (; round < ROUNDS && std::chrono::steady_clock::now() < stopBy; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            PrefsStore store(file);
            const std::string stored = store.GetString("payload", "0:");
            int n = std::stoi(stored.substr(0, stored.find(':')));
            // One whole write before the kill can come, so every round moves the value on
            // however slow the machine; the kill then lands somewhere in the writes after it.
            store.SetString("payload", payload(++n));
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            for (;;)
                store.SetString("payload", payload(++n));
        }
        ::close(ready[1]);
        char signal = 0;
        EXPECT_EQ(::read(ready[0], &signal, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        PrefsStore store(file);
        ASSERT_TRUE(Log::TakeErrors().empty());
        EXPECT_EQ(store.GetString("kept"), "untouched");
        const std::string stored = store.GetString("payload", "0:");
        const int n = std::stoi(stored.substr(0, stored.find(':')));
        if (n > 0) {
            EXPECT_EQ(stored, payload(n));
        }
        ASSERT_GT(n, last);
        last = n;
        ASSERT_EQ(Mode(file), 0600u);
    }
    RecordProperty("rounds", round);
    EXPECT_GT(last, 0);
    EXPECT_TRUE(SetAsideFiles(folder).empty());
}

// A disk that fills up mid-write (here a file-size limit, which makes the write fail as a full
// disk would) fails that write with a log line and leaves the old store whole.
TEST_F(PrefsStoreTest, FullDiskFailsTheWriteAndKeepsTheOldStore) {
    const auto file = dir / "prefs.json";
    {
        PrefsStore store(file);
        store.SetString("player_email", "aki@example.com");
        store.SetFloat("master_sound_volume", 0.25f);
    }
    const std::string before = ReadText(file);

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        PrefsStore store(file);
        // Room for the old store but not for the new one; the signal would end the writer.
        const rlimit limit{before.size() + 512, before.size() + 512};
        ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        store.SetString("player_email", std::string(64 * 1024, 'x'));
        std::string lines;
        for (const std::string& line : Log::TakeErrors())
            lines += line + "\n";
        const bool sent =
            ::write(report[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(report[1]);
    std::string lines;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        lines.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(lines, "Stored settings could not be written (" + std::string(std::strerror(EFBIG)) +
                         "): " + file.string() + "\n");
    EXPECT_EQ(ReadText(file), before);
    PrefsStore reopened(file);
    EXPECT_EQ(reopened.GetString("player_email"), "aki@example.com");
    EXPECT_EQ(reopened.GetFloat("master_sound_volume"), 0.25f);
    EXPECT_TRUE(Log::TakeErrors().empty());
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp")) << "the cut temp file is removed";
}

}  // namespace
}  // namespace kf
