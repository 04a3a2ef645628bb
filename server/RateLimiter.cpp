/*
 * Keeps a count of spent requests per key and gives them back lazily: no timer runs, and a budget
 * is brought up to the caller's clock when it is looked at. Allow and WaitMs take the mutex before
 * calling Refill, which takes no lock itself. WaitMs spends nothing and adds no key.
 */
#include "RateLimiter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace kanafall::server {

void RateLimiter::Refill(Budget& budget, int64_t nowMs) const {
    // Idle time on an unspent budget only moves its clock, so it never earns more than burst.
    if (budget.spent == 0 || nowMs <= budget.atMs) {
        budget.atMs = std::max(budget.atMs, nowMs);
        return;
    }
    // Whole intervals only: with refillMs 60000, 150000 ms gives back 2 and moves atMs by 120000,
    // so the other 30000 still count.
    int64_t back = (nowMs - budget.atMs) / policy.refillMs;
    if (back >= budget.spent) {
        budget = {0, nowMs};
    } else {
        budget.spent -= back;
        budget.atMs += back * policy.refillMs;
    }
}

bool RateLimiter::Allow(std::string_view key, int64_t nowMs) {
    std::lock_guard lock(mutex);
    auto it = budgets.find(std::string(key));
    if (it == budgets.end()) {
        if (budgets.size() >= policy.maxKeys) {
            for (auto k = budgets.begin(); k != budgets.end();) {
                Refill(k->second, nowMs);
                k = k->second.spent == 0 ? budgets.erase(k) : std::next(k);
            }
            if (budgets.size() >= policy.maxKeys) budgets.clear();
        }
        it = budgets.emplace(std::string(key), Budget{0, nowMs}).first;
    }
    Budget& budget = it->second;
    Refill(budget, nowMs);
    if (budget.spent >= policy.burst) return false;
    ++budget.spent;
    return true;
}

int64_t RateLimiter::WaitMs(std::string_view key, int64_t nowMs) {
    std::lock_guard lock(mutex);
    auto it = budgets.find(std::string(key));
    if (it == budgets.end()) return 0;
    Refill(it->second, nowMs);
    if (it->second.spent < policy.burst) return 0;
    return std::max<int64_t>(1, it->second.atMs + policy.refillMs - nowMs);
}

size_t RateLimiter::KeysHeld() {
    std::lock_guard lock(mutex);
    return budgets.size();
}

std::string RateLimiter::ClientKey(std::string_view address) {
    std::string text(address);
    in6_addr v6{};
    if (text.find(':') == std::string::npos || ::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return text;
    // Clearing the low 64 bits makes 2001:db8:1:2:3::4 into "2001:db8:1:2::/64".
    std::memset(v6.s6_addr + 8, 0, 8);
    char out[INET6_ADDRSTRLEN];
    if (::inet_ntop(AF_INET6, &v6, out, sizeof out) == nullptr) return text;
    return std::string(out) + "/64";
}

}  // namespace kanafall::server
