// Words typed in the romanisation styles a learner may know are taken: every word of the
// starter catalogue in Hepburn, kunrei and IME style, on a field that also holds the same sounds
// in the other script and words that begin the same way.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ingame/ButtonControls.h"
#include "platform/core/Utf8.h"
#include "tests/playfield/PlayfieldFixture.h"
#include "tests/playfield/Romanisation.h"

using playfield_test::Game;
using playfield_test::Romanise;
using playfield_test::Style;
using playfield_test::TestWord;
namespace romanisation = playfield_test::romanisation;

namespace {

// The kana column of every word of the starter catalogue, read from the seed files.
std::vector<std::string> SeededWords() {
    std::vector<std::string> words;
    std::set<std::string> seen;
    const std::string dir = KANAFALL_SEED_DIR;
    std::ifstream manifest(dir + "/decks.json");
    std::stringstream text;
    text << manifest.rdbuf();
    // Each deck names its CSV as "words": "<file>".
    std::string all = text.str();
    for (std::size_t at = all.find("\"words\""); at != std::string::npos;
         at = all.find("\"words\"", at + 1)) {
        std::size_t open = all.find('"', all.find(':', at) + 1);
        std::size_t close = all.find('"', open + 1);
        std::ifstream csv(dir + "/" + all.substr(open + 1, close - open - 1));
        std::string line;
        int kanaColumn = -1;
        while (std::getline(csv, line)) {
            std::vector<std::string> cells{""};
            bool quoted = false;
            for (char c : line) {
                if (c == '"')
                    quoted = !quoted;
                else if (c == ',' && !quoted)
                    cells.emplace_back();
                else if (c != '\r')
                    cells.back() += c;
            }
            if (kanaColumn < 0) {
                for (std::size_t i = 0; i < cells.size(); ++i)
                    if (cells[i] == "kana") kanaColumn = static_cast<int>(i);
                continue;
            }
            if (static_cast<std::size_t>(kanaColumn) < cells.size() && seen.insert(cells[kanaColumn]).second)
                words.push_back(cells[kanaColumn]);
        }
    }
    return words;
}

// A unit in the other script (ー and anything else not kana stay as they are).
std::string Twin(const std::string& unit) {
    std::string out;
    for (const std::string& c : kf::Utf8::Characters(unit)) {
        std::string h = romanisation::ToHiragana(c);
        if (h != c) {
            out += h;
            continue;
        }
        // Hiragana to katakana: the same step the other way.
        std::uint32_t cp = 0;
        if (kf::Utf8::Decode(c, 0, cp) == c.size() && cp >= 0x3041 && cp <= 0x3096) {
            kf::Utf8::Append(cp + 0x60, out);
            continue;
        }
        out += c;
    }
    return out;
}

class Spelling : public Game {
  protected:
    struct Outcome {
        std::string guess;  // the selection when the last Enter came
        bool taken = false;
    };

