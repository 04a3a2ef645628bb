// The deck lists of the library and the catalogue results: layout, what each row shows, the cover
// downloads, where a tapped row leads, and a swipe that scrolls them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/Deck.h"
#include "menus/ShopDeck.h"
#include "menus/ShopLoader.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/ScrollArea.h"
#include "platform/driver/Driver.h"
#include "tests/net/NetFixture.h"

namespace net_test {
namespace {

// Builds deck lists as JSON, stores them in ResponseDetails, loads a screen and checks the rows it
// makes under Content. Loading also queues cover requests at the test server, which answers them
// one at a time in row order, so a test has to deal with those before it can look at a request
// made by a tap. ResponseDetails is shared static state, so each case sets its list before Load.
// Strings go into the JSON unescaped and must not contain quotes or backslashes.
std::string DeckJson(int id, const std::string& name, const std::string& type, int count,
                     const std::string& cover) {
    return "{\"id\":" + std::to_string(id) + ",\"count\":" + std::to_string(count) + ",\"name\":\"" + name +
           "\",\"author\":\"Aki\",\"type\":\"" + type + "\",\"cover_url\":\"" + cover + "\"}";
}

// Decks are numbered from 1, with 10 words for the first, 20 for the second and so on. The covers
// are written without a scheme, as //game.test/covers/1.png, and are requested over https. Zero
// decks give a successful answer with an empty array.
std::string Decks(int n) {
    std::string data = "[";
    for (int i = 1; i <= n; ++i)
        data += (i > 1 ? "," : "") + DeckJson(i, "Deck " + std::to_string(i), "Music", 10 * i,
                                              "//game.test/covers/" + std::to_string(i) + ".png");
    return ListBody(true, 200, data + "]");
}

class DeckListTest : public NetTest {
  protected:
    // Looks at the direct children of Content alone and matches the full name, so other objects
    // there are not counted. The default is the library's row; the catalogue's must be named.
    // Without a Content object the result is empty.
    std::vector<kf::Object*> Rows(const char* name = "DeckRow(Clone)") const {
        std::vector<kf::Object*> rows;
        if (kf::Object* content = Find("Content"))
            for (kf::Object* child : content->Children())
                if (child->Name() == name) rows.push_back(child);
        return rows;
    }
    // Gives null both when the path leads nowhere and when the object there has no Image.
    kf::Image* Part(kf::Object* row, const char* path) const {
        kf::Object* part = row->FindChild(path);
        return part ? part->GetComponent<kf::Image>() : nullptr;
    }
    std::string TextIn(kf::Object* row, const char* part) const {
        auto* label = row->FindChild(part)->GetComponentInChildren<kf::Label>(true);
        return label ? label->Text() : "<none>";
    }
    // Answers every cover request still waiting with `status` (0: a failed connection).
    void AnswerCovers(long status, const std::string& body = "\x89PNG picture bytes") {
        // Runs until the queue is empty. A request that is not for a cover stops the helper
        // unanswered, so a deck request is never given picture bytes by mistake. A failed ASSERT
        // leaves this helper, not the test that called it.
        while (!server->Idle()) {
            ASSERT_EQ(server->Waiting().url.rfind("https://game.test/covers/", 0), 0u)
                << server->Waiting().url;
            if (status == 0)
                server->FailConnection();
            else
                server->Reply(body, status);
        }
        // One frame lets the rows take in the answers before the caller looks at them.
        Frames(1);
    }
};

TEST_F(DeckListTest, RowsStandInTwoColumnsAndTheContentHoldsEveryLine) {
    struct Case {
        int decks;
        std::vector<kf::Vec3> positions;
        float contentHeight;  // -1: left as the template has it
        std::string results;
    };
    // Two decks fit on a line, at x 406 and 1250, and each line takes 328 units. The third deck
    // starts a second line at -147 - 328 = -475, and the content grows to 2 * 328 = 656.
    const Case cases[] = {
        {0, {}, -1.0f, "Sorry, no results found."},
        {1, {{406, -147, 0}}, 328.0f, ""},
        {3, {{406, -147, 0}, {1250, -147, 0}, {406, -475, 0}}, 656.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decks);
        ResponseDetails::decksJSON = Decks(c.decks);
        Load("4-Library");
        auto rows = Rows();
        ASSERT_EQ(rows.size(), c.positions.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->LocalPosition().x, c.positions[i].x) << i;
            EXPECT_EQ(rows[i]->LocalPosition().y, c.positions[i].y) << i;
        }
        // With no decks the content keeps the template's empty height.
        EXPECT_EQ(Find("Content")->Size().y, c.contentHeight < 0 ? 0.0f : c.contentHeight);
        EXPECT_EQ(Text("ResultsText"), c.results);
        // Clears the cover queue, so the next case does not start with this one's requests; the
        // errors that the 404s log are dropped below.
        AnswerCovers(404);
        kf::Log::TakeErrors();
    }
}

TEST_F(DeckListTest, RowShowsItsDeckAsTextAndItsTypeIcon) {
    struct Case {
        std::string type;
        std::string sprite;
        bool logged;
    };
    // Type names are matched by exact case: "Music" has an icon, "music" has none and is logged.
    // Basics shares the icon of Books.
    const Case cases[] = {
        {"Music", "Sprites/_TypeIcons/music", false},
        {"Books", "Sprites/_TypeIcons/book", false},
        {"Basics", "Sprites/_TypeIcons/book", false},
        {"Video", "Sprites/_TypeIcons/video", false},
        {"music", "", true},
    };
    std::string data = "[";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        data += (i ? "," : "") + DeckJson(static_cast<int>(40 + i), "<b>Deck</b> " + std::to_string(i),
                                          cases[i].type, static_cast<int>(i) + 1, "//game.test/covers/x.png");
    ResponseDetails::decksJSON = ListBody(true, 200, data + "]");
    Load("4-Library");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    // The cover requests are still unanswered at this point, so the type error is the whole log.
    // Ids start at 40, which makes the fifth row deck 44.
    EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{"TypeError for Deck ID: 44"});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].type);
        kf::Image* icon = Part(rows[i], "Type/Icon");
        EXPECT_EQ(icon->Sprite(), cases[i].sprite);
        EXPECT_EQ(icon->color.a == 0.0f, cases[i].logged) << "a type without an icon shows none";
        // The server's name is text: its markup neither vanishes nor turns bold.
        auto* title = rows[i]->FindChild("Title")->GetComponentInChildren<kf::Label>(true);
        EXPECT_EQ(title->PlainText(), "<b>Deck</b> " + std::to_string(i));
        // Parsed markup would split the title into a bold run and a plain one. A single run with
        // the label's own weight shows that the tags were kept as characters.
        ASSERT_EQ(title->Runs().size(), 1u);
        EXPECT_EQ(title->Runs()[0].bold, title->bold);
        EXPECT_EQ(TextIn(rows[i], "Author"), "Aki");
        // This label does use markup: Text() returns the tags as written, while Runs() further
        // down shows them applied.
        EXPECT_EQ(rows[i]->FindChild("WordCount")->GetComponent<kf::Label>()->Text(),
                  "<b>" + std::to_string(i + 1) + "</b> words");
        EXPECT_EQ(rows[i]->GetComponent<Deck>()->deckId, static_cast<int>(40 + i));
    }
    // One deck is still "words": a bold 1 and the plural.
    auto* one = rows[0]->FindChild("WordCount")->GetComponent<kf::Label>();
    ASSERT_EQ(one->Runs().size(), 2u);
    EXPECT_TRUE(one->Runs()[0].bold);
    EXPECT_EQ(one->Runs()[0].text, "1");
    EXPECT_EQ(one->Runs()[1].text, " words");
}

