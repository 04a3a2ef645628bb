#pragma once
// UTF-8 helpers. Text from outside (server bodies, stored files, typed text) may be cut or broken;
// these never fail: each invalid byte reads as U+FFFD.

#include <string>
#include <string_view>
#include <vector>

namespace kf::Utf8 {

// The characters of `text`, each as its own UTF-8 string.
std::vector<std::string> Characters(std::string_view text);
// `text` with every invalid byte replaced by U+FFFD.
std::string Sanitize(std::string_view text);
bool IsValid(std::string_view text);

}  // namespace kf::Utf8