    // A study game with `bank` as its words (the first is the one spelled) and the field laid out
    // row by row from the bottom; then each step: typed text key by key, or ⏎ Enter, ⌫ Backspace,
    // ⎋ Escape, ⌧ the clear button.
    Outcome Spell(const std::vector<std::string>& bank, const std::vector<std::vector<std::string>>& rows,
                  const std::string& steps) {
        std::vector<TestWord> words;
        for (const std::string& kana : bank) {
            std::string meaning = "m";
            meaning += std::to_string(words.size());
            words.push_back({kana, meaning});
        }
        for (const TestWord& filler : playfield_test::TenWords())
            if (words.size() < 10 && std::find(bank.begin(), bank.end(), filler.kana) == bank.end())
                words.push_back(filler);
        Outcome out;
        StartGame(false, words);
        if (HasFatalFailure()) return out;
        Frames(1);
        ClearField();
        for (std::size_t y = 0; y < rows.size(); ++y)
            PlaceRow(1, static_cast<int>(y) + 1, rows[y]);
        Frames(1);
        if (!WordWithKana(bank.front())) {
            ADD_FAILURE() << bank.front() << " is not in the bank";
            return out;
        }
        for (const std::string& c : kf::Utf8::Characters(steps)) {
            if (c == "⏎") {
                out.guess = Guess();
                engine->GetInput().QueueKey(kf::Key::Enter);
            } else if (c == "⌫") {
                engine->GetInput().QueueKey(kf::Key::Backspace);
            } else if (c == "⎋") {
                engine->GetInput().QueueKey(kf::Key::Escape);
            } else if (c == "⌧") {
                ButtonControls::ClearSelection();
            } else {
                engine->GetInput().QueueText(c);
            }
            Frames(1);
        }
        out.taken = WordWithKana(bank.front()) == nullptr;
        return out;
    }
    std::string Guess() {
        std::string joined;
        for (const std::string& unit : WordSpawner::currentGuess)
            joined += unit;
        return joined;
    }
};

TEST_F(Spelling, EverySeededWordIsTakenInEveryStyle) {
    std::vector<std::string> seeded = SeededWords();
    ASSERT_GE(seeded.size(), 200u) << "the starter catalogue was not read from " << KANAFALL_SEED_DIR;
    auto first = [](const std::string& kana) {
        return romanisation::ToHiragana(kf::Utf8::Characters(kana).front());
    };
    for (Style style : {Style::Hepburn, Style::Kunrei, Style::Ime}) {
        int taken = 0;
        for (const std::string& word : seeded) {
            std::string typed = Romanise(word, style);
            ASSERT_FALSE(typed.empty()) << word << " has no writing in " << StyleName(style);
            // The field: the same sounds in the other script in the lowest row, the word above
            // them, then words of the bank that begin with the same kana.
            std::vector<std::string> units = AI::KanaToArray(word);
            std::vector<std::vector<std::string>> rows(2);
            for (const std::string& u : units) {
                rows[0].push_back(Twin(u));
                rows[1].push_back(u);
            }
            std::vector<std::string> bank{word};
            for (const std::string& other : seeded)
                if (other != word && first(other) == first(word) && bank.size() < 4 &&
                    AI::KanaToArray(other).size() <= 8) {
                    bank.push_back(other);
                    rows.push_back(AI::KanaToArray(other));
                }
            for (const std::string& other : seeded)
                if (bank.size() < 10 && first(other) != first(word)) bank.push_back(other);
            Outcome got = Spell(bank, rows, typed + "⏎");
            if (HasFatalFailure()) return;
            EXPECT_TRUE(got.taken) << StyleName(style) << " \"" << typed << "\" for " << word
                                   << " selected \"" << got.guess << "\"";
            taken += got.taken ? 1 : 0;
        }
        std::cout << StyleName(style) << ": " << taken << " of " << seeded.size() << " seeded words taken\n";
    }
}

// Each case: the bank (the first word is the one meant), the field from the bottom row up, what is
// typed, and whether the word is taken (else what the selection is at Enter).
TEST_F(Spelling, SpellingsALearnerTypesAreTaken) {
    struct Case {
        std::vector<std::string> bank;
        std::vector<std::vector<std::string>> rows;
        const char* steps;
    } cases[] = {
        // shu and chu are not read as fu.
        {{"しゅう"}, {{"ふ", "う"}, {"しゅ", "う"}}, "shuu⏎"},
        {{"しゅう"}, {{"ふ", "う"}, {"しゅ", "う"}}, "shū⏎"},
        {{"れんしゅう"}, {{"ふ", "う"}, {"れ", "ん", "しゅ", "う"}}, "renshuu⏎"},
        {{"かしゅ"}, {{"か", "ふ"}, {"しゅ"}}, "kashu⏎"},
        {{"はくしゅ"}, {{"は", "く", "しゅ"}}, "hakushu⏎"},
        {{"ちゅうい"}, {{"ふ", "う"}, {"ちゅ", "う", "い"}}, "chuui⏎"},
        // Katakana words among the same sounds in hiragana.
        {{"パン"}, {{"ぱ", "ん"}, {"パ", "ン"}}, "pan⏎"},
        {{"ライフ"}, {{"ら", "い", "ふ"}, {"ラ", "イ", "フ"}}, "raifu⏎"},
        {{"トマト"}, {{"と", "ま"}, {"ト", "マ", "ト"}}, "tomato⏎"},
        {{"ボタン"}, {{"ぼ", "た", "ん"}, {"ボ", "タ", "ン"}}, "botan⏎"},
        {{"オンライン"}, {{"お", "ん", "ら", "い"}, {"オ", "ン", "ラ", "イ", "ン"}}, "onrain⏎"},
        {{"ジャンプ"}, {{"じゃ", "ん", "ぷ"}, {"ジャ", "ン", "プ"}}, "janpu⏎"},
        {{"マイク"}, {{"ま", "い", "く"}, {"マ", "イ", "ク"}}, "maiku⏎"},
        {{"ページ"}, {{"ぺ", "じ"}, {"ペー", "ジ"}}, "pēji⏎"},
        // ティ and ディ.
        {{"パーティー"}, {{"ち", "ひ"}, {"パー", "ティー"}}, "pa-thi-⏎"},
        {{"パーティー"}, {{"ち", "ひ"}, {"パー", "ティー"}}, "pātī⏎"},
        {{"パーティー"}, {{"ち"}, {"パー", "ティー"}}, "paatii⏎"},
        {{"メロディー"}, {{"ぢ", "ひ"}, {"メ", "ロ", "ディー"}}, "merodhi-⏎"},
        {{"メロディー"}, {{"ぢ"}, {"メ", "ロ", "ディー"}}, "merodī⏎"},
        {{"シーディー"}, {{"し", "ぢ"}, {"シー", "ディー"}}, "shiidii⏎"},
        // Hepburn n for ん before a vowel or the na row.
        {{"おんな"}, {{"あ"}, {"お", "ん", "な"}}, "onna⏎"},
        {{"こんにちは"}, {{"い"}, {"こ", "ん", "に", "ち", "は"}}, "konnichiha⏎"},
        {{"あんない"}, {{"あ"}, {"あ", "ん", "な", "い"}}, "annai⏎"},
        {{"きんえん"}, {{"ね"}, {"き", "ん", "え", "ん"}}, "kinen⏎"},
        {{"しんぶん"}, {{"し", "ん", "ぶ", "ん"}}, "shimbun⏎"},
        {{"ハンバーガー"}, {{"ハ", "ン", "バー", "ガー"}}, "hambāgā⏎"},
        // tch for っち, zu for づ.
        {{"サンドイッチ"}, {{"サ", "ン", "ド", "イ", "チ"}, {"イッ", "チ"}}, "sandoitchi⏎"},
        {{"つづける"}, {{"つ", "づ", "け", "る"}}, "tsuzukeru⏎"},
        // Small kana typed on their own.
        {{"きって"}, {{"き", "つ", "て"}, {"きっ"}}, "kixtsute⏎"},
        {{"きって"}, {{"き", "つ", "て"}, {"きっ"}}, "kiltute⏎"},
        {{"きって"}, {{"き", "つ", "て"}, {"きっ"}}, "kixtute⏎"},
        {{"ファン"}, {{"ふ", "あ", "ン"}, {"ファ"}}, "fuxann⏎"},
        {{"ひゃく"}, {{"ひ", "や", "く"}, {"ひゃ"}}, "hixyaku⏎"},
        {{"きょう"}, {{"き", "りょ", "う"}, {"きょ"}}, "kilyou⏎"},
        // Long vowels, and kana from an input method in the other script.
        {{"コーヒー"}, {{"こ", "ひ"}, {"コー", "ヒー"}}, "koohii⏎"},
        {{"コーヒー"}, {{"こー", "ひー"}, {"コー", "ヒー"}}, "こーひー⏎"},
        {{"コーヒー"}, {{"こ", "ひ"}, {"コー", "ヒー"}}, "kōhī⏎"},
        {{"コーヒー"}, {{"こ", "ひ"}, {"コー", "ヒー"}}, "kôhî⏎"},
        // A half-typed n goes with the clear button, and a space is nothing.
        {{"ねこ"}, {{"ン", "ね", "こ", "ん"}}, "n⌧neko⏎"},
        {{"ほん"}, {{"ほ", "ん"}}, "hon ⏎"},
        {{"ほん"}, {{"ほ", "ん"}}, "ho n⏎"},
        {{"ねこ"}, {{"ン", "ね", "こ", "ん"}}, "nek⎋ko⏎"},
        // Of two words that begin alike, the one the text goes on to spell.
        {{"かな", "かんな"}, {{"か", "ん", "な"}}, "kana⏎"},
        {{"かんな", "かな"}, {{"か", "ん", "な"}}, "kanna⏎"},
        {{"ぱんだ", "パン"}, {{"パ", "ン", "ぱ", "ん", "だ"}}, "panda⏎"},
        {{"パン", "ぱんだ"}, {{"パ", "ン", "ぱ", "ん", "だ"}}, "pan⏎"},
    };
    for (const Case& c : cases) {
        Outcome got = Spell(c.bank, c.rows, c.steps);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(got.taken) << "\"" << c.steps << "\" for " << c.bank.front() << " selected \""
                               << got.guess << "\"";
    }
}

// Text that spells no word in play selects nothing, and Enter is then a wrong entry.
TEST_F(Spelling, TextThatSpellsNoWordSelectsNothing) {
    struct Case {
        const char* steps;
        const char* guess;
    } cases[] = {
        {"neko⏎", "ねこ"}, {"nekp⏎", ""}, {"ne⏎", "ね"}, {"ko⏎", ""}, {"nekp⌫o⏎", "ねこ"},
    };
    for (const Case& c : cases) {
        Outcome got = Spell({"ねこ"}, {{"ね", "こ", "こ"}}, c.steps);
        if (HasFatalFailure()) return;
        EXPECT_EQ(got.guess, c.guess) << c.steps;
        EXPECT_EQ(got.taken, std::string(c.guess) == "ねこ") << c.steps;
    }
}

}  // namespace
