// The menu actions: what each leaves for the next screen, which request it sends, the word list a
// game fetches, the catalogue's queries, the web-page question and the profile screen.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "menus/BrowserPopup.h"
#include "menus/FilterButton.h"
#include "net/DeckDetail.h"
#include "net/Loader.h"
#include "platform/core/EscapeKey.h"
#include "platform/core/System.h"
#include "platform/core/ui/Image.h"
#include "state/PlayerPrefsManager.h"
#include "tests/net/NetFixture.h"

namespace net_test {
namespace {

// Drives the menu screens through taps and direct calls, and checks the request each action sends
// and what its answer leaves behind. Choices and raw answers are carried from screen to screen in
// the static members of ResponseDetails, so many tests fill these with old values first and look
// at which ones survive. LevelManager starts the actions and changes screens, and APICalls builds
// the requests. The fake server holds a request until the test replies or fails the connection,
// which lets a test look at the state in between. CatalogueTest adds a small search screen of its
// own for the category filters.
constexpr const char* DECKS = R"([{"id":7,"count":120,"name":"JLPT N5","author":"Aki","type":"Basics",
  "cover_url":"//game.test/covers/7.png"}])";

// Walks from the main menu to the library, a deck and a catalogue deck, and ends with a failed
// list. The steps build on each other: each later check relies on the lists stored by the earlier
// answers.
TEST_F(NetTest, EachListActionLeavesWhatItsScreenNeeds) {
    Load("3-Main Menu");
    ResponseDetails::randomPlay = true;
    // A marker: opening the library must replace the decks and leave this list alone.
    ResponseDetails::subdecksJSON = "old subdecks";
    Tap("LibraryButton");
    // Random play ends at the tap, before the server has answered.
    EXPECT_FALSE(ResponseDetails::randomPlay);
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks.json?page=1");
    const std::string decks = ListBody(true, 200, DECKS);
    Reply(decks);
    // The whole answer is stored as it came, not just the list inside it, so it is compared with
    // the complete body.
    EXPECT_EQ(ResponseDetails::decksJSON, decks);
    EXPECT_EQ(ResponseDetails::subdecksJSON, "old subdecks");
    EXPECT_EQ(Screen(), "4-Library");
    EXPECT_FALSE(Loader::item->Showing());

    DeckDetail deck;
    deck.id = 7;
    deck.name = "JLPT N5";
    deck.author = "Aki";
    deck.cover_url = "//game.test/covers/7.png";
    LevelManager::levelManager->LoadDeck(deck);
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks/7.json?page=1");
    // The deck's number, name, author and cover are stored while the request is still waiting, so
    // the next screen finds them whatever the answer is.
    EXPECT_EQ(ResponseDetails::selectedDeckID, 7);
    EXPECT_EQ(ResponseDetails::selectedDeckName, "JLPT N5");
    EXPECT_EQ(ResponseDetails::selectedDeckAuthor, "Aki");
    EXPECT_EQ(ResponseDetails::selectedDeckUrl, "//game.test/covers/7.png");
    const std::string subdecks = ListBody(true, 200, R"([{"id":70,"word_count":40,"title":"Verbs"}])");
    Reply(subdecks);
    EXPECT_EQ(ResponseDetails::subdecksJSON, subdecks);
    // Opening a deck keeps the library's list.
    EXPECT_EQ(ResponseDetails::decksJSON, decks);
    EXPECT_EQ(Screen(), "4a-Deck");

    // Only the number changes, so the next two addresses differ from the earlier ones by the deck
    // and the kind of request.
    deck.id = 9;
    LevelManager::levelManager->LoadShopDeck(deck);
    // A catalogue deck is read from the catalogue's address, without a page, and not from the
    // player's own decks.
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/decks/9.json");
    Reply(ListBody(true, 200));
    EXPECT_EQ(ResponseDetails::selectedDeckID, 9);
    EXPECT_EQ(Screen(), "5d-Shop Deck");
    // The catalogue deck asks whether the library holds it.
    SkipCovers();
    // Cover requests have to be out of the way before the library question is the one waiting.
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks/9.json?page=1");
    Reply(ListBody(false, 404, "[]", "4040"));

    // A failed list leaves the choices made before it and the stored lists.
    LevelManager::levelManager->LoadDeck(deck);
    Reply(ListBody(false, 404, "[]", "4040"));
    // This is the empty list that answered the catalogue deck: LoadShopDeck stores its answer in
    // the same member as LoadDeck, and the failed answer did not overwrite it.
    EXPECT_EQ(ResponseDetails::subdecksJSON, ListBody(true, 200));
    EXPECT_EQ(ResponseDetails::selectedDeckID, 9);
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 4040");
}

