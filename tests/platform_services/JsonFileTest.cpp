// Small JSON files private to the player: what each state of the file reads as, and what becomes
// of a file that cannot be used.

#include "platform/core/JsonFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "tests/platform_services/TempDir.h"

namespace kf {
namespace {

using State = JsonFile::State;
using IfDamaged = JsonFile::IfDamaged;

// Reads in binary so that tests can compare content byte for byte, NULs included. A file that
// cannot be opened gives an empty string, not a failure, which is why the "missing" case can call
// this too.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks only at the direct children of the folder and matches the whole "kept.json.damaged-"
// prefix, so it finds copies only for a test whose file is named kept.json. The "kept.json.real"
// link target is not counted.
std::vector<std::filesystem::path> SetAside(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.path().filename().string().starts_with("kept.json.damaged-")) found.push_back(item.path());
    return found;
}

TEST(JsonFileTest, EachStateOfTheFileIsToldApartAndADamagedOneIsLeftOrSetAside) {
    Log::SetEcho(false);
    // Taking the errors also empties the log, so the exact counts below start from zero whatever
    // ran earlier.
    Log::TakeErrors();
    // Returns a maker that holds its own copy of the content, because it runs later in the loop,
    // once per mode, after this call's argument is gone.
    const auto text = [](std::string content) {
        return [content](const std::filesystem::path& file) {
            std::ofstream(file, std::ios::binary) << content;
        };
    };
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;  // nothing: no file
        State state;
    };
    const Case cases[] = {
        {"missing", nullptr, State::Missing},
        {"an object", text(R"({"lists":[1,2]})"), State::Read},
        {"an empty object", text("{}"), State::Read},
        {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, State::Unreadable},
        {"a link to an object",
         [](const auto& file) {
             // The target is a readable object, so Unreadable can only come from the link itself
             // and not from what it leads to.
             std::ofstream(file.string() + ".real") << "{}";
             std::filesystem::create_symlink(file.string() + ".real", file);
         },
         State::Unreadable},
        {"longer than allowed", text(R"({"pad":")" + std::string(64, 'x') + R"("})"), State::Unreadable},
        {"empty", text(""), State::NotJson},
        {"cut short", text(R"({"lists":[1,)"), State::NotJson},
        {"garbage", text(std::string("\x00\x01garbage", 9)), State::NotJson},
        {"an array", text("[1,2,3]"), State::NotObject},
        {"a string", text(R"("token")"), State::NotObject},
        {"null", text("null"), State::NotObject},
    };
    for (const Case& c : cases) {
        for (const IfDamaged damaged : {IfDamaged::Leave, IfDamaged::SetAside}) {
            const bool setAside = damaged == IfDamaged::SetAside;
            SCOPED_TRACE(std::string(c.name) + (setAside ? ", set aside" : ", left"));
            // A new folder for each case and mode, so a copy set aside in one run cannot be
            // counted in the next.
            test::TempDir dir;
            const auto file = dir / "kept.json";
            // The "missing" case holds an empty function, and calling that would throw.
            if (c.make) c.make(file);
            // This follows links, so the link case counts as a file and its text is read through
            // the link. Only a real folder has no text to compare.
            const bool folder = std::filesystem::is_directory(file);
            const std::string before = folder ? "" : ReadText(file);

            // The limit of 32 bytes is passed only by the padded case: 8 bytes before the padding,
            // 64 of it and 2 after make 74. The longest readable case has 15.
            const JsonFile::Contents read = JsonFile::Read(file, 32, damaged, "Kept things");
            EXPECT_EQ(read.state, c.state);
            EXPECT_TRUE(read.value.IsObject());
            const bool usable = c.state == State::Read || c.state == State::Missing;
            const auto errors = Log::TakeErrors();
            if (usable) {
                EXPECT_TRUE(errors.empty());
                EXPECT_TRUE(SetAside(dir.Path()).empty());
                if (c.state == State::Read) {
                    // Comparing the dump with the raw text works because the readable cases are
                    // written compactly, without spaces. A new case with spaces could fail here
                    // though it was read correctly.
                    EXPECT_EQ(read.value.Dump(), before);
                }
                continue;
            }
            EXPECT_EQ(read.value.Size(), 0u);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors[0].starts_with("Kept things ")) << errors[0];
            EXPECT_TRUE(errors[0].ends_with(": " + file.string())) << errors[0];
            const auto aside = SetAside(dir.Path());
            if (setAside) {
                EXPECT_EQ(errors[0], "Kept things damaged, set aside: " + file.string());
                // symlink_status looks at the entry itself, so for the link case this asks whether
                // the link has gone, not whether its target exists.
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
                ASSERT_EQ(aside.size(), 1u);
                if (!folder) {
                    EXPECT_EQ(ReadText(aside[0]), before) << "set aside whole";
                }
            } else {
                EXPECT_TRUE(aside.empty());
                EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file)));
                if (!folder) {
                    EXPECT_EQ(ReadText(file), before) << "left as it was";
                }
            }
        }
    }
    Log::SetEcho(true);
}

TEST(JsonFileTest, ADamagedFileThatCannotBeSetAsideIsLoggedAndLeft) {
    Log::SetEcho(false);
    Log::TakeErrors();
    test::TempDir dir;
    // The name leaves no room for the ".damaged-<time>" suffix: no name beside it can be looked at.
    const auto file = dir / (std::string(240, 'k') + ".json");
    std::ofstream(file, std::ios::binary) << "cut {";
    const JsonFile::Contents read = JsonFile::Read(file, 32, IfDamaged::SetAside, "Kept things");
    EXPECT_EQ(read.state, State::NotJson);
    const auto errors = Log::TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Kept things damaged and could not be set aside")) << errors[0];
    EXPECT_EQ(ReadText(file), "cut {");
    Log::SetEcho(true);
}

TEST(JsonFileTest, AWrittenValueReadsBackFromAPrivateFileAndAFailedWriteKeepsTheOldOne) {
    Log::SetEcho(false);
    Log::TakeErrors();
    test::TempDir dir;
    // "folder" does not exist yet, so the write has to create it before the file.
    const auto file = dir / "folder" / "kept.json";
    Value value = Value::MakeObject();
    value.Set("days", Value::MakeArray()).Push("2027-01-03");
    value.Set("name", "タナカ");
    ASSERT_TRUE(JsonFile::Write(file, value, "Kept things"));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const JsonFile::Contents read =
        JsonFile::Read(file, JsonFile::ANY_SIZE, IfDamaged::SetAside, "Kept things");
    EXPECT_EQ(read.state, State::Read);
    EXPECT_EQ(read.value, value);

    // A folder where the temp file goes: the write fails, is logged, and the file is unchanged.
    std::filesystem::create_directory(file.string() + ".tmp");
    // "{}" differs from the stored value, so the read below would show it if the failed write had
    // touched the file.
    EXPECT_FALSE(JsonFile::WriteText(file, "{}", "Kept things"));
    ASSERT_EQ(Log::TakeErrors().size(), 1u);
    EXPECT_EQ(JsonFile::Read(file, JsonFile::ANY_SIZE, IfDamaged::Leave, "Kept things").value, value);

    JsonFile::Remove(file);
    JsonFile::Remove(file);
    EXPECT_EQ(JsonFile::Read(file, JsonFile::ANY_SIZE, IfDamaged::Leave, "Kept things").state,
              State::Missing);
    // The log was last emptied after the failed write, so this covers both removals and the two
    // reads around them.
    EXPECT_TRUE(Log::TakeErrors().empty()) << "removing a missing file is no failure";
    Log::SetEcho(true);
}

}  // namespace
}  // namespace kf
