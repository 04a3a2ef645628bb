#pragma once
// What a picture's first bytes say of it, read without decoding it, so a small file that claims an
// enormous picture is refused before anything is allocated for it (every window alike).

#include <cstdint>
#include <string>

namespace kf {

// Decoded pictures wider or taller than this are refused, whatever their file size.
inline constexpr int MAX_PICTURE_SIDE = 4096;

// The size a PNG or JPEG declares; false for anything else, or a header cut short.
bool DeclaredPictureSize(const std::string& bytes, std::uint32_t& w, std::uint32_t& h);

}  // namespace kf
