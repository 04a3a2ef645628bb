/*
 * Puts password hashing, token making and token comparison on top of libsodium. Init has to
 * succeed before the rest is used. Login tokens go to the caller as text, with TokenHash giving
 * the form to store, while app tokens have a fixed written form that NewApiToken makes and
 * IsApiTokenForm checks. The methods keep no state apart from a counter of password checks and one
 * dummy hash.
 */
#include "Secrets.h"

#include <atomic>

#include <sodium.h>

namespace kanafall::server {

namespace {
constexpr size_t LOGIN_TOKEN_BYTES = 32;
constexpr size_t API_TOKEN_BYTES = 16;
}  // namespace

bool Secrets::Init() {
    return sodium_init() >= 0;
}

// The result carries its own random salt and cost settings, so VerifyPassword needs nothing else,
// and hashing one password twice gives different strings. Nothing is returned when libsodium
// fails, for example for lack of memory.
std::optional<std::string> Secrets::HashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), PASSWORD_OPS_LIMIT, PASSWORD_MEM_LIMIT) !=
        0) {
        return std::nullopt;
    }
    return std::string(out);
}

namespace {
std::atomic<uint64_t> checksRun{0};
}  // namespace

uint64_t Secrets::PasswordChecksRun() {
    return checksRun.load();
}

bool Secrets::VerifyPassword(const std::string& hash, std::string_view password) {
    ++checksRun;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void Secrets::BurnPasswordCheck(std::string_view password) {
    // A hash of a random secret made once; checking against it costs what a real check costs.
    static const std::string dummy = [] {
        unsigned char secret[16];
        randombytes_buf(secret, sizeof secret);
        return HashPassword(std::string_view(reinterpret_cast<char*>(secret), sizeof secret)).value_or("");
    }();
    if (!dummy.empty()) (void)VerifyPassword(dummy, password);
}

std::string Secrets::NewLoginToken() {
    unsigned char bytes[LOGIN_TOKEN_BYTES];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes become 43 characters without padding; the macro's length also counts the closing
    // zero.
    char out[sodium_base64_ENCODED_LEN(LOGIN_TOKEN_BYTES, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(bytes, sizeof bytes);
    return std::string(out);
}

// The hash has no key or salt, so equal tokens give equal bytes and can be looked up by them.
std::vector<unsigned char> Secrets::TokenHash(std::string_view token) {
    std::vector<unsigned char> hash(crypto_generichash_BYTES);
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return hash;
}

std::string Secrets::NewApiToken() {
    unsigned char bytes[API_TOKEN_BYTES];
    randombytes_buf(bytes, sizeof bytes);
    char hex[API_TOKEN_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    std::string h(hex);
    // The 32 digits split as 8 + 4 + 4 + 4 + 12; four dashes bring the length to the 36 that
    // IsApiTokenForm asks for.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20, 12);
}

bool Secrets::IsApiTokenForm(std::string_view token) {
    if (token.size() != 36) return false;
    for (size_t i = 0; i < token.size(); ++i) {
        char c = token[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool Secrets::ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Lengths are not secret (both tokens have a public form); the contents are compared in
    // constant time.
    if (a.size() != b.size()) return false;
    // Empty views may hold a null pointer, so they are settled before sodium_memcmp.
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kanafall::server
