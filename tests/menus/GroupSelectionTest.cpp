// The deck screens: subdeck rows, the group overlay with its tiles, word ranges, Play and tips,
// the catalogue deck's way back to its results and its control that adds it to the library.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menus/AddToLibrary.h"
#include "menus/Group.h"
#include "menus/ShopSubdeck.h"
#include "menus/ShopSubdeckScroll.h"
#include "menus/Subdeck.h"
#include "menus/SubdeckLoader.h"
#include "menus/SubdeckScroll.h"
#include "navigation/Screens.h"
#include "net/Loader.h"
#include "platform/core/EscapeKey.h"
#include "platform/core/ui/Image.h"
#include "state/PlayerPrefsManager.h"
#include "tests/net/NetFixture.h"

namespace net_test {
namespace {

// Three subdecks with ids 70 to 72, so row i has id 70 + i. The first title carries markup that
// must appear as plain text, and the second has no words, to show that a zero count is still
// written out.
constexpr const char* SUBDECKS =
    R"([{"id":70,"word_count":40,"title":"<b>Verbs</b>"},{"id":71,"word_count":0,"title":"Nouns"},
        {"id":72,"word_count":9,"title":"Adjectives"}])";

// Builds a groups answer from word counts alone: group i gets id 500 + i and score 10 * i. For
// {12, 5} that is id 500, score 0, 12 words, then id 501, score 10, 5 words; tests rely on these
// numbers. The comma goes before each entry but the first, so an empty list gives a valid "[]".
std::string Groups(const std::vector<int>& wordCounts) {
    std::string data = "[";
    for (std::size_t i = 0; i < wordCounts.size(); ++i)
        data += (i ? "," : "") + std::string("{\"id\":") + std::to_string(500 + i) +
                ",\"score\":" + std::to_string(10 * i) + ",\"word_count\":" + std::to_string(wordCounts[i]) +
                "}";
    return ListBody(true, 200, data + "]");
}

// The library's answer for a deck it does not hold.
const std::string NOT_IN_LIBRARY = ListBody(false, 404, "[]", "4040");

// Fixture for both deck screens, with the test standing in for the server. OpenDeck fills
// ResponseDetails, loads the screen and answers the requests it makes on opening, in the order
// they wait. After that a test taps something, checks the waiting request, replies or fails the
// connection, and looks at the screen. A request left unanswered would be the one the next
// Waiting() finds, so each helper settles what it starts.
class DeckScreenTest : public NetTest {
  protected:
    // Opens a deck screen with its cover failed. The catalogue deck screen's library check is
    // answered "not in the library", or left waiting without `answerCheck`.
    void OpenDeck(const char* screen, const std::string& subdecks = ListBody(true, 200, SUBDECKS),
                  bool answerCheck = true) {
        // The details are set before Load, because the screen builds its rows and titles from them
        // as if the deck had just been picked.
        ResponseDetails::subdecksJSON = subdecks;
        ResponseDetails::selectedDeckID = 7;
        ResponseDetails::selectedDeckName = "JLPT N5";
        ResponseDetails::selectedDeckAuthor = "Aki";
        ResponseDetails::selectedDeckUrl = "//game.test/covers/7.png";
        Load(screen);
        // The cover address is stored without a scheme, and the request is expected to go out with
        // https in front.
        ASSERT_EQ(server->Waiting().url, "https://game.test/covers/7.png");
        server->Reply("", 500);
        Frames(1);
        // Drops the errors logged so far, such as the failed cover's, so a test that counts log
        // entries sees only its own.
        kf::Log::TakeErrors();
        // The library's deck screen makes no library check, so there is nothing more to answer.
        if (std::string(screen) != "5d-Shop Deck") return;
        ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks/7.json?page=1");
        if (answerCheck) Reply(NOT_IN_LIBRARY);
    }
    AddToLibrary::State LibraryControl() const {
        return Find("AddToLibrary")->GetComponent<AddToLibrary>()->state;
    }
    // Whether the add button and the "in your library" note show.
    std::pair<bool, bool> Shown() const {
        return {Find("AddToLibrary/AddButton")->ActiveInHierarchy(),
                Find("AddToLibrary/InLibrary")->ActiveInHierarchy()};
    }
    // Whether each catalogue subdeck row shows its check ("in your library").
    std::vector<bool> Checks() const {
        std::vector<bool> shown;
        for (kf::Object* row : Children("Content", "ShopSubdeckRow(Clone)"))
            shown.push_back(row->FindChild("Check")->ActiveInHierarchy());
        return shown;
    }
    std::vector<kf::Object*> Children(const char* container, const char* name) const {
        // An object marked for removal can still be listed under its parent, so it is skipped
        // here. A missing container gives an empty list rather than a failure.
        std::vector<kf::Object*> found;
        if (kf::Object* parent = Find(container))
            for (kf::Object* child : parent->Children())
                if (child->Name() == name && !child->Removing()) found.push_back(child);
        return found;
    }
    // Taps subdeck row `i` and answers its groups request.
    void OpenGroups(std::size_t i, const std::string& groups) {
        auto rows = Children("Content", "SubdeckRow(Clone)");
        ASSERT_LT(i, rows.size());
        engine->Tap(*rows[i]);
        // The expected address comes from the tapped row's own id, so a row wired to another
        // subdeck fails here.
        ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/subdecks/" +
                                             std::to_string(rows[i]->GetComponent<Subdeck>()->subdeckId) +
                                             "/groups.json");
        Reply(groups);
    }
    std::string LabelIn(kf::Object* o, const char* part) const {
        return o->FindChild(part)->GetComponentInChildren<kf::Label>(true)->Text();
    }
};