TEST_F(DeckListTest, AFailedCoverKeepsItsTemplatePictureAndTheOthersStillArrive) {
    ResponseDetails::decksJSON = Decks(3);
    Load("4-Library");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // Copied before any answer arrives, as the value a failed cover must keep. It must differ from
    // white, or the checks below could not tell a loaded cover from a failed one.
    const kf::Color templateTint = Part(rows[0], "Cover")->color;
    ASSERT_NE(templateTint, (kf::Color{1, 1, 1, 1}));
    // In row order, one answer each: a failed connection, an error status, a picture.
    EXPECT_EQ(server->Waiting().url, "https://game.test/covers/1.png");
    // Each call answers the request at the head of the queue, so these three lines go to rows 1, 2
    // and 3 in that order.
    server->FailConnection();
    server->Reply("", 404);
    server->Reply("\x89PNG picture", 200);
    Frames(1);
    for (int i : {0, 1}) {
        EXPECT_EQ(Part(rows[i], "Cover")->Sprite(), "Sprites/CoverPlaceholder") << i;
        EXPECT_EQ(Part(rows[i], "Cover")->color, templateTint) << i;
    }
    EXPECT_EQ(Part(rows[2], "Cover")->Sprite(), "https://game.test/covers/3.png");
    EXPECT_TRUE(Part(rows[2], "Cover")->SpriteBytes());
    // A loaded picture is tinted white, which leaves its own colours unchanged, in place of the
    // template's tint.
    EXPECT_EQ(Part(rows[2], "Cover")->color, (kf::Color{1, 1, 1, 1}));
    auto errors = kf::Log::TakeErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Image Load Error: connection refused");
    // Just the start of the line is compared, so further detail after the status does not matter.
    EXPECT_EQ(errors[1].rfind("Image Load Error: HTTP 404", 0), 0u) << errors[1];
}

