#pragma once

#include <curl/curl.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kanafall::test {

// A blocking HTTPS client for the tests, checking the server's certificate against `caFile`.
class HttpsClient {
  public:
    struct Answer {
        CURLcode curl = CURLE_OK;
        long http = 0;
        std::string body;
        std::string contentType;
        // The body as JSON; null when it is not JSON.
        nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
    };

    HttpsClient(std::string base, std::string caFile) : base(std::move(base)), caFile(std::move(caFile)) {}

    // `token` goes into Authorization as is; nullptr sends no Authorization header at all.
    Answer Get(const std::string& path, const char* token) const;
    Answer PostForm(const std::string& path, const std::map<std::string, std::string>& fields,
                    const char* token = nullptr) const;
    // The same fields as multipart/form-data, the other thing HTTP libraries call a form.
    Answer PostMultipart(const std::string& path, const std::map<std::string, std::string>& fields,
                         const char* token = nullptr) const;
    // The login request: a JSON body and the app token header.
    Answer Login(const std::string& email, const std::string& password, const std::string& appHeader) const;
    Answer Request(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                   const std::string* body,
                   const std::map<std::string, std::string>* multipart = nullptr) const;

    // Sends from this loopback address (127.x.y.z) instead of the default one.
    void From(std::string address) { source = std::move(address); }

    static std::string Escape(const std::string& text);
    const std::string& Base() const { return base; }

  private:
    std::string base;
    std::string caFile;
    std::string source;
};

// One kept-alive connection, reused for every request, as the game's client keeps it.
class HttpsSession {
  public:
    HttpsSession(std::string base, const std::string& caFile);
    ~HttpsSession();
    HttpsSession(const HttpsSession&) = delete;
    HttpsSession& operator=(const HttpsSession&) = delete;

    HttpsClient::Answer Get(const std::string& path, const std::string& token);
    HttpsClient::Answer Login(const std::string& email, const std::string& password,
                              const std::string& appHeader);
    // New connections opened so far (1 when every request reused the first).
    long Connections() const { return connections; }

  private:
    HttpsClient::Answer Perform(const std::string& path, curl_slist* headers, const std::string* body);

    std::string base;
    CURL* curl;
    long connections = 0;
};

}  // namespace kanafall::test
