// A challenge game and a study game played through the driver, as an outside test tool would:
// start, read the bank, spell a highlighted word by tapping its blocks, miss one, and (in
// challenge mode) run to game over; and a challenge game played until each special block has
// come, been tapped and done its work; and every control of the game screen, tapped by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/driver/Driver.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/icu/IcuCollator.h"
#include "tests/e2e/DriverRequests.h"

namespace {

// Every word's units differ, so tapping "the first block showing a unit" spells it.
constexpr const char* WORDS = R"({"auth":{"success":true,"status":200},"data":[
 {"id":1,"meaning":"cat","kana":"ねこ","kanji":"猫"},{"id":2,"meaning":"dog","kana":"いぬ","kanji":"犬"},
 {"id":3,"meaning":"water","kana":"みず","kanji":"水"},{"id":4,"meaning":"coffee","kana":"コーヒー","kanji":"コーヒー"},
 {"id":5,"meaning":"photo","kana":"しゃしん","kanji":"写真"},{"id":6,"meaning":"stamp","kana":"きって","kanji":"切手"},
 {"id":7,"meaning":"mountain","kana":"やま","kanji":"山"},{"id":8,"meaning":"river","kana":"かわ","kanji":"川"},
 {"id":9,"meaning":"book","kana":"ほん","kanji":"本"},{"id":10,"meaning":"sea","kana":"うみ","kanji":"海"},
 {"id":11,"meaning":"flower","kana":"はな","kanji":"花"},{"id":12,"meaning":"sky","kana":"そら","kanji":"空"}]})";

// Each test gets its own engine, audio recorder and driver, built in SetUp. The helpers all go
// through driver requests, so a test sees what a tool would see; a few checks read `engine`,
// `audio` or `kf::Time` directly as a second view of the same game.
class GameThroughDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        kf::Log::SetEcho(false);
        // The result is dropped on purpose: the log is static and outlives a single test, so what
        // an earlier one left in it is taken out before this one starts.
        kf::Log::TakeErrors();
        RegisterGameComponents();
        RegisterStartGameOp();
        auto recorder = std::make_unique<kf::HeadlessAudio>();
        // The plain pointer has to be taken before the move below, which hands the recorder to the
        // engine. From then on the engine owns it and `audio` only looks.
        audio = recorder.get();
        engine.SetAudioBackend(std::move(recorder));
        engine.SetCollator(std::make_unique<kf::IcuCollator>());
        driver = std::make_unique<kf::Driver>(engine, audio, host);
    }
    void TearDown() override { kf::Log::SetEcho(true); }

    // Even with its result dropped this checks something, because e2e::Ask fails the test on an
    // answer that is not ok. The failure is an EXPECT, so the test runs on. A request meant to be
    // refused must go to driver->Answer itself.
    kf::Value Ask(const kf::Value& request) { return e2e::Ask(*driver, request); }
    static kf::Value Op(const char* op) { return e2e::Op(op); }
    void Start(const char* mode) {
        kf::Value r = Op("start_game");
        r.Set("mode", mode);
        // The list travels as a string holding JSON text, not as a nested value.
        r.Set("words", WORDS);
        Ask(r);
    }
    void Step(double seconds) {
        kf::Value r = Op("step");
        r.Set("seconds", seconds);
        Ask(r);
    }
    // The objects an inspect by name or tag finds.
    kf::Value::Array Inspect(const char* key, const std::string& value) {
        kf::Value r = Op("inspect");
        r.Set(key, value);
        // Kept in a local because Find returns a pointer into it; the objects are copied out by
        // the return type before it goes. An answer without "objects" gives an empty array, just
        // like a search that finds nothing.
        kf::Value answer = Ask(r);
        const kf::Value* objects = answer.Find("objects");
        return objects ? objects->Items() : kf::Value::Array{};
    }
    // One component's fields on the first object of that name.
    kf::Value Fields(const std::string& object, const char* component) {
        // Only the first match counts. A null Value comes back both when no such object exists and
        // when it lacks the component, so the caller cannot tell the two apart.
        auto found = Inspect("name", object);
        if (found.empty()) return kf::Value();
        const kf::Value* fields = found[0].Find("components")->Find(component);
        return fields ? *fields : kf::Value();
    }
    // A snapshot, not a live view: ask again after each Step. To loop over a list inside it, store
    // it in a local first, since a temporary would be gone before the loop body runs.
    kf::Value Ai() { return Fields("AI(Clone)", "AI"); }
    // The units of the first highlighted word in the bank, or nothing.
    std::vector<std::string> HighlightedWord() { return e2e::HighlightedWord(*driver); }
    void TapBlock(const std::string& unit) {
        kf::Value r = Op("tap");
        r.Set("tag", "Block");
        r.Set("text", unit);
        Ask(r);
    }
    // For the units ね, こ this taps ね, こ, こ. `units` must not be empty, as the last one is tapped
    // again.
    void Spell(const std::vector<std::string>& units) { e2e::Spell(*driver, units); }
    // Tests also call this with the result dropped just before an action, so that the next call
    // tells of that action's clips and not of earlier ones.
    std::vector<std::string> Played() {
        std::vector<std::string> clips;
        kf::Value answer = Ask(Op("audio"));
        for (const auto& p : answer.Find("played")->Items())
            clips.push_back(p.Find("clip")->AsString());
        return clips;
    }
    static bool Has(const std::vector<std::string>& clips, const std::string& clip) {
        return std::find(clips.begin(), clips.end(), clip) != clips.end();
    }
    // Spells highlighted words until one is found, calling in rows when none is.
    bool SpellOneWord(bool swipeForRows) {
        // At most 12 looks with 3 s of game time after each failed one, so it gives up after 36 s.
        // True means only that the taps were sent; the caller steps on and checks sound and score
        // to learn whether the word was accepted.
        for (int attempt = 0; attempt < 12; ++attempt) {
            auto units = HighlightedWord();
            if (!units.empty()) {
                Spell(units);
                return true;
            }
            // Study mode brings no rows by itself, so its test passes true; a challenge game needs
            // only the waiting.
            if (swipeForRows) {
                kf::Value swipe = Op("swipe");
                swipe.Set("dir", "down");
                Ask(swipe);
            }
            Step(3.0);
        }
        return false;
    }

    // Members are destroyed in reverse order, so `driver`, declared last, goes before the host and
    // engine it was built with. Keep it last.
    kf::Engine engine;
    kf::HeadlessAudio* audio = nullptr;
    kf::DriverHost host;
    std::unique_ptr<kf::Driver> driver;
};