TEST_F(DeckScreenTest, SubdeckRowsStandInOneColumnWithTitlesAsTextAndTheirCounts) {
    for (const char* screen : {"4a-Deck", "5d-Shop Deck"}) {
        SCOPED_TRACE(screen);
        OpenDeck(screen);
        const bool library = std::string(screen) == "4a-Deck";
        auto rows = Children("Content", library ? "SubdeckRow(Clone)" : "ShopSubdeckRow(Clone)");
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->LocalPosition().x, 829.0f);
            // Rows are 184 apart: y is -82, -266 and -450 for the three. The content height
            // checked below is 3 * 184 = 552.
            EXPECT_EQ(rows[i]->LocalPosition().y, -82.0f - 184.0f * static_cast<float>(i));
        }
        EXPECT_EQ(Find("Content")->Size().y, 552.0f);
        auto* title = rows[0]->FindChild("Title")->GetComponentInChildren<kf::Label>(true);
        // The tags are part of the visible text: a title typed by a deck maker must not be read as
        // markup.
        EXPECT_EQ(title->PlainText(), "<b>Verbs</b>");
        EXPECT_EQ(Text("DeckTitle"), "JLPT N5");
        EXPECT_EQ(Text("Author"), "Aki");
        // Each screen's list is its own type: a lookup of the library's never finds the catalogue's.
        EXPECT_EQ(engine->FindComponents<SubdeckScroll>().size(), library ? 1u : 0u);
        EXPECT_EQ(engine->FindComponents<ShopSubdeckScroll>().size(), library ? 0u : 1u);
        if (library) {
            EXPECT_EQ(LabelIn(rows[1], "WordCount"), "0");
            EXPECT_EQ(rows[2]->GetComponent<Subdeck>()->subdeckId, 72);
            continue;
        }
        // The catalogue row: no count, the check icon kept for a deck in the library (this one is
        // not: the check stays hidden), and a tap that does nothing.
        EXPECT_EQ(rows[2]->GetComponent<ShopSubdeck>()->subdeckId, 72);
        EXPECT_EQ(rows[2]->GetComponent<Subdeck>(), nullptr);
        EXPECT_EQ(LabelIn(rows[0], "WordCount"), "");
        // The count's background is fully transparent, so no empty badge is left where the number
        // would be.
        EXPECT_EQ(rows[0]->FindChild("WordCount")->GetComponent<kf::Image>()->color, (kf::Color{0, 0, 0, 0}));
        EXPECT_EQ(rows[0]->FindChild("Check")->GetComponent<kf::Image>()->Sprite(),
                  "Sprites/_Icons/checkIcon");
        EXPECT_EQ(Checks(), std::vector<bool>(3, false));
        // Clears earlier sounds, so the empty list after the tap shows that the tap itself made no
        // click.
        Clips();
        engine->Tap(*rows[0]);
        Frames(1);
        EXPECT_TRUE(Clips().empty());
        EXPECT_TRUE(server->Idle());
        EXPECT_EQ(Screen(), "5d-Shop Deck");
    }
    // No subdecks: no rows, no message, an empty content.
    OpenDeck("4a-Deck", ListBody(true, 200));
    EXPECT_TRUE(Children("Content", "SubdeckRow(Clone)").empty());
    EXPECT_EQ(Find("Content")->Size().y, 0.0f);
}

