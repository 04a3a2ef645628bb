/*
 * Copies a file's bytes unchanged into a string; binary mode prevents any line-ending translation.
 */
#include "platform/core/WholeFile.h"

#include <fstream>
#include <sstream>

namespace kf {

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return static_cast<bool>(in) || in.eof();
}

}  // namespace kf
