#pragma once
// The game's HTTP transport on libcurl's multi interface, polled once a frame on the frame thread.
// Certificates and host names are always verified; one extra CA file may be trusted beside the
// system's (the local game server's own CA).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Http.h"

namespace kf {

class CurlHttpBackend : public HttpBackend {
  public:
    // `extraCaFile` empty trusts the system CAs only; otherwise the system CAs and that file.
    explicit CurlHttpBackend(HttpLimits limits = {}, std::string extraCaFile = "");
    ~CurlHttpBackend() override;
    CurlHttpBackend(const CurlHttpBackend&) = delete;
    CurlHttpBackend& operator=(const CurlHttpBackend&) = delete;

    HttpRequestId Start(const HttpRequest& request) override;
    void Cancel(HttpRequestId id) override;
    void Poll(std::vector<HttpCompletion>& completed) override;
    std::size_t InFlight() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace kf
