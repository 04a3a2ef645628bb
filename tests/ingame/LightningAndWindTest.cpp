// Lightning and wind: what a strike or a gust takes, when it fires, and how strikes, gusts and
// word entry that overlap share the field without taking a block or a word twice.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "ingame/LightningBlock.h"
#include "ingame/WindBlock.h"
#include "platform/core/ui/Image.h"
#include "tests/playfield/PlayfieldFixture.h"

namespace {

using playfield_test::Game;
using playfield_test::TestWord;

// Twelve words, so the bank has words to bring in; the units of most differ, so a field laid out
// by hand highlights exactly the words the test means.
std::vector<TestWord> SpecialWords() {
    return {{"ねこ", "cat"},  {"いぬ", "dog"},      {"さかな", "fish"},   {"たまご", "egg"},
            {"ここ", "here"}, {"かさ", "umbrella"}, {"うみ", "sea"},      {"やま", "mountain"},
            {"そら", "sky"},  {"はし", "bridge"},   {"てがみ", "letter"}, {"ほん", "book"}};
}

const char* LIGHTNING_LOOK = "Sprites/BlockLightning";
const char* WIND_LOOK = "Sprites/BlockWind";

class Specials : public Game {
  protected:
    // A game on an empty field; study unless asked (no row comes by itself).
    void Ready(bool challenge = false) {
        StartGame(challenge, SpecialWords());
        // Past the first half second, so a block's first tap is never taken for a double tap.
        Seconds(1);
        ClearField();
        BlockAnimations::item->BLOCK_LIGHTNING = LIGHTNING_LOOK;
        BlockAnimations::item->BLOCK_WIND = WIND_LOOK;
    }
    // Lays out the units, lights the bank up as a new row would, and forgets the sounds so far.
    void Lay() {
        Frames(1);
        ai->HighlightWordsInScene();
        Played();
    }
    std::vector<std::string> Sounds() {
        std::vector<std::string> clips = Played();
        std::erase(clips, "BlockLand");
        return clips;
    }
    static bool Gone(const std::vector<kf::Ref<Block>>& blocks) {
        return std::all_of(blocks.begin(), blocks.end(), [](const kf::Ref<Block>& b) { return !b; });
    }
    static bool AllThere(const std::vector<kf::Ref<Block>>& blocks) {
        return std::all_of(blocks.begin(), blocks.end(),
                           [](const kf::Ref<Block>& b) { return static_cast<bool>(b); });
    }
    static std::vector<kf::Ref<Block>> Refs(const std::vector<Block*>& blocks) {
        return {blocks.begin(), blocks.end()};
    }
    int IndexInPlay(const std::string& kana) {
        auto words = ai->GetWordsInPlay();
        for (std::size_t i = 0; i < words.size(); ++i)
            if (words[i]->kana == kana) return static_cast<int>(i);
        return -1;
    }
    // Every word shown rests on its own slot.
    void ExpectBankWhole(std::size_t shown) {
        std::vector<float> slots;
        for (Word* w : ai->GetWordsInPlay()) {
            EXPECT_EQ(w->speed, 0.0f) << w->kana;
            slots.push_back(w->Obj().Position().y);
        }
        EXPECT_EQ(slots.size(), shown);
        std::sort(slots.begin(), slots.end());
        EXPECT_EQ(std::adjacent_find(slots.begin(), slots.end()), slots.end()) << "two words share a slot";
    }
};

TEST_F(Specials, LightningStrikesTheLongestWordAndTiesGoToTheLaterOne) {
    Ready();
    // Two three-unit words and a two-unit one can be spelled.
    auto cat = PlaceRow(1, 1, {"ね", "こ"});
    auto fish = PlaceRow(3, 1, {"さ", "か", "な"});
    auto egg = PlaceRow(1, 2, {"た", "ま", "ご"});
    Block* bolt = PlaceSpecial(Special::Lightning, 8, 1);
    Lay();
    ASSERT_NE(IndexInPlay("さかな"), -1);
    ASSERT_NE(IndexInPlay("たまご"), -1);
    bool fishLater = IndexInPlay("さかな") > IndexInPlay("たまご");
    auto struck = Refs(fishLater ? fish : egg);
    auto spared = Refs(fishLater ? egg : fish);
    std::string struckKana = fishLater ? "さかな" : "たまご";
    Word* word = WordWithKana(struckKana);
    kf::Ref<Word> wordRef(word);
    kf::Ref<Block> boltRef(bolt);

    Tap(bolt);
    auto* strike = static_cast<LightningBlock*>(bolt);
    ASSERT_EQ(strike->struckWord.Get(), word);
    ASSERT_EQ(strike->struckBlocks.size(), 4u);
    EXPECT_EQ(strike->struckBlocks.back().Get(), bolt) << "the lightning block goes last";
    for (const auto& b : struck) {
        EXPECT_TRUE(b->marked);
        EXPECT_FALSE(b->touchable);
        EXPECT_FALSE(b->blockSelected) << "not part of the player's selection";
        EXPECT_EQ(b->Look(), LIGHTNING_LOOK);
    }
    kf::Color tint = word->Obj().GetComponentInChildren<kf::Image>(true)->color;
    EXPECT_EQ(tint.r + tint.g + tint.b + tint.a, strike->lightningColor.r + strike->lightningColor.g +
                                                     strike->lightningColor.b + strike->lightningColor.a);

    // Nothing happens for a second of game time.
    Frames(59);
    EXPECT_TRUE(AllThere(struck));
    EXPECT_TRUE(wordRef);
    EXPECT_EQ(Sounds(), std::vector<std::string>{});
    Frames(1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Electric"});
    Frames(1);
    EXPECT_TRUE(Gone(struck));
    EXPECT_FALSE(boltRef);
    EXPECT_FALSE(wordRef) << "the struck word left the bank";
    EXPECT_TRUE(AllThere(spared));
    EXPECT_TRUE(AllThere(Refs(cat)));
    EXPECT_EQ(Count("lightningCollapse(Clone)"), 4);
    EXPECT_EQ(ai->score, 0);
    EXPECT_EQ(ai->kanaInScene, FieldTally());
    Seconds(3);
    ExpectBankWhole(10);
    EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{});
}

TEST_F(Specials, LightningTakesTwoBlocksForADoubledUnit) {
    Ready();
    auto ko = PlaceRow(1, 1, {"こ", "こ", "こ"});
    Block* bolt = PlaceSpecial(Special::Lightning, 5, 1);
    Lay();
    ASSERT_TRUE(WordWithKana("ここ")->highlighted);
    kf::Ref<Block> first(ko[0]), second(ko[1]), third(ko[2]);
    Tap(bolt);
    EXPECT_TRUE(ko[0]->marked && ko[1]->marked);
    EXPECT_FALSE(ko[2]->marked);
    Seconds(1.1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    ASSERT_TRUE(third);
    EXPECT_EQ(ai->kanaInScene, (std::map<std::string, int>{{"こ", 1}}));
}

TEST_F(Specials, LightningWithNoWordToStrikeIsSpentAlone) {
    Ready();
    auto field = Refs(PlaceRow(1, 1, {"ね", "ぬ"}));
    Block* bolt = PlaceSpecial(Special::Lightning, 5, 1);
    kf::Ref<Block> boltRef(bolt);
    Lay();
    Tap(bolt);
    ASSERT_EQ(static_cast<LightningBlock*>(bolt)->struckBlocks.size(), 1u);
    Frames(59);
    EXPECT_TRUE(boltRef);
    Frames(2);
    EXPECT_FALSE(boltRef);
    EXPECT_TRUE(AllThere(field));
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Electric"});
    EXPECT_EQ(Count("lightningCollapse(Clone)"), 1);
}

TEST_F(Specials, ALightningBlockTappedAgainWhileItsStrikeWaitsDoesNothing) {
    Ready();
    PlaceRow(1, 1, {"さ", "か", "な"});
    PlaceRow(1, 2, {"さ", "か", "な"});
    PlaceRow(1, 3, {"た", "ま", "ご"});
    Block* bolt = PlaceSpecial(Special::Lightning, 8, 1);
    Lay();
    Tap(bolt);
    Seconds(0.3);
    // The block is still on the field; taps on it now and in the same frame change nothing.
    engine->Tap(bolt->Obj());
    engine->Tap(bolt->Obj());
    Seconds(1.0);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Electric"});
    EXPECT_EQ(Blocks().size(), 6u) << "one word's blocks went, and the lightning block";
    EXPECT_EQ(ai->kanaInScene, FieldTally());
    Seconds(3);
    ExpectBankWhole(10);
}

TEST_F(Specials, TwoStrikesUnderWayNeverShareAWordOrABlock) {
    struct Case {
        const char* name;
        std::vector<std::string> second;  // what else is on the field besides さかな
        int blocksLeft;                   // after both strikes
        bool secondStrikesAWord;
    } cases[] = {
        // Another word to strike: the second strike takes it.
        {"another word", {"た", "ま", "ご"}, 0, true},
        // かさ can only be spelled with the blocks the first strike holds: the second finds no
        // free block and removes only its own lightning block.
        {"no free block", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        auto fish = Refs(PlaceRow(1, 1, {"さ", "か", "な"}));
        auto other = Refs(PlaceRow(1, 2, c.second));
        Block* first = PlaceSpecial(Special::Lightning, 7, 1);
        Block* second = PlaceSpecial(Special::Lightning, 8, 1);
        Lay();
        ASSERT_TRUE(WordWithKana("さかな")->highlighted);
        if (c.second.empty()) {
            ASSERT_TRUE(WordWithKana("かさ")->highlighted);
        }
        Tap(first);
        ASSERT_TRUE(static_cast<LightningBlock*>(first)->struckWord);
        if (c.second.empty()) {
            ASSERT_EQ(static_cast<LightningBlock*>(first)->struckWord->kana, "さかな");
        }
        Frames(6);
        Tap(second);
        auto* a = static_cast<LightningBlock*>(first);
        auto* b = static_cast<LightningBlock*>(second);
        if (c.secondStrikesAWord) {
            ASSERT_TRUE(a->struckWord && b->struckWord);
            EXPECT_NE(a->struckWord.Get(), b->struckWord.Get());
            for (const auto& x : a->struckBlocks)
                EXPECT_EQ(std::count(b->struckBlocks.begin(), b->struckBlocks.end(), x), 0);
        } else {
            EXPECT_FALSE(b->struckWord);
            EXPECT_EQ(b->struckBlocks.size(), 1u);
            EXPECT_FALSE(WordWithKana("かさ")->struck);
        }
        Seconds(1.5);
        EXPECT_TRUE(Gone(fish));
        EXPECT_EQ(Blocks().size(), static_cast<std::size_t>(c.blocksLeft));
        EXPECT_EQ(ai->kanaInScene, FieldTally());
        EXPECT_EQ(Count("lightningCollapse(Clone)"), static_cast<int>(3 + c.second.size() + 2));
        if (!c.secondStrikesAWord) {
            EXPECT_NE(WordWithKana("かさ"), nullptr) << "the unstruck word stays";
        }
        EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{});
    }
}

TEST_F(Specials, AStruckWordTheGamerEntersMeanwhileLeavesTheBankOnce) {
    Ready();
    auto marked = Refs(PlaceRow(1, 1, {"さ", "か", "な"}));
    std::vector<Block*> spelled = PlaceRow(1, 2, {"さ", "か", "な"});
    Block* bolt = PlaceSpecial(Special::Lightning, 8, 1);
    Lay();
    Tap(bolt);
    ASSERT_EQ(static_cast<LightningBlock*>(bolt)->struckWord->kana, "さかな");
    ASSERT_TRUE(marked[0]->marked);
    // The player spells the word with the other three blocks before the strike comes.
    for (Block* b : spelled) {
        Tap(b);
        Frames(1);
    }
    Tap(spelled.back());
    EXPECT_EQ(WordWithKana("さかな"), nullptr);
    Seconds(1.2);
    EXPECT_TRUE(Gone(marked)) << "the strike still takes the blocks it marked";
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(ai->kanaInScene, FieldTally());
    EXPECT_EQ(Count("lightningCollapse(Clone)"), 4);
    // One word left the bank, so one word came in: ten words on ten slots.
    Seconds(3);
    ExpectBankWhole(10);
    EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{});
}

TEST_F(Specials, WindBlowsOneRowAndItselfAway) {
    // The row is drawn at random: play seeded games until both cases have come up.
    bool ownRow = false, otherRow = false;
    for (std::uint64_t seed = 1; seed < 40 && !(ownRow && otherRow); ++seed) {
        SCOPED_TRACE(seed);
        kf::Random::Seed(seed);
        Ready();
        auto low = Refs(PlaceRow(1, 1, {"ね", "こ", "い"}));
        auto high = Refs(PlaceRow(1, 2, {"ぬ", "そ"}));
        Block* gust = PlaceSpecial(Special::Wind, 8, 1);
        kf::Ref<Block> gustRef(gust);
        Lay();
        std::deque<std::string> supply = ai->nextKana;
        Tap(gust);
        auto* wind = static_cast<WindBlock*>(gust);
        ASSERT_EQ(wind->yPositions, (std::vector<std::int32_t>{1, 2}));
        bool blowsOwnRow = wind->yPositions[static_cast<std::size_t>(wind->row)] == 1;
        (blowsOwnRow ? ownRow : otherRow) = true;
        const auto& blown = blowsOwnRow ? low : high;
        const auto& kept = blowsOwnRow ? high : low;
        ASSERT_EQ(wind->blownBlocks.size(), blown.size() + 1);
        EXPECT_EQ(std::count(wind->blownBlocks.begin(), wind->blownBlocks.end(), gustRef), 1)
            << "the wind block goes once, wherever it lies";
        std::vector<std::string> kana;
        for (const auto& b : blown) {
            kana.push_back(b->Text());
            EXPECT_TRUE(b->marked);
            EXPECT_FALSE(b->touchable);
            EXPECT_EQ(b->Look(), WIND_LOOK);
        }
        std::vector<std::string> shuffled = wind->blownBlockKana;
        std::sort(kana.begin(), kana.end());
        std::sort(shuffled.begin(), shuffled.end());
        EXPECT_EQ(shuffled, kana);

        std::vector<std::string> blownKana = wind->blownBlockKana;
        Frames(29);
        EXPECT_TRUE(AllThere(blown));
        EXPECT_EQ(Sounds(), std::vector<std::string>{});
        Frames(2);
        EXPECT_EQ(Sounds(), std::vector<std::string>{"Wind"});
        EXPECT_TRUE(Gone(blown));
        EXPECT_FALSE(gustRef);
        EXPECT_TRUE(AllThere(kept));
        EXPECT_EQ(ai->kanaInScene, FieldTally());
        EXPECT_EQ(ai->score, 0);
        // The blown kana wait behind the next eight, the last one blown nearest the front.
        ASSERT_GE(supply.size(), WindBlock::RETURN_POSITION);
        std::deque<std::string> expected = supply;
        WindBlock::ReturnKana(expected, blownKana);
        EXPECT_EQ(ai->nextKana, expected);
        for (std::size_t i = 0; i < WindBlock::RETURN_POSITION; ++i)
            EXPECT_EQ(ai->nextKana[i], supply[i]);
        EXPECT_EQ(ai->nextKana[WindBlock::RETURN_POSITION], blownKana.back());
        // The row above a blown first row comes down.
        if (blowsOwnRow) {
            Seconds(1.0);
            for (const auto& b : kept)
                EXPECT_EQ(b->Obj().Position().y, 1.0f);
        }
    }
    EXPECT_TRUE(ownRow);
    EXPECT_TRUE(otherRow);
}

TEST_F(Specials, AFieldInOneRowIsAlwaysBlownWhole) {
    for (std::uint64_t seed : {3u, 4u, 5u}) {
        kf::Random::Seed(seed);
        Ready();
        PlaceRow(1, 1, {"ね", "こ", "い", "ぬ"});
        Block* gust = PlaceSpecial(Special::Wind, 5, 1);
        Lay();
        Tap(gust);
        Seconds(0.6);
        EXPECT_TRUE(Blocks().empty());
        EXPECT_TRUE(ai->kanaInScene.empty());
    }
}

TEST_F(Specials, BlownKanaFallAgainAfterTheNextEight) {
    struct Case {
        const char* name;
        std::size_t supply;  // kana left in the supply at the gust
    } cases[] = {{"a full supply", 20}, {"a short supply", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kf::Random::Seed(9);
        Ready();
        PlaceRow(1, 1, {"ね", "こ", "い"});
        Block* gust = PlaceSpecial(Special::Wind, 4, 1);
        Lay();
        std::deque<std::string> supply;
        for (std::size_t i = 0; i < c.supply; ++i)
            supply.push_back(i % 2 ? "は" : "し");
        ai->nextKana = supply;
        Tap(gust);
        std::vector<std::string> blown = static_cast<WindBlock*>(gust)->blownBlockKana;
        Seconds(0.6);
        std::vector<std::string> next(ai->nextKana.begin(), ai->nextKana.end());
        std::vector<std::string> expected(supply.begin(), supply.end());
        if (c.supply >= WindBlock::RETURN_POSITION)
            // Each goes in front of the one before it.
            expected.insert(expected.begin() + WindBlock::RETURN_POSITION, blown.rbegin(), blown.rend());
        else
            // Beyond the end: each after the one before it.
            expected.insert(expected.end(), blown.begin(), blown.end());
        next.resize(std::min(next.size(), expected.size()));
        EXPECT_EQ(next, expected);
        if (c.supply < WindBlock::RETURN_POSITION) continue;
        // Two rows later the blown kana are back on the field, on the blocks after the first eight.
        Spawner::spawner->SpawnNewBlocks();
        Spawner::spawner->SpawnNewBlocks();
        std::vector<std::string> secondRow;
        std::vector<Block*> fresh = Blocks();
        for (std::size_t i = 8; i < 8 + blown.size(); ++i)
            secondRow.push_back(fresh[i]->Text());
        EXPECT_EQ(secondRow, std::vector<std::string>(blown.rbegin(), blown.rend()));
    }
}

TEST_F(Specials, AGustLeavesTheBlocksAStrikeHoldsToTheStrike) {
    Ready();
    auto fish = Refs(PlaceRow(1, 1, {"さ", "か", "な"}));
    auto rest = Refs(PlaceRow(4, 1, {"ね", "い"}));
    Block* bolt = PlaceSpecial(Special::Lightning, 6, 1);
    Block* gust = PlaceSpecial(Special::Wind, 7, 1);
    Lay();
    Tap(bolt);
    Frames(3);
    // The only row is the strike's row: the gust takes what the strike left and itself.
    Tap(gust);
    auto* wind = static_cast<WindBlock*>(gust);
    EXPECT_EQ(wind->blownBlocks.size(), 3u);
    std::vector<std::string> kana = wind->blownBlockKana;
    std::sort(kana.begin(), kana.end());
    EXPECT_EQ(kana, (std::vector<std::string>{"い", "ね"}));
    for (const auto& b : fish)
        EXPECT_EQ(b->Look(), LIGHTNING_LOOK);
    Seconds(1.2);
    EXPECT_TRUE(Gone(fish));
    EXPECT_TRUE(Gone(rest));
    EXPECT_TRUE(Blocks().empty());
    EXPECT_TRUE(ai->kanaInScene.empty());
    // One collapse effect a block: nothing was removed twice.
    EXPECT_EQ(Count("lightningCollapse(Clone)"), 4);
    EXPECT_EQ(Count("windCollapse(Clone)"), 3);
    EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{});
}

TEST_F(Specials, ALightningTappedDuringAGustStrikesTheLongestWordItCanStillTake) {
    // さかな and かさ lie in the gust's row, ねこ and the lightning block above it.
    struct Case {
        const char* name;
        std::vector<std::string> topRow;  // row 3, out of the gust's reach
        std::string struck;
        std::size_t blocksLeft;  // after the gust and the strike
    } cases[] = {
        {"the gust holds every longer word", {}, "ねこ", 0},
        {"a free copy of the longest word is left", {"さ", "か", "な"}, "さかな", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is drawn at random: play seeded games until the gust takes row 1.
        bool played = false;
        for (std::uint64_t seed = 1; seed < 40 && !played; ++seed) {
            kf::Random::Seed(seed);
            Ready();
            PlaceRow(1, 1, {"さ", "か", "な"});
            Block* gust = PlaceSpecial(Special::Wind, 4, 1);
            PlaceRow(1, 2, {"ね", "こ"});
            Block* bolt = PlaceSpecial(Special::Lightning, 3, 2);
            PlaceRow(1, 3, c.topRow);
            Lay();
            Tap(gust);
            auto* wind = static_cast<WindBlock*>(gust);
            if (wind->yPositions[static_cast<std::size_t>(wind->row)] != 1) continue;
            played = true;
            Frames(3);
            Tap(bolt);
            auto* strike = static_cast<LightningBlock*>(bolt);
            ASSERT_TRUE(strike->struckWord);
            EXPECT_EQ(strike->struckWord->kana, c.struck);
            EXPECT_EQ(strike->struckBlocks.size(), c.struck == "ねこ" ? 3u : 4u);
            for (const auto& b : strike->struckBlocks)
                EXPECT_EQ(std::count(wind->blownBlocks.begin(), wind->blownBlocks.end(), b), 0)
                    << "a block the gust holds is the gust's";
            Seconds(1.2);
            EXPECT_EQ(WordWithKana(c.struck), nullptr) << "the struck word left the bank";
            EXPECT_EQ(Blocks().size(), c.blocksLeft);
            EXPECT_EQ(ai->kanaInScene, FieldTally());
            EXPECT_EQ(Count("lightningCollapse(Clone)"), static_cast<int>(c.struck == "ねこ" ? 3 : 4));
            EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{});
        }
        EXPECT_TRUE(played);
    }
}

TEST_F(Specials, AStrikeOrAGustPendingAtGameOverIsNeverHeard) {
    struct Case {
        const char* name;
        Special kind;
        double waited;  // of the effect's wait when the game ends, less than the clock's last 0.3 s
    } cases[] = {
        {"a strike", Special::Lightning, 0.9},
        {"a gust", Special::Wind, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kf::Random::Seed(5);
        Ready(true);
        PlaceRow(1, 1, {"さ", "か", "な"});
        Block* special = PlaceSpecial(c.kind, 8, 1);
        Lay();
        Tap(special);
        Seconds(c.waited);
        ASSERT_EQ(Sounds(), std::vector<std::string>{});
        ai->GameOver();
        Seconds(2);
        EXPECT_EQ(Sounds(), std::vector<std::string>{"GameOver"});
        EXPECT_EQ(Count("lightningCollapse(Clone)") + Count("windCollapse(Clone)"), 0);
    }
}

}  // namespace
