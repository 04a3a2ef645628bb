#pragma once
// Word lists to start play-field games with, and the words answer that carries them.

#include <string>
#include <vector>

namespace playfield_test {

struct TestWord {
    std::string kana;
    std::string meaning;
};

// A words answer as the server sends it.
inline std::string WordsBody(const std::vector<TestWord>& words) {
    std::string body = R"({"auth": {"success": true}, "data": [)";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) body += ",";
        body += R"({"id": )" + std::to_string(i + 1) + R"(, "meaning": ")" + words[i].meaning +
                R"(", "kana": ")" + words[i].kana + R"(", "kanji": "K)" + std::to_string(i + 1) + R"("})";
    }
    return body + "]}";
}

// Ten two-unit words: the first row of a game carries exactly the units of one batch of four.
inline std::vector<TestWord> TenWords() {
    return {{"ねこ", "cat"},  {"いぬ", "dog"},  {"とり", "bird"},    {"さる", "monkey"}, {"うま", "horse"},
            {"くま", "bear"}, {"しか", "deer"}, {"たこ", "octopus"}, {"かに", "crab"},   {"ぶた", "pig"}};
}

}  // namespace playfield_test