// Even a 404 opens the groups as long as its body reads as a list. A failed connection leaves an
// empty text and shows the popup instead.
TEST_F(NetTest, GroupsAnswerIsKeptWhateverItSaysAndOpensTheGroupsWhenItReadsAsAList) {
    struct Case {
        std::optional<std::string> body;  // none: a failed connection
        bool opened;
        bool popup;  // the connection popup
    };
    const Case cases[] = {
        {ListBody(true, 200, R"([{"id":5,"score":120,"word_count":10}])"), true, false},
        {ListBody(false, 404, "[]", "4040"), true, false},
        {std::nullopt, false, true},
    };
    Load("3-Main Menu");
    for (const auto& c : cases) {
        // Stays 0 unless the callback runs, which tells a call with subdeck 17 from no call.
        int opened = 0;
        // An old text that has to be gone in every case, the failed connection included.
        ResponseDetails::groupsJSON = "old";
        // The callback writes to a local variable of this pass by reference, so the routine has to
        // be finished before the pass ends; the reply or the failure below sees to that.
        LevelManager::levelManager->StartRoutine(
            APICalls::item->GetSubdeckGroups(17, [&](int id) { opened = id; }));
        EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/subdecks/17/groups.json");
        if (c.body) {
            Reply(*c.body);
        } else {
            server->FailConnection();
            Frames(1);
        }
        EXPECT_EQ(ResponseDetails::groupsJSON, c.body.value_or(""));
        EXPECT_EQ(opened, c.opened ? 17 : 0);
        ASSERT_EQ(Popup() != nullptr, c.popup);
        if (c.popup) {
            EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
            // Closes the popup, so that the case leaves no popup behind.
            Tap("ErrorPopup(Clone)/Button");
            Frames(1);
        }
    }
}

TEST_F(NetTest, ProfileShowsTheCountsOfItsAnswerAndTheVersion) {
    Load("3-Main Menu");
    Tap("ProfileButton");
    Reply(R"({"success":true,"status":200,"decks":3,"words":482})");
    EXPECT_EQ(Screen(), "3a-Profile");
    EXPECT_EQ(ResponseDetails::decks, 3);
    EXPECT_EQ(ResponseDetails::words, 482);
    EXPECT_EQ(Text("StatDecks/Value"), "3");
    EXPECT_EQ(Text("StatWords/Value"), "482");
    // The version comes from a build macro, so the expected text follows the build.
    EXPECT_EQ(Text("Version"), std::string("Version: ") + KANAFALL_VERSION);
    // This answer has no streak, so its row stays hidden.
    ASSERT_NE(Find("StatStreak"), nullptr);
    // The row is part of the screen and is merely switched off, which is why it is found first and
    // its own switch is read after.
    EXPECT_FALSE(Find("StatStreak")->ActiveSelf());

    Tap("BackButton");
    EXPECT_EQ(Screen(), "3-Main Menu");
}

