#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kanafall::server {

// Decodes one well-formed UTF-8 sequence at `at` into `cp` and returns its length in bytes; 0 when
// the bytes there are not one (cut short, overlong, a surrogate or past U+10FFFF).
size_t DecodeCodePoint(std::string_view text, size_t at, uint32_t& cp);

}  // namespace kanafall::server
