#pragma once
// UTF-8 helpers. Text from outside (server bodies, stored files, typed text) may be cut or broken;
// these never fail: each invalid byte reads as U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kf::Utf8 {

// The characters of `text`, each as its own UTF-8 string.
std::vector<std::string> Characters(std::string_view text);
// `text` with every invalid byte replaced by U+FFFD.
std::string Sanitize(std::string_view text);
bool IsValid(std::string_view text);
// Appends code point `cp` (at most U+10FFFF, not a surrogate) to `out` as UTF-8.
void Append(std::uint32_t cp, std::string& out);

}  // namespace kf::Utf8
