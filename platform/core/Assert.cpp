/*
 * Prints the broken invariant to stderr and then aborts, so a failed check never returns.
 */
#include "platform/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace kf {

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kf