TEST_F(DeckListTest, CoverAddressesWithoutAHostAreNotFetched) {
    // The last has no cover at all: nothing is fetched and there is nothing to report.
    const char* addresses[] = {"evil/x", "https://game.test/x.png", "///x.png", "//", "//?q", ""};
    std::string data = "[";
    for (std::size_t i = 0; i < std::size(addresses); ++i)
        data += (i ? "," : "") + DeckJson(static_cast<int>(i), "D", "Music", 1, addresses[i]);
    ResponseDetails::decksJSON = ListBody(true, 200, data + "]");
    Load("4-Library");
    // The message is evaluated when the check fails and not otherwise, so Waiting() is not asked
    // about an empty queue.
    EXPECT_TRUE(server->Idle()) << server->Waiting().url;
    auto errors = kf::Log::TakeErrors();
    // Six rows but five errors, since the row with an empty address stays silent.
    ASSERT_EQ(errors.size(), std::size(addresses) - 1);
    for (const auto& line : errors)
        EXPECT_EQ(line.rfind("Image Load Error: cover address", 0), 0u) << line;
    for (kf::Object* row : Rows())
        EXPECT_EQ(Part(row, "Cover")->Sprite(), "Sprites/CoverPlaceholder");
}

TEST_F(DeckListTest, LeavingTheScreenCancelsTheCoversStillComing) {
    ResponseDetails::decksJSON = Decks(3);
    Load("4-Library");
    // Makes sure there is something to cancel; otherwise the idle check after the second Load
    // would prove nothing.
    ASSERT_FALSE(server->Idle());
    Load("3-Main Menu");
    EXPECT_TRUE(server->Idle());
}

