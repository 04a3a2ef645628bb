// Files private to the player: what is read back, and what is refused rather than read.

#include "platform/core/PrivateFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "tests/platform_services/TempDir.h"

namespace kf {
namespace {

// Uses lstat, so a symlink would report its own mode and not that of its target. A failed lookup
// gives 0, which matches none of the modes expected below. The mask 07777 keeps the setuid, setgid
// and sticky bits too, so a stray special bit also fails the comparison.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST(PrivateFileTest, WritesAPrivateFileInNewPrivateFoldersOverAnOldOneAndATempLeftOpen) {
    test::TempDir dir;
    const auto file = dir / "a" / "b" / "kept.json";
    ASSERT_TRUE(PrivateFile::Write(file, "first"));
    EXPECT_EQ(ModeOf(dir / "a"), 0700u);
    EXPECT_EQ(ModeOf(file), 0600u);
    // A temp file a killed writer left, readable by all: it is taken over, not trusted.
    std::ofstream(file.string() + ".tmp") << "left over";
    ::chmod((file.string() + ".tmp").c_str(), 0644);
    ASSERT_TRUE(PrivateFile::Write(file, "second"));
    EXPECT_EQ(PrivateFile::Load(file, 100).text, "second");
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST(PrivateFileTest, APipeWhereTheTempFileGoesFailsTheWriteAndKeepsTheOldFile) {
    Log::SetEcho(false);
    test::TempDir dir;
    const auto file = dir / "kept.json";
    ASSERT_TRUE(PrivateFile::Write(file, "old"));
    // Nobody reads from it: opening it to write would wait for a reader.
    ASSERT_EQ(::mkfifo((file.string() + ".tmp").c_str(), 0600), 0);
    EXPECT_FALSE(PrivateFile::Write(file, "new"));
    EXPECT_EQ(PrivateFile::Load(file, 100).text, "old");
    EXPECT_FALSE(Log::TakeErrors().empty());
    Log::SetEcho(true);
}

TEST(PrivateFileTest, ReadsOnlyARegularFileWithinItsLimit) {
    Log::SetEcho(false);
    Log::TakeErrors();
    test::TempDir dir;
    ASSERT_TRUE(PrivateFile::Write(dir / "ten", "0123456789"));
    std::filesystem::create_symlink(dir / "ten", dir / "link");
    std::filesystem::create_directory(dir / "folder");
    // A named pipe with nobody writing to it: opening it to read would wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    using State = PrivateFile::Contents::State;
    struct Case {
        const char* name;
        std::size_t limit;
        State state;
    };
    for (const Case& c : {Case{"ten", 10, State::Read}, Case{"ten", 9, State::Unreadable},
                          Case{"missing", 10, State::Missing}, Case{"link", 10, State::Unreadable},
                          Case{"folder", 10, State::Unreadable}, Case{"pipe", 10, State::Unreadable}}) {
        const PrivateFile::Contents read = PrivateFile::Load(dir / c.name, c.limit);
        EXPECT_EQ(read.state, c.state) << c.name << " " << c.limit;
        EXPECT_EQ(read.text, c.state == State::Read ? "0123456789" : "") << c.name << " " << c.limit;
        // Why it was not read, for the reader's log line.
        EXPECT_EQ(read.fault.empty(), c.state != State::Unreadable) << c.name << " " << c.limit;
    }
    EXPECT_TRUE(Log::TakeErrors().empty()) << "the reader logs, not the read";
    PrivateFile::Remove(dir / "ten");
    PrivateFile::Remove(dir / "ten");
    EXPECT_FALSE(std::filesystem::exists(dir / "ten"));
    EXPECT_TRUE(Log::TakeErrors().empty()) << "removing a missing file is no failure";
    Log::SetEcho(true);
}

}  // namespace
}  // namespace kf
