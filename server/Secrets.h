#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kanafall::server {

// Every secret the server makes or checks goes through here, backed by libsodium.
class Secrets {
  public:
    // argon2id cost: 19 MiB and 2 passes, the floor we keep for every password hash.
    static constexpr unsigned long long PASSWORD_OPS_LIMIT = 2;
    static constexpr size_t PASSWORD_MEM_LIMIT = 19u * 1024u * 1024u;

    // Must run once before any other call; false when libsodium cannot start.
    static bool Init();

    static std::optional<std::string> HashPassword(std::string_view password);
    static bool VerifyPassword(const std::string& hash, std::string_view password);
    // Spends the same time as a real check, so a missing account does not answer faster.
    static void BurnPasswordCheck(std::string_view password);
    // Password checks run since start, real and burnt alike: what a login cost, for tests.
    static uint64_t PasswordChecksRun();

    // A new login token: 256 random bits, URL-safe base64.
    static std::string NewLoginToken();
    // What the database keeps of a login token (BLAKE2b-256 of it).
    static std::vector<unsigned char> TokenHash(std::string_view token);

    // A new app token: 128 random bits as 8-4-4-4-12 lowercase hexadecimal groups.
    static std::string NewApiToken();
    static bool IsApiTokenForm(std::string_view token);

    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
};

}  // namespace kanafall::server