TEST_F(DeckScreenTest, ASubdeckRowAsksForItsGroupsWithTheClickAndTheIndicator) {
    OpenDeck("4a-Deck");
    ASSERT_FALSE(Find("MenuOverlay")->ActiveSelf());
    Clips();
    engine->Tap(*Children("Content", "SubdeckRow(Clone)")[2]);
    EXPECT_EQ(ResponseDetails::selectedSubdeckID, 72);
    EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
    // The indicator must be up between the tap and the reply, and gone once the reply is handled.
    EXPECT_TRUE(Loader::item->Showing());
    Reply(Groups({10}));
    EXPECT_FALSE(Loader::item->Showing());
    // The overlay takes the place of the subdeck list: one turns on as the other turns off, and
    // closing the overlay swaps them back.
    EXPECT_TRUE(Find("MenuOverlay")->ActiveSelf());
    EXPECT_FALSE(Find("SubdeckScroll(Clone)")->ActiveSelf());
}

TEST_F(DeckScreenTest, TilesNumberTheWordsInOrderInThreeColumns) {
    struct Case {
        std::vector<int> wordCounts;
        std::vector<std::string> ranges;
    };
    // A range starts one after the words of the groups before it and ends at the running total.
    // With {12, 0, 5} the totals are 12, 12 and 17, so the tiles read 1 - 12, 13 - 12 and 13 - 17:
    // an empty group ends one below its start and does not shift the next. No groups gives no
    // tiles.
    const Case cases[] = {
        {{10, 10, 10, 10}, {"1 - 10", "11 - 20", "21 - 30", "31 - 40"}},
        {{12, 0, 5}, {"1 - 12", "13 - 12", "13 - 17"}},
        {{}, {}},
    };
    // Columns are 500 apart and rows 235 apart. The fourth tile wraps to the first column at 240 -
    // 235 = 5, which is why the first case needs four groups.
    const kf::Vec3 positions[] = {{-585, 240, 0}, {-85, 240, 0}, {415, 240, 0}, {-585, 5, 0}};
    OpenDeck("4a-Deck");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ranges.size());
        // The same screen and row serve every case, so tiles left over from the case before would
        // spoil the next count.
        OpenGroups(0, Groups(c.wordCounts));
        auto tiles = Children("GroupSelect", "GroupTile(Clone)");
        ASSERT_EQ(tiles.size(), c.ranges.size());
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(LabelIn(tiles[i], "Range"), c.ranges[i]);
            EXPECT_EQ(LabelIn(tiles[i], "Score"), std::to_string(10 * i));
            EXPECT_EQ(tiles[i]->LocalPosition().x, positions[i].x);
            EXPECT_EQ(tiles[i]->LocalPosition().y, positions[i].y);
        }
        Tap("CloseButton");
        Frames(1);
        EXPECT_TRUE(Children("GroupSelect", "GroupTile(Clone)").empty());
        EXPECT_FALSE(Find("MenuOverlay")->ActiveSelf());
        EXPECT_TRUE(Find("SubdeckScroll(Clone)")->ActiveSelf());
    }
}

