// Sequences: timed behaviour written as C++20 coroutines.
//
//   Sequence Blink() {
//       co_await NextFrame();        // resume in the next frame
//       co_await WaitSeconds(0.5f);  // resume after 0.5 s of game time (follows the time scale)
//       co_await WaitRealtime(1.5f); // resume after 1.5 s of real time
//   }
//   StartSequence(*this, Blink());   // Component::StartSequence(Blink()) does the same
//
// A sequence is owned by a component. Starting it runs its first step at once, inside the
// starting call, up to its first wait. Waiting sequences resume once per frame, after the
// Update hooks, in the order they were started. A sequence stops for good, without running
// its remaining steps, when its owner's node is switched off or destroyed or the owner
// itself is destroyed; a sequence that is running at that moment goes on to its next wait
// and is never resumed.
#pragma once

#include <exception>
#include <utility>

#include "engine/coro.h"

namespace Engine {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds };

/// The coroutine type of a sequence. Move-only; handed to Scene::StartSequence.
class Sequence {
  public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        float seconds = 0;

        Sequence get_return_object() {
            return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Suspended at the start so that the scene, not the caller, runs the first step
        // once it has taken ownership.
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    /// Gives up ownership of the coroutine (the scene keeps it from here on).
    Handle Release() { return std::exchange(handle_, {}); }

  private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

/// Awaitable: resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = WaitKind::NextFrame;
    }
    void await_resume() const noexcept {}
};

/// Awaitable: resume once `seconds` of game time (scaled by the time scale) have passed.
struct WaitSeconds {
    /// A constructor, not an aggregate, so `WaitSeconds(0.5f)` compiles on compilers
    /// without parenthesised aggregate initialisation (the web build's clang 14).
    explicit WaitSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = WaitKind::GameSeconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

/// Awaitable: resume once `seconds` of real time have passed, whatever the time scale.
struct WaitRealtime {
    explicit WaitRealtime(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = WaitKind::RealSeconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

}  // namespace Engine