TEST_F(GameThroughDriver, ChallengeGameScoresAWordAndEndsInGameOver) {
    // Seeded before the start request, so that draws made while the game is being set up repeat
    // from run to run as well.
    kf::Random::Seed(11);
    Start("challenge");
    Step(3.0);
    EXPECT_EQ(engine.FindAllWithTag("Block").size(), 8u);
    // Either sign will do: the music listed among the played clips, or a track the recorder holds
    // as current music.
    EXPECT_TRUE(Has(Played(), "GameMusic") || audio->Music() != nullptr);

    ASSERT_TRUE(SpellOneWord(false));
    Step(0.1);
    kf::Value ai = Ai();
    EXPECT_GT(ai.Find("score")->AsInt(), 0);
    // Which word was spelled depends on the field, so no exact score is expected, only a positive
    // multiple of four.
    EXPECT_EQ(ai.Find("score")->AsInt() % 4, 0);
    auto clips = Played();
    EXPECT_TRUE(Has(clips, "Correct1") || Has(clips, "Correct2"));

    // A word of one wrong block: shake, cleared selection, the wrong-answer sound.
    auto units = HighlightedWord();
    // The first tap selects the block and the second submits it alone. That is wrong for sure, as
    // no word in WORDS is a single unit. With no word highlighted at this moment the step is
    // skipped.
    if (!units.empty()) {
        TapBlock(units.front());
        TapBlock(units.front());
        EXPECT_TRUE(Has(Played(), "Incorrect"));
    }

    // Rows keep coming until the field overflows.
    for (int i = 0; i < 60 && !Ai().Find("gameOver")->AsBool(); ++i)
        Step(20.0);
    // The wait above is bounded at 60 steps of 20 s, 1200 s of game time. A game still running
    // then stops the test here, since the checks below make sense only after the end.
    ASSERT_TRUE(Ai().Find("gameOver")->AsBool());
    EXPECT_TRUE(Has(Played(), "GameOver"));
    Step(1.0);
    EXPECT_EQ(kf::Time::TimeScale(), 0.0f);
    kf::Value overlays = Op("inspect");
    overlays.Set("name", "Overlays");
    EXPECT_FALSE(Ask(overlays).Find("objects")->Items().empty());
    // Asked last, so that it covers the whole game, its end included.
    EXPECT_TRUE(Ask(Op("log")).Find("lines")->Items().empty());
}

