/*
 * Sends blocking HTTPS requests through libcurl and returns status, body and curl result as an
 * Answer. HttpsClient makes a new curl handle for each request, so its calls share no connection;
 * its Get, form and login methods build headers and body and end in Request. HttpsSession keeps
 * one handle, whose connection and options carry over from one Perform to the next. A transfer
 * that fails is not thrown but left in Answer::curl, with http at 0 if no response came, so
 * callers need to look at both.
 */
#include "HttpsClient.h"

#include <memory>

namespace kanafall::test {

namespace {

// curl may call this several times for one body, so it appends. Returning anything but the full
// byte count would make curl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

}  // namespace

std::string HttpsClient::Escape(const std::string& text) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // The result is curl's own allocation and must go back through curl_free, hence the copy into
    // a std::string.
    char* escaped = curl_easy_escape(curl.get(), text.data(), static_cast<int>(text.size()));
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

// A multipart map takes precedence over method and body. Without one, "POST" sends the body, and
// any other method leaves curl's default, a GET.
HttpsClient::Answer HttpsClient::Request(const std::string& method, const std::string& url,
                                         const std::vector<std::string>& headers, const std::string* body,
                                         const std::map<std::string, std::string>* multipart) const {
    Answer answer;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    if (!caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host in the URL, on top of the chain check above.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (!source.empty()) curl_easy_setopt(c, CURLOPT_INTERFACE, source.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.body);
    curl_slist* list = nullptr;
    for (const auto& h : headers)
        list = curl_slist_append(list, h.c_str());
    // curl keeps only the pointer, so the list must live until the transfer is over; it is freed
    // after curl_easy_perform.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    // Declared after the handle, so it is destroyed before it, yet still outlives the transfer
    // that reads it.
    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> form(nullptr, curl_mime_free);
    if (multipart != nullptr) {
        form.reset(curl_mime_init(c));
        for (const auto& [name, value] : *multipart) {
            curl_mimepart* part = curl_mime_addpart(form.get());
            curl_mime_name(part, name.c_str());
            curl_mime_data(part, value.data(), value.size());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, form.get());
    } else if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // curl does not copy these bytes: the caller's body must stay alive until the transfer
        // ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body != nullptr ? body->data() : "");
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body != nullptr ? body->size() : 0));
    }
    answer.curl = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.http);
    // The string belongs to the handle and goes away with it, so it is copied. It is null when the
    // answer had no Content-Type.
    char* type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
        answer.contentType = type;
    curl_slist_free_all(list);
    return answer;
}

HttpsClient::Answer HttpsClient::Get(const std::string& path, const char* token) const {
    std::vector<std::string> headers;
    // "Authorization;" is curl's way to send the header with an empty value.
    if (token != nullptr)
        headers.push_back(*token == '\0' ? "Authorization;" : std::string("Authorization: ") + token);
    return Request("GET", base + path, headers, nullptr);
}

HttpsClient::Answer HttpsClient::PostForm(const std::string& path,
                                          const std::map<std::string, std::string>& fields,
                                          const char* token) const {
    std::string body;
    // Both names and values are escaped, so a separator inside them cannot split a field: a = "1
    // 2" and b = "x&y" give "a=1%202&b=x%26y". The map fixes the order by name.
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += Escape(name) + "=" + Escape(value);
    }
    std::vector<std::string> headers = {"Content-Type: application/x-www-form-urlencoded"};
    if (token != nullptr) headers.push_back(std::string("Authorization: ") + token);
    return Request("POST", base + path, headers, &body);
}

HttpsClient::Answer HttpsClient::PostMultipart(const std::string& path,
                                               const std::map<std::string, std::string>& fields,
                                               const char* token) const {
    // No Content-Type is set here, because curl writes it itself with the boundary it chose.
    std::vector<std::string> headers;
    if (token != nullptr) headers.push_back(std::string("Authorization: ") + token);
    return Request("POST", base + path, headers, nullptr, &fields);
}

HttpsClient::Answer HttpsClient::Login(const std::string& email, const std::string& password,
                                       const std::string& appHeader) const {
    std::string body = nlohmann::json{{"email", email}, {"password", password}}.dump();
    // "Expect:" with nothing after it stops curl from adding "Expect: 100-continue" and waiting
    // for the server's go-ahead before the body.
    std::vector<std::string> headers = {"Content-Type: application/json", "Expect:"};
    if (!appHeader.empty()) headers.push_back("HTTP_AUTHORIZATION: " + appHeader);
    return Request("POST", base + "/game/login_api_user.json", headers, &body);
}

// Options set here stay on the handle for all later requests. Certificate and host checks are on
// by curl's default.
HttpsSession::HttpsSession(std::string base, const std::string& caFile)
    : base(std::move(base)), curl(curl_easy_init()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
}

HttpsSession::~HttpsSession() {
    curl_easy_cleanup(curl);
}

// Takes over the header list and frees it after the transfer; callers must not use it again.
HttpsClient::Answer HttpsSession::Perform(const std::string& path, curl_slist* headers,
                                          const std::string* body) {
    HttpsClient::Answer answer;
    curl_easy_setopt(curl, CURLOPT_URL, (base + path).c_str());
    // Points into this call's answer, so it has to be set anew each time.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (body != nullptr) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
        // The handle remembers its last method. Without this, a Get after a Login would go out as
        // a POST.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    answer.curl = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.http);
    long opened = 0;
    // curl gives the count for the last transfer only, 0 when the connection was reused, so the
    // session adds them up.
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened);
    connections += opened;
    curl_slist_free_all(headers);
    return answer;
}

HttpsClient::Answer HttpsSession::Get(const std::string& path, const std::string& token) {
    return Perform(path, curl_slist_append(nullptr, ("Authorization: " + token).c_str()), nullptr);
}

HttpsClient::Answer HttpsSession::Login(const std::string& email, const std::string& password,
                                        const std::string& appHeader) {
    std::string body = nlohmann::json{{"email", email}, {"password", password}}.dump();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");
    // With an empty appHeader nothing follows the colon, and curl then leaves the header out.
    headers = curl_slist_append(headers, ("HTTP_AUTHORIZATION: " + appHeader).c_str());
    return Perform("/game/login_api_user.json", headers, &body);
}

}  // namespace kanafall::test
