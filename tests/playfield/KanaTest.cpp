// Cutting kana into block units, the supply of units for new blocks, the tally of the field and
// the highlighting of spellable words.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Utf8.h"
#include "platform/core/ui/Image.h"
#include "playfield/IListExtensions.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;
using Units = std::vector<std::string>;

// A joining character goes onto the unit before it, never the one after, so the っ of きって ends up
// in きっ. Several can pile onto one unit, as in きゃっ. Any other character opens a new unit.
TEST(KanaToArray, CutsAtEveryCharacterExceptJoiningOnes) {
    struct Case {
        std::string kana;
        Units units;
    };
    // In the last case the two leftover bytes of a cut-off character give one U+FFFD each, not one
    // for the pair.
    const std::vector<Case> cases = {
        {"きって", {"きっ", "て"}},
        {"きゃっ", {"きゃっ"}},
        {"ラーメン", {"ラー", "メ", "ン"}},
        {"しゃしん", {"しゃ", "し", "ん"}},
        {"コーヒー", {"コー", "ヒー"}},
        {"ヴァイオリン", {"ヴァ", "イ", "オ", "リ", "ン"}},
        {"ヵヶゎヮ", {"ヵヶゎヮ"}},
        {"か", {"か"}},
        {"", {}},
        // A joining kana at the start has nothing to join: it stands alone.
        {"ーあ", {"ー", "あ"}},
        {"ゃゅ", {"ゃゅ"}},
        // Broken bytes become U+FFFD units instead of a crash or cut characters.
        {"\xff"
         "か",
         {"\xEF\xBF\xBD", "か"}},
        {"か\xE3\x81", {"か", "\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AI::KanaToArray(c.kana), c.units) << c.kana;
}

// The joining characters, written out from the writing system rather than read from the game:
// the small hiragana a, i, u, e, o, tsu, ya, yu, yo, wa; the small katakana a, i, u, e, o, tsu, ya,
// yu, yo, wa, ka, ke; and the long-vowel mark. Every other kana of both syllabaries stands alone.
TEST(KanaToArray, JoinsExactlyTheSmallKanaAndTheLongVowelMark) {
    auto encode = [](char32_t c) {
        std::string out;
        kf::Utf8::Append(c, out);
        return out;
    };
    std::vector<char32_t> joining;
    for (char32_t c : {0x3041, 0x3043, 0x3045, 0x3047, 0x3049})  // ぁ ぃ ぅ ぇ ぉ
        joining.push_back(c);
    for (char32_t c : {0x3063, 0x3083, 0x3085, 0x3087, 0x308E})  // っ ゃ ゅ ょ ゎ
        joining.push_back(c);
    // Each small katakana sits 0x60 above its hiragana twin.
    for (std::size_t i = 0, n = joining.size(); i < n; ++i)
        joining.push_back(joining[i] + 0x60);
    joining.push_back(0x30F5);  // ヵ
    joining.push_back(0x30F6);  // ヶ
    joining.push_back(0x30FC);  // ー
    ASSERT_EQ(joining.size(), 23u);

    // Every character of the hiragana and katakana blocks, and the long-vowel mark's neighbours.
    int joined = 0;
    for (char32_t c = 0x3041; c <= 0x30FE; ++c) {
        if (c >= 0x3097 && c <= 0x30A0) continue;  // marks and gaps between the two syllabaries
        const bool joins = std::find(joining.begin(), joining.end(), c) != joining.end();
        const std::string ch = encode(c);
        const Units expected = joins ? Units{"か" + ch} : Units{"か", ch};
        EXPECT_EQ(AI::KanaToArray("か" + ch), expected) << ch;
        joined += joins;
    }
    EXPECT_EQ(joined, 23);
    // An ASCII hyphen is not the long-vowel mark.
    EXPECT_EQ(AI::KanaToArray("か-").size(), 2u);
}

TEST(Shuffle, IsAUniformPermutation) {
    // The fixed seed makes the draws the same on each run, so the tolerance below cannot fail now
    // and then by chance.
    kf::Random::Seed(11);
    std::vector<int> empty;
    // An empty list has no last index, and size() - 1 on an unsigned size would wrap round to a
    // huge number, so this case must pass without touching an element.
    IListExtensions::Shuffle(empty);
    std::vector<int> one{5};
    IListExtensions::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{5});

    // All six orders of three entries come up about equally often; a biased swap would not.
    std::map<std::vector<int>, int> seen;
    // 12000 draws over six orders give 2000 each, and the tolerance allows 1800 to 2200. Swapping
    // each entry with one picked from the whole list would give 4/27 or 5/27 of the draws, about
    // 1778 or 2222, and land outside.
    const int draws = 12000;
    for (int i = 0; i < draws; ++i) {
        // Each draw starts again from 1, 2, 3, so it does not depend on how the previous one came
        // out.
        std::vector<int> list{1, 2, 3};
        IListExtensions::Shuffle(list);
        seen[list] += 1;
    }
    // An order that never came up has no entry in the map, and the loop below would pass over it;
    // the size check catches that.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen)
        EXPECT_NEAR(count, draws / 6, draws / 6 * 0.1);
}

namespace {
// Counts the units and forgets their order, so a shuffled batch can be compared with the words it
// was made from.
std::map<std::string, int> Multiset(const Units& units) {
    std::map<std::string, int> m;
    for (const auto& u : units)
        m[u] += 1;
    return m;
}
}  // namespace

TEST_F(Game, SupplyComesInShuffledBatchesOfFourWords) {
    StartGame(false);
    Frames(1);
    WordSpawner* bank = WordSpawner::item.Get();
    ASSERT_EQ(bank->wordsList.size(), 10u);
    // A copy taken before the refill, since the batches are expected to follow the order the list
    // has at this moment.
    std::vector<WordRecord> order = bank->wordsList;
    std::size_t idsBefore = bank->nextWordIds.size();
    // Starting the game has already queued units. With those gone, the queue holds the result of
    // exactly one refill.
    ai->nextKana.clear();
    ai->SetNextKana();

    // Ten words make two full batches, words 0 to 3 and 4 to 7. Words 8 and 9 do not fill a third
    // one.
    Units first, second;
    for (int i = 0; i < 4; ++i)
        first.insert(first.end(), order[i].kanaArray.begin(), order[i].kanaArray.end());
    for (int i = 4; i < 8; ++i)
        second.insert(second.end(), order[i].kanaArray.begin(), order[i].kanaArray.end());
    ASSERT_EQ(ai->nextKana.size(), first.size() + second.size()) << "the last two words add nothing";
    Units got(ai->nextKana.begin(), ai->nextKana.end());
    // Cutting the queue at first.size() shows that the shuffle stays inside a batch: a unit of the
    // second batch among the first ones would change both multisets.
    EXPECT_EQ(Multiset(Units(got.begin(), got.begin() + first.size())), Multiset(first));
    EXPECT_EQ(Multiset(Units(got.begin() + first.size(), got.end())), Multiset(second));
    // The refill ends by queueing every word's id.
    EXPECT_EQ(bank->nextWordIds.size(), idsBefore + 10);
}

// Three words are fewer than the four of a batch, so they must all go in together: 2 + 2 + 3 = 7
// units, with ラー counting as one.
TEST_F(Game, ListShorterThanABatchStillFeedsEveryBlock) {
    StartGame(false, {{"ねこ", "cat"}, {"いぬ", "dog"}, {"ラーメン", "ramen"}});
    Frames(1);
    EXPECT_EQ(Multiset(Units(ai->nextKana.begin(), ai->nextKana.end())),
              Multiset({"ね", "こ", "い", "ぬ", "ラー", "メ", "ン"}));
    // The row needs eight units and only seven are queued, so the supply has to be refilled before
    // the row is complete.
    Swipe({0, -300});
    ASSERT_EQ(Blocks().size(), 8u);
    for (Block* b : Blocks())
        EXPECT_FALSE(b->Text().empty());
    EXPECT_EQ(ai->kanaInScene, FieldTally());
}

TEST_F(Game, BlockTakesTheNextUnitAndRefillsAtSevenOrFewer) {
    StartGame(false);
    Frames(1);
    // The first block finds eight units queued and leaves seven without a refill. The second finds
    // seven, which triggers one, yet it still gets "b".
    ai->nextKana = {"a", "b", "c", "d", "e", "f", "g", "h"};
    auto& block = engine->Instantiate(Spawner::spawner->blockTemplate);
    Spawner::spawner->SetBlockText(*block.GetComponent<Block>());
    EXPECT_EQ(block.GetComponent<Block>()->Text(), "a");
    EXPECT_EQ(ai->nextKana.size(), 7u) << "eight left: no refill";

    auto& next = engine->Instantiate(Spawner::spawner->blockTemplate);
    Spawner::spawner->SetBlockText(*next.GetComponent<Block>());
    EXPECT_EQ(next.GetComponent<Block>()->Text(), "b") << "the refill goes behind what is queued";
    EXPECT_GT(ai->nextKana.size(), 7u);
    // The tally rises as soon as the text is set; these blocks were never placed in a lane and
    // have not landed.
    EXPECT_EQ(ai->kanaInScene["a"], 1);
    EXPECT_EQ(ai->kanaInScene["b"], 1);
}

TEST_F(Game, TallyFollowsBlocksOnAndOffTheField) {
    StartGame(false);
    Frames(1);
    // The x units keep the queue above the refill limit: the two blocks find ten and then nine
    // units waiting.
    ai->nextKana = {"ね", "ね", "x", "x", "x", "x", "x", "x", "x", "x"};
    std::vector<Block*> made;
    for (int i = 0; i < 2; ++i) {
        auto& o = engine->Instantiate(Spawner::spawner->blockTemplate);
        Spawner::spawner->SetBlockText(*o.GetComponent<Block>());
        made.push_back(o.GetComponent<Block>());
    }
    EXPECT_EQ(ai->kanaInScene["ね"], 2);
    BlockAnimations::item->RemoveBlocks({made[0]}, nullptr);
    EXPECT_EQ(ai->kanaInScene["ね"], 1);
    BlockAnimations::item->RemoveBlocks({made[1]}, nullptr);
    // The entry must be erased at zero, not left with the value 0, or the tally would differ from
    // FieldTally(), which has no zero entries. count() is used because operator[] would insert the
    // key.
    EXPECT_EQ(ai->kanaInScene.count("ね"), 0u);
    EXPECT_TRUE(kf::Log::TakeErrors().empty());

    // A block whose unit was never counted: logged, the tally stays, the block still goes.
    auto& stray = engine->Instantiate(Spawner::spawner->blockTemplate);
    // SetText only changes the text. Going round SetBlockText leaves the unit out of the tally.
    stray.GetComponent<Block>()->SetText("ぬ");
    auto before = ai->kanaInScene;
    BlockAnimations::item->RemoveBlocks({stray.GetComponent<Block>()}, nullptr);
    EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{"Selected kana not in Scene"});
    EXPECT_EQ(ai->kanaInScene, before);
    EXPECT_TRUE(stray.Removing());
}

TEST_F(Game, HighlightsOnlyWordsTheFieldCanSpell) {
    auto words = playfield_test::TenWords();
    // A word that needs the same unit twice, so that merely finding the unit in the tally is not
    // enough.
    words[0] = {"ここ", "here"};
    StartGame(false, words);
    Frames(1);
    Word* here = WordWithKana("ここ");
    Word* cat = WordWithKana("いぬ");
    ASSERT_TRUE(here && cat);
    // The tally is written by hand with no matching blocks laid out: highlighting goes by these
    // counts.
    ai->kanaInScene = {{"こ", 1}, {"い", 1}, {"ぬ", 1}};
    ai->HighlightWordsInScene();
    EXPECT_FALSE(here->highlighted) << "needs two こ, one is on the field";
    EXPECT_TRUE(cat->highlighted);
    EXPECT_EQ(cat->Obj().GetComponent<kf::Image>()->color, ai->highlightColor);
    EXPECT_EQ(cat->Obj().GetComponentInChildren<kf::Label>()->color, AI::HIGHLIGHT_TEXT_COLOR);
    EXPECT_EQ(here->Obj().GetComponent<kf::Image>()->color, ai->defaultColor);
    EXPECT_EQ(here->Obj().GetComponentInChildren<kf::Label>()->color, AI::DEFAULT_TEXT_COLOR);

    ai->kanaInScene["こ"] = 2;
    ai->HighlightWordsInScene();
    EXPECT_TRUE(here->highlighted);
}

TEST_F(Game, BlocksStillFallingAlreadyCount) {
    StartGame(true);
    Frames(1);
    auto blocks = Blocks();
    // One frame into a challenge game the first row of eight is there but still falling. The speed
    // check below makes sure of that, since landed blocks would prove nothing here.
    ASSERT_EQ(blocks.size(), 8u);
    for (Block* b : blocks)
        ASSERT_GT(b->speed, 0.0f);
    EXPECT_EQ(ai->kanaInScene, FieldTally());
    int highlighted = 0;
    // Compares the stored flag of each word with a fresh look at the tally, so a flag left over
    // from before the row came would show up.
    for (Word* w : ai->GetWordsInPlay()) {
        EXPECT_EQ(w->highlighted, ai->FindKanaInScene(*w)) << w->kana;
        highlighted += w->highlighted;
    }
    // The first row carries exactly one batch of four two-unit words.
    EXPECT_GE(highlighted, 4);
}
