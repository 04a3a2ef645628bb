#pragma once
// The UTF-8 codec of the game and the server. Text from outside (server bodies, stored files,
// typed text, request bodies) may be cut or broken; these never fail: each invalid byte reads as
// U+FFFD. Needs nothing but the standard library, so every program of the project can link it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kf::Utf8 {

// Decodes one well-formed sequence at `at` into `cp` and returns its length in bytes; 0 when the
// bytes there are not one (cut short, overlong, a surrogate or past U+10FFFF).
std::size_t Decode(std::string_view text, std::size_t at, std::uint32_t& cp);
// The characters of `text`, each as its own UTF-8 string.
std::vector<std::string> Characters(std::string_view text);
// `text` with every invalid byte replaced by U+FFFD.
std::string Sanitize(std::string_view text);
bool IsValid(std::string_view text);
// Appends code point `cp` (at most U+10FFFF, not a surrogate) to `out` as UTF-8.
void Append(std::uint32_t cp, std::string& out);

}  // namespace kf::Utf8
