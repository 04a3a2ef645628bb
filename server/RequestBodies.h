#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "HttpMessage.h"

namespace kanafall::server {

// The fields the game's endpoints read out of a request's body. The HTTP layer has already
// capped the body; these never fail on what they are given, they find no field instead.
class RequestBodies {
  public:
    struct Login {
        std::string email;     // as sent, not yet normalised
        std::string password;  // "" when absent or not a string
    };

    // A field of a form (account creation, reset, score), from the query first. The game sends
    // URL-encoded forms; multipart forms and URL-encoded bodies without a Content-Type are read
    // the same way, since HTTP libraries differ in what they call a form. "" when absent.
    static std::string FormField(const HttpRequest& req, std::string_view name);
    // The login's JSON object with string members "email" and "password"; nothing when the body
    // is not a JSON object or nests arrays and objects more than MAX_LOGIN_NESTING deep.
    static std::optional<Login> ReadLogin(std::string_view body);
    static constexpr int MAX_LOGIN_NESTING = 8;
    // Whether a JSON text nests arrays and objects deeper than `most`, outside strings: seen in
    // one pass, before anything is built, since a deep body costs many times its size once
    // parsed. Unbalanced brackets are the parser's to refuse.
    static bool NestedDeeperThan(std::string_view json, int most);
};

}  // namespace kanafall::server
