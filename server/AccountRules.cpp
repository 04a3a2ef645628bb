/*
 * Checks the form of account input without touching any storage. Both checks rely on Utf8Length,
 * which reports malformed text by returning npos.
 */
#include "AccountRules.h"

#include <cstdint>

#include "common/Utf8.h"

namespace kanafall::server {

size_t AccountRules::Utf8Length(std::string_view text) {
    size_t count = 0;
    uint32_t cp = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        size_t taken = kf::Utf8::Decode(text, i, cp);
        if (taken == 0) return std::string_view::npos;
        i += taken;
    }
    return count;
}

bool AccountRules::IsValidEmail(std::string_view email) {
    if (email.empty() || email.size() > MAX_EMAIL_BYTES) return false;
    size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    for (char c : email) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
        // 0x20 test. With it they pass here and are left to the UTF-8 check at the end.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"' || c == '\\' || c == '<' || c == '>' || c == ',' || c == ';') {
            return false;
        }
    }
    std::string_view domain = email.substr(at + 1);
    size_t dot = domain.find('.');
    if (domain.empty() || dot == std::string_view::npos || dot == 0 || domain.back() == '.' ||
        domain.find("..") != std::string_view::npos) {
        return false;
    }
    return Utf8Length(email) != std::string_view::npos;
}

bool AccountRules::IsAcceptablePassword(std::string_view password) {
    // Eight kana of three bytes each are 24 bytes but count as 8 characters, just enough for the
    // minimum.
    size_t length = Utf8Length(password);
    return length != std::string_view::npos && length >= MIN_PASSWORD_CHARS && length <= MAX_PASSWORD_CHARS;
}

}  // namespace kanafall::server
