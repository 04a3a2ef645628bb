/*
 * Runs HTTP transfers without blocking the caller: Start sets up a libcurl easy handle and adds it
 * to one shared multi handle, Poll drives the multi handle and turns finished transfers into
 * completions, and Cancel drops a request before it reports. Each transfer lives in its own heap
 * object, found by request id, and libcurl keeps raw pointers into that object, so it must stay in
 * place until its easy handle has left the multi handle. A request that cannot be started still
 * gets an id, and its failure waits in a second list for the next Poll.
 */
#include "platform/curl/CurlHttpBackend.h"

#include <curl/curl.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Log.h"

namespace kf {
namespace {

constexpr const char* SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

// Leaves `out` untouched on failure. An empty file sets the fail bit of `text`, not of `in`, so it
// counts as read and gives an empty string.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    out = text.str();
    return true;
}

// Where this libcurl looks for the system CAs by default.
std::string DefaultCaBundlePath() {
    std::string path = SYSTEM_CA_BUNDLE;
    if (CURL* easy = curl_easy_init()) {
        char* builtIn = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &builtIn) == CURLE_OK && builtIn && *builtIn) {
            // Copied at once, because the string belongs to libcurl and the handle is cleaned up
            // just below.
            path = builtIn;
        }
        curl_easy_cleanup(easy);
    }
    return path;
}

// libcurl has no "system CAs plus this file" option (CAINFO replaces the system bundle), so the
// two are joined in memory once and handed over as a blob.
std::string BuildCaBundle(const std::string& extraCaFile) {
    // An empty result makes Configure set no CA blob, so libcurl keeps its default CAs. An
    // unusable extra file ends the same way, after an error in the log.
    if (extraCaFile.empty()) return {};
    std::string extra;
    if (!ReadWholeFile(extraCaFile, extra) ||
        extra.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        Log::Error("Extra CA file unreadable or holds no certificate, using the system CAs only: " +
                   extraCaFile);
        return {};
    }
    std::string bundle;
    const std::string systemPath = DefaultCaBundlePath();
    if (!ReadWholeFile(systemPath, bundle)) {
        Log::Info("System CA bundle not found, trusting only the extra CA file: " + systemPath);
        bundle.clear();
    }
    // Without this break, a system bundle that lacks a final newline would run its last END line
    // into the extra file's first BEGIN line, and the certificates there could not be parsed.
    if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
    bundle += extra;
    return bundle;
}

// A line break inside a header would end it early and send the rest as another header, so
// Configure refuses names, values and content types that hold one.
bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

long ToMilliseconds(double seconds) {
    // libcurl reads 0 as "no limit"; every request keeps a limit.
    const double ms = seconds * 1000.0;
    // Written as a negation so that NaN, which fails every comparison, ends here too instead of
    // reaching the cast. 0.4 ms, zero and negative times all become 1.
    if (!(ms >= 1.0)) return 1;
    // One day is 86,400,000 ms, which fits a 32-bit long, so the cast below cannot overflow;
    // infinity is cut here as well.
    if (ms > 24.0 * 3600.0 * 1000.0) return 24L * 3600L * 1000L;
    return static_cast<long>(ms);
}

}  // namespace

struct CurlHttpBackend::Impl {
    // One request from Start to its completion. It is held by unique_ptr, so its address stays the
    // same while the map changes; libcurl gets that address as write target and private pointer.
    struct Transfer {
        HttpRequestId id = 0;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string requestBody;  // libcurl reads it in place while sending
        std::string responseBody;
        std::size_t maxBodyBytes = 0;
        // Lets Finish tell an abort made by Write from other write errors, which libcurl reports
        // with the same code.
        bool overCap = false;
        char errorText[CURL_ERROR_SIZE] = {};

        // The easy handle goes first, since it refers to the header list. By then it must be out
        // of the multi handle: Poll, Cancel and the backend's destructor remove it before they
        // destroy the transfer.
        ~Transfer() {
            if (easy) curl_easy_cleanup(easy);
            if (headers) curl_slist_free_all(headers);
        }
    };

