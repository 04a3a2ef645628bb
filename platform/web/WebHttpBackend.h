#pragma once
// HTTP through the browser's fetch: a request starts at once, its answer arrives from the page's
// event loop and is handed to the engine at the next Poll, between frames. Requests go with the
// page's cookies for its own origin only; the browser follows redirects and decodes compression.

#include <cstdint>
#include <set>
#include <vector>

#include "platform/core/Http.h"

namespace kf {

class WebHttpBackend final : public HttpBackend {
  public:
    explicit WebHttpBackend(HttpLimits limits = {});
    ~WebHttpBackend() override;
    WebHttpBackend(const WebHttpBackend&) = delete;
    WebHttpBackend& operator=(const WebHttpBackend&) = delete;

    HttpRequestId Start(const HttpRequest& request) override;
    void Cancel(HttpRequestId id) override;
    void Poll(std::vector<HttpCompletion>& completed) override;
    std::size_t InFlight() const override { return inFlight.size(); }

    // An answer from the page (or its failure).
    void Arrived(HttpRequestId id, HttpResponse response);

  private:
    HttpLimits limits;
    HttpRequestId nextId = 1;
    std::set<HttpRequestId> inFlight;
    std::vector<HttpCompletion> arrived;
};

}  // namespace kf
