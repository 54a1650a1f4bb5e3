// Timed routines: C++20 coroutines of a behaviour that wait for the next frame or for a number
// of seconds of game time. A routine's first step runs at the moment it is started; later
// steps run at step 5 of the frame (see world.h) in which their wait has passed, in due-time
// order together with delayed calls. A routine is dropped, with its coroutine frame, when its
// object is destroyed.
//
//   Routine Door::swing() {
//       for (int i = 0; i < 10; ++i) { turn(9); co_await nextFrame(); }
//       co_await waitSeconds(0.5f);
//   }
//   startRoutine(swing());
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace td {

class Scheduler;

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (m_handle) m_handle.destroy();
    }

    // Hands the coroutine frame over (to the scheduler).
    Handle release() { return std::exchange(m_handle, {}); }

private:
    Handle m_handle;
};

// Awaitable: resume at step 5 of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Awaitable: resume once `seconds` of game (scaled) time have passed.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

inline NextFrame nextFrame() { return {}; }
inline WaitSeconds waitSeconds(float seconds) { return {seconds}; }

}  // namespace td
