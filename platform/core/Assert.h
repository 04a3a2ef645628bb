#pragma once
// KF_ASSERT(condition, message): checks an invariant the engine relies on. On in Debug builds and
// wherever KANAFALL_ASSERTS is defined (the sanitizer build); a failure prints where and why and
// aborts. Off otherwise, and then the condition is not evaluated.

#if !defined(NDEBUG) || defined(KANAFALL_ASSERTS)
#define KF_ASSERTS_ON 1
#define KF_ASSERT(condition, message) \
    ((condition) ? static_cast<void>(0) : ::kf::AssertFailed(#condition, message, __FILE__, __LINE__))
#else
#define KF_ASSERTS_ON 0
#define KF_ASSERT(condition, message) static_cast<void>(0)
#endif

namespace kf {
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);
}  // namespace kf
