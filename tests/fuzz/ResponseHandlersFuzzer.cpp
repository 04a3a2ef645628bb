// The game's handling of any answer to each of its requests: the real screens and request layer
// over a fake transport that answers the one request sent with the input's body (an empty one is
// a failed connection). The first byte picks the request. Whatever the answer says, the game does
// not crash, the loading indicator is off once it is handled, at most one popup shows, and the
// player is on the sending screen or one it may lead to. A words answer that starts a game is
// played for two seconds, so the word bank reads whatever the list holds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menus/ErrorPopup.h"
#include "navigation/LevelManager.h"
#include "net/APICalls.h"
#include "net/DeckDetail.h"
#include "net/Loader.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/TextInput.h"
#include "playfield/AI.h"
#include "playfield/WordAPI.h"
#include "state/ResponseDetails.h"
#include "tests/fuzz/FuzzServer.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Request {
    const char* screen;
    std::function<void(kf::Engine&)> send;
    // The screens a handled answer may open besides the sending one.
    std::vector<std::string> next;
};

void Tap(kf::Engine& engine, const char* path) {
    kf::Object* target = engine.Find(path, true);
    FUZZ_CHECK(target != nullptr);
    engine.Tap(*target);
}

void Type(kf::Engine& engine, const char* field, const char* text) {
    kf::Object* target = engine.Find(field, true);
    FUZZ_CHECK(target != nullptr);
    target->GetComponent<kf::TextInput>()->SetText(text);
}

LevelManager& Levels() {
    LevelManager* levels = LevelManager::levelManager.Get();
    FUZZ_CHECK(levels != nullptr);
    return *levels;
}

const std::vector<Request>& Requests() {
    static const std::vector<Request> requests = {
        {"0-Preload", [](kf::Engine&) {}, {"1-Title", "3-Main Menu"}},
        {"2a-Login",
         [](kf::Engine& e) {
             Type(e, "Email", "aki@example.com");
             Type(e, "Password", "long enough");
             Tap(e, "LoginButton");
         },
         {"1-Title", "3-Main Menu"}},
        {"2b-Create Account",
         [](kf::Engine& e) {
             Type(e, "Email", "new@example.com");
             Type(e, "Password", "long enough");
             Tap(e, "CreateButton");
         },
         // A new account goes on to the tutorial.
         {"1-Title", "3b-Tutorial"}},
        {"2a-Login",
         [](kf::Engine& e) {
             Type(e, "Email", "aki@example.com");
             Tap(e, "ForgotPasswordButton");
         },
         {}},
        {"3-Main Menu", [](kf::Engine& e) { Tap(e, "ProfileButton"); }, {"1-Title", "3a-Profile"}},
        {"3-Main Menu", [](kf::Engine& e) { Tap(e, "LibraryButton"); }, {"1-Title", "4-Library"}},
        {"3-Main Menu",
         [](kf::Engine&) {
             DeckDetail deck;
             deck.id = 3;
             Levels().LoadDeck(deck);
         },
         {"1-Title", "4a-Deck"}},
        {"3-Main Menu",
         [](kf::Engine&) { Levels().StartRoutine(APICalls::item->GetSubdeckGroups(7, [](int) {})); },
         {"1-Title"}},
        {"6-Game", [](kf::Engine& e) { Tap(e, "Challenge Button"); }, {"1-Title"}},
        {"6-Game",
         [](kf::Engine&) {
             ResponseDetails::selectedGroupID = 5;
             Levels().StartRoutine(APICalls::item->SaveScore());
         },
         {}},
    };
    return requests;
}

void ForgetLastAnswers() {
    ResponseDetails::decksJSON.clear();
    ResponseDetails::subdecksJSON.clear();
    ResponseDetails::groupsJSON.clear();
    ResponseDetails::groupSelected = false;
    ResponseDetails::randomPlay = false;
    ResponseDetails::selectedSubdeckID = 0;
    ResponseDetails::selectedGroupID = 0;
    WordAPI::wordsJSON.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::fuzz::SetUpGame("https://game.test");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Request& request = Requests()[data[0] % Requests().size()];
    const std::string_view body = kf::fuzz::Bytes(data + 1, size - 1);
    ForgetLastAnswers();
    {
        kf::fuzz::FuzzGame game;
        kf::Engine& engine = game.engine;
        kf::fuzz::FuzzServer& server = game.server;
        FUZZ_CHECK(engine.LoadScreen(request.screen));
        game.Frames(1);
        request.send(engine);
        FUZZ_CHECK(server.sent.size() == 1 && server.InFlight() == 1);
        server.Answer(body);
        game.Frames(2);

        const std::string screen = engine.ScreenName();
        bool expected = screen == request.screen;
        for (const auto& next : request.next)
            expected = expected || screen == next;
        FUZZ_CHECK(expected);
        if (Loader* indicator = engine.FindComponent<Loader>(true)) FUZZ_CHECK(!indicator->Showing());
        FUZZ_CHECK(engine.FindComponents<ErrorPopup>(true).size() <= 1);
        // A game that started plays on; what it asks of the server later is never answered.
        if (AI::ai.Get()) game.Frames(120);
    }
    kf::Log::TakeErrors();
    return 0;
}