// Fifteen one-kana words on five kana, three words each, so every block on the field nearly always
// spells a word of the bank: a block is spelled by tapping it twice, and the field stays low
// while rows come until every kind of special block has turned up.
constexpr const char* ONE_KANA_WORDS = R"({"auth":{"success":true,"status":200},"data":[
 {"id":1,"meaning":"tree","kana":"き","kanji":"木"},{"id":2,"meaning":"spirit","kana":"き","kanji":"気"},
 {"id":3,"meaning":"yellow","kana":"き","kanji":"黄"},{"id":4,"meaning":"fire","kana":"ひ","kanji":"火"},
 {"id":5,"meaning":"day","kana":"ひ","kanji":"日"},{"id":6,"meaning":"sunlight","kana":"ひ","kanji":"陽"},
 {"id":7,"meaning":"tooth","kana":"は","kanji":"歯"},{"id":8,"meaning":"leaf","kana":"は","kanji":"葉"},
 {"id":9,"meaning":"blade","kana":"は","kanji":"刃"},{"id":10,"meaning":"eye","kana":"め","kanji":"目"},
 {"id":11,"meaning":"bud","kana":"め","kanji":"芽"},{"id":12,"meaning":"female","kana":"め","kanji":"雌"},
 {"id":13,"meaning":"mosquito","kana":"か","kanji":"蚊"},{"id":14,"meaning":"lesson","kana":"か","kanji":"課"},
 {"id":15,"meaning":"department","kana":"か","kanji":"科"}]})";

// Look reads the field, SpellAll keeps it low, and each Check method taps one special block and
// compares the game before and after. The Check methods expect a resting, touchable block of their
// kind on the field, and all end by comparing the AI's kana count with the field.
class SpecialsThroughDriver : public GameThroughDriver {
  protected:
    struct Field {
        std::map<std::string, int> tally;     // kana of the blocks on the field
        std::set<std::string> touchable;      // kana of blocks a tap would select
        std::map<std::string, int> specials;  // resting, touchable special blocks by component
        // Every object tagged Block, whether or not it has a Block component. `tally` counts only
        // those that have one, so its sum may be smaller.
        std::size_t blocks = 0;
    };
    Field Look() {
        Field f;
        for (const kf::Value& b : Inspect("tag", "Block")) {
            ++f.blocks;
            const kf::Value& components = *b.Find("components");
            for (const char* kind : {"IceBlock", "LightningBlock", "WindBlock"})
                if (const kf::Value* fields = components.Find(kind)) {
                    // A block still falling has a speed other than 0 and is left for a later look,
                    // so whatever is counted here can be tapped at once.
                    if (fields->Find("touchable")->AsBool() && fields->Find("speed")->AsNumber() == 0.0)
                        ++f.specials[kind];
                }
            if (const kf::Value* block = components.Find("Block")) {
                std::string text = block->Find("text")->AsString();
                ++f.tally[text];
                if (block->Find("touchable")->AsBool()) f.touchable.insert(text);
            }
        }
        return f;
    }
    std::map<std::string, int> Tally() {
        std::map<std::string, int> out;
        // Held in a local because the loop walks a list inside it.
        kf::Value ai = Ai();
        for (const auto& [kana, n] : ai.Find("kanaInScene")->Fields())
            out[kana] = static_cast<int>(n.AsInt());
        return out;
    }
    // Spells every word of the bank whose one kana is on the field (a word that has just come in
    // is lit up only at the next row or removal, so the field itself is read).
    void SpellAll() {
        // The field is read anew on each pass, because the word just spelled changed it. It stops
        // early once no active word matches a touchable block, and after 12 words in any case.
        for (int i = 0; i < 12; ++i) {
            Field field = Look();
            std::string unit;
            for (const auto& w : Inspect("tag", "Word")) {
                const kf::Value& fields = *w.Find("components")->Find("Word");
                std::string kana = fields.Find("kana")->AsString();
                if (w.Find("active")->AsBool() && field.touchable.count(kana)) {
                    unit = kana;
                    break;
                }
            }
            if (unit.empty()) return;
            // One unit means two taps on the same kana: the first selects, the second submits.
            Spell({unit});
            Step(0.1);
        }
    }
    void ExpectTallyMatchesField() {
        // No Step lies between the two readings, so both describe the same moment. The maps must
        // match key for key: a kana left in the AI's count at 0 would fail, since the field's
        // tally has no entry for a kana that is not there.
        Field f = Look();
        EXPECT_EQ(Tally(), f.tally);
    }

