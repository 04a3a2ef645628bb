#pragma once
// The "auth" half of a list answer: {"auth": {...}, "data": [records]}. Read by JsonHelper only.

#include "net/AuthResponse.h"

struct AuthWrapper {
    AuthResponse auth;

    template <class V>
    void Fields(V& v) {
        v("auth", auth);
    }
};
