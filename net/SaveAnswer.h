#pragma once
// What an answer to something the game keeps until the server has it (a score save, a day played,
// a game's words) means for the kept copy.

#include <optional>

#include "net/AuthResponse.h"
#include "platform/core/Http.h"

enum class SaveAnswer {
    Stored,          // the server's record says it did it: out of the queue
    RefusedForGood,  // the server's record says this one can never be stored: out of the queue
    LoginEnded,      // the login is no longer valid: kept for that player's next login
    NotStored,       // anything else that came back (a 5xx, a page that is not JSON, an empty body)
    NoConnection,    // nothing came back
};

// With `list`, the record is the body's "auth" member, as in a list answer; otherwise the whole
// body. The record read, if any, is given back in `record`.
SaveAnswer ReadSaveAnswer(const kf::HttpResponse& response, bool list = false,
                          std::optional<AuthResponse>* record = nullptr);
// Stored or refused for good: the kept copy goes.
bool LeavesQueue(SaveAnswer answer);
