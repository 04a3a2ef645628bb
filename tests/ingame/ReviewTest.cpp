// The review of a game: what the bank showed and was never spelled, what was spelled, and a
// practice game of the missed words.
#include <set>
#include <string>
#include <vector>

#include "ingame/OverlayController.h"
#include "ingame/ReviewPanel.h"
#include "ingame/Romaji.h"
#include "net/ReviewRequests.h"
#include "platform/core/Input.h"
#include "platform/core/Utf8.h"
#include "playfield/BlockController.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;
using playfield_test::TestWord;

namespace {

// All fourteen words have two units and distinct kana, so kana alone can identify a word in these
// tests. The bank shows ten at once, which leaves four waiting to replace spelled ones.
std::vector<TestWord> FourteenWords() {
    return {{"ねこ", "cat"},   {"いぬ", "dog"},  {"とり", "bird"},     {"さる", "monkey"},
            {"うま", "horse"}, {"くま", "bear"}, {"しか", "deer"},     {"たこ", "octopus"},
            {"かに", "crab"},  {"ぶた", "pig"},  {"やま", "mountain"}, {"かわ", "river"},
            {"うみ", "sea"},   {"そら", "sky"}};
}

// Keeps its own record of what the bank showed, independent of the game's, so the review panel's
// lists can be compared with it.
class Review : public Game {
  protected:
    // Every word seen in the bank so far, by kana, in the order first seen.
    void Look() {
        for (Word* w : ai->GetWordsInPlay())
            if (seen.insert(w->kana).second) seenOrder.push_back(w->kana);
    }
    // Looks after each single frame, because a word that came and went between two looks would be
    // missing from the record. Frames alone steps the game without recording.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            Look();
        }
    }
    // Spells the bank's word at the top slot by laying out its blocks and typing it.
    std::string SpellOne() {
        // Needs at least one word in play, since front() on an empty vector is undefined.
        Word* target = ai->GetWordsInPlay().front();
        // Copied because the word leaves the bank once it is entered, while the kana is still
        // needed for the return value.
        std::string kana = target->kana;
        // With the field emptied first, the only blocks that can spell the typed text are the
        // target's own.
        ClearField();
        PlaceRow(1, 1, target->kanaArray);
        Frames(1);
        engine->GetInput().QueueText(kana);
        engine->GetInput().QueueKey(kf::Key::Enter);
        // Four seconds at 60 frames a second, in which the entry is handled and a replacement word
        // can come in and be recorded.
        Run(240);
        return kana;
    }
    // A failed ASSERT returns from this helper only, not from the test that called it, so callers
    // check HasFatalFailure afterwards.
    void TapNamed(const char* name) {
        kf::Object* target = engine->Find(name);
        ASSERT_NE(target, nullptr) << name;
        ASSERT_TRUE(engine->Tap(*target)) << name;
        Frames(1);
    }
    ReviewPanel* Panel() { return engine->FindComponent<ReviewPanel>(); }
    static std::vector<std::string> Kanas(const std::vector<WordRecord>& words) {
        std::vector<std::string> out;
        for (const WordRecord& w : words)
            out.push_back(w.kana);
        return out;
    }

    std::set<std::string> seen;
    std::vector<std::string> seenOrder;
};

TEST(RomajiTest, ReadingsAreWrittenInHepburn) {
    // The cases cover a small っ doubling the next consonant but written t before ch (matcha), ん
    // taking an apostrophe before a vowel or y, ー becoming a macron or, on its own, a hyphen, and
    // Latin letters passing through.
    const std::pair<const char*, const char*> cases[] = {
        {"ねこ", "neko"},        {"じしょ", "jisho"},    {"ふじ", "fuji"},
        {"ちょっと", "chotto"},  {"きって", "kitte"},    {"まっちゃ", "matcha"},
        {"しんぶん", "shinbun"}, {"きんえん", "kin'en"}, {"こんや", "kon'ya"},
        {"コーヒー", "kōhī"},    {"ラーメン", "rāmen"},  {"パン", "pan"},
        {"ジュース", "jūsu"},    {"を", "wo"},           {"ー", "-"},
        {"ねこA", "nekoA"},
    };
    for (const auto& [kana, romaji] : cases)
        EXPECT_EQ(Romaji::Of(kana), romaji) << kana;
}

