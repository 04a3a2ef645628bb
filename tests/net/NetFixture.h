#pragma once
// The game's real screens over a scripted server: every request the game sends is kept, and the
// test answers them one at a time, oldest first.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "navigation/LevelManager.h"
#include "net/APICalls.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/TextInput.h"
#include "platform/headless/HeadlessAudio.h"
#include "playfield/WordAPI.h"
#include "state/ResponseDetails.h"
#include "tests/platform/TestScreens.h"

namespace net_test {

inline constexpr const char* DOMAIN = "https://game.test";
inline constexpr const char* APP_TOKEN = "0123abcd-4567-89ef-0123-456789abcdef";
inline constexpr const char* TERMS = "https://kanafall.test/terms";
inline constexpr const char* PRIVACY = "https://kanafall.test/privacy";

class ScriptedServer : public kf::HttpBackend {
  public:
    kf::HttpRequestId Start(const kf::HttpRequest& request) override {
        ++last;
        if (answerReviews && request.url.find("/game/reviews") != std::string::npos) {
            reviews.push_back(request);
            kf::HttpCompletion c;
            c.id = last;
            c.response.status = 200;
            c.response.body = REVIEWS_ANSWER;
            c.response.contentType = "application/json";
            ready.push_back(std::move(c));
            return last;
        }
        pending.push_back({last, request});
        return last;
    }
    // The spaced review's requests (reports, counts, due words) are answered at once with nothing
    // due and kept here, so a test of other traffic need not script them; a test of the review
    // turns this off.
    bool answerReviews = true;
    std::vector<kf::HttpRequest> reviews;
    static constexpr const char* REVIEWS_ANSWER =
        R"({"auth":{"success":true,"status":200,"error":""},"data":[],"due":0,"seen":0,"learned":0,"decks":[]})";
    void Cancel(kf::HttpRequestId id) override {
        std::erase_if(pending, [id](const Pending& p) { return p.id == id; });
    }
    void Poll(std::vector<kf::HttpCompletion>& completed) override {
        completed.insert(completed.end(), ready.begin(), ready.end());
        ready.clear();
    }
    std::size_t InFlight() const override { return pending.size() + ready.size(); }

    // The oldest request still waiting for its answer.
    const kf::HttpRequest& Waiting() const {
        if (pending.empty()) throw std::logic_error("no request is waiting");
        return pending.front().request;
    }
    bool Idle() const { return pending.empty(); }
    void Reply(std::string body, long status = 200, std::string contentType = "application/json") {
        kf::HttpCompletion c;
        c.id = pending.front().id;
        c.response.status = status;
        c.response.body = std::move(body);
        c.response.contentType = std::move(contentType);
        Finish(std::move(c));
    }
    // Answers the newest request still waiting, leaving the older ones queued.
    void ReplyNewest(std::string body) {
        kf::HttpCompletion c;
        c.id = pending.back().id;
        c.response.status = 200;
        c.response.body = std::move(body);
        c.response.contentType = "application/json";
        pending.pop_back();
        ready.push_back(std::move(c));
    }
    // How many requests whose address holds `part` are waiting.
    std::size_t WaitingFor(const std::string& part) const {
        return static_cast<std::size_t>(std::count_if(pending.begin(), pending.end(), [&](const Pending& p) {
            return p.request.url.find(part) != std::string::npos;
        }));
    }
    // Answers every cover picture still waiting with `status`, leaving the other requests queued.
    void AnswerCovers(long status) {
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->request.url.find("/covers/") == std::string::npos) {
                ++it;
                continue;
            }
            kf::HttpCompletion c;
            c.id = it->id;
            c.response.status = status;
            ready.push_back(std::move(c));
            it = pending.erase(it);
        }
    }
    void FailConnection() {
        kf::HttpCompletion c;
        c.id = pending.front().id;
        c.response.connectionError = true;
        c.response.error = "connection refused";
        Finish(std::move(c));
    }

  private:
    struct Pending {
        kf::HttpRequestId id;
        kf::HttpRequest request;
    };
    // Callers copy the id out of the front entry beforehand, since the pop destroys that entry.
    void Finish(kf::HttpCompletion c) {
        pending.pop_front();
        ready.push_back(std::move(c));
    }
    std::deque<Pending> pending;
    std::vector<kf::HttpCompletion> ready;
    kf::HttpRequestId last = 0;
};

// Names must match in letter case too, and the first match wins.
inline std::string Header(const kf::HttpRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers)
        if (key == name) return value;
    return "<none>";
}

inline bool HasHeader(const kf::HttpRequest& request, const std::string& name) {
    return Header(request, name) != "<none>";
}

// A list answer: {"auth": {...}, "data": [...]}.
inline std::string ListBody(bool success, int status, const std::string& data = "[]",
                            const std::string& error = "") {
    // The data goes in as raw JSON, the error as a string without escaping. ListBody(false, 200,
    // "[]", "3000") gives {"auth":{"success":false,"status":200,"error":"3000"},"data":[]}.
    return std::string(R"({"auth":{"success":)") + (success ? "true" : "false") +
           ",\"status\":" + std::to_string(status) + ",\"error\":\"" + error + "\"},\"data\":" + data + "}";
}

class NetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kf::Log::SetEcho(false);
        RegisterGameComponents();
        kf::BuildSettings::Set("domain_url", DOMAIN);
        kf::BuildSettings::Set("api_token", APP_TOKEN);
        kf::BuildSettings::Set("terms_url", TERMS);
        kf::BuildSettings::Set("privacy_url", PRIVACY);
        // The game's own screens, beside which a test may write screens of its own.
        std::filesystem::copy(KANAFALL_SOURCE_SCREENS_DIR, screens.Dir(),
                              std::filesystem::copy_options::recursive);
        ResetDetails();
        // PrefsFile is called here and not in a constructor, so a derived fixture's override is
        // used and its members, such as a temporary folder, already exist.
        engine = std::make_unique<kf::Engine>(kf::EngineOptions{screens.Dir(), PrefsFile()});
        auto backend = std::make_unique<ScriptedServer>();
        // The plain pointer is taken before the move gives the backend to the engine. Both server
        // and audio may be used only until TearDown resets the engine.
        server = backend.get();
        engine->SetHttpBackend(std::move(backend));
        auto recorder = std::make_unique<kf::HeadlessAudio>();
        audio = recorder.get();
        engine->SetAudioBackend(std::move(recorder));
        // Drops what set-up logged, so a test that compares TakeErrors sees only its own lines.
        kf::Log::TakeErrors();
    }
    void TearDown() override {
        // Ends the engine while the copied screens and a derived fixture's members still exist.
        engine.reset();
        kf::Log::SetEcho(true);
    }
    // Where the settings are stored; in memory only unless a test keeps them in a data folder.
    virtual std::filesystem::path PrefsFile() const { return {}; }

    static void ResetDetails() {
        ResponseDetails::decksJSON.clear();
        ResponseDetails::subdecksJSON.clear();
        ResponseDetails::groupsJSON.clear();
        ResponseDetails::searchQuery.reset();
        ResponseDetails::categoryQuery.clear();
        ResponseDetails::selectedDeckName.clear();
        ResponseDetails::selectedDeckAuthor.clear();
        ResponseDetails::selectedDeckUrl.clear();
        ResponseDetails::selectedDeckID = 0;
        ResponseDetails::selectedSubdeckID = 0;
        ResponseDetails::selectedGroupID = 0;
        ResponseDetails::decks = 0;
        ResponseDetails::words = 0;
        ResponseDetails::streak = -1;
        ResponseDetails::groupScore = 0;
        ResponseDetails::groupSelected = false;
        ResponseDetails::randomPlay = false;
        ResponseDetails::gameCameFrom.clear();
        ResponseDetails::offline = false;
        WordAPI::wordsJSON.clear();
    }

    void Load(const std::string& screen) {
        ASSERT_TRUE(engine->LoadScreen(screen)) << screen;
        Frames(1);
    }
    void Frames(int n) { kf::test::StepFrames(*engine, n); }
    std::string Screen() const { return engine->ScreenName(); }
    kf::Object* Find(const std::string& path) const { return engine->Find(path, true); }
    // A tap as the player makes it, then one frame for what it started.
    void Tap(const std::string& path) {
        kf::Object* target = engine->Find(path);
        ASSERT_NE(target, nullptr) << path;
        engine->Tap(*target);
    }
    void Type(const std::string& field, const std::string& text) {
        kf::Object* target = Find(field);
        ASSERT_NE(target, nullptr) << field;
        target->GetComponent<kf::TextInput>()->SetText(text);
    }
    // On an account screen, an address and a password that the screen lets go to the server.
    void TypeAccountForm() {
        if (Find("Email")) Type("Email", "aki@example.com");
        if (Find("Password")) Type("Password", "long enough");
    }
    // Answers the waiting request and runs the frame that hands the answer over.
    void Reply(const std::string& body) {
        ASSERT_FALSE(server->Idle());
        server->Reply(body);
        Frames(1);
    }
    // Lets the covers of a deck screen fail, with their log lines, so the next request is the
    // oldest waiting.
    void SkipCovers() {
        Frames(1);  // a new screen's lists start their downloads before their first frame
        server->AnswerCovers(404);
        Frames(1);
        kf::Log::TakeErrors();
    }
    std::string Text(const std::string& path) const {
        kf::Object* o = Find(path);
        auto* label = o ? o->GetComponentInChildren<kf::Label>(true) : nullptr;
        return label ? label->Text() : "<none>";
    }
    bool Interactable(const std::string& path) const {
        kf::Object* o = Find(path);
        auto* button = o ? o->GetComponentInChildren<kf::Button>(true) : nullptr;
        return button && button->interactable;
    }
    kf::Object* Popup() const { return Find("ErrorPopup(Clone)"); }
    std::vector<std::string> Clips() {
        std::vector<std::string> clips;
        for (const auto& p : audio->TakePlayed())
            clips.push_back(p.clip);
        return clips;
    }
    kf::PrefsStore& Prefs() { return engine->Prefs(); }
    // Whether the last screen load that failed asked for `screen`.
    static bool AskedForMissingScreen(const std::string& screen) {
        for (const auto& line : kf::Log::TakeErrors())
            if (line.find("Screen not loaded: " + screen + ".json") == 0) return true;
        return false;
    }

    kf::test::TempScreens screens;
    std::unique_ptr<kf::Engine> engine;
    ScriptedServer* server = nullptr;
    kf::HeadlessAudio* audio = nullptr;
};

}  // namespace net_test
