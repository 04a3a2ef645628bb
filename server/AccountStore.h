#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database.h"

namespace kanafall::server {

// Players, their login tokens, failed logins and password-reset requests. E-mail addresses are
// taken in any form and stored and compared in EmailAddress's normal form.
class AccountStore {
  public:
    struct Credentials {
        int64_t id = 0;
        std::string password_hash;
    };
    struct PlayerSummary {
        int64_t id = 0;
        std::string email;
        int64_t created_at = 0;
        std::optional<int64_t> reset_requested_at;
        int64_t decks = 0;
    };
    struct TokenPolicy {
        int64_t lifetimeSeconds = 90 * 86400;
        // A token's life is extended when it is used, at most this often.
        int64_t extendEverySeconds = 86400;
        int64_t maxLiveTokens = 20;
    };
    // Failed logins count per account and client address. A client that has not failed is never
    // slowed down, so a stranger's guesses cannot lock the owner out.
    struct ThrottlePolicy {
        int64_t freeFailures = 5;
        int64_t firstDelayMs = 1000;
        int64_t maxDelayMs = 30000;
        int64_t maxFailuresPerWindow = 100;
        int64_t windowMs = 3600 * 1000;
    };
    // The outcome of asking to check a password.
    struct LoginAttempt {
        // Set when the password may be checked: the time of the failure reserved for it.
        std::optional<int64_t> reserved;
        // Otherwise: how long this client must wait, and how many failures it has.
        int64_t waitMs = 0;
        int64_t failures = 0;
    };

    explicit AccountStore(Database& database) : database(database) {}
    AccountStore(Database& database, TokenPolicy tokens, ThrottlePolicy throttle)
        : database(database), tokens(tokens), throttle(throttle) {}

    // Creates the player with the starter decks in its library; nullopt when the e-mail is taken.
    std::optional<int64_t> CreatePlayer(std::string_view email, const std::string& passwordHash, int64_t now);
    std::optional<Credentials> FindByEmail(std::string_view email);
    // Stores only the token's hash and returns the token itself; the player's oldest tokens past
    // the live-token limit are revoked.
    std::string IssueToken(int64_t playerId, int64_t now);
    // The player of a live token; its life is extended on use (at most once per extendEvery).
    std::optional<int64_t> PlayerForToken(std::string_view token, int64_t now);
    // Deletes ended tokens and forgotten failures; gives tokens from before expiry a lifetime.
    void Prune(int64_t now);

    // Counts a login attempt as failed before the password is checked, inside one transaction,
    // so parallel attempts cannot slip past the delay or the limit.
    LoginAttempt ReserveLoginAttempt(int64_t playerId, std::string_view client, int64_t nowMs);
    // The password was right: this client's failures on this account are forgotten.
    void ForgiveLoginAttempts(int64_t playerId, std::string_view client);

    // Marks a reset as asked for, at most once every `everySeconds` per player (one write, however
    // often it is asked); false when no player has that e-mail or it was marked since.
    bool RecordResetRequest(std::string_view email, int64_t now, int64_t everySeconds = 3600);
    // Sets a new password hash, clears the reset mark, failed logins and every login of that player.
    bool SetPassword(std::string_view email, const std::string& passwordHash);

    // Brings addresses stored before they were normalised into the normal form. Throws, naming
    // the players, when two of them would then share an address: the operator decides.
    void NormaliseStoredEmails();

    std::vector<PlayerSummary> ListPlayers();

  private:
    Database& database;
    TokenPolicy tokens;
    ThrottlePolicy throttle;
};

}  // namespace kanafall::server