TEST_F(Review, GameOverListsTheMissedAndTheSpelledAndPractisesTheMissed) {
    StartGame(true, FourteenWords());
    Run(2);
    std::vector<std::string> spelled;
    for (int i = 0; i < 3; ++i)
        spelled.push_back(SpellOne());
    // The fourteenth word has not been shown, so it must not count as missed.
    ASSERT_EQ(seenOrder.size(), 13u) << "ten words at the start and one for each word spelled";
    std::vector<std::string> missed;
    // Walks seenOrder rather than the set so that missed keeps first-seen order, which the panel's
    // list has to match: 13 seen less 3 spelled leaves 10.
    for (const std::string& kana : seenOrder)
        if (std::find(spelled.begin(), spelled.end(), kana) == spelled.end()) missed.push_back(kana);

    ai->GameOver();
    Run(60);
    kf::Object* button = engine->Find("GameOverOverlay(Clone)/Review Button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Panel(), nullptr) << "the review opens only when asked for";
    ASSERT_TRUE(engine->Tap(*button));
    Frames(1);
    ReviewPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Kanas(panel->missed), missed);
    EXPECT_EQ(Kanas(panel->spelled), spelled);
    // Each row shows kana, kanji and meaning.
    kf::Object* content = engine->Find("MissedContent");
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->Children().size(), missed.size());
    kf::Object* first = content->Children().front();
    EXPECT_EQ(first->FindChild("Kana")->GetComponentInChildren<kf::Label>()->Text(), missed[0]);
    EXPECT_EQ(first->FindChild("Meaning")->GetComponentInChildren<kf::Label>()->Text(),
              panel->missed[0].meaning);
    EXPECT_EQ(first->FindChild("Kanji")->GetComponentInChildren<kf::Label>()->Text(), panel->missed[0].kanji);
    EXPECT_EQ(first->FindChild("Romaji")->GetComponentInChildren<kf::Label>()->Text(), Romaji::Of(missed[0]));
    // The next review's date shows once the report's answer brings it.
    EXPECT_EQ(first->FindChild("Due")->GetComponentInChildren<kf::Label>()->Text(), "");
    // Stands in for the report's answer, keyed by word id. The open panel is expected to pick it
    // up on the next frame.
    ReviewRequests::nextDue[panel->missed[0].id] = "2027-01-05";
    Frames(1);
    first = engine->Find("MissedContent")->Children().back();
    // Rows on their way out can still be among the children, so take the first one that is
    // staying.
    for (kf::Object* row : engine->Find("MissedContent")->Children())
        if (!row->Removing()) {
            first = row;
            break;
        }
    EXPECT_EQ(first->FindChild("Due")->GetComponentInChildren<kf::Label>()->Text(),
              "Next review: 2027-01-05");
    // The map is static and would otherwise carry this date into later tests.
    ReviewRequests::nextDue.clear();

    TapNamed("Practise Button");
    ASSERT_FALSE(HasFatalFailure());
    Frames(1);
    AI* practice = AI::ai.Get();
    ASSERT_NE(practice, nullptr);
    EXPECT_FALSE(practice->gameOver) << "a new game";
    EXPECT_FALSE(practice->challengeMode) << "a study game";
    EXPECT_EQ(engine->Find("ModeSelect", true), nullptr) << "no mode choice";
    std::set<std::string> bankList;
    // Waiting words and words in play together make up the whole practice list; the set absorbs
    // any overlap.
    for (const WordRecord& w : WordSpawner::item->wordsList)
        bankList.insert(w.kana);
    for (Word* w : practice->GetWordsInPlay())
        bankList.insert(w->kana);
    EXPECT_EQ(bankList, std::set<std::string>(missed.begin(), missed.end()));
    // The ten missed words exactly fill the bank.
    EXPECT_EQ(practice->GetWordsInPlay().size(), 10u);
}

TEST_F(Review, LeavingAStudyGameReviewsFirstAndThenGoesOn) {
    StartGame(false, FourteenWords());
    Run(2);
    std::string spelled = SpellOne();
    OverlayController* overlays = OverlayController::item.Get();
    ASSERT_NE(overlays, nullptr);
    TapNamed("Pause Button");
    TapNamed("PauseOverlay(Clone)/Library Button/Button");
    TapNamed("ExitPopup(Clone)/YesButton");
    ASSERT_FALSE(HasFatalFailure());
    ReviewPanel* panel = Panel();
    ASSERT_NE(panel, nullptr) << "the review comes before the library";
    EXPECT_TRUE(panel->leaving);
    EXPECT_EQ(Kanas(panel->spelled), std::vector<std::string>{spelled});
    // Ten words at the start plus one replacement make eleven seen, less the one spelled.
    EXPECT_EQ(panel->missed.size(), 10u);
    EXPECT_EQ(engine->Find("Close Button")->GetComponentInChildren<kf::Label>()->Text(), "Library");
    EXPECT_EQ(engine->Find("ExitPopup(Clone)"), nullptr);
}

TEST_F(Review, NothingMissedOffersNoPractice) {
    // With a single word in the list, spelling it leaves nothing that was shown and not spelled.
    StartGame(true, {{"ねこ", "cat"}});
    Run(2);
    SpellOne();
    ai->GameOver();
    Run(60);
    TapNamed("GameOverOverlay(Clone)/Review Button");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(Panel()->missed.empty());
    // The button is still there but inactive, so the test checks its state rather than its
    // absence.
    EXPECT_FALSE(engine->Find("Practise Button", true)->ActiveInHierarchy());
}

}  // namespace
