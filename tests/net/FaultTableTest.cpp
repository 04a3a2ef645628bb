// Every request the game sends, against a server that misbehaves in each way in docs/faults.md:
// the game's real screens and request layer over its real HTTP transport, to a loopback server
// that plays one fault per row. Whatever the fault, the game never crashes, the loading indicator
// is off once the answer (or the time-out) is in, and the player sees what the table says.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "navigation/LevelManager.h"
#include "net/DeckDetail.h"
#include "net/Loader.h"
#include "platform/curl/CurlHttpBackend.h"
#include "state/PlayerPrefsManager.h"
#include "tests/net/FaultServer.h"
#include "tests/net/NetFixture.h"

namespace net_test {
namespace {

using Act = FaultServer::Act;

enum class Fault {
    Refused,
    NeverAnswers,
    HeadersThenStall,
    KilledMidBody,
    EndlessBody,
    TruncatedJson,
    HtmlPage,
    WrongTypes,
    Status401,
    Status500Html,
    UntrustedCertificate,
};

constexpr Fault ALL_FAULTS[] = {Fault::Refused,       Fault::NeverAnswers,        Fault::HeadersThenStall,
                                Fault::KilledMidBody, Fault::EndlessBody,         Fault::TruncatedJson,
                                Fault::HtmlPage,      Fault::WrongTypes,          Fault::Status401,
                                Fault::Status500Html, Fault::UntrustedCertificate};

const char* Name(Fault f) {
    switch (f) {
        case Fault::Refused:
            return "connection refused";
        case Fault::NeverAnswers:
            return "never answers";
        case Fault::HeadersThenStall:
            return "headers, then stalls";
        case Fault::KilledMidBody:
            return "killed mid-body";
        case Fault::EndlessBody:
            return "endless body";
        case Fault::TruncatedJson:
            return "truncated JSON";
        case Fault::HtmlPage:
            return "HTML page";
        case Fault::WrongTypes:
            return "wrong member types";
        case Fault::Status401:
            return "status 401";
        case Fault::Status500Html:
            return "status 500, HTML";
        case Fault::UntrustedCertificate:
            return "untrusted certificate";
    }
    return "?";
}

// An answer that arrived and is not JSON.
bool Unreadable(Fault f) {
    return f == Fault::TruncatedJson || f == Fault::HtmlPage || f == Fault::Status500Html;
}

// The connection popup's detail line for each fault: what went wrong, where it was more than no
// network.
std::string Detail(Fault f) {
    if (Unreadable(f)) return APICalls::UNREADABLE_DETAIL;
    if (f == Fault::UntrustedCertificate) return APICalls::CERTIFICATE_DETAIL;
    return "";
}

// How the error line logged for the fault itself starts, where there is one.
std::string FaultLogLine(Fault f) {
    switch (f) {
        case Fault::TruncatedJson:
            return "The server's answer is not JSON: HTTP 200, application/json, ";
        case Fault::HtmlPage:
            return "The server's answer is not JSON: HTTP 200, text/html, ";
        case Fault::Status500Html:
            return "The server's answer is not JSON: HTTP 500, text/html, ";
        case Fault::UntrustedCertificate:
            return "Request failed, the server's certificate was not trusted: ";
        default:
            return "";
    }
}

// What the player is left with, as docs/faults.md names it.
enum class Outcome {
    ConnectionPopup,  // "1000", the connection message, "Retry"; the screen stays
    ServerPopup,      // the body's code (no code line when it has none), its message, "Close"
    Nothing,          // no popup, no screen change: the answer's handling stopped at the read
    Title,            // "1-Title", no popup
    Logged,           // only a log line
    GroupsShown,      // the group selection is opened with what the body's "data" holds
};

// A request: where it is sent from and how, its request line, and its outcome for each fault.
struct Request {
    const char* name;
    const char* screen;
    const char* requestLine;
    bool list;       // the answer is the list envelope {"auth": ..., "data": [...]}
    bool indicator;  // the loading indicator shows while it is out
    std::function<void()> send;
    std::function<Outcome(Fault)> outcome;
    // For a request whose failures are only logged: how the line starts.
    const char* logLine = nullptr;
    // The answer is read as it arrives, so one that is not JSON is logged as such (the score save
    // and the day played read theirs on their own).
    bool readsAnswer = true;
};

// The outcomes of the requests whose failures the player is told of.
Outcome Told(Fault f) {
    switch (f) {
        case Fault::Refused:
        case Fault::NeverAnswers:
        case Fault::HeadersThenStall:
        case Fault::KilledMidBody:
        case Fault::EndlessBody:
        case Fault::UntrustedCertificate:
        // An answer that cannot be read is no more use than none.
        case Fault::TruncatedJson:
        case Fault::HtmlPage:
        case Fault::Status500Html:
            return Outcome::ConnectionPopup;
        case Fault::WrongTypes:
            return Outcome::ServerPopup;
        case Fault::Status401:
            return Outcome::Title;
    }
    return Outcome::Nothing;
}

constexpr const char* HTML =
    "<html><head><title>Error</title></head><body><h1>Bad gateway</h1></body></html>";
constexpr const char* REFUSAL = R"({"success":false,"status":401,"error":"4010"})";
constexpr const char* ACCEPTED = R"({"success":true,"status":200,"auth_token":"tok","decks":2,"words":40})";
constexpr const char* WRONG_TYPES = R"({"success":"true","status":"200","error":7,"auth_token":[1]})";

std::string Envelope(const std::string& auth, const std::string& data) {
    return R"({"auth":)" + auth + R"(,"data":)" + data + "}";
}

FaultServer::Play PlayFor(Fault f, bool list) {
    const std::string good =
        list ? Envelope(R"({"success":true,"status":200})", R"([{"id":1,"name":"Deck","count":3}])")
             : ACCEPTED;
    switch (f) {
        case Fault::Refused:  // no server: the address is a closed port
        case Fault::NeverAnswers:
            return {Act::NeverAnswer};
        case Fault::UntrustedCertificate:
            return {Act::UntrustedCertificate};
        case Fault::HeadersThenStall:
            return {Act::HeadersThenStall, 200, "application/json", good};
        case Fault::KilledMidBody:
            return {Act::CutMidBody, 200, "application/json", good};
        case Fault::EndlessBody:
            return {Act::EndlessBody};
        case Fault::TruncatedJson:
            return {Act::Answer, 200, "application/json", good.substr(0, good.size() / 2)};
        case Fault::HtmlPage:
            return {Act::Answer, 200, "text/html", HTML};
        case Fault::WrongTypes:
            return {Act::Answer, 200, "application/json",
                    list ? Envelope(WRONG_TYPES, R"({"id":"1"})") : WRONG_TYPES};
        case Fault::Status401:
            return {Act::Answer, 401, "application/json", list ? Envelope(REFUSAL, "[]") : REFUSAL};
        case Fault::Status500Html:
            return {Act::Answer, 500, "text/html", HTML};
    }
    return {};
}

class FaultTableTest : public NetTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        kf::HttpLimits limits;
        // Short, so that the rows of a silent server end soon; the time-out is what ends them.
        limits.connectTimeoutSeconds = 2.0;
        limits.totalTimeoutSeconds = 0.5;
        auto backend = std::make_unique<kf::CurlHttpBackend>(limits);
        transport = backend.get();
        engine->SetHttpBackend(std::move(backend));
        server = nullptr;  // the scripted server is gone; this fixture answers over the wire
    }