TEST_F(DeckListTest, ARowOpensItsDeckInTheLibraryOrInTheCatalogue) {
    struct Case {
        const char* screen;
        const char* row;
        std::string url;
        const char* next;
        bool library;
    };
    ResponseDetails::categoryQuery = "Music";
    for (const Case& c :
         {Case{"4-Library", "DeckRow(Clone)", "/game/userdecks/2.json?page=1", "4a-Deck", true},
          Case{"5c-Shop Results", "ShopDeckRow(Clone)", "/game/decks/2.json", "5d-Shop Deck", false}}) {
        SCOPED_TRACE(c.screen);
        ResponseDetails::decksJSON = Decks(2);
        Load(c.screen);
        // The covers have to be out of the way first, so that the request waiting after the tap is
        // the one the row made.
        AnswerCovers(404);
        // Each list's rows carry its own record, under its own name: a lookup of the library's
        // records never finds the catalogue's.
        EXPECT_EQ(engine->FindComponents<Deck>().size(), c.library ? 2u : 0u);
        EXPECT_EQ(engine->FindComponents<ShopDeck>().size(), c.library ? 0u : 2u);
        // DeckRecord is a type that both kinds of row can be looked up by, so TypeName() is what
        // tells them apart.
        EXPECT_EQ(Rows(c.row)[1]->GetComponent<DeckRecord>()->TypeName(), c.library ? "Deck" : "ShopDeck");
        // Discards the clips played so far, so the next reading holds the sound of the tap alone.
        Clips();
        // The second row is tapped, so a handler that took the first deck by mistake would show in
        // the address, the name and the cover.
        engine->Tap(*Rows(c.row)[1]);
        EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
        EXPECT_EQ(server->Waiting().url, std::string(DOMAIN) + c.url);
        // The selection is already stored while the request is still waiting, before the next
        // screen exists to read it.
        EXPECT_EQ(ResponseDetails::selectedDeckName, "Deck 2");
        EXPECT_EQ(ResponseDetails::selectedDeckUrl, "//game.test/covers/2.png");
        Reply(ListBody(true, 200, R"([{"id":5,"word_count":3,"title":"Verbs"}])"));
        Frames(1);
        EXPECT_EQ(Screen(), c.next);
        EXPECT_EQ(Text("DeckTitle"), "Deck 2");
        EXPECT_EQ(Text("Author"), "Aki");
        // The new screen's cover request comes first in the queue. In the catalogue the question
        // about the library follows it, so the two replies must be given in this order.
        ASSERT_EQ(server->Waiting().url, "https://game.test/covers/2.png");
        server->Reply("\x89PNG picture bytes", 200);
        if (std::string(c.next) == "5d-Shop Deck") {
            // The catalogue deck asks whether the library holds it.
            ASSERT_EQ(server->Waiting().url, std::string(DOMAIN) + "/game/userdecks/2.json?page=1");
            server->Reply(ListBody(false, 404, "[]", "4040"));
        }
        Frames(1);
        // An idle server shows that the screen asked for nothing beyond the requests answered
        // above.
        EXPECT_TRUE(server->Idle());
        EXPECT_TRUE(Find("CoverImage")->GetComponent<kf::Image>()->SpriteBytes());
        kf::Log::TakeErrors();
    }
}

TEST_F(DeckListTest, ResultsTitleShowsTheSearchTextElseTheCategories) {
    struct Case {
        std::optional<std::string> search;
        const char* screen;
        std::string title;
    };
    ResponseDetails::categoryQuery = "Music,Books";
    // An empty list makes no cover requests, so the three loads need no answers from the server.
    ResponseDetails::decksJSON = Decks(0);
    for (const Case& c :
         {Case{std::nullopt, "5c-Shop Results", "Music,Books"},
          Case{"<b>cafe</b>", "5c-Search Results", "<b>cafe</b>"}, Case{"", "5c-Search Results", ""}}) {
        ResponseDetails::searchQuery = c.search;
        Load(c.screen);
        auto* title = Find("Title")->GetComponent<kf::Label>();
        EXPECT_EQ(title->Text(), c.title);
        EXPECT_EQ(title->PlainText(), c.title) << "the player's text is shown as typed";
    }
}