    void CheckIce() {
        // Read before the tap and later compared for exact equality, so the clock may not gain
        // even one frame between the tap and the freeze.
        float clock = static_cast<float>(Ai().Find("secondsSinceLastSpawn")->AsNumber());
        kf::Value tap = Op("tap");
        tap.Set("name", "IceBlock(Clone)");
        std::size_t before = Look().blocks;
        Ask(tap);
        Step(0.1);
        EXPECT_TRUE(Has(Played(), "Snow"));
        EXPECT_TRUE(Fields("Play Field", "BlockAnimations").Find("iceStarted")->AsBool());
        EXPECT_FALSE(Fields("BlockSpawner(Clone)", "Spawner").Find("updateSpawnSeconds")->AsBool());
        EXPECT_EQ(Look().blocks, before - 1) << "the ice block is gone";
        // 5.1 s after the tap the freeze must still hold; after the 15 s more below, 20.1 s in
        // all, it must be over. Rows may have come by then, so the block count is no longer
        // compared, only the tally.
        Step(5.0);
        EXPECT_EQ(static_cast<float>(Ai().Find("secondsSinceLastSpawn")->AsNumber()), clock)
            << "the row clock stands still";
        EXPECT_EQ(Look().blocks, before - 1) << "no row comes";
        Step(15.0);
        EXPECT_FALSE(Fields("Play Field", "BlockAnimations").Find("iceStarted")->AsBool());
        ExpectTallyMatchesField();
    }
    void CheckLightning() {
        kf::Value tap = Op("tap");
        tap.Set("name", "LightningBlock(Clone)");
        Ask(tap);
        // Read between the tap and the Step, while the lightning block still exists to be
        // inspected; the strike takes blocks off the field.
        kf::Value strike = Fields("LightningBlock(Clone)", "LightningBlock");
        std::size_t struck = strike.Find("struckBlocks")->Size();
        // An ASSERT leaves only this method. The test that called it goes on and still counts the
        // kind as done, though it is marked failed.
        ASSERT_GE(struck, 1u);
        const kf::Value* word = strike.Find("struckWord");
        EXPECT_EQ(word->IsNull(), struck == 1) << "a word is struck with its blocks, or none";
        // Counted after the tap, unlike in the other two checks: the struck blocks must still be
        // there until time moves on. With 20 blocks and 3 struck, 17 must remain.
        std::size_t before = Look().blocks;
        Played();
        Step(1.2);
        EXPECT_TRUE(Has(Played(), "Electric"));
        EXPECT_EQ(Look().blocks, before - struck);
        if (!word->IsNull()) {
            bool stillShown = false;
            for (const auto& w : Inspect("tag", "Word"))
                stillShown = stillShown || w.Find("components")->Find("Word")->Find("struck")->AsBool();
            EXPECT_FALSE(stillShown) << "the struck word left the bank";
        }
        EXPECT_EQ(Ai().Find("score")->AsInt(), scoreBefore) << "a strike earns nothing";
        ExpectTallyMatchesField();
    }
    void CheckWind() {
        kf::Value tap = Op("tap");
        tap.Set("name", "WindBlock(Clone)");
        std::size_t before = Look().blocks;
        Ask(tap);
        kf::Value gust = Fields("WindBlock(Clone)", "WindBlock");
        // Counts the wind block too: with き, ひ and the wind block blown, this is 3 and the kana
        // list has 2.
        std::size_t blown = gust.Find("blownBlocks")->Size();
        std::vector<std::string> kana;
        for (const auto& k : gust.Find("blownBlockKana")->Items())
            kana.push_back(k.AsString());
        EXPECT_EQ(kana.size(), blown - 1) << "every blown kana block but the wind block itself";
        std::vector<std::string> supply;
        // Taken after the tap but before the Step, so it shows the supply as it was before the
        // blown kana went back.
        kf::Value aiBefore = Ai();
        for (const auto& k : aiBefore.Find("nextKana")->Items())
            supply.push_back(k.AsString());
        Played();
        Step(0.6);
        EXPECT_TRUE(Has(Played(), "Wind"));
        EXPECT_EQ(Look().blocks, before - blown);
        std::vector<std::string> after;
        kf::Value aiAfter = Ai();
        for (const auto& k : aiAfter.Find("nextKana")->Items())
            after.push_back(k.AsString());
        // The first eight kana stay as they were and the blown ones follow in reverse: き, ひ blown
        // come back as ひ, き at places 9 and 10. A supply shorter than eight leaves the order
        // unchecked. The ASSERT also keeps std::equal from reading past the end of `after`.
        if (supply.size() >= 8) {
            ASSERT_GE(after.size(), 8 + kana.size());
            EXPECT_TRUE(std::equal(supply.begin(), supply.begin() + 8, after.begin()));
            EXPECT_TRUE(std::equal(kana.rbegin(), kana.rend(), after.begin() + 8))
                << "back behind the next eight";
        }
        EXPECT_EQ(Ai().Find("score")->AsInt(), scoreBefore);
        ExpectTallyMatchesField();
    }

