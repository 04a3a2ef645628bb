#pragma once
// What a routine awaits to send an HTTP request and take its answer (see Routine.h):
//
//     HttpResponse r = co_await Http::Send(HttpRequest::Get(url));
//
// The routine scheduler starts the request and resumes the routine with the answer between
// frames.

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "platform/core/Http.h"

namespace kf {

// Lets the sender of a request stop waiting for its answer: Stop() cancels the request, and the
// routine awaiting it resumes in the frame's routine step with a failed connection whose
// `stopped` is set. Copies share one wait; a wait whose answer is in, or that was never awaited,
// ignores Stop().
class HttpWait {
  public:
    HttpWait() : state(std::make_shared<State>()) {}
    // From the send until the answer is handed to the routine (or the wait is stopped).
    bool Waiting() const { return state->waiting; }
    void Stop() const;

  private:
    friend class RoutineScheduler;
    struct State {
        HttpRequestId id = 0;
        bool waiting = false;
    };
    std::shared_ptr<State> state;
};

struct HttpAwaiter {
    HttpRequest request;
    HttpResponse response;
    std::optional<HttpWait> wait;  // none when nobody may stop the wait
    bool await_ready() noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    HttpResponse await_resume() noexcept { return std::move(response); }
};

namespace Http {
// Sends a request; the awaiting routine resumes with the answer between frames.
inline HttpAwaiter Send(HttpRequest request) {
    return HttpAwaiter{std::move(request), {}, std::nullopt};
}
// The same, with a wait its sender may stop.
inline HttpAwaiter Send(HttpRequest request, const HttpWait& wait) {
    return HttpAwaiter{std::move(request), {}, wait};
}
}  // namespace Http

}  // namespace kf
