#pragma once
// The game as a player's device runs it, in this process: its own settings file in a data folder,
// libcurl to a server on loopback, and the driver to play it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Value.h"
#include "platform/curl/CurlHttpBackend.h"
#include "platform/driver/Driver.h"
#include "platform/headless/HeadlessAudio.h"
#include "state/ResponseDetails.h"
#include "tests/e2e/DriverRequests.h"
#include "tests/server/ServerProcess.h"

namespace e2e {

// The game as a player's device runs it: its own settings file, libcurl to the server, the driver.
class Game {
  public:
    Game(const std::filesystem::path& dataDir) : engine({{}, dataDir / "settings.json"}) {
        engine.SetHttpBackend(std::make_unique<kf::CurlHttpBackend>(
            kf::BuildSettings::HttpLimitsFromSettings(), kf::BuildSettings::Get("ca_file")));
        auto recorder = std::make_unique<kf::HeadlessAudio>();
        audio = recorder.get();
        engine.SetAudioBackend(std::move(recorder));
        driver = std::make_unique<kf::Driver>(engine, audio, host);
    }

    kf::Value Ask(const kf::Value& request) { return e2e::Ask(*driver, request); }
    static kf::Value Op(const char* op) { return e2e::Op(op); }
    void Load(const std::string& screen) {
        kf::Value r = Op("load");
        r.Set("screen", screen);
        Ask(r);
    }
    // Runs frames until every request has its answer, then a few more for what the answer starts.
    void Idle(double timeout = 20.0) {
        kf::Value r = Op("idle");
        r.Set("timeout", timeout);
        Ask(r);
        Step(0.1);
    }
    void Step(double seconds) {
        kf::Value r = Op("step");
        r.Set("seconds", seconds);
        Ask(r);
    }
    void Tap(const std::string& name) {
        kf::Value r = Op("tap");
        r.Set("name", name);
        Ask(r);
    }
    void Type(const std::string& name, const std::string& text) {
        kf::Value r = Op("type");
        r.Set("name", name);
        r.Set("text", text);
        Ask(r);
    }
    std::string Screen() { return Ask(Op("screen")).Find("screen")->AsString(); }
    // The first object at `path`, described as `inspect` does; null when there is none.
    kf::Value Inspect(const std::string& path) {
        kf::Value r = Op("inspect");
        r.Set("name", path);
        kf::Value answer = Ask(r);
        const auto& objects = answer.Find("objects")->Items();
        return objects.empty() ? kf::Value() : objects.front();
    }
    // Every object at `path`, in creation order.
    kf::Value::Array InspectAll(const std::string& path) {
        kf::Value r = Op("inspect");
        r.Set("name", path);
        return Ask(r).Find("objects")->Items();
    }
    std::vector<std::string> Texts(const std::string& path) {
        std::vector<std::string> texts;
        for (const auto& o : InspectAll(path))
            texts.push_back(o.Find("text")->AsString("<no text>"));
        return texts;
    }
    std::string Text(const std::string& path) {
        kf::Value o = Inspect(path);
        return o.IsNull() ? "<none>" : o.Find("text")->AsString("<no text>");
    }
    bool Interactable(const std::string& path) { return Inspect(path).Find("interactable")->AsBool(); }
    kf::Value::Array Requests() { return Ask(Op("requests")).Find("requests")->Items(); }
    std::vector<std::string> LogLines() {
        kf::Value answer = Ask(Op("log"));
        std::vector<std::string> lines;
        for (const auto& l : answer.Find("lines")->Items())
            lines.push_back(l.AsString());
        return lines;
    }
    std::string Pref(const std::string& key) {
        kf::Value answer = Ask(Op("prefs"));
        const kf::Value* v = answer.Find("prefs")->Find(key);
        return v ? v->AsString("<not text>") : "<absent>";
    }

    void LogIn(const std::string& email, const std::string& password) {
        Load("2a-Login");
        Type("Email", email);
        Type("Password", password);
        Tap("LoginButton");
        Idle();
    }

    // Spells one highlighted word, letting rows come in until one turns up.
    bool SpellAWord() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            auto units = e2e::HighlightedWord(*driver);
            if (!units.empty()) {
                e2e::Spell(*driver, units);
                Step(0.5);
                return true;
            }
            Step(5.0);
        }
        return false;
    }
    bool GameIsOver() {
        kf::Value ai = Inspect("AI(Clone)");
        return !ai.IsNull() && ai.Find("components")->Find("AI")->Find("gameOver")->AsBool();
    }
    void PlayToGameOver() {
        for (int i = 0; i < 60 && !GameIsOver(); ++i)
            Step(10.0);
        ASSERT_TRUE(GameIsOver());
        Step(1.0);
    }
    int Score() { return Inspect("AI(Clone)").Find("components")->Find("AI")->Find("score")->AsInt(); }

    kf::Engine engine;
    kf::HeadlessAudio* audio = nullptr;
    kf::DriverHost host;
    std::unique_ptr<kf::Driver> driver;
};

inline bool Sent(const kf::Value::Array& requests, const std::string& method, const std::string& urlPart) {
    return std::any_of(requests.begin(), requests.end(), [&](const kf::Value& r) {
        return r.Find("method")->AsString() == method &&
               r.Find("url")->AsString().find(urlPart) != std::string::npos;
    });
}

inline bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

inline std::string BaseUrl(const kanafall::test::ServerProcess& server) {
    return "https://127.0.0.1:" + std::to_string(server.Port());
}
inline std::string CaFile(const kanafall::test::ServerProcess& server) {
    return (server.DataDir() / "tls" / "ca.pem").string();
}
// The game's settings for `server`: its address, the app token and the CA of its certificate.
inline void PointAt(const kanafall::test::ServerProcess& server) {
    kf::BuildSettings::Set("domain_url", BaseUrl(server));
    kf::BuildSettings::Set("api_token", kanafall::test::ServerProcess::API_TOKEN);
    kf::BuildSettings::Set("ca_file", CaFile(server));
}

// What a test of the game against a real server sets first: a quiet log, the game's components,
// the game pointed at `server` with time-outs a loaded machine still meets, the random seed, and
// no selection left by an earlier test.
inline void PrepareGame(const kanafall::test::ServerProcess& server, std::uint64_t seed) {
    kf::Log::SetEcho(false);
    kf::Log::TakeErrors();
    RegisterGameComponents();
    RegisterStartGameOp();
    PointAt(server);
    kf::BuildSettings::Set("http_connect_timeout", "10");
    kf::BuildSettings::Set("http_total_timeout", "30");
    kf::Random::Seed(seed);
    ResponseDetails::groupSelected = false;
    ResponseDetails::randomPlay = false;
}

}  // namespace e2e
