#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "HttpMessage.h"

namespace kanafall::server {

// The browser game: the files of one folder served at /play/ beside the API. Only GET and HEAD;
// a folder answers with its index.html and is never listed; nothing outside the folder is
// reachable, by a dot segment, an escaped slash or backslash, or a link that leads out of it. A
// file with a pre-compressed copy beside it (NAME.br, NAME.gz) is sent compressed to a client
// that accepts it.
class WebRoot {
  public:
    static constexpr std::string_view PREFIX = "/play";
    // Larger files are not served (logged): none of the game's comes near it.
    static constexpr uint64_t MAX_FILE_BYTES = 64ull * 1024 * 1024;
    static constexpr const char* POLICY =
        "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; "
        "img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; media-src 'self' blob:; "
        "worker-src 'self'; manifest-src 'self'; object-src 'none'; frame-ancestors 'none'; "
        "base-uri 'none'; form-action 'none'";

    // Throws std::runtime_error when `folder` is not a folder that can be read.
    explicit WebRoot(const std::filesystem::path& folder);

    // True for /play and everything under /play/ (`target` as sent, query and all).
    static bool Claims(std::string_view target);
    // The answer to a request that Claims() took.
    HttpResponse Answer(const HttpRequest& request) const;

    // What the answer's Content-Type and Cache-Control say of a file of this name.
    static std::string ContentType(std::string_view fileName);
    static std::string CacheControl(std::string_view fileName);

  private:
    HttpResponse Serve(const HttpRequest& request) const;

    std::filesystem::path root;
};

}  // namespace kanafall::server