    HttpLimits limits;
    // Lent to the transfers without a copy, so it must not change while one of them exists.
    std::string caBundle;
    CURLM* multi = nullptr;
    HttpRequestId nextId = 1;
    std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers;
    std::vector<HttpCompletion> failedAtStart;  // delivered on the next Poll, never from Start

    // libcurl hands over received body bytes here; returning the error value aborts the transfer.
    // The cap is inclusive: with a cap of 100 and 90 bytes held, a chunk of 10 is kept and one of
    // 11 aborts.
    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (transfer->responseBody.size() + bytes > transfer->maxBodyBytes) {
            transfer->overCap = true;
            return CURL_WRITEFUNC_ERROR;
        }
        transfer->responseBody.append(data, bytes);
        return bytes;
    }

    void FailAtStart(HttpRequestId id, std::string reason) {
        HttpCompletion completion;
        completion.id = id;
        completion.response.connectionError = true;
        completion.response.error = std::move(reason);
        failedAtStart.push_back(std::move(completion));
    }

    // Returns an empty string on success, otherwise why the request cannot be sent.
    std::string Configure(Transfer& t, const HttpRequest& request) {
        CURL* easy = t.easy;
        const auto add = [&t](const std::string& line) {
            // On failure the append returns null and leaves the old list as it was, so `t.headers`
            // changes only on success and the destructor can still free it.
            curl_slist* grown = curl_slist_append(t.headers, line.c_str());
            if (!grown) return false;
            t.headers = grown;
            return true;
        };

        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caBundle.empty()) {
            // setopt copies the small struct, but NOCOPY leaves the certificate bytes where they
            // are, in `caBundle`.
            curl_blob blob{caBundle.data(), caBundle.size(), CURL_BLOB_NOCOPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ToMilliseconds(limits.connectTimeoutSeconds));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ToMilliseconds(limits.totalTimeoutSeconds));
        // Stops at once when the announced length is already over the cap; the write callback
        // catches answers that announce none.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::Write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Kanafall/" KANAFALL_VERSION);

        // libcurl would otherwise hold large bodies back for a "100 Continue" some servers never send.
        if (!add("Expect:")) return "out of memory";
        for (const auto& [name, value] : request.headers) {
            // A colon in the name would move the split: name "A:B" with value "c" would go out as
            // header A with the value "B: c".
            if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
                name.find(':') != std::string::npos) {
                return "malformed request header";
            }
            // "Name;" is libcurl's way of sending a header with an empty value.
            if (!add(value.empty() ? name + ";" : name + ": " + value)) return "out of memory";
        }

        if (request.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (request.method == "POST") {
            if (HasLineBreak(request.contentType)) return "malformed content type";
            // An empty line stops libcurl from adding its own form content type.
            if (!add("Content-Type:" + (request.contentType.empty() ? "" : " " + request.contentType))) {
                return "out of memory";
            }
            if (request.chunkedTransfer && !add("Transfer-Encoding: chunked")) return "out of memory";
            // POSTFIELDS keeps just the pointer, so the body is first copied into the transfer.
            // The explicit size lets it contain zero bytes.
            t.requestBody = request.body;
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.requestBody.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.requestBody.size()));
        } else {
            return "unsupported method " + request.method;
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
        return {};
    }

    // Any complete answer counts as a success here, a 404 or 500 included; `connectionError` means
    // the transfer itself failed. The body is moved out, so this runs once per transfer.
    HttpResponse Finish(Transfer& t, CURLcode result) {
        HttpResponse response;
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = status;
            char* type = nullptr;
            if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
                response.contentType = type;
            response.body = std::move(t.responseBody);
            return response;
        }
        response.connectionError = true;
        // The peer's certificate failed verification (issuer, dates or name); a bad local CA
        // file is a different code and reads as no trusted CA at all.
        response.certificateUntrusted =
            result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_ISSUER_ERROR;
        // Tested before libcurl's own message, which after an abort by Write would speak of a
        // failed write and not of the cap.
        if (t.overCap || result == CURLE_FILESIZE_EXCEEDED) {
            response.error =
                "response body over the size cap of " + std::to_string(t.maxBodyBytes) + " bytes";
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            // curl words this differently by where it was cut off (connect, TLS, body).
            response.error =
                std::string("timed out: ") + (t.errorText[0] != '\0' ? t.errorText : "no answer");
        } else if (t.errorText[0] != '\0') {
            response.error = t.errorText;
        } else {
            response.error = curl_easy_strerror(result);
        }
        return response;
    }
};