// A tutorial left by a killed game is not offered again by itself: the profile offers it.
TEST_F(NetTest, ProfileOffersTheTutorialAgain) {
    // Opens the profile with an ordinary answer; the offer does not depend on how an earlier
    // tutorial ended.
    Load("3-Main Menu");
    Tap("ProfileButton");
    Reply(R"({"success":true,"status":200,"decks":3,"words":482})");
    ASSERT_EQ(Screen(), "3a-Profile");
    EXPECT_EQ(Text("TutorialButton"), "Play the tutorial again");
    // Empties the sounds so far, so the comparison below sees the tutorial button's click alone.
    Clips();
    Tap("TutorialButton");
    Frames(1);
    EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
    EXPECT_EQ(Screen(), "3b-Tutorial");
    // The tutorial opens without asking the server for anything.
    EXPECT_TRUE(server->Idle());
    // The tutorial starts from its first popup, as after a new account.
    ASSERT_NE(Find("PopUp1"), nullptr);
    EXPECT_TRUE(Find("PopUp1")->ActiveInHierarchy());
}

// The streak is shown for any number, zero included, and 1 alone takes the singular: 0 gives "0
// Days", 1 gives "1 Day". A missing member or a text hides the row.
TEST_F(NetTest, ProfileAsksInTheLocalZoneAndShowsTheStreakItIsGiven) {
    struct Case {
        const char* member;  // the answer's streak member, if any
        bool shown;
        const char* text;
    };
    const Case cases[] = {
        {R"(,"streak":3)", true, "3 Days"},
        {R"(,"streak":0)", true, "0 Days"},
        {R"(,"streak":1)", true, "1 Day"},
        {R"(,"streak":2)", true, "2 Days"},
        // A server that keeps no streak, then one that sends it as text: no row.
        {"", false, nullptr},
        {R"(,"streak":"3")", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        Load("3-Main Menu");
        Tap("ProfileButton");
        // This fixture does not set a zone here, so the header is compared with the offset the
        // system reports and not with a fixed number.
        EXPECT_EQ(Header(server->Waiting(), "UTC-Offset"), std::to_string(kf::System::UtcOffsetMinutes()));
        // Each member brings its own leading comma, so the empty one still leaves valid JSON.
        Reply(std::string(R"({"success":true,"status":200,"decks":3,"words":482)") + c.member + "}");
        ASSERT_EQ(Screen(), "3a-Profile");
        ASSERT_NE(Find("StatStreak"), nullptr);
        EXPECT_EQ(Find("StatStreak")->ActiveSelf(), c.shown);
        // The hidden cases have a null text, which must not reach the comparison.
        if (c.shown) {
            EXPECT_EQ(Text("StatStreak/Value"), c.text);
        }
    }
}

// Of the three screens tried, the main menu alone ends the group choice; the library and the game
// screen keep it.
TEST_F(NetTest, EnteringTheMainMenuEndsTheGroupChoiceAndLogoutForgetsTheToken) {
    struct Case {
        const char* screen;
        bool groupSelectedAfter;
    };
    for (const Case& c : {Case{"3-Main Menu", false}, Case{"4-Library", true}, Case{"6-Game", true}}) {
        ResponseDetails::groupSelected = true;
        LevelManager::LoadLevel(c.screen);
        EXPECT_EQ(ResponseDetails::groupSelected, c.groupSelectedAfter) << c.screen;
    }
    // A token has to be there first, or an empty one after logout would prove nothing.
    PlayerPrefsManager::SetAuthToken("tok");
    Load("3-Main Menu");
    Tap("LogoutButton");
    EXPECT_EQ(Screen(), "1-Title");
    EXPECT_EQ(PlayerPrefsManager::GetAuthToken(), "");
    // Logging out happens on the device alone and sends no request.
    EXPECT_TRUE(server->Idle());
}

// The group wins over random play, and random play wins over the subdeck: with both flags set the
// address is still that of group 12.
TEST_F(NetTest, WordListFollowsGroupThenRandomThenSubdeck) {
    struct Case {
        bool groupSelected;
        bool randomPlay;
        std::string path;
    };
    const Case cases[] = {
        {true, true, "/game/groups/12/words.json"},
        {true, false, "/game/groups/12/words.json"},
        {false, true, "/game/words.json"},
        {false, false, "/game/subdecks/17/words.json"},
    };
    Load("6-Game");
    // Both numbers are set in all four cases, so a wrong choice gives a different address and not
    // a chance match.
    ResponseDetails::selectedGroupID = 12;
    ResponseDetails::selectedSubdeckID = 17;
    for (const auto& c : cases) {
        ResponseDetails::groupSelected = c.groupSelected;
        ResponseDetails::randomPlay = c.randomPlay;
        EXPECT_EQ(APICalls::item->WordUrl(), DOMAIN + c.path) << c.groupSelected << c.randomPlay;
    }
}

// A group game that set no new best leaves its group selected; the next game chosen another way
// must not fetch that group's words again.
TEST_F(NetTest, RandomPlayAndWholeSubdeckPlayEndAnEarlierGroupChoice) {
    // Tries both ways into a game that is not a group's, each after a group game.
    for (bool random : {true, false}) {
        SCOPED_TRACE(random ? "random play" : "whole subdeck");
        // A group game just played, left without passing the main menu; the way to a subdeck
        // goes through the library, which ends random play.
        Load("6-Game");
        // Set after the screen is loaded, as the state a finished group game leaves.
        ResponseDetails::groupSelected = true;
        ResponseDetails::selectedGroupID = 12;
        ResponseDetails::randomPlay = false;
        if (random) {
            LevelManager::levelManager->PlayRandom();
        } else {
            LevelManager::levelManager->PlaySubdeck(17);
        }
        Frames(1);
        EXPECT_EQ(Screen(), "6-Game");
        Tap("Study Button");
        // Had the group choice survived, this would be the address of group 12, because the group
        // comes first when the word address is chosen.
        EXPECT_EQ(server->Waiting().url,
                  std::string(DOMAIN) + (random ? "/game/words.json" : "/game/subdecks/17/words.json"));
        // Ends the request, so that it does not wait into the next pass.
        server->FailConnection();
        Frames(1);
    }
}

// Goes through a failed connection, an empty list and a list of unusable words on the same mode
// choice, then starts a game from it. Each refusal has to leave the choice ready for the next tap.
TEST_F(NetTest, ModeChoiceStartsTheGameWithTheWordsOrShowsThePopupOverIt) {
    Load("6-Game");
    // Random play needs no group or subdeck number for its words.
    ResponseDetails::randomPlay = true;
    Clips();
    Tap("Challenge Button");
    EXPECT_TRUE(Loader::item->Showing());
    // The other mode is locked while the words are on their way, so two requests cannot run at
    // once.
    EXPECT_FALSE(Interactable("Study Button"));
    auto clips = Clips();
    EXPECT_NE(std::find(clips.begin(), clips.end(), "ModeSelect"), clips.end());

    server->FailConnection();
    Frames(1);
    // Over the mode choice, which stays for another try.
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Popup()->ActiveInHierarchy());
    EXPECT_EQ(Popup()->Parent(), Find("Overlays"));
    EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Retry");
    EXPECT_NE(Find("ModeSelect"), nullptr);
    // The failure gives the controls back, though the popup still lies over them.
    EXPECT_TRUE(Interactable("Challenge Button"));
    Tap("ErrorPopup(Clone)/Button");

    // A success with no words cannot be played.
    Tap("Study Button");
    // The answer itself succeeds, so it is the empty list that is refused, with its own message
    // and a line in the log.
    Reply(ListBody(true, 200));
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"), "There are no words to play here yet.");
    EXPECT_EQ(Find("ErrorPopup(Clone)/Divider"), nullptr);
    EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{"The selection has no words"});
    Tap("ErrorPopup(Clone)/Button");
    Frames(1);

    // Nor can one whose every word has no kana to spell; the words are named.
    Tap("Study Button");
    // The first word's kana is empty, the second's is a plain space and a full-width one. The raw
    // literal passes the escape on to the JSON parser, and a kana of blanks counts as none.
    Reply(
        ListBody(true, 200, R"([{"id":4,"meaning":"a","kana":""},{"id":5,"meaning":"b","kana":" \u3000"}])"));
    EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"), "There are no words to play here yet.");
    // The words left out are logged first; the empty selection is what remains of the list
    // afterwards.
    EXPECT_EQ(kf::Log::TakeErrors(),
              (std::vector<std::string>{"Words with no kana left out of the game, ids 4, 5",
                                        "The selection has no words"}));
    // A refused list must not have created the game object.
    EXPECT_EQ(Find("AI(Clone)"), nullptr);
    Tap("ErrorPopup(Clone)/Button");
    Frames(1);

    Tap("Challenge Button");
    const std::string words = ListBody(true, 200, R"([{"id":1,"meaning":"cat","kana":"ねこ","kanji":"猫"}])");
    Reply(words);
    Frames(1);
    // The words are stored as the complete answer, just as the menu lists are.
    EXPECT_EQ(WordAPI::wordsJSON, words);
    // The mode choice goes away only once a game really starts.
    EXPECT_EQ(Find("ModeSelect"), nullptr);
    ASSERT_NE(Find("AI(Clone)"), nullptr);
    EXPECT_EQ(audio->Music()->clip, "GameMusic");
}

