// Hearing the word: a spelled word's kana is spoken (a clip on the effects player, at the
// effects volume), and so is a dictionary row's when it is tapped; nothing when the player turned
// speech off; the settings overlay's toggle.
#include <string>
#include <vector>

#include "audio/SFXManager.h"
#include "audio/SettingsController.h"
#include "ingame/DictionaryScroll.h"
#include "ingame/OverlayController.h"
#include "platform/core/Input.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/Speech.h"
#include "platform/core/ui/Label.h"
#include "state/PlayerPrefsManager.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;

namespace {

// Runs a real game with headless audio and checks which speech clips reach the effects player.
// Each test calls Ready first, then spells a word or taps a row through the input queue, runs
// frames so the input takes effect, and compares the names from Spoken. Spoken empties the list of
// played clips as it reads, so a test also calls it just before an action to drop what came
// earlier.
class Speaking : public Game {
  protected:
    void Ready() {
        engine->SetSpeech(std::make_unique<kf::HeadlessSpeech>());
        StartGame(false);
        Frames(1);
        ClearField();
        Played();
    }
    // Spells the top word of the bank by laying out its blocks and typing its kana.
    std::string SpellOne() {
        // The kana is copied before the word is spelled, so the caller can still name the expected
        // clip whatever then happens to the Word.
        Word* target = ai->GetWordsInPlay().front();
        std::string kana = target->kana;
        PlaceRow(1, 1, target->kanaArray);
        Frames(1);
        // Text goes into the queue before Enter, so the entry is complete when it is submitted.
        engine->GetInput().QueueText(kana);
        engine->GetInput().QueueKey(kf::Key::Enter);
        Frames(2);
        return kana;
    }
    // A press and release where the player sees the row's kana, through the input queue.
    void TapKanaOf(kf::Object& row) {
        // The rect's x and y are a corner, so half the width and height are added to reach the
        // middle. That point is in canvas units and is converted because pointer input is in
        // screen units.
        kf::Rect r = row.FindChild("Kana")->WorldRect();
        kf::Vec2 at = engine->CanvasToScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
        // The hit must be the row itself, not its Kana child: a child that caught the pointer
        // would keep the tap from the row.
        ASSERT_EQ(engine->HitTest(at), &row) << "the row takes the tap";
        engine->GetInput().QueuePointerDown(at);
        engine->GetInput().QueuePointerUp(at);
        Frames(1);
    }
    std::vector<kf::HeadlessAudio::Played> Spoken() {
        std::vector<kf::HeadlessAudio::Played> out;
        // The prefix is matched at position 0 only. Other effects are taken from the list too and
        // dropped, so a test cannot read them afterwards.
        for (const auto& p : audio->TakePlayed())
            if (p.clip.rfind("Speech/", 0) == 0) out.push_back(p);
        return out;
    }
};

TEST_F(Speaking, ATapOnAReviewRowSaysItsWord) {
    Ready();
    // A fatal assertion in a helper ends only that helper, so the test has to ask before it goes
    // on.
    ASSERT_FALSE(HasFatalFailure());
    ai->GameOver();
    Frames(60);
    ASSERT_TRUE(engine->Tap(*engine->Find("GameOverOverlay(Clone)/Review Button")));
    Frames(1);
    kf::Object* content = engine->Find("MissedContent");
    ASSERT_NE(content, nullptr);
    const auto rows = content->Children();
    ASSERT_GE(rows.size(), 2u);
    const std::string second = rows[1]->FindChild("Kana")->GetComponentInChildren<kf::Label>()->Text();
    // The result is dropped on purpose: the count of one below must cover the tap alone.
    Spoken();
    TapKanaOf(*rows[1]);
    const auto spoken = Spoken();
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0].clip, "Speech/" + second);
}

TEST_F(Speaking, ASpelledWordIsSpokenAtTheEffectsVolume) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    // The stored preference and the running effects player are both set, so the two agree on 0.5
    // before the word is spoken.
    PlayerPrefsManager::SetMasterSFXVolume(0.5f);
    SFXManager::item->ChangeSFXVolume(0.5f);
    std::string kana = SpellOne();
    auto spoken = Spoken();
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0].clip, "Speech/" + kana);
    EXPECT_FLOAT_EQ(spoken[0].volume, 0.5f * SFXManager::SPEECH_VOLUME);
}

TEST_F(Speaking, SpeechOffSaysNothingAndTheToggleStoresIt) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(PlayerPrefsManager::GetSpeechEnabled()) << "on for a new player";
    OverlayController::item->CreateSettingsOverlay();
    Frames(1);
    kf::Object* toggle = engine->Find("SettingsOverlay(Clone)/Speech Button");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->GetComponentInChildren<kf::Label>()->Text(), "Speech: On");
    ASSERT_TRUE(engine->Tap(*toggle));
    EXPECT_EQ(toggle->GetComponentInChildren<kf::Label>()->Text(), "Speech: Off");
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(engine->Prefs().GetInt(PlayerPrefsManager::SPEECH_ENABLED_KEY, -1), 0);
    OverlayController::item->RemoveSettingsOverlay();
    Frames(1);
    SpellOne();
    EXPECT_TRUE(Spoken().empty());
}

TEST_F(Speaking, ATappedDictionaryRowSaysItsKanaAndNothingWithSpeechOff) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(engine->Tap(*engine->Find("Pause Button")));
    ASSERT_TRUE(engine->Tap(*engine->Find("PauseOverlay(Clone)/Dictionary Button")));
    Frames(1);
    DictionaryScroll* dictionary = DictionaryScroll::dictionary.Get();
    ASSERT_NE(dictionary, nullptr);
    const auto rows = dictionary->scrollContent->Children();
    const auto& words = dictionary->alphabetizedList;
    ASSERT_GE(rows.size(), 3u);
    ASSERT_EQ(rows.size(), words.size());
    // Rows 2 and 0 are tapped below, and equal kana would hide a wrong order or a wrong row.
    ASSERT_NE(words[0].kana, words[2].kana);
    Spoken();

    // Each tap its own row's word, in the order tapped, while the game is paused.
    TapKanaOf(*rows[2]);
    TapKanaOf(*rows[0]);
    std::vector<std::string> clips;
    for (const auto& p : Spoken())
        clips.push_back(p.clip);
    EXPECT_EQ(clips, (std::vector<std::string>{"Speech/" + words[2].kana, "Speech/" + words[0].kana}));

    PlayerPrefsManager::SetSpeechEnabled(false);
    TapKanaOf(*rows[1]);
    // Extra frames give a late clip time to show up before the list is read.
    Frames(2);
    EXPECT_TRUE(Spoken().empty());
}

}  // namespace