CurlHttpBackend::CurlHttpBackend(HttpLimits limits, std::string extraCaFile)
    : impl(std::make_unique<Impl>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl->limits = limits;
    impl->caBundle = BuildCaBundle(extraCaFile);
    impl->multi = curl_multi_init();
    if (!impl->multi) Log::Error("HTTP: libcurl could not start; every request will fail");
}

CurlHttpBackend::~CurlHttpBackend() {
    // Handles leave the multi handle first, then are freed with their transfers, and the multi
    // handle goes last. Without a multi handle the map is empty, as Start adds nothing to it.
    for (auto& [id, transfer] : impl->transfers)
        curl_multi_remove_handle(impl->multi, transfer->easy);
    impl->transfers.clear();
    if (impl->multi) curl_multi_cleanup(impl->multi);
    curl_global_cleanup();
}

HttpRequestId CurlHttpBackend::Start(const HttpRequest& request) {
    const HttpRequestId id = impl->nextId++;
    auto transfer = std::make_unique<Impl::Transfer>();
    transfer->id = id;
    transfer->maxBodyBytes = impl->limits.maxBodyBytes;
    transfer->easy = impl->multi ? curl_easy_init() : nullptr;
    if (!transfer->easy) {
        impl->FailAtStart(id, "libcurl could not start a transfer");
        return id;
    }
    if (std::string refused = impl->Configure(*transfer, request); !refused.empty()) {
        impl->FailAtStart(id, std::move(refused));
        return id;
    }
    // The transfer enters the map only after this succeeds, so each map entry is known to the
    // multi handle. On an early return its destructor frees what was set up.
    if (curl_multi_add_handle(impl->multi, transfer->easy) != CURLM_OK) {
        impl->FailAtStart(id, "libcurl could not queue the transfer");
        return id;
    }
    impl->transfers.emplace(id, std::move(transfer));
    return id;
}

void CurlHttpBackend::Cancel(HttpRequestId id) {
    if (auto found = impl->transfers.find(id); found != impl->transfers.end()) {
        curl_multi_remove_handle(impl->multi, found->second->easy);
        impl->transfers.erase(found);
        return;
    }
    // A request that failed in Start is not in the map, so its waiting completion is dropped here;
    // an unknown or already delivered id changes nothing.
    std::erase_if(impl->failedAtStart, [id](const HttpCompletion& c) { return c.id == id; });
}

void CurlHttpBackend::Poll(std::vector<HttpCompletion>& completed) {
    for (auto& failure : impl->failedAtStart)
        completed.push_back(std::move(failure));
    impl->failedAtStart.clear();
    if (!impl->multi || impl->transfers.empty()) return;

    int running = 0;
    curl_multi_perform(impl->multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(impl->multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Impl::Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // Copied now, because the message is no longer valid once its handle is removed from the
        // multi handle.
        const CURLcode result = message->data.result;
        if (!transfer) continue;
        HttpCompletion completion;
        completion.id = transfer->id;
        completion.response = impl->Finish(*transfer, result);
        // Finish has to come before this, as it reads the easy handle, and the erase after it, as
        // that frees the handle.
        curl_multi_remove_handle(impl->multi, transfer->easy);
        impl->transfers.erase(transfer->id);
        completed.push_back(std::move(completion));
    }
}

// Waiting start failures count too, so a caller that polls until this is zero receives them as
// well.
std::size_t CurlHttpBackend::InFlight() const {
    return impl->transfers.size() + impl->failedAtStart.size();
}

}  // namespace kf
