#pragma once
// What the account screens check before they send anything: an e-mail address of the form the
// server takes and a password of a length it takes. The check is never stricter than the
// server's: it reads the address as the server does (white space around it trimmed, zero-width
// characters dropped, full-width letters and signs as their plain forms), so whatever it refuses
// the server would refuse too, and the player is told which of the two is wrong.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class AccountForm {
  public:
    static constexpr std::size_t MIN_PASSWORD_CHARS = 8;
    static constexpr std::size_t MAX_PASSWORD_CHARS = 128;

    static constexpr const char* NO_EMAIL_MESSAGE = "Please type your email address.";
    static constexpr const char* EMAIL_FORM_MESSAGE =
        "That email address is not complete: an address looks like name@example.com.";
    static constexpr const char* SHORT_PASSWORD_MESSAGE =
        "The password is too short: it needs at least 8 characters.";
    static constexpr const char* LONG_PASSWORD_MESSAGE =
        "The password is too long: it can have at most 128 characters.";

    // What is wrong with the address, or nothing when it may be sent.
    static std::optional<std::string> EmailProblem(std::string_view email);
    // What is wrong with the password's length (in characters), or nothing.
    static std::optional<std::string> PasswordProblem(std::string_view password);
};
