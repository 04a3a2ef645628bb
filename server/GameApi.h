#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>

#include "AccountStore.h"
#include "CatalogueStore.h"
#include "Database.h"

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
        int64_t maxFailedLogins = 100;
        int64_t failedLoginWindowSeconds = 3600;
    };

    // Error codes of our own, besides the three the game has messages for.
    static constexpr const char* LOGIN_FAILED = "2000";
    static constexpr const char* APP_TOKEN_REFUSED = "2001";
    static constexpr const char* ACCOUNT_REFUSED = "2010";
    static constexpr const char* RESET_REFUSED = "2020";
    static constexpr const char* MALFORMED = "4000";
    static constexpr const char* NOT_LOGGED_IN = "4010";
    static constexpr const char* NOT_FOUND = "4040";
    static constexpr const char* TOO_LARGE = "4130";
    static constexpr const char* INTERNAL = "5000";

    GameApi(Database& database, Settings settings);

    void Register(httplib::Server& server);

  private:
    using Handler = void (GameApi::*)(const httplib::Request&, httplib::Response&);

    // Wraps a handler so that a database failure gives an internal-error answer, not a crash.
    httplib::Server::Handler Guard(Handler handler, bool list);
    std::optional<int64_t> Player(const httplib::Request& req);
    // The id in the path when `deckOf` finds its deck and that deck is in the player's library.
    std::optional<int64_t> InPlayersLibrary(const httplib::Request& req, int64_t player,
                                            std::optional<int64_t> (CatalogueStore::*deckOf)(int64_t));
    std::string CoverUrl(int64_t deckId) const;

    void CheckToken(const httplib::Request& req, httplib::Response& res);
    void Login(const httplib::Request& req, httplib::Response& res);
    void NewAccount(const httplib::Request& req, httplib::Response& res);
    void Forgotten(const httplib::Request& req, httplib::Response& res);
    void Profile(const httplib::Request& req, httplib::Response& res);
    void LibraryDecks(const httplib::Request& req, httplib::Response& res);
    void LibraryDeck(const httplib::Request& req, httplib::Response& res);
    void CatalogueDecks(const httplib::Request& req, httplib::Response& res);
    void CatalogueDeck(const httplib::Request& req, httplib::Response& res);
    void SubdeckGroups(const httplib::Request& req, httplib::Response& res);
    void GroupWords(const httplib::Request& req, httplib::Response& res);
    void CollectionWords(const httplib::Request& req, httplib::Response& res);
    void SubdeckWords(const httplib::Request& req, httplib::Response& res);
    void UpdateScore(const httplib::Request& req, httplib::Response& res);
    void Cover(const httplib::Request& req, httplib::Response& res);

    Database& database;
    Settings settings;
    AccountStore accounts;
    CatalogueStore catalogue;
};

}  // namespace kanafall::server
