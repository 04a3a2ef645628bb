#include "net/AccountForm.h"

#include <cstdint>
#include <vector>

#include "platform/core/Utf8.h"

namespace {

std::uint32_t Decode(const std::string& character) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(character[i]));
    };
    switch (character.size()) {
        case 1:
            return byte(0);
        case 2:
            return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        default:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                   (byte(3) & 0x3F);
    }
}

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
    for (const std::string& character : kf::Utf8::Characters(email)) {
        const std::uint32_t cp = Decode(character);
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