// A tap whose groups never come says so, as the deck screens' own requests do; an ended login
// goes to the title screen.
TEST_F(DeckScreenTest, ASubdeckTapThatFailsShowsTheConnectionPopupAndAnEndedLoginOpensTheTitle) {
    struct Case {
        const char* name;
        std::optional<std::string> answer;  // none: a failed connection
        std::string screen;
        bool popup;
    };
    // A failed connection and a body that is not JSON end the same way, with code 1000 on the deck
    // screen. Only the ended login leaves the screen, and it shows no popup.
    const Case cases[] = {
        {"no connection", std::nullopt, "4a-Deck", true},
        {"an error page", "<html><body>Bad gateway</body></html>", "4a-Deck", true},
        {"an ended login", ListBody(false, 401, "[]", "4010"), "1-Title", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDeck("4a-Deck");
        kf::Object* row = Children("Content", "SubdeckRow(Clone)")[1];
        engine->Tap(*row);
        ASSERT_TRUE(Loader::item->Showing());
        if (c.answer) {
            Reply(*c.answer);
        } else {
            server->FailConnection();
            Frames(1);
        }
        // The HTML answer logs an error, which is not what this test is about.
        kf::Log::TakeErrors();
        EXPECT_EQ(Screen(), c.screen);
        ASSERT_EQ(Popup() != nullptr, c.popup);
        // After an ended login the title screen is up, so the deck's objects checked below no
        // longer apply.
        if (!c.popup) continue;
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
        EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Retry");
        EXPECT_FALSE(Loader::item->Showing());
        // After a failure the list must still be there and the overlay closed, or the player would
        // have no row to tap again.
        EXPECT_FALSE(Find("MenuOverlay")->ActiveSelf());
        EXPECT_TRUE(Find("SubdeckScroll(Clone)")->ActiveSelf());
        // Retry closes it, and the row asks again.
        Tap("ErrorPopup(Clone)/Button");
        Frames(1);
        EXPECT_EQ(Popup(), nullptr);
        // OpenGroups asserts that a new request went out, so this also shows that the failed one
        // does not block the row.
        OpenGroups(1, Groups({10}));
        EXPECT_TRUE(Find("MenuOverlay")->ActiveSelf());
    }
}

TEST_F(DeckScreenTest, ATilePlaysItsGroupAndPlayTheLatestSubdeckWholeOnly) {
    OpenDeck("4a-Deck");
    OpenGroups(0, Groups({12, 5}));
    Tap("CloseButton");
    Frames(1);
    OpenGroups(2, Groups({8}));
    auto* play = Find("Play")->GetComponent<kf::Button>();
    // The overlay has been opened twice by now. One listener added per opening would make a single
    // press act for subdeck 70 as well as 72.
    EXPECT_EQ(play->ListenerCount(), 1u);
    // An earlier group game left its group selected: the whole subdeck must not play it.
    ResponseDetails::groupSelected = true;
    Clips();
    Tap("Play");
    Frames(1);
    EXPECT_EQ(Screen(), "6-Game");
    EXPECT_EQ(ResponseDetails::selectedSubdeckID, 72);
    EXPECT_FALSE(ResponseDetails::groupSelected);
    // The words are asked for by subdeck, not by group: a groupSelected flag still true at this
    // point would pick the wrong list.
    EXPECT_EQ(APICalls::item->WordUrl(), std::string(DOMAIN) + "/game/subdecks/72/words.json");

    OpenDeck("4a-Deck");
    OpenGroups(0, Groups({12, 5}));
    Clips();
    engine->Tap(*Children("GroupSelect", "GroupTile(Clone)")[1]);
    Frames(1);
    EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
    EXPECT_EQ(Screen(), "6-Game");
    EXPECT_TRUE(ResponseDetails::groupSelected);
    // The second tile is group 500 + 1 with score 10 * 1, as Groups numbers them.
    EXPECT_EQ(ResponseDetails::selectedGroupID, 501);
    EXPECT_EQ(ResponseDetails::groupScore, 10);
}

TEST_F(DeckScreenTest, TheTipsShowOnTheFirstOverlayOnlyAndTheDeckTipGoesForGood) {
    // Both tips depend on stored flags, so the test needs a player who has not seen them.
    ASSERT_EQ(PlayerPrefsManager::GetSubdeckTip(), 0);
    OpenDeck("4a-Deck");
    ASSERT_NE(Find("TutorialTip"), nullptr);
    OpenGroups(0, Groups({3}));
    Frames(1);
    EXPECT_EQ(Find("TutorialTip"), nullptr);
    // Opening a subdeck's groups is enough to retire the deck tip: it is removed and its flag is
    // stored without any dismissal.
    EXPECT_EQ(PlayerPrefsManager::GetSubdeckTip(), 1);
    ASSERT_NE(Find("GroupTips(Clone)"), nullptr);
    // The tips hang from the canvas rather than from the group overlay.
    EXPECT_EQ(Find("GroupTips(Clone)")->Parent(), Find("PrimaryCanvas"));
    // The group tips' flag is still 0 while they are on screen. It turns 1 only when they are
    // dismissed.
    EXPECT_EQ(PlayerPrefsManager::GetGroupTips(), 0);
    Tap("GroupTips(Clone)/DismissButton");
    Frames(1);
    EXPECT_EQ(Find("GroupTips(Clone)"), nullptr);
    EXPECT_EQ(PlayerPrefsManager::GetGroupTips(), 1);

    // A later overlay brings no tips; a later visit has no deck tip.
    Tap("CloseButton");
    // Another subdeck is opened this time, so the tips are shown to depend on the stored flag and
    // not on the row.
    OpenGroups(1, Groups({3}));
    Frames(1);
    EXPECT_EQ(Find("GroupTips(Clone)"), nullptr);
    OpenDeck("4a-Deck");
    EXPECT_EQ(Find("TutorialTip"), nullptr);
}

// Each press closes one layer, with a frame in between for the change to take effect. The third
// press finds nothing open over the deck and works the back control, which asks for the library.
TEST_F(DeckScreenTest, EscapeClosesWhatIsOpenOverTheDeckBeforeItLeaves) {
    OpenDeck("4a-Deck");
    OpenGroups(0, Groups({3}));
    Frames(1);
    ASSERT_NE(Find("GroupTips(Clone)"), nullptr);
    // Topmost first: the tips, then the group overlay; the deck's back control is left alone.
    ASSERT_TRUE(kf::PressEscapeTarget(*engine));
    Frames(1);
    EXPECT_EQ(Find("GroupTips(Clone)"), nullptr);
    EXPECT_TRUE(Find("MenuOverlay")->ActiveInHierarchy());
    ASSERT_TRUE(kf::PressEscapeTarget(*engine));
    Frames(1);
    EXPECT_FALSE(Find("MenuOverlay")->ActiveInHierarchy());
    EXPECT_EQ(Screen(), "4a-Deck");
    // An idle server shows that the first two presses did not also reach the back control
    // underneath.
    EXPECT_TRUE(server->Idle()) << "the library was not asked for";
    ASSERT_TRUE(kf::PressEscapeTarget(*engine));
    EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks.json?page=1");
}

// The stored category and search decide both the address and the results screen. No search at all
// leaves the parameter out and returns to the shop results, while an empty search still sends
// "search=" and returns to the search results, so the optional must not be reduced to a plain
// string. Values are escaped: the comma becomes %2C, a space %20, and the ampersand %26, which
// would otherwise start a new parameter.
TEST_F(DeckScreenTest, BackFromACatalogueDeckRepeatsTheRequestThatLedThere) {
    struct Case {
        std::optional<std::string> search;
        std::string query;
        const char* screen;
    };
    ResponseDetails::categoryQuery = "Music,Books";
    for (const Case& c :
         {Case{std::nullopt, "categories=Music%2CBooks&page=1", "5c-Shop Results"},
          Case{"tea & cake", "categories=Music%2CBooks&search=tea%20%26%20cake&page=1", "5c-Search Results"},
          Case{"", "categories=Music%2CBooks&search=&page=1", "5c-Search Results"}}) {
        SCOPED_TRACE(c.screen);
        ResponseDetails::searchQuery = c.search;
        OpenDeck("5d-Shop Deck");
        Clips();
        Tap("Back Button");
        EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
        EXPECT_TRUE(Loader::item->Showing());
        EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/decks.json?" + c.query);
        const std::string decks = ListBody(true, 200, "[]");
        Reply(decks);
        Frames(1);
        EXPECT_EQ(Screen(), c.screen);
        // The answer is kept exactly as received for the results screen to read, and going back
        // must leave the search as it was.
        EXPECT_EQ(ResponseDetails::decksJSON, decks);
        EXPECT_EQ(ResponseDetails::searchQuery, c.search);
    }
}

// The first attempt sends the request, fails and stays on the deck with a popup. The second
// attempt leaves without asking again: to the list screen when its list is still held, otherwise
// to the main menu.
TEST_F(DeckScreenTest, ABackControlWhoseRequestCannotConnectLeavesWithoutTheAnswer) {
    struct Case {
        const char* screen;
        const char* back;      // the name of the back control
        bool listBefore;       // the list the player came from is still held
        bool escape;           // the second way back is the Escape key
        const char* expected;  // where the second way back goes
        const char* request;   // what the back control asks for first
    };
    // The cases mix the back control and Escape for the second attempt, since both must lead to
    // the same place. What decides the destination is listBefore, not the way back.
    const Case cases[] = {
        {"4a-Deck", "BackButton", true, false, "4-Library", "/game/userdecks.json?page=1"},
        {"4a-Deck", "BackButton", false, true, "3-Main Menu", "/game/userdecks.json?page=1"},
        {"5d-Shop Deck", "Back Button", true, true, "5c-Shop Results",
         "/game/decks.json?categories=Food&page=1"},
        {"5d-Shop Deck", "Back Button", false, false, "3-Main Menu",
         "/game/decks.json?categories=Food&page=1"},
    };
    const std::string held = ListBody(true, 200, "[]");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.listBefore ? ", list held" : ", no list"));
        // Clears what the case before left. A deck list still held from it would send a "no list"
        // case to the wrong screen.
        ResetDetails();
        ResponseDetails::categoryQuery = "Food";
        if (c.listBefore) ResponseDetails::decksJSON = held;
        OpenDeck(c.screen);
        Tap(c.back);
        ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + c.request)
            << "the request is still sent first";
        server->FailConnection();
        Frames(1);
        // The first failure does not leave the deck by itself; the player has to close the popup
        // and go back again.
        EXPECT_EQ(Screen(), c.screen);
        ASSERT_NE(Popup(), nullptr);
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
        Tap("ErrorPopup(Clone)/Button");
        Frames(1);
        if (c.escape)
            ASSERT_TRUE(kf::PressEscapeTarget(*engine));
        else
            Tap(c.back);
        Frames(1);
        EXPECT_EQ(Screen(), c.expected);
        // The screen arrived at may load covers of its own, so a waiting cover request is
        // accepted, but no other.
        EXPECT_TRUE(server->Idle() || server->Waiting().url.find("/covers/") != std::string::npos)
            << "nothing more was asked";
        if (c.listBefore) {
            // The held list is what the screen shows after leaving, so the failed request must not
            // have overwritten it.
            EXPECT_EQ(ResponseDetails::decksJSON, held);
        }
    }
}

