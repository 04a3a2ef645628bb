#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "AccountStore.h"
#include "CatalogueStore.h"
#include "Database.h"
#include "HttpMessage.h"
#include "PasswordPool.h"
#include "PolicyPages.h"
#include "RateLimiter.h"
#include "ReviewStore.h"
#include "StreakStore.h"

namespace kanafall::server {

// Every endpoint the game calls, answered with the records it reads. Answers the game reads come
// with HTTP 200; the outcome is in the body ("success", "status", "error").
class GameApi {
  public:
    struct Settings {
        std::string api_token;
        // host[:port][/prefix] that cover addresses start with, after "//".
        std::string publicBase;
        int64_t pageSize = 50;
        int64_t randomWords = 40;
        AccountStore::TokenPolicy tokens;
        AccountStore::ThrottlePolicy throttle;
        // Password-reset requests per client address; one write per player an hour at most.
        RateLimiter::Policy resetsPerClient;
        int64_t resetEverySeconds = 3600;
        // Milliseconds since 1970; the system clock when empty. Tests set their own.
        std::function<int64_t()> clockMs;
        // Where an operator's terms.html and privacy.html are; the default pages when empty.
        std::filesystem::path pagesDir;
    };

    // Error codes of our own, besides the three the game has messages for.
    static constexpr const char* LOGIN_FAILED = "2000";
    static constexpr const char* APP_TOKEN_REFUSED = "2001";
    static constexpr const char* ACCOUNT_REFUSED = "2010";
    static constexpr const char* RESET_REFUSED = "2020";
    static constexpr const char* MALFORMED = "4000";
    static constexpr const char* NOT_LOGGED_IN = "4010";
    static constexpr const char* NOT_FOUND = "4040";
    static constexpr const char* TOO_MANY = "4290";
    static constexpr const char* TOO_LARGE = "4130";
    // A day played that is not today or one of the last seven days.
    static constexpr const char* DAY_OUT_OF_RANGE = "4220";
    static constexpr int64_t PLAYED_DAYS_BACK = 7;
    static constexpr const char* HEADERS_TOO_LARGE = "4310";
    static constexpr const char* INTERNAL = "5000";
    static constexpr const char* BUSY = "5030";

    // Password checks run on `passwords`, never on the caller's thread.
    GameApi(Database& database, Settings settings, PasswordPool& passwords);

    // Answers one request through `reply`, at once or (logins, new accounts) from the password pool.
    void Handle(const HttpRequest& request, Reply reply);
    // The body of an answer the HTTP layer gives by itself (bad framing, too large, busy).
    static HttpResponse Refusal(int httpStatus);

  private:
    enum class Kind { Plain, List };
    using Handler = HttpResponse (GameApi::*)(const HttpRequest&, std::optional<int64_t> id);
    struct Route {
        const char* method;
        const char* prefix;  // the path up to the id, or the whole path
        const char* suffix;  // after the id; nullptr for paths without one
        Handler handler;
        Kind kind;
    };

    int64_t NowMs() const;
    int64_t Now() const { return NowMs() / 1000; }
    std::optional<int64_t> Player(const HttpRequest& req);
    // The id when `inLibrary` finds it in the player's library.
    std::optional<int64_t> InPlayersLibrary(std::optional<int64_t> id, int64_t player,
                                            bool (CatalogueStore::*inLibrary)(int64_t, int64_t));
    std::string CoverUrl(int64_t deckId) const;
    // Runs `job` on the password pool and replies with what it answers; busy when the pool is full.
    // A job whose client has gone by the time its turn comes is dropped unrun.
    void OnPasswordPool(const HttpRequest& req, Reply reply, std::function<HttpResponse()> job);

    void Login(const HttpRequest& req, Reply reply);
    // Ended tokens and forgotten failures go, at most once an hour.
    void PruneNowAndThen(int64_t now);
    void NewAccount(const HttpRequest& req, Reply reply);
    HttpResponse CheckToken(const HttpRequest& req, std::optional<int64_t>);
    HttpResponse Forgotten(const HttpRequest& req, std::optional<int64_t>);
    HttpResponse Profile(const HttpRequest& req, std::optional<int64_t>);
    HttpResponse LibraryDecks(const HttpRequest& req, std::optional<int64_t>);
    HttpResponse LibraryDeck(const HttpRequest& req, std::optional<int64_t> id);
    // Puts a catalogue deck in the player's library.
    HttpResponse AddLibraryDeck(const HttpRequest& req, std::optional<int64_t> id);
    HttpResponse CatalogueDecks(const HttpRequest& req, std::optional<int64_t>);
    HttpResponse CatalogueDeck(const HttpRequest& req, std::optional<int64_t> id);
    HttpResponse SubdeckGroups(const HttpRequest& req, std::optional<int64_t> id);
    HttpResponse GroupWords(const HttpRequest& req, std::optional<int64_t> id);
    HttpResponse CollectionWords(const HttpRequest& req, std::optional<int64_t>);
    HttpResponse SubdeckWords(const HttpRequest& req, std::optional<int64_t> id);
    HttpResponse UpdateScore(const HttpRequest& req, std::optional<int64_t> id);
    HttpResponse Cover(const HttpRequest& req, std::optional<int64_t> id);
    // For a load balancer: 200 while the database answers, 503 when it does not.
    HttpResponse Health(const HttpRequest& req, std::optional<int64_t>);
    HttpResponse Terms(const HttpRequest& req, std::optional<int64_t>);
    HttpResponse Privacy(const HttpRequest& req, std::optional<int64_t>);
    // A game was finished: today in the player's zone, or the date the game gives (played
    // offline and sent later), joins the streak.
    HttpResponse Played(const HttpRequest& req, std::optional<int64_t>);
    // A game's words: each one's review state moves on, and its next due day is answered.
    HttpResponse ReportReviews(const HttpRequest& req, std::optional<int64_t>);
    // The words due today in the player's zone, the longest due first.
    HttpResponse DueWords(const HttpRequest& req, std::optional<int64_t>);
    // Words seen, learned and due, in all and per deck.
    HttpResponse ReviewCounts(const HttpRequest& req, std::optional<int64_t>);

    static const Route ROUTES[];

    static constexpr int64_t PRUNE_EVERY_SECONDS = 3600;
    static constexpr int64_t DUE_WORDS_DEFAULT = 50;
    static constexpr int64_t DUE_WORDS_MOST = 200;

    Settings settings;
    Database& database;
    PasswordPool& passwords;
    std::atomic<int64_t> lastPrune{0};
    RateLimiter resetClients;
    AccountStore accounts;
    CatalogueStore::Cache catalogueCache;
    CatalogueStore catalogue;
    StreakStore streaks;
    ReviewStore reviews;
    PolicyPages pages;
};

}  // namespace kanafall::server
