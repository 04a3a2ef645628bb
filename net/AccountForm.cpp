#include "net/AccountForm.h"

#include <cstdint>
#include <vector>

#include "platform/core/Utf8.h"

namespace {

// White space the server trims from both ends of an address.
bool IsWhiteSpace(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

bool IsZeroWidth(std::uint32_t cp) {
    return cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x2060 || cp == 0xFEFF;
}

// The plain form of the characters that the server's compatibility form turns into the signs an
// address is read by: full-width letters, digits and signs, the small at sign and full stops, and
// the spaces that become a plain space.
std::uint32_t Plain(std::uint32_t cp) {
    if (cp >= 0xFF01 && cp <= 0xFF5E) return cp - 0xFEE0;
    if (cp == 0xFE6B) return '@';
    if (cp == 0xFE52 || cp == 0x2024) return '.';
    if (cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F || cp == 0x3000)
        return ' ';
    return cp;
}

}  // namespace

std::optional<std::string> AccountForm::EmailProblem(std::string_view email) {
    std::vector<std::uint32_t> typed;
    for (std::size_t at = 0; at < email.size();) {
        std::uint32_t cp = 0;
        const std::size_t taken = kf::Utf8::Decode(email, at, cp);
        // A broken byte reads as U+FFFD, as everywhere in the game.
        if (taken == 0) cp = 0xFFFD;
        at += taken == 0 ? 1 : taken;
        if (!IsZeroWidth(cp)) typed.push_back(cp);
    }
    std::size_t begin = 0;
    std::size_t end = typed.size();
    while (begin < end && IsWhiteSpace(typed[begin]))
        ++begin;
    while (end > begin && IsWhiteSpace(typed[end - 1]))
        --end;
    if (begin == end) return NO_EMAIL_MESSAGE;

    std::vector<std::uint32_t> address;
    for (std::size_t i = begin; i < end; ++i)
        address.push_back(Plain(typed[i]));
    std::size_t at = address.size();
    for (std::size_t i = 0; i < address.size(); ++i) {
        const std::uint32_t c = address[i];
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '<' || c == '>' || c == ',' || c == ';')
            return EMAIL_FORM_MESSAGE;
        if (c != '@') continue;
        if (at != address.size()) return EMAIL_FORM_MESSAGE;  // a second at sign
        at = i;
    }
    // Something before the at sign; after it a domain with a dot inside, not at either end, and
    // never two together.
    if (at == 0 || at == address.size()) return EMAIL_FORM_MESSAGE;
    const std::size_t domain = at + 1;
    if (domain == address.size() || address[domain] == '.' || address.back() == '.')
        return EMAIL_FORM_MESSAGE;
    bool dotted = false;
    for (std::size_t i = domain; i < address.size(); ++i) {
        if (address[i] != '.') continue;
        if (address[i - 1] == '.') return EMAIL_FORM_MESSAGE;
        dotted = true;
    }
    if (!dotted) return EMAIL_FORM_MESSAGE;
    return std::nullopt;
}

std::optional<std::string> AccountForm::PasswordProblem(std::string_view password) {
    const std::size_t length = kf::Utf8::Characters(password).size();
    if (length < MIN_PASSWORD_CHARS) return SHORT_PASSWORD_MESSAGE;
    if (length > MAX_PASSWORD_CHARS) return LONG_PASSWORD_MESSAGE;
    return std::nullopt;
}
