/*
 * Start answers a request before it returns: Ask turns it into the server's request type, hands it
 * to the handler and takes the reply. The completion then waits in a list until Poll passes it on,
 * so the game still meets the usual order of start first and answer later. While offline is set,
 * Start queues a connection error instead, and the request neither reaches the handler nor is
 * recorded in sent.
 */
#pragma once
// The game's requests answered by the server's own endpoints (GameApi) in this process, through a
// transport that hands each request to them, or fails it as a lost connection does.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GameApi.h"
#include "HttpMessage.h"
#include "platform/core/Http.h"

namespace e2e {

// Request urls have to begin with this, as Ask cuts off its length without comparing.
inline constexpr const char* DOMAIN = "https://game.test";

// The game's requests answered by GameApi in this process; with `offline`, none is.
class InProcessServer : public kf::HttpBackend {
  public:
    explicit InProcessServer(kanafall::server::GameApi& api) : api(api) {}

    kf::HttpRequestId Start(const kf::HttpRequest& request) override {
        kf::HttpCompletion done;
        done.id = ++last;
        if (offline) {
            done.response.connectionError = true;
            done.response.error = "no network";
        } else {
            const kanafall::server::HttpResponse answer = Ask(request);
            done.response.status = answer.status;
            done.response.body = answer.body;
        }
        ready.push_back(std::move(done));
        return last;
    }
    void Cancel(kf::HttpRequestId id) override {
        // The server has already handled the request by now, so a cancel withholds the answer but
        // undoes nothing.
        std::erase_if(ready, [id](const kf::HttpCompletion& c) { return c.id == id; });
    }
    void Poll(std::vector<kf::HttpCompletion>& completed) override {
        completed.insert(completed.end(), ready.begin(), ready.end());
        ready.clear();
    }
    std::size_t InFlight() const override { return ready.size(); }

    bool offline = false;
    std::vector<std::string> sent;  // "POST /game/played utc_offset=540&date=..."

  private:
    kanafall::server::HttpResponse Ask(const kf::HttpRequest& request) {
        kanafall::server::HttpRequest req;
        req.method = request.method;
        std::string target = request.url.substr(std::string(DOMAIN).size());
        if (const auto mark = target.find('?'); mark != std::string::npos) {
            req.query = kanafall::server::FormCodec::ParseUrlEncoded(target.substr(mark + 1));
            target.resize(mark);
        }
        req.path = kanafall::server::FormCodec::Decode(target, false);
        req.headers = request.headers;
        if (!request.contentType.empty()) req.headers.emplace_back("Content-Type", request.contentType);
        req.body = request.body;
        req.client = "127.0.0.1";
        sent.push_back(req.method + " " + req.path + " " + req.body);
        std::optional<kanafall::server::HttpResponse> answer;
        // The callback writes to a local variable, so the handler has to call it before Handle
        // returns.
        api.Handle(req, [&answer](kanafall::server::HttpResponse res) { answer = std::move(res); });
        EXPECT_TRUE(answer) << req.path << " was not answered at once";
        // Without an answer the check above has already failed the test; the 500 gives the game
        // something to finish on.
        return answer.value_or(kanafall::server::HttpResponse{500, "", "", {}});
    }

    kanafall::server::GameApi& api;
    std::vector<kf::HttpCompletion> ready;
    kf::HttpRequestId last = 0;
};

}  // namespace e2e
