// Every file or folder of the project that the README and docs/ name exists, so a reader who
// follows a doc to the code finds it. A name may leave out the extension (`net/ScoreQueue` names
// the header and its source); names with a placeholder (`screens/<Name>.json`) are patterns.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Names(const fs::path& root, std::string path) {
    while (!path.empty() && std::string(".,:;)").find(path.back()) != std::string::npos)
        path.pop_back();
    if (path.empty()) return true;
    if (fs::exists(root / path)) return true;
    const fs::path stem = root / path;
    if (!fs::is_directory(stem.parent_path())) return false;
    for (const auto& entry : fs::directory_iterator(stem.parent_path()))
        if (entry.path().stem() == stem.filename()) return true;
    return false;
}

TEST(DocPaths, EveryProjectPathTheDocsNameExists) {
    const fs::path root = KANAFALL_SOURCE_DIR;
    std::vector<fs::path> docs{root / "README.md"};
    for (const auto& entry : fs::directory_iterator(root / "docs"))
        if (entry.path().extension() == ".md") docs.push_back(entry.path());
    ASSERT_GT(docs.size(), 5u);

    // A path starts with one of the project's own folders, not inside another path or a URL.
    const std::regex path(
        R"((?:^|[^A-Za-z0-9_./$-])((?:app|audio|bench|docs|ingame|menus|navigation|net|platform|)"
        R"(playfield|screens|scripts|server|state|tests|tools|tutorial|web)/[A-Za-z0-9_./<>*-]*))");
    int checked = 0;
    for (const fs::path& doc : docs) {
        std::ifstream in(doc);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            for (std::sregex_iterator it(line.begin(), line.end(), path), end; it != end; ++it) {
                const std::string found = (*it)[1];
                if (found.find_first_of("<>*") != std::string::npos) continue;
                ++checked;
                EXPECT_TRUE(Names(root, found))
                    << doc.filename().string() << ":" << number << " names " << found;
            }
        }
    }
    EXPECT_GT(checked, 100) << "the docs name the code they describe";
}

}  // namespace
