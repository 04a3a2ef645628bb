/*
 * Builds GET and POST request values without sending them; the form variant encodes its fields and
 * hands the body to the raw one.
 */
#include "platform/core/Http.h"

namespace kf {

HttpRequest HttpRequest::Get(std::string url) {
    HttpRequest request;
    request.method = "GET";
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::PostForm(std::string url,
                                  const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Empty only before the first field, since each field adds at least "=": a="1 2" and b=""
        // give "a=1%202&b=".
        if (!body.empty()) body += '&';
        body += UrlEscape(name);
        body += '=';
        body += UrlEscape(value);
    }
    return PostRaw(std::move(url), std::move(body), "application/x-www-form-urlencoded");
}

HttpRequest HttpRequest::PostRaw(std::string url, std::string body, std::string contentType) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::move(body);
    request.contentType = std::move(contentType);
    return request;
}

}  // namespace kf
