#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kanafall::server {

// A budget of requests per key (a client address) held in this process's memory: `burst` at
// once, then one more every `refillMs`. It remembers at most `maxKeys` keys: when full, keys whose
// budget is whole again are forgotten first, then all of them (each starts with a whole budget).
class RateLimiter {
  public:
    struct Policy {
        int64_t burst = 5;
        int64_t refillMs = 60 * 1000;
        size_t maxKeys = 10000;
    };

    explicit RateLimiter(Policy policy) : policy(policy) {}

    // Spends one request of `key`'s budget; false when none is left.
    bool Allow(std::string_view key, int64_t nowMs);
    // How long until `key` has a request again (0 when it has one now).
    int64_t WaitMs(std::string_view key, int64_t nowMs);
    size_t KeysHeld();

    // The key of a client address: IPv4 as it is, IPv6 by its /64 network, which one machine
    // is usually given whole.
    static std::string ClientKey(std::string_view address);

  private:
    struct Budget {
        // Requests spent and not yet given back, as of `atMs`.
        int64_t spent = 0;
        int64_t atMs = 0;
    };
    void Refill(Budget& budget, int64_t nowMs) const;

    Policy policy;
    std::mutex mutex;
    std::unordered_map<std::string, Budget> budgets;
};

}  // namespace kanafall::server
