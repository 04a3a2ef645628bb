#pragma once
// A file read whole into memory (a picture among the sprites).

#include <filesystem>
#include <string>

namespace kf {

// False when the file cannot be opened or read; `out` then holds nothing of use.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace kf
