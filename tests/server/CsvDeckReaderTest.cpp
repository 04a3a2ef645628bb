/*
 * Checks the CSV deck parser, first on short strings and then on the seed files. The string tests
 * pin down what a well-formed file yields and which message a malformed row gets. The last test
 * runs the same Read over the .csv files in the seed directory and counts words per group. Read
 * reports bad input in errors, so the tests look there before they use rows.
 */
#include "CsvDeckReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SeedLoader.h"

namespace kanafall::server {
namespace {

TEST(CsvDeckReaderTest, ReadsQuotedFieldsHeaderAndLineEndings) {
    // The text starts with a UTF-8 byte order mark and a header row. Neither may give an error or
    // a row, although "group" in the header is no number.
    auto result = CsvDeckReader::Read(
        "\xEF\xBB\xBFsubdeck,group,meaning,kana,kanji\r\n"
        "\"Food, Drink\",2,\"say \"\"cheese\"\"\",チーズ,\r\n"
        "\n"
        "Food,1,\"two\nlines\",しょうゆ,醤油\n");
    ASSERT_TRUE(result.errors.empty()) << result.errors[0];
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].subdeck, "Food, Drink");
    EXPECT_EQ(result.rows[0].group, 2);
    EXPECT_EQ(result.rows[0].meaning, "say \"cheese\"");
    // The kanji field was left empty, so the row takes its kana instead.
    EXPECT_EQ(result.rows[0].kanji, "チーズ");
    // Lines are counted in the file, not in records: header 1, "Food, Drink" 2, blank 3. The last
    // record starts on 4, and the line break inside its quotes does not move it.
    EXPECT_EQ(result.rows[1].line, 4u);
    EXPECT_EQ(result.rows[1].meaning, "two\nlines");
}

TEST(CsvDeckReaderTest, EachBadRowIsNamedByItsLine) {
    struct Case {
        const char* row;
        const char* error;
    };
    for (const auto& c : std::vector<Case>{
             {"A,1,cat,ねこ", "expected 5 fields"},
             {"A,1,cat,ねこ,猫,extra", "expected 5 fields"},
             {",1,cat,ねこ,猫", "subdeck is empty"},
             {"A,0,cat,ねこ,猫", "group must be"},
             {"A,1001,cat,ねこ,猫", "group must be"},
             {"A,one,cat,ねこ,猫", "group must be"},
             {"A,1,,ねこ,猫", "meaning is empty"},
             {"A,1,cat,neko,猫", "kana must be"},
             {"A,1,cat,猫,猫", "kana must be"},
             {"A,1,cat,ね こ,猫", "kana must be"},
             {"A,1,tea,ゃちゃ,茶", "cannot start with"},
             {"A,1,long,ーあ,茶", "cannot start with"},
             {"A,1,cat,\"ねこ,猫", "quoted field is not closed"},
             {"A,1,\"cat\"x,ねこ,猫", "after a closing quote"},
         }) {
        std::string file = std::string("A,1,dog,いぬ,犬\n") + c.row + "\n";
        auto result = CsvDeckReader::Read(file);
        ASSERT_FALSE(result.errors.empty()) << c.row;
        EXPECT_TRUE(result.rows.empty()) << "a bad file gives no rows: " << c.row;
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(result.errors[0].rfind("line 2: ", 0), 0u) << c.row << " -> " << result.errors[0];
        EXPECT_NE(result.errors[0].find(c.error), std::string::npos) << c.row << " -> " << result.errors[0];
    }
    EXPECT_FALSE(CsvDeckReader::Read("").errors.empty());
    // A byte that is not valid UTF-8 must give an error as well.
    EXPECT_FALSE(CsvDeckReader::Read("A,1,cat,\xff,猫\n").errors.empty());
}

TEST(CsvDeckReaderTest, StarterCatalogueIsWellFormed) {
    // Every seed file reads cleanly, every group holds 10 words, and small kana and the long-vowel
    // mark are present for the play field's joined units.
    auto dir = SeedLoader::DefaultDirectory();
    int files = 0;
    bool small = false, longMark = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".csv") continue;
        ++files;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        auto result = CsvDeckReader::Read(text.str());
        ASSERT_TRUE(result.errors.empty()) << entry.path() << ": " << result.errors[0];
        // Made afresh for each file, so equal subdeck names and group numbers in two files are not
        // added together.
        std::map<std::pair<std::string, int>, int> groups;
        for (const auto& row : result.rows) {
            ++groups[{row.subdeck, row.group}];
            for (const char* mark : {"ゃ", "ゅ", "ょ", "っ", "ッ", "ャ", "ュ", "ョ", "ィ", "ォ", "ァ"}) {
                // These flags span the whole directory: one word in one file is enough.
                if (row.kana.find(mark) != std::string::npos) small = true;
            }
            if (row.kana.find("ー") != std::string::npos) longMark = true;
        }
        for (const auto& [key, count] : groups)
            EXPECT_EQ(count, 10) << entry.path() << " " << key.first;
    }
    EXPECT_GE(files, 6);
    EXPECT_TRUE(small);
    EXPECT_TRUE(longMark);
}

}  // namespace
}  // namespace kanafall::server