    // Frames as the game runs them until no request is out; the guard only catches a hang.
    void RunUntilAnswered() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (transport->InFlight() > 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the request never ended";
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Frames(2);
    }

    // The requests by name; each is sent from its screen as the player sends it, or, for those a
    // list row sends, by the call the row makes.
    Request Named(const std::string& name) {
        const auto levels = [] { return LevelManager::levelManager.Get(); };
        const Request requests[] = {
            {"TokenCheck", "0-Preload", "GET /game/check_token.json", false, false, [] {},
             [](Fault) { return Outcome::Title; }},
            {"Login", "2a-Login", "POST /game/login_api_user.json", false, true,
             [this] {
                 Type("Email", "aki@example.com");
                 Type("Password", "long enough");
                 Tap("LoginButton");
             },
             Told},
            {"CreateAccount", "2b-Create Account", "POST /game/new_account", false, true,
             [this] {
                 Type("Email", "new@example.com");
                 Type("Password", "long enough");
                 Tap("CreateButton");
             },
             Told},
            {"PasswordReset", "2a-Login", "POST /game/forgotten", false, true,
             [this] {
                 Type("Email", "aki@example.com");
                 Tap("ForgotPasswordButton");
             },
             // The reset has no way to the title screen: a refusal is one more failure.
             [](Fault f) { return f == Fault::Status401 ? Outcome::ServerPopup : Told(f); }},
            {"Profile", "3-Main Menu", "GET /game/profile.json", false, true,
             [this] { Tap("ProfileButton"); }, Told},
            {"Library", "3-Main Menu", "GET /game/userdecks.json?page=1", true, true,
             [this] { Tap("LibraryButton"); }, Told},
            {"LibraryDeck", "3-Main Menu", "GET /game/userdecks/3.json?page=1", true, true,
             [levels] {
                 DeckDetail deck;
                 deck.id = 3;
                 levels()->LoadDeck(deck);
             },
             Told},
            {"CatalogueCategory", "3-Main Menu", "GET /game/decks.json?categories=JLPT%20N5&page=1", true,
             true, [levels] { levels()->LoadCategoryResults("JLPT N5"); }, Told},
            {"CatalogueSearch", "3-Main Menu", "GET /game/decks.json?categories=&search=&page=1", true, true,
             [levels] { levels()->LoadSearchResults(); }, Told},
            {"CatalogueDeck", "3-Main Menu", "GET /game/decks/4.json", true, true,
             [levels] {
                 DeckDetail deck;
                 deck.id = 4;
                 levels()->LoadShopDeck(deck);
             },
             Told},
            {"LibraryCheck", "3-Main Menu", "GET /game/userdecks/4.json?page=1", true, false,
             [this, levels] {
                 levels()->StartRoutine(
                     APICalls::item->CheckLibraryDeck(4, [this](bool) { libraryAnswered = true; }));
             },
             // Unknown, the catalogue deck's library control stays hidden.
             [](Fault f) { return f == Fault::Status401 ? Outcome::Title : Outcome::Nothing; }},
            {"LibraryAdd", "3-Main Menu", "POST /game/userdecks/4", false, true,
             [this, levels] {
                 ResponseDetails::selectedDeckID = 4;
                 levels()->AddShopDeckToLibrary([this] { libraryAnswered = true; });
             },
             Told},
            {"Groups", "3-Main Menu", "GET /game/subdecks/7/groups.json", true, false,
             [this, levels] {
                 levels()->StartRoutine(
                     APICalls::item->GetSubdeckGroups(7, [this](int) { groupsShown = true; }));
             },
             // Whatever else reads as the envelope is shown, an empty list included.
             [](Fault f) { return f == Fault::WrongTypes ? Outcome::GroupsShown : Told(f); }},
            {"Words", "6-Game", "GET /game/subdecks/0/words.json", true, true,
             [this] { Tap("Challenge Button"); }, Told},
            {"ScoreSave", "6-Game", "POST /game/groups/5/update_score", false, false,
             [levels] {
                 ResponseDetails::selectedGroupID = 5;
                 levels()->StartRoutine(APICalls::item->SaveScore());
             },
             [](Fault) { return Outcome::Logged; }, "Error saving score: group: 5 score: 0", false},
            {"DayPlayed", "6-Game", "POST /game/played", false, false,
             [levels] {
                 PlayerPrefsManager::SetAuthToken("tok");  // without a login nothing is sent
                 levels()->StartRoutine(APICalls::item->RecordPlay());
             },
             [](Fault) { return Outcome::Logged; }, "Error recording the day played: ", false},
        };
        for (const auto& r : requests)
            if (name == r.name) return r;
        throw std::logic_error("no request " + name);
    }

