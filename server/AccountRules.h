#pragma once

#include <string_view>

namespace kanafall::server {

// What the server accepts as an e-mail address and as a new password.
class AccountRules {
  public:
    static constexpr size_t MIN_PASSWORD_CHARS = 8;
    static constexpr size_t MAX_PASSWORD_CHARS = 128;
    static constexpr size_t MAX_EMAIL_BYTES = 254;

    // A plain check of form: one "@", a local part and a dotted domain, no spaces or controls.
    static bool IsValidEmail(std::string_view email);
    // Length counted in characters (UTF-8 code points); the text must be valid UTF-8.
    static bool IsAcceptablePassword(std::string_view password);
    // Counts code points; returns npos for text that is not valid UTF-8.
    static size_t Utf8Length(std::string_view text);
};

}  // namespace kanafall::server
