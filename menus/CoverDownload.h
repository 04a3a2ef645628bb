#pragma once
// Deck covers. The server sends cover addresses without their scheme ("//host/path"); the game
// fetches them over HTTPS and puts the picture on an image, or keeps the image's template picture
// and logs "Image Load Error: " with the reason. Nothing is cached.

#include <optional>
#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace kf {
class Image;
}

namespace CoverDownload {

// "https:" + cover_url when it is "//" followed by a host; otherwise nothing, with the reason
// ("https:" + "evil/x" would be a relative or odd address).
std::optional<std::string> CoverAddress(const std::string& cover_url, std::string& reason);

// Run by the component whose image it fills, so a row or screen that goes cancels its download.
// An empty address is a deck without a cover: nothing is fetched or logged.
kf::Routine<> Fetch(kf::Ref<kf::Image> image, std::string cover_url);

}  // namespace CoverDownload
