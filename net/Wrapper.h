#pragma once
// The "data" half of a list answer: {"auth": {...}, "data": [records]}. Read by JsonHelper only.

#include <vector>

template <class T>
struct Wrapper {
    std::vector<T> data;

    template <class V>
    void Fields(V& v) {
        v("data", data);
    }
};
