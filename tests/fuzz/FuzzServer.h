#pragma once
// What the targets that run the game's screens share: a fake transport that keeps every request
// the game starts and answers the oldest one waiting when the target says, with a body (status
// 200) or, for an empty one, a failed connection; and the game's engine set up on it.

#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/GameComponents.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Http.h"
#include "platform/core/Log.h"
#include "platform/headless/HeadlessAudio.h"
#include "tests/fuzz/FuzzSupport.h"

namespace kf::fuzz {

class FuzzServer : public kf::HttpBackend {
  public:
    kf::HttpRequestId Start(const kf::HttpRequest& request) override {
        sent.push_back(request);
        pending.push_back({++last, request});
        return last;
    }
    void Cancel(kf::HttpRequestId id) override {
        std::erase_if(pending, [id](const auto& p) { return p.first == id; });
    }
    void Poll(std::vector<kf::HttpCompletion>& completed) override {
        completed.insert(completed.end(), ready.begin(), ready.end());
        ready.clear();
    }
    std::size_t InFlight() const override { return pending.size() + ready.size(); }

    // The oldest request not yet answered.
    const kf::HttpRequest& Waiting() const {
        FUZZ_CHECK(!pending.empty());
        return pending.front().second;
    }
    bool Idle() const { return pending.empty(); }

    void Answer(std::string_view body) {
        FUZZ_CHECK(!pending.empty());
        kf::HttpCompletion c;
        c.id = pending.front().first;
        pending.erase(pending.begin());
        if (body.empty()) {
            c.response.connectionError = true;
            c.response.error = "fuzzed failure";
        } else {
            c.response.status = 200;
            c.response.body = std::string(body);
        }
        ready.push_back(std::move(c));
    }

    // Every request started, in order.
    std::vector<kf::HttpRequest> sent;

  private:
    std::vector<std::pair<kf::HttpRequestId, kf::HttpRequest>> pending;
    std::vector<kf::HttpCompletion> ready;
    kf::HttpRequestId last = 0;
};

// Once a run, before the first input: a quiet log, the game's components, and the server the game
// talks to (never reached: its requests go to a FuzzServer).
inline void SetUpGame(const char* domain) {
    kf::Log::SetEcho(false);
    RegisterGameComponents();
    kf::BuildSettings::Set("domain_url", domain);
    kf::BuildSettings::Set("api_token", "0123abcd-4567-89ef-0123-456789abcdef");
}

// The game's engine on its real screens, with its requests going to a FuzzServer and its sound to
// the headless backend; settings kept in `prefsFile`, or in memory when it is empty.
class FuzzGame {
  public:
    explicit FuzzGame(std::filesystem::path prefsFile = {})
        : engine({KANAFALL_SOURCE_SCREENS_DIR, std::move(prefsFile)}), server(Attach(engine)) {}

    // `n` frames at 60 a second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(kf::Clock::TICKS_PER_SECOND / 60);
    }

    kf::Engine engine;
    FuzzServer& server;

  private:
    static FuzzServer& Attach(kf::Engine& engine) {
        auto transport = std::make_unique<FuzzServer>();
        FuzzServer& server = *transport;
        engine.SetHttpBackend(std::move(transport));
        engine.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        return server;
    }
};

// The number in `text` when it is exactly `before`, an int written the way std::to_string writes
// it (digits, a minus for a negative one, no leading zero, no sign or space otherwise), and
// `after`; nothing for any other text.
inline std::optional<int> WholeNumberBetween(std::string_view text, std::string_view before,
                                             std::string_view after) {
    if (text.size() < before.size() + after.size() || !text.starts_with(before) || !text.ends_with(after))
        return std::nullopt;
    const std::string_view middle = text.substr(before.size(), text.size() - before.size() - after.size());
    int n = 0;
    const auto [end, error] = std::from_chars(middle.data(), middle.data() + middle.size(), n);
    if (error != std::errc() || end != middle.data() + middle.size() || std::to_string(n) != middle)
        return std::nullopt;
    return n;
}

}  // namespace kf::fuzz
