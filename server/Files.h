#pragma once

#include <filesystem>
#include <string>

namespace kanafall::server {

// The whole of an operator's file (a words CSV, the seed manifest, the app token); throws
// std::runtime_error naming the file when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace kanafall::server