    // Set by the test right before a check, and read by the lightning and wind checks.
    long scoreBefore = 0;
};

TEST_F(SpecialsThroughDriver, EachSpecialBlockComesAndDoesItsWork) {
    kf::Random::Seed(8);
    kf::Value r = Op("start_game");
    r.Set("mode", "challenge");
    r.Set("words", ONE_KANA_WORDS);
    Ask(r);
    std::set<std::string> done;
    int games = 1, rounds = 0;
    // Ends once all three kinds are checked, or after 1200 rounds, each at least 2 s of game time.
    for (int round = 0; round < 1200 && done.size() < 3; ++round) {
        // A field that overflows at a high level ends the game: another one goes on collecting.
        if (Ai().Find("gameOver")->AsBool()) {
            // Two restarts are allowed: the third game to end before all kinds are done fails the
            // test.
            ASSERT_LT(games, 3) << "games keep ending before the special blocks come";
            Ask(r);
            ++games;
        }
        Field field = Look();
        for (const auto& [kind, count] : field.specials) {
            // Each kind is checked once; later lightning and wind blocks only help keep the field low.
            if (done.count(kind)) {
                // Another ice block would stop the row clock again and only delay the blocks still
                // awaited.
                if (kind == "IceBlock") continue;
                kf::Value tap = Op("tap");
                tap.Set("name", kind + "(Clone)");
                Ask(tap);
                continue;
            }
            SCOPED_TRACE(kind);
            scoreBefore = Ai().Find("score")->AsInt();
            if (kind == "IceBlock") CheckIce();
            if (kind == "LightningBlock") CheckLightning();
            if (kind == "WindBlock") CheckWind();
            done.insert(kind);
            // The check has moved time on and changed the field, so the rest of `field` is out of
            // date; other kinds wait for the next round's look.
            break;
        }
        SpellAll();
        // Rows come on the row clock, and sooner with a swipe while the field is low.
        if (Look().blocks < 20 && Fields("Block Panel", "BlockPanel").Find("spawnEnabled")->AsBool()) {
            kf::Value swipe = Op("swipe");
            swipe.Set("dir", "down");
            Ask(swipe);
        }
        Step(2.0);
        rounds = round + 1;
    }
    std::printf("special blocks met in %d rounds of 2 s, %d game(s)\n", rounds, games);
    // Comparing the sets, not their sizes, makes a failure show which kind never came.
    EXPECT_EQ(done, (std::set<std::string>{"IceBlock", "LightningBlock", "WindBlock"}));
    EXPECT_TRUE(Ask(Op("log")).Find("lines")->Items().empty());
}