TEST_F(DeckScreenTest, TheLibraryControlShowsWhatTheLibraryCheckAnswers) {
    using State = AddToLibrary::State;
    struct Case {
        const char* what;
        std::optional<std::string> body;  // none: a failed connection
        State state;
        bool logged = false;  // an answer that is not JSON is logged as such
    };
    // Only a clear yes or no changes the state. A lost connection, a server error or an unreadable
    // page leaves it at Asking, where neither the button nor the note shows, so the screen claims
    // nothing it does not know.
    const Case cases[] = {
        {"in the library", ListBody(true, 200, SUBDECKS), State::InLibrary},
        {"not in the library", NOT_IN_LIBRARY, State::NotInLibrary},
        {"no connection", std::nullopt, State::Asking},
        {"server error", ListBody(false, 500, "[]", "5000"), State::Asking},
        {"an HTML page", "<html><body>Bad gateway</body></html>", State::Asking, true},
    };
    PlayerPrefsManager::SetAuthToken("tok-7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument leaves the library check waiting, so the screen can be examined before
        // the answer arrives.
        OpenDeck("5d-Shop Deck", ListBody(true, 200, SUBDECKS), false);
        const kf::HttpRequest& check = server->Waiting();
        EXPECT_EQ(check.method, "GET");
        EXPECT_EQ(Header(check, "Authorization"), "tok-7");
        // Nothing shows while the answer is out, and the screen stays usable.
        EXPECT_EQ(Shown(), std::make_pair(false, false));
        EXPECT_EQ(Checks(), std::vector<bool>(3, false));
        EXPECT_FALSE(Loader::item->Showing());
        if (c.body) {
            Reply(*c.body);
        } else {
            server->FailConnection();
            Frames(1);
        }
        EXPECT_EQ(LibraryControl(), c.state);
        // At most one of the two parts shows, and in the Asking state neither does.
        EXPECT_EQ(Shown(), std::make_pair(c.state == State::NotInLibrary, c.state == State::InLibrary));
        // A check means "in your library": shown only when the library is known to hold the deck.
        EXPECT_EQ(Checks(), std::vector<bool>(3, c.state == State::InLibrary));
        if (c.state == State::InLibrary) {
            // A shown check is only a mark: tapping it does nothing.
            Clips();
            // The tap lands on the check icon itself, not on the row around it, as the icon could
            // catch taps of its own.
            engine->Tap(*Children("Content", "ShopSubdeckRow(Clone)")[0]->FindChild("Check"));
            Frames(1);
            EXPECT_TRUE(Clips().empty());
            EXPECT_TRUE(server->Idle());
        }
        // Even a failed check stays quiet: the player did not ask for it, so no popup interrupts
        // the screen.
        EXPECT_EQ(Popup(), nullptr);
        const auto errors = kf::Log::TakeErrors();
        // OpenDeck has already dropped the cover's error, so this count belongs to the library
        // check alone.
        ASSERT_EQ(errors.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            // Only the start of the message is compared; whatever follows the status is left free.
            EXPECT_EQ(errors.front().rfind("The server's answer is not JSON: HTTP 200", 0), 0u);
        }
        EXPECT_EQ(Screen(), "5d-Shop Deck");
    }
    // An ended login goes to the title, as every request's does.
    OpenDeck("5d-Shop Deck", ListBody(true, 200, SUBDECKS), false);
    Reply(ListBody(false, 401, "[]", "4010"));
    EXPECT_EQ(Screen(), Screens::TITLE);
}

