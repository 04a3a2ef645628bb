#include "menus/CoverDownload.h"

#include "platform/core/Http.h"
#include "platform/core/HttpAwait.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Image.h"

namespace CoverDownload {

std::optional<std::string> CoverAddress(const std::string& cover_url, std::string& reason) {
    if (cover_url.rfind("//", 0) != 0) {
        reason = "cover address does not start with \"//\": " + cover_url;
        return std::nullopt;
    }
    const std::size_t hostEnd = cover_url.find_first_of("/?#", 2);
    if (hostEnd == 2 || cover_url.size() == 2) {
        reason = "cover address names no host: " + cover_url;
        return std::nullopt;
    }
    return "https:" + cover_url;
}

kf::Routine<> Fetch(kf::Ref<kf::Image> image, std::string cover_url) {
    // A deck without a cover keeps its template picture; there is nothing to report.
    if (cover_url.empty()) co_return;
    std::string reason;
    std::optional<std::string> url = CoverAddress(cover_url, reason);
    if (!url) {
        kf::Log::Error("Image Load Error: " + reason);
        co_return;
    }
    kf::HttpResponse response = co_await kf::Http::Send(kf::HttpRequest::Get(*url));
    if (response.connectionError) {
        kf::Log::Error("Image Load Error: " + response.error);
        co_return;
    }
    if (response.status < 200 || response.status >= 300) {
        kf::Log::Error("Image Load Error: HTTP " + std::to_string(response.status) + " for " + *url);
        co_return;
    }
    kf::Image* target = image.Get();
    if (!target) co_return;
    // Refused (empty or over the engine's size limit, logged there): the template picture stays.
    if (!target->SetSpriteBytes(std::move(response.body), *url)) co_return;
    // A tint on the template's picture must not colour the cover.
    target->color = {1, 1, 1, 1};
}

}  // namespace CoverDownload