// Every control of the game screen, by the names an outside tool reads in the screen guide: the
// clear button, pause and play, the dictionary, the volume sliders and the leave question.
TEST_F(GameThroughDriver, EveryGameControlWorksThroughTheDriver) {
    kf::Random::Seed(3);
    Start("challenge");
    Step(3.0);
    // The name may be a path such as "SettingsOverlay(Clone)/Back Button", needed where two
    // overlays have a button of the same name. The short step gives the screen time to react
    // before the next check.
    auto tap = [&](const std::string& name) {
        kf::Value r = Op("tap");
        r.Set("name", name);
        Ask(r);
        Step(0.05);
    };
    // False both for an object that is gone and for one that is there but inactive, so it fits
    // overlays that are removed as well as those merely hidden.
    auto shown = [&](const std::string& name) {
        auto found = Inspect("name", name);
        return !found.empty() && found[0].Find("active")->AsBool();
    };
    auto selected = [&] {
        int n = 0;
        for (const auto& b : Inspect("tag", "Block"))
            n += b.Find("components")->Find("Block")->Find("blockSelected")->AsBool() ? 1 : 0;
        return n;
    };

    auto blocks = Inspect("tag", "Block");
    ASSERT_FALSE(blocks.empty());
    TapBlock(blocks[0].Find("text")->AsString());
    ASSERT_EQ(selected(), 1);
    tap("Clear Button");
    EXPECT_EQ(selected(), 0);

    tap("Pause Button");
    EXPECT_TRUE(shown("PauseOverlay(Clone)"));
    EXPECT_TRUE(shown("Play Button"));
    EXPECT_FALSE(shown("Blocks")) << "the field hides while paused";

    tap("PauseOverlay(Clone)/Dictionary Button");
    EXPECT_FALSE(shown("PauseOverlay(Clone)"));
    kf::Value list = Fields("DictionaryOverlay(Clone)/Words", "DictionaryScroll");
    ASSERT_FALSE(list.IsNull());
    // One entry for each of the 12 words in WORDS.
    EXPECT_EQ(list.Find("alphabetizedList")->Size(), 12u);
    tap("DictionaryOverlay(Clone)/Back Button");
    EXPECT_FALSE(shown("DictionaryOverlay(Clone)"));

    tap("PauseOverlay(Clone)/Settings Button");
    for (auto [slider, value] : {std::pair{"MusicSlider", 0.3}, std::pair{"EffectsSlider", 0.6}}) {
        kf::Value set = Op("set");
        set.Set("name", std::string("SettingsOverlay(Clone)/") + slider);
        set.Set("value", value);
        Ask(set);
    }
    // The volume is checked while the settings are still open, the stored values only after Back.
    Step(0.05);
    ASSERT_NE(audio->Music(), nullptr);
    EXPECT_NEAR(audio->Music()->volume, 0.3f, 1e-6) << "the music follows its slider at once";
    tap("SettingsOverlay(Clone)/Back Button");
    kf::Value prefs = *Ask(Op("prefs")).Find("prefs");
    EXPECT_NEAR(prefs.Find("master_sound_volume")->AsNumber(), 0.3, 1e-6);
    EXPECT_NEAR(prefs.Find("master_sfx_volume")->AsNumber(), 0.6, 1e-6);
    EXPECT_TRUE(shown("PauseOverlay(Clone)"));

    tap("PauseOverlay(Clone)/Library Button/Button");
    EXPECT_TRUE(shown("ExitPopup(Clone)"));
    tap("ExitPopup(Clone)/NoButton");
    EXPECT_FALSE(shown("ExitPopup(Clone)"));
    tap("Play Button");
    EXPECT_FALSE(shown("PauseOverlay(Clone)"));
    EXPECT_TRUE(shown("Blocks"));
    EXPECT_EQ(kf::Time::TimeScale(), 1.0f);

    tap("Pause Button");
    tap("PauseOverlay(Clone)/Library Button/Button");
    // Asked only to clear away earlier requests, so that the list read after the tap on Yes holds
    // just what that tap sent.
    Ask(Op("requests"));
    tap("ExitPopup(Clone)/YesButton");
    std::vector<std::string> urls;
    kf::Value sent = Ask(Op("requests"));
    for (const auto& r : sent.Find("requests")->Items())
        urls.push_back(r.Find("url")->AsString());
    ASSERT_EQ(urls.size(), 1u) << "yes asks for the library's decks";
    EXPECT_TRUE(urls[0].ends_with("/game/userdecks.json?page=1")) << urls[0];
}