// Walks one deck through two failed adds and then a good one on the same screen, so it also shows
// that a failure leaves the control fit for another try. The ended login comes last because it
// leaves the deck screen.
TEST_F(DeckScreenTest, AddingPostsTheDeckWithTheTokenAndShowsItInTheLibraryOnceTheServerHasIt) {
    PlayerPrefsManager::SetAuthToken("tok-7");
    OpenDeck("5d-Shop Deck");
    ASSERT_EQ(Shown(), std::make_pair(true, false));
    ASSERT_TRUE(server->Idle());

    // Failures keep the button, with the popup every request shows.
    struct Failure {
        std::optional<std::string> body;  // none: a failed connection
        const char* code;
    };
    for (const Failure& f :
         {Failure{std::nullopt, "Error Code: 1000"},
          Failure{R"({"success":false,"status":404,"error":"4040"})", "Error Code: 4040"}}) {
        SCOPED_TRACE(f.code);
        Clips();
        Tap("AddToLibrary/AddButton");
        EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
        EXPECT_TRUE(Loader::item->Showing());
        // The button is off from the tap until the failure has been dealt with; it is checked to
        // be usable again once the popup is closed.
        EXPECT_FALSE(Interactable("AddToLibrary/AddButton")) << "no second add while one is out";
        const kf::HttpRequest& add = server->Waiting();
        EXPECT_EQ(add.method, "POST");
        EXPECT_EQ(add.url, std::string(DOMAIN) + "/game/userdecks/7");
        EXPECT_EQ(Header(add, "Authorization"), "tok-7");
        // The body is empty because the address alone names the deck.
        EXPECT_EQ(add.body, "");
        if (f.body) {
            Reply(*f.body);
        } else {
            server->FailConnection();
            Frames(1);
        }
        EXPECT_FALSE(Loader::item->Showing());
        // A lost connection shows 1000, while an answered failure shows the error code the server
        // sent.
        EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), f.code);
        EXPECT_EQ(Shown(), std::make_pair(true, false));
        Tap("ErrorPopup(Clone)/Button");
        Frames(1);
        EXPECT_TRUE(Interactable("AddToLibrary/AddButton"));
    }

    // The failed adds must not have marked any row. This is the state just before the add that
    // succeeds.
    EXPECT_EQ(Checks(), std::vector<bool>(3, false));
    Tap("AddToLibrary/AddButton");
    Reply(R"({"success":true,"status":200,"error":""})");
    EXPECT_FALSE(Loader::item->Showing());
    EXPECT_EQ(Popup(), nullptr);
    // The control moves to InLibrary on the answer to the add itself. The idle server checked
    // below shows that no second library check is sent to confirm it.
    EXPECT_EQ(LibraryControl(), AddToLibrary::State::InLibrary);
    EXPECT_EQ(Shown(), std::make_pair(false, true));
    // The whole deck is in the library now: every subdeck gets its check.
    EXPECT_EQ(Checks(), std::vector<bool>(3, true));
    EXPECT_EQ(Screen(), "5d-Shop Deck");
    EXPECT_TRUE(server->Idle());

    // An ended login goes to the title.
    OpenDeck("5d-Shop Deck");
    Tap("AddToLibrary/AddButton");
    // This answer reports the ended login in its own body, without the "auth" wrapper seen in list
    // answers elsewhere, and must still lead to the title.
    Reply(R"({"success":false,"status":401,"error":"4010"})");
    EXPECT_EQ(Screen(), Screens::TITLE);
}

}  // namespace
}  // namespace net_test
