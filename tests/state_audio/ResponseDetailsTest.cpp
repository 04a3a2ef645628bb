// The cross-screen state object: one for the whole run, and the one-time tips after each load.

#include <gtest/gtest.h>

#include <string>

#include "StateAudioFixture.h"
#include "state/PlayerPrefsManager.h"
#include "state/ResponseDetails.h"

namespace state_audio_test {
namespace {

// Every screen carries its own copy of the state object, as screens made from the shared
// templates do; only the first one of the run may act.
const std::string DETAILS = R"({"name": "ResponseDetails", "components": [{"type": "ResponseDetails"}]})";
const std::string TIP = R"({"name": "TutorialTip"})";

class ResponseDetailsTest : public StateAudioTest {
  protected:
    void SetUp() override {
        StateAudioTest::SetUp();
        screens.Write("0-Preload", ScreenWith(DETAILS));
        screens.Write("3-Main Menu", ScreenWith(DETAILS + "," + TIP));
        screens.Write("4-Library", ScreenWith(DETAILS + "," + TIP));
        screens.Write("4a-Deck", ScreenWith(DETAILS + "," + TIP));
    }
    int DetailsObjects() const {
        return static_cast<int>(engine->FindComponents<ResponseDetails>(true).size());
    }
};

TEST_F(ResponseDetailsTest, MenuAndLibraryTipsShowOnTheFirstArrivalOnly) {
    Load("0-Preload");
    for (const char* screen : {"3-Main Menu", "4-Library"}) {
        SCOPED_TRACE(screen);
        Load(screen);
        EXPECT_NE(kf::Find("TutorialTip"), nullptr);  // first arrival: the tip stays
        Frames(2);
        EXPECT_NE(kf::Find("TutorialTip"), nullptr);
    }
    EXPECT_EQ(PlayerPrefsManager::GetLibraryTip(), 1);
    EXPECT_EQ(PlayerPrefsManager::GetDeckTip(), 1);

    for (const char* screen : {"3-Main Menu", "4-Library"}) {
        SCOPED_TRACE(screen);
        Load(screen);
        EXPECT_EQ(kf::Find("TutorialTip"), nullptr);  // gone before the first frame is drawn
    }

    // The deck screen's tip is not this object's business.
    Load("4a-Deck");
    EXPECT_NE(kf::Find("TutorialTip"), nullptr);
    EXPECT_EQ(PlayerPrefsManager::GetSubdeckTip(), 0);
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

TEST_F(ResponseDetailsTest, ResetFlagsBringTheTipsBack) {
    Prefs().SetInt("library_tip", 1);
    Prefs().SetInt("deck_tip", 1);
    Load("3-Main Menu");
    EXPECT_EQ(kf::Find("TutorialTip"), nullptr);

    // What account creation does before its request.
    PlayerPrefsManager::SetLibraryTip(0);
    PlayerPrefsManager::SetDeckTip(0);
    Load("3-Main Menu");
    EXPECT_NE(kf::Find("TutorialTip"), nullptr);
    Load("4-Library");
    EXPECT_NE(kf::Find("TutorialTip"), nullptr);
}

TEST_F(ResponseDetailsTest, LaterCopiesRemoveThemselvesAndTheRunsValuesStay) {
    Load("0-Preload");
    kf::Ref<ResponseDetails> first = engine->FindComponent<ResponseDetails>(true);
    ASSERT_TRUE(first);
    ResponseDetails::decksJSON = R"({"data": []})";
    ResponseDetails::selectedDeckID = 12;
    ResponseDetails::searchQuery = "";

    // A copy on the very screen whose tip it would handle a second time: were it to act, the
    // first arrival would already remove the tip.
    Load("3-Main Menu");
    EXPECT_EQ(DetailsObjects(), 1);
    EXPECT_NE(kf::Find("TutorialTip"), nullptr);
    Frames(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(engine->FindComponent<ResponseDetails>(true), first.Get());
    EXPECT_TRUE(first->Obj().SurvivesLoads());

    Load("4-Library");
    Frames(1);
    EXPECT_EQ(DetailsObjects(), 1);
    EXPECT_TRUE(first);
    EXPECT_EQ(ResponseDetails::decksJSON, R"({"data": []})");
    EXPECT_EQ(ResponseDetails::selectedDeckID, 12);
    ASSERT_TRUE(ResponseDetails::searchQuery.has_value());
    EXPECT_EQ(*ResponseDetails::searchQuery, "");

    ResponseDetails::decksJSON.clear();
    ResponseDetails::selectedDeckID = 0;
    ResponseDetails::searchQuery.reset();
}

}  // namespace
}  // namespace state_audio_test