// A swipe through the driver drags the list as a finger would: the content follows it, held in
// range, and the row it started on is not opened.
TEST_F(DeckListTest, ASwipeOverALongListScrollsItsRowsAndOpensNone) {
    kf::DriverHost host;
    kf::Driver driver(*engine, audio, host);
    auto swipe = [&](const char* dir, float pixels, kf::Vec2 at) {
        // Numbers are written by std::to_string, so 200 goes out as 200.000000, which is still a
        // valid JSON number.
        std::string line = std::string(R"({"op":"swipe","dir":")") + dir + R"(","pixels":)" +
                           std::to_string(pixels) + R"(,"x":)" + std::to_string(at.x) + R"(,"y":)" +
                           std::to_string(at.y) + "}";
        auto answer = kf::Value::Parse(driver.Answer(line));
        ASSERT_TRUE(answer && answer->Find("ok")->AsBool()) << driver.Answer(line);
    };
    ResponseDetails::categoryQuery = "Music";
    for (auto [screen, rowName] :
         {std::pair{"4-Library", "DeckRow(Clone)"}, std::pair{"5c-Shop Results", "ShopDeckRow(Clone)"}}) {
        SCOPED_TRACE(screen);
        ResponseDetails::decksJSON = Decks(12);
        Load(screen);
        AnswerCovers(404);
        kf::Log::TakeErrors();
        auto rows = Rows(rowName);
        ASSERT_EQ(rows.size(), 12u);
        kf::ScrollArea* area = nullptr;
        // Climbs from the row to the nearest ancestor with a ScrollArea, so the test does not
        // depend on how many objects lie between them.
        for (kf::Object* o = rows[0]->Parent(); o && !area; o = o->Parent())
            area = o->GetComponent<kf::ScrollArea>();
        ASSERT_NE(area, nullptr);
        // The furthest the list can scroll is the height of its content less the height of its
        // view.
        const float range = area->ContentSize().y - area->Obj().Size().y;
        // The first two swipes expect offsets of 200 and 120, which hold only if the end of the
        // list is further away than that.
        ASSERT_GT(range, 400.0f) << "the list is longer than its view";
        ASSERT_EQ(area->Offset().y, 0.0f);

        // Headless, screen pixels are canvas units. The swipe starts on the first row.
        kf::Object::Rect r = rows[0]->WorldRect();
        const kf::Vec2 onFirstRow{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        // Heights are noted before any scrolling. Since y grows upward, a list scrolled by some
        // offset has its rows higher by the same amount.
        const float firstY = rows[0]->Position().y;
        const float lastY = rows[11]->Position().y;
        struct Swipe {
            const char* dir;
            float pixels;
            float offset;  // where the list stands after it; -1: at its end
        };
        // In order: each swipe starts where the first row was at the start.
        const Swipe swipes[] = {{"up", 200, 200}, {"down", 80, 120}, {"up", 5000, -1}, {"down", 5000, 0}};
        Clips();
        for (const Swipe& w : swipes) {
            SCOPED_TRACE(std::string(w.dir) + " " + std::to_string(w.pixels));
            swipe(w.dir, w.pixels, onFirstRow);
            // The end of the list depends on the screen's layout, so the table marks it with -1
            // and the measured range is put in here.
            const float offset = w.offset < 0 ? range : w.offset;
            EXPECT_NEAR(area->Offset().y, offset, 0.5f) << "the list follows the swipe";
            EXPECT_NEAR(rows[0]->Position().y, firstY + offset, 0.5f) << "the rows move with it";
            EXPECT_NEAR(rows[11]->Position().y, lastY + offset, 0.5f);
            EXPECT_EQ(Screen(), screen);
            EXPECT_TRUE(server->Idle()) << "no deck was opened: " << server->Waiting().url;
            EXPECT_TRUE(Clips().empty()) << "nor was a row's button clicked";
        }

        // A swipe shorter than a drag is a tap on the row, as the finger's would be.
        swipe("up", 6, onFirstRow);
        // The last long swipe left the list at 0, and six pixels are too few to move it from
        // there.
        EXPECT_EQ(area->Offset().y, 0.0f);
        EXPECT_FALSE(server->Idle()) << "the row opens its deck";
        EXPECT_EQ(ResponseDetails::selectedDeckName, "Deck 1");
        // The opened deck may ask for more once it has its first answer, so the loop replies until
        // the queue is empty. The next screen then starts with no requests waiting.
        while (!server->Idle())
            server->Reply(ListBody(true, 200, "[]"));
        Frames(2);
        kf::Log::TakeErrors();
    }
}

}  // namespace
}  // namespace net_test
