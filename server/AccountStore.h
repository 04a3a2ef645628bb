#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database.h"

namespace kanafall::server {

// Players, their login tokens, failed logins and password-reset requests.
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

    explicit AccountStore(Database& database) : database(database) {}

    // Creates the player with the starter decks in its library; nullopt when the e-mail is taken.
    std::optional<int64_t> CreatePlayer(std::string_view email, const std::string& passwordHash, int64_t now);
    std::optional<Credentials> FindByEmail(std::string_view email);
    // Stores only the token's hash and returns the token itself.
    std::string IssueToken(int64_t playerId, int64_t now);
    std::optional<int64_t> PlayerForToken(std::string_view token);

    // Counts a login attempt as failed before the password is checked, so that parallel attempts
    // cannot slip past the limit; nullopt when `limit` failures since `windowStart` are already
    // recorded. Failures older than the window are forgotten.
    std::optional<int64_t> ReserveLoginAttempt(int64_t playerId, int64_t now, int64_t windowStart,
                                               int64_t limit);
    // Takes back a reserved attempt whose password was right.
    void ForgiveLoginAttempt(int64_t attemptId);

    // Marks a reset as asked for; false when no player has that e-mail.
    bool RecordResetRequest(std::string_view email, int64_t now);
    // Sets a new password hash, clears the reset mark and ends every login of that player.
    bool SetPassword(std::string_view email, const std::string& passwordHash);

    std::vector<PlayerSummary> ListPlayers();

  private:
    Database& database;
};

}  // namespace kanafall::server
