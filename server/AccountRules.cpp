#include "AccountRules.h"

#include <cstdint>

namespace kanafall::server {

size_t AccountRules::Utf8Length(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return std::string_view::npos;
        }
        if (i + extra >= text.size() && extra > 0) return std::string_view::npos;
        for (size_t k = 1; k <= extra; ++k) {
            auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return std::string_view::npos;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return std::string_view::npos;
        }
        i += extra + 1;
        ++count;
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
    size_t length = Utf8Length(password);
    return length != std::string_view::npos && length >= MIN_PASSWORD_CHARS && length <= MAX_PASSWORD_CHARS;
}

}  // namespace kanafall::server
