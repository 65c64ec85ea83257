#pragma once
// Routines: C++20 coroutines owned by a component that wait in scaled time, real time,
// for the next frame or for the end of the frame.
//
//   engine::Routine Flash(float t) { co_await engine::wait(t); restoreColour(); }
//   ...
//   startRoutine(Flash(0.05f));
//
// A routine runs at once until its first wait. It dies with its component, or when its
// object is switched off, and never outlives them: its frame is destroyed then.
#include <cstdint>
#include <exception>
#include <utility>

#include "platform/coro.h"

namespace engine {

enum class WaitKind : uint8_t { None, NextFrame, Scaled, Realtime, EndOfFrame };

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;      // what the routine is waiting for, set by the awaiter
        double until = 0;      // resolved deadline (scaled or real seconds)
        bool deadlineSet = false;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

struct WaitAwaiter {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        h.promise().wait = request;
        h.promise().deadlineSet = false;
    }
    void await_resume() const noexcept {}
};

// Seconds of scaled game time (never ends while the time scale stays 0).
inline WaitAwaiter wait(double seconds) { return {{WaitKind::Scaled, seconds}}; }
// Seconds of real time, whatever the time scale.
inline WaitAwaiter waitRealtime(double seconds) { return {{WaitKind::Realtime, seconds}}; }
inline WaitAwaiter nextFrame() { return {{WaitKind::NextFrame, 0}}; }
// After the frame has been drawn.
inline WaitAwaiter endOfFrame() { return {{WaitKind::EndOfFrame, 0}}; }

}  // namespace engine