// The way back follows the screen the game was opened from, and falls back to the main menu when
// there was none. The cases mix both kinds of failure with both ways of going back.
TEST_F(NetTest, TheModeChoiceGoesBackWhereThePlayerCameFromWhenNoGameCanStart) {
    struct Case {
        const char* from;  // the screen the game was opened from; "" for a game opened directly
        bool noWords;      // the server answers with an empty list; else it cannot be reached
        bool escape;       // back by the Escape key; else by the back control
        const char* back;
    };
    const Case cases[] = {
        {"3-Main Menu", false, true, "3-Main Menu"},
        {"4a-Deck", false, false, "4a-Deck"},
        {"4a-Deck", true, true, "4a-Deck"},
        {"", true, false, "3-Main Menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.noWords ? ", no words" : ", no server"));
        // Choices left by the case before would otherwise decide which words are asked for.
        ResetDetails();
        if (*c.from) Load(c.from);
        // With a starting screen the game is reached by a real change of level, so there is a
        // screen to go back to; the direct load has none.
        if (*c.from) {
            LevelManager::LoadLevel("6-Game");
            Frames(1);
        } else {
            Load("6-Game");
        }
        Tap("Challenge Button");
        if (c.noWords)
            Reply(ListBody(true, 200));
        else
            server->FailConnection();
        Frames(1);
        ASSERT_NE(Popup(), nullptr);
        // An empty list logs an error that another test checks; it is dropped here so it does not
        // count against this one.
        kf::Log::TakeErrors();
        if (c.escape) {
            // The popup goes first; the mode choice under it is not touched.
            ASSERT_TRUE(kf::PressEscapeTarget(*engine));
            Frames(1);
            EXPECT_EQ(Popup(), nullptr);
            EXPECT_EQ(Screen(), "6-Game");
            // The second press, with the popup gone, reaches the mode choice and leaves the game
            // screen.
            ASSERT_TRUE(kf::PressEscapeTarget(*engine));
        } else {
            Tap("ErrorPopup(Clone)/Button");
            Frames(1);
            Tap("ModeSelect/Back Button");
        }
        Frames(1);
        EXPECT_EQ(Screen(), c.back);
        EXPECT_EQ(audio->Music()->clip, "MenuMusic") << "the menu track plays again";
        EXPECT_TRUE(audio->Music()->playing);
    }
}

// Provides a bare search screen with a text field and two filters, Music and Books, written by the
// test itself, so the results do not depend on the categories of the real screen.
class CatalogueTest : public NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        // Builds one filter as JSON. The object is named after its category, and its children
        // btnImage and Icon are the two images whose colours the toggle changes.
        auto toggle = [](const char* category) {
            return std::string(R"({"name": ")") + category + R"(", "size": [200, 100],
              "components": [{"type": "Button"}, {"type": "FilterButton"}], "children": [
                {"name": "btnImage", "components": [{"type": "Image"}]},
                {"name": "Icon", "components": [{"type": "Image"}]}]})";
        };
        // The screen has to be written before Load can open it by name.
        screens.Write("Catalogue", R"({"include": ["Shared/Managers", "Shared/Popups"], "objects": [
          {"name": "LevelManager", "components": [{"type": "LevelManager"}]},
          {"name": "APICalls", "components": [{"type": "APICalls", "errorTemplate": "ErrorPopup"}]},
          {"name": "PrimaryCanvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "SearchQuery", "components": [{"type": "TextInput"}]},)" +
                                       toggle("Music") + "," + toggle("Books") + "]}]}");
        Load("Catalogue");
    }
};

