/*
 * Starts each request in the page under a numeric id and keeps that id in a set until it is
 * answered or cancelled, or the backend is destroyed. The page answers through kf_web_fetched,
 * which uses the file-wide pointer to reach Arrived, and Arrived queues the answer for Poll. An id
 * that has left the set is refused, so a late answer to a cancelled request is dropped.
 */
#include "platform/web/WebHttpBackend.h"

#include <emscripten.h>

#include <string>

#include "platform/core/JsonWriter.h"

// Ids cross to the page as doubles, which hold whole numbers exactly up to 2 to the 53rd.
extern "C" void kf_web_fetch(double id, const char* method, const char* url, const char* headers,
                             const char* body, int bodyLength, double timeoutMs, double maxBytes);
extern "C" void kf_web_fetch_cancel(double id);

namespace kf {
namespace {

WebHttpBackend* current = nullptr;

}  // namespace

WebHttpBackend::WebHttpBackend(HttpLimits l) : limits(l) {
    current = this;
}

WebHttpBackend::~WebHttpBackend() {
    for (HttpRequestId id : inFlight)
        kf_web_fetch_cancel(static_cast<double>(id));
    // A newer backend may have taken the pointer over, and then it must stay.
    if (current == this) current = nullptr;
}

HttpRequestId WebHttpBackend::Start(const HttpRequest& request) {
    HttpRequestId id = nextId++;
    std::string headers;
    JsonWriter out(headers);
    out.BeginObject();
    for (const auto& [name, value] : request.headers) {
        out.Key(name);
        out.Put(value);
    }
    if (!request.contentType.empty()) {
        out.Key("Content-Type");
        out.Put(request.contentType);
    }
    out.EndObject();
    out.Finish();
    // Entered before the fetch begins, so that an answer finds its id however soon it comes.
    inFlight.insert(id);
    bool post = request.method == "POST";
    kf_web_fetch(static_cast<double>(id), request.method.c_str(), request.url.c_str(), headers.c_str(),
                 request.body.data(), post ? static_cast<int>(request.body.size()) : 0,
                 limits.totalTimeoutSeconds * 1000.0, static_cast<double>(limits.maxBodyBytes));
    return id;
}

void WebHttpBackend::Cancel(HttpRequestId id) {
    if (inFlight.erase(id) == 0) return;
    kf_web_fetch_cancel(static_cast<double>(id));
    std::erase_if(arrived, [&](const HttpCompletion& c) { return c.id == id; });
}

void WebHttpBackend::Poll(std::vector<HttpCompletion>& completed) {
    for (auto& c : arrived)
        completed.push_back(std::move(c));
    arrived.clear();
}

void WebHttpBackend::Arrived(HttpRequestId id, HttpResponse response) {
    if (inFlight.erase(id) == 0) return;
    arrived.push_back({id, std::move(response)});
}

}  // namespace kf

extern "C" EMSCRIPTEN_KEEPALIVE void kf_web_fetched(double id, int status, int failed, const char* body,
                                                    int bodyLength, const char* contentType,
                                                    const char* error) {
    if (!kf::current) return;
    kf::HttpResponse response;
    response.connectionError = failed != 0;
    // A failed request reports status 0, whatever number came with it.
    response.status = failed ? 0 : status;
    // Copied by length, so zero bytes inside the body are kept.
    response.body.assign(body, static_cast<std::size_t>(bodyLength));
    response.contentType = contentType;
    response.error = error;
    kf::current->Arrived(static_cast<kf::HttpRequestId>(id), std::move(response));
}
