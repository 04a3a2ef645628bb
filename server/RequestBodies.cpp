/*
 * Finds named fields in form and JSON request bodies. FormField tries the query, then picks a form
 * decoder by content type; ReadLogin measures nesting with a linear scan before the JSON parser
 * sees the text. A missing field comes back as an empty string, while a login body of the wrong
 * shape gives no Login at all.
 */
#include "RequestBodies.h"

#include <cctype>
#include <nlohmann/json.hpp>

namespace kanafall::server {
namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter because tolower is undefined for negative char values other than EOF.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

}  // namespace

bool RequestBodies::NestedDeeperThan(std::string_view json, int most) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so the quote in \" does not end the string and
                // expose its brackets to the count.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::string RequestBodies::FormField(const HttpRequest& req, std::string_view name) {
    if (auto value = req.Query(name)) return *value;
    std::string_view type = req.Header("Content-Type");
    // Matching only the prefix accepts parameters such as "; charset=utf-8" after the type.
    if (StartsWithIgnoringCase(type, "application/x-www-form-urlencoded") ||
        (!req.HasHeader("Content-Type") && !req.body.empty())) {
        return FormCodec::Find(FormCodec::ParseUrlEncoded(req.body), name).value_or("");
    }
    if (StartsWithIgnoringCase(type, "multipart/form-data")) {
        auto fields = FormCodec::ParseMultipart(type, req.body);
        return fields ? FormCodec::Find(*fields, name).value_or("") : "";
    }
    return "";
}

std::optional<RequestBodies::Login> RequestBodies::ReadLogin(std::string_view body) {
    // The login is one flat object: a body nested deeper is refused before the parser builds it.
    if (NestedDeeperThan(body, MAX_LOGIN_NESTING)) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which the is_object test
    // refuses.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto text = [&](const char* name) {
        auto it = json.find(name);
        return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    return Login{text("email"), text("password")};
}

}  // namespace kanafall::server