// Separators inside a value are escaped, so they cannot split the query: the text "a&b=c #"
// becomes a%26b%3Dc%20%23, and the comma between categories becomes %2C. With nothing switched on
// or typed, both values are still sent, empty.
TEST_F(CatalogueTest, SearchSendsTheSwitchedOnCategoriesAndTheTextAsOneValueEach) {
    struct Case {
        bool music, books;
        std::string text;
        std::string query;
    };
    const Case cases[] = {
        {true, true, "cafe", "categories=Music%2CBooks&search=cafe&page=1"},
        {false, true, "a&b=c #", "categories=Books&search=a%26b%3Dc%20%23&page=1"},
        {false, false, "", "categories=&search=&page=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Each search opens its results; every visit of the search screen starts all on.
        Load("Catalogue");
        for (auto* filter : engine->FindComponents<FilterButton>(true)) {
            bool on = filter->categoryName == "Music" ? c.music : c.books;
            // A tap flips the filter, so it is tapped only when its state differs from the wanted
            // one.
            if (filter->addCategory != on) engine->Tap(filter->Obj());
        }
        Type("SearchQuery", c.text);
        LevelManager::levelManager->LoadSearchResults();
        EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/decks.json?" + c.query);
        Reply(ListBody(true, 200, DECKS));
        EXPECT_EQ(Screen(), "5c-Search Results");
        // The text is kept as typed; the escaping belongs to the address alone.
        EXPECT_EQ(ResponseDetails::searchQuery.Value(), c.text);
    }
    // A search leaves this empty even when categories were switched on, which tells its results
    // from those of a category browse.
    EXPECT_EQ(ResponseDetails::categoryQuery, "");

    // A category browse after a search is a category browse.
    SkipCovers();
    LevelManager::levelManager->LoadCategoryResults("Music,Video");
    // A browse leaves out the search value altogether, where an empty search would send it without
    // text.
    EXPECT_EQ(server->Waiting().url,
              std::string(DOMAIN) + "/game/decks.json?categories=Music%2CVideo&page=1");
    EXPECT_EQ(ResponseDetails::categoryQuery, "Music,Video");
    // Cleared and not just emptied, since an empty text is itself a valid search.
    EXPECT_FALSE(ResponseDetails::searchQuery.has_value());
    Reply(ListBody(true, 200, DECKS));
    EXPECT_EQ(Screen(), "5c-Shop Results");
}

// One tap dims the filter and a second brings the first look back, so the colours are set to fixed
// values and do not drift with each tap.
TEST_F(CatalogueTest, ToggleSwitchesItsLookAndCategory) {
    FilterButton* music = Find("Music")->GetComponent<FilterButton>();
    auto* background = Find("Music/btnImage")->GetComponent<kf::Image>();
    auto* icon = Find("Music/Icon")->GetComponent<kf::Image>();
    ASSERT_TRUE(music->addCategory);
    engine->Tap(music->Obj());
    EXPECT_FALSE(music->addCategory);
    // Compared with a tolerance, as the expected values are rounded to three places.
    EXPECT_NEAR(background->color.r, 0.784f, 1e-3f);
    EXPECT_NEAR(background->color.a, 0.294f, 1e-3f);
    EXPECT_NEAR(icon->color.a, 0.510f, 1e-3f);
    engine->Tap(music->Obj());
    EXPECT_TRUE(music->addCategory);
    EXPECT_EQ(background->color.a, 1.0f);
    EXPECT_NEAR(icon->color.a, 0.706f, 1e-3f);
    // The names are joined by a plain comma in this order; escaping comes later, when the address
    // is built.
    EXPECT_EQ(LevelManager::SelectedCategories(), "Music,Books");
}

TEST_F(NetTest, BrowserQuestionNamesThePageAndGivesTheControlsBackOnEitherAnswer) {
    // A program that does not exist: the page cannot open, and the popup still closes.
    setenv("KANAFALL_OPEN_URL_COMMAND", "/nonexistent/kanafall-browser", 1);
    struct Case {
        const char* button;
        const char* answer;
        const char* page;
        int clicks;
    };
    // No plays the click once and Yes twice, hence the different counts.
    for (const Case& c : {Case{"TermsButton", "NoButton", "Terms and Conditions", 1},
                          Case{"PrivacyButton", "YesButton", "Privacy Policy", 2}}) {
        SCOPED_TRACE(c.button);
        Load("1-Title");
        Tap(c.button);
        Frames(1);
        EXPECT_EQ(Text("BrowserPopup(Clone)/Message"),
                  std::string("Are you sure you want to leave the game to view the\n") + c.page + " ?");
        // The title's controls are locked while the question is open, including the one that
        // opened it.
        EXPECT_FALSE(Interactable("LoginButton"));
        EXPECT_FALSE(Interactable("PrivacyButton"));
        Clips();
        Tap(std::string("BrowserPopup(Clone)/") + c.answer);
        Frames(1);
        EXPECT_EQ(Find("BrowserPopup(Clone)"), nullptr);
        EXPECT_TRUE(Interactable("LoginButton"));
        // The vector holds the click as many times as the case says, so an extra or a different
        // sound fails as well.
        EXPECT_EQ(Clips(), std::vector<std::string>(c.clicks, "ButtonClick"));
        auto errors = kf::Log::TakeErrors();
        // Yes tries to open the page and logs one error because the program is missing; No tries
        // nothing. The answer is made a string so that the text is compared and not the pointer.
        EXPECT_EQ(errors.size(), std::string(c.answer) == "YesButton" ? 1u : 0u);
    }
    // The variable belongs to the process and would otherwise reach the tests that follow.
    unsetenv("KANAFALL_OPEN_URL_COMMAND");
}

// Both account screens need an email and a password field that APICalls can read, and both lead
// back to the title.
TEST_F(NetTest, TitleControlsLeadToTheAccountScreensAndBack) {
    struct Case {
        const char* button;
        const char* screen;
    };
    for (const Case& c :
         {Case{"LoginButton", "2a-Login"}, Case{"CreateAccountButton", "2b-Create Account"}}) {
        Load("1-Title");
        Tap(c.button);
        EXPECT_EQ(Screen(), c.screen);
        // Asked of the APICalls object after the screen change, so the fields have to be bound on
        // the screen just opened.
        EXPECT_NE(APICalls::item->emailInput.Get(), nullptr);
        EXPECT_NE(APICalls::item->passwordInput.Get(), nullptr);
        Tap("BackButton");
        EXPECT_EQ(Screen(), "1-Title");
    }
}

}  // namespace
}  // namespace net_test
