#pragma once
// The server's generic answer: account and score-save bodies are this record at the top level;
// list bodies carry it as their "auth" member.

#include <string>

struct AuthResponse {
    bool success = false;
    std::string error;  // "2000", "2010", "2020" have messages of their own
    std::string auth_token;
    int status = 0;   // 401: the login token is no longer valid
    int decks = 0;    // profile answer only
    int words = 0;    // profile answer only
    int streak = -1;  // profile answer only: days played in a row; -1 when the answer has none

    template <class V>
    void Fields(V& v) {
        v("success", success);
        v("error", error);
        v("auth_token", auth_token);
        v("status", status);
        v("decks", decks);
        v("words", words);
        v("streak", streak);
    }
};