TEST_F(GameThroughDriver, StudyGameWaitsForSwipesAndScoresNothing) {
    kf::Random::Seed(5);
    Start("study");
    Step(2.0);
    // Two seconds without a swipe bring nothing; one swipe then brings the same eight blocks a
    // challenge game starts with.
    EXPECT_TRUE(engine.FindAllWithTag("Block").empty());
    kf::Value swipe = Op("swipe");
    swipe.Set("dir", "down");
    Ask(swipe);
    Step(3.0);
    EXPECT_EQ(engine.FindAllWithTag("Block").size(), 8u);

    Played();
    ASSERT_TRUE(SpellOneWord(true));
    Step(0.1);
    auto clips = Played();
    EXPECT_TRUE(Has(clips, "Correct1") || Has(clips, "Correct2"));
    kf::Value ai = Ai();
    EXPECT_EQ(ai.Find("score")->AsInt(), 0);
    EXPECT_EQ(ai.Find("timer")->AsNumber(), 0.0);
    // Long enough for rows to matter if they came by themselves; without swipes the game must
    // simply wait.
    Step(120.0);
    EXPECT_FALSE(Ai().Find("gameOver")->AsBool());
    EXPECT_TRUE(Ask(Op("log")).Find("lines")->Items().empty());
}

}  // namespace

namespace {

// How a player types each word of the list on a keyboard.
const std::map<std::string, std::string> ROMAJI = {
    {"ねこ", "neko"},        {"いぬ", "inu"},     {"みず", "mizu"}, {"コーヒー", "ko-hi-"},
    {"しゃしん", "shashin"}, {"きって", "kitte"}, {"やま", "yama"}, {"かわ", "kawa"},
    {"ほん", "hon"},         {"うみ", "umi"},     {"はな", "hana"}, {"そら", "sora"}};

TEST_F(GameThroughDriver, AWordTypedAsRomajiAndEnterIsSpelled) {
    kf::Random::Seed(5);
    Start("study");
    int spelled = 0;
    // Attempts that only call in a row count too, so two words must be spelled within 12 looks at
    // the bank.
    for (int attempt = 0; attempt < 12 && spelled < 2; ++attempt) {
        auto units = HighlightedWord();
        if (units.empty()) {
            kf::Value swipe = Op("swipe");
            swipe.Set("dir", "down");
            Ask(swipe);
            Step(3.0);
            continue;
        }
        std::string kana;
        for (const auto& u : units)
            kana += u;
        // Joins ね and こ back into ねこ to look up "neko". A word missing from the table stops the
        // test here with its kana, where at() below would throw.
        ASSERT_TRUE(ROMAJI.count(kana)) << kana;
        Played();
        kf::Value typed = Op("key");
        typed.Set("text", ROMAJI.at(kana));
        // The whole text goes in as one request and must take a single frame, however many letters
        // it has.
        EXPECT_EQ(Ask(typed).Find("frames")->AsInt(), 1);
        // Enter does what the second tap on the last block does in Spell: it submits the
        // selection.
        kf::Value enter = Op("key");
        enter.Set("key", "enter");
        Ask(enter);
        Step(0.1);
        auto clips = Played();
        EXPECT_TRUE(Has(clips, "Correct1") || Has(clips, "Correct2")) << kana;
        ++spelled;
    }
    EXPECT_EQ(spelled, 2);
    kf::Value bad = Op("key");
    bad.Set("key", "tab");
    // Sent past the Ask helper, which would fail the test on the very refusal expected here. The
    // answer must still be valid JSON.
    auto refused = kf::Value::Parse(driver->Answer(bad.Dump()));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->Find("ok")->AsBool());
    kf::Value escape = Op("key");
    escape.Set("key", "escape");
    Ask(escape);
    EXPECT_TRUE(Fields("Controls(Clone)", "ButtonControls").Find("playButton")->AsBool()) << "Escape pauses";
}

}  // namespace