    kf::HttpBackend* transport = nullptr;
    bool groupsShown = false;
    bool libraryAnswered = false;  // a library check or add took the answer as one
};

TEST_P(FaultTableTest, EachFaultEndsAsTheTableSays) {
    FaultServer faulty;
    const Request request = Named(GetParam());
    for (const Fault fault : ALL_FAULTS) {
        SCOPED_TRACE(std::string(request.name) + ", " + Name(fault));
        const int port = fault == Fault::Refused ? FaultServer::ClosedPort() : faulty.Port();
        const char* scheme = fault == Fault::UntrustedCertificate ? "https" : "http";
        kf::BuildSettings::Set("domain_url", std::string(scheme) + "://127.0.0.1:" + std::to_string(port));
        faulty.SetPlay(PlayFor(fault, request.list));
        const std::size_t seen = faulty.Requests().size();
        groupsShown = false;
        libraryAnswered = false;
        kf::Log::TakeErrors();

        Load(request.screen);
        request.send();
        ASSERT_GT(transport->InFlight(), 0u) << "nothing was sent";
        if (Loader* indicator = engine->FindComponent<Loader>(true)) {
            EXPECT_EQ(indicator->Showing(), request.indicator);
        }
        RunUntilAnswered();
        faulty.DropHeld();

        // Over TLS the request is never sent: the certificate is refused first.
        if (fault != Fault::Refused && fault != Fault::UntrustedCertificate) {
            const auto lines = faulty.Requests();
            ASSERT_EQ(lines.size(), seen + 1);
            EXPECT_EQ(lines.back(), request.requestLine);
        }
        if (Loader* indicator = engine->FindComponent<Loader>(true)) {
            EXPECT_FALSE(indicator->Showing());
        }

        const Outcome expected = request.outcome(fault);
        const bool popup = expected == Outcome::ConnectionPopup || expected == Outcome::ServerPopup;
        EXPECT_EQ(Screen(), expected == Outcome::Title ? "1-Title" : request.screen);
        ASSERT_EQ(Popup() != nullptr, popup);
        if (expected == Outcome::ConnectionPopup) {
            EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"), "Error Code: 1000");
            EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"), APICalls::CONNECTION_ERROR_MESSAGE);
            EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorDetail"), Detail(fault));
            EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Retry");
        } else if (expected == Outcome::ServerPopup) {
            EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorCode"),
                      fault == Fault::Status401 ? "Error Code: 4010" : "");
            EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorMessage"), APICalls::OTHER_ERROR_MESSAGE);
            EXPECT_EQ(Text("ErrorPopup(Clone)/ErrorDetail"), "");
            EXPECT_EQ(Text("ErrorPopup(Clone)/Button"), "Close");
        }
        if (popup) {
            // The popup closes, and the screen's request buttons react again.
            Tap("ErrorPopup(Clone)/Button");
            Frames(1);
            EXPECT_EQ(Popup(), nullptr);
        }
        EXPECT_EQ(groupsShown, expected == Outcome::GroupsShown);
        EXPECT_FALSE(libraryAnswered);
        auto errors = kf::Log::TakeErrors();
        // The fault's own line first: an untrusted certificate always, an answer that is not JSON
        // where the request reads its answer.
        const std::string faultLine = FaultLogLine(fault);
        if (!faultLine.empty() && (fault == Fault::UntrustedCertificate || request.readsAnswer)) {
            ASSERT_FALSE(errors.empty()) << "no line for the fault";
            EXPECT_EQ(errors.front().rfind(faultLine, 0), 0u) << errors.front();
            if (Unreadable(fault)) {
                const std::string line = request.requestLine;
                EXPECT_NE(errors.front().find(line.substr(line.find(' ') + 1)), std::string::npos);
            }
            errors.erase(errors.begin());
        }
        if (expected == Outcome::Logged) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors.front().rfind(request.logLine, 0), 0u) << errors.front();
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, FaultTableTest,
                         ::testing::Values("TokenCheck", "Login", "CreateAccount", "PasswordReset", "Profile",
                                           "Library", "LibraryDeck", "CatalogueCategory", "CatalogueSearch",
                                           "CatalogueDeck", "LibraryCheck", "LibraryAdd", "Groups", "Words",
                                           "ScoreSave", "DayPlayed"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace net_test
