// Autopilot: plays the game through the input layer alone, as a finger would. It looks at
// what a player sees (the block the ghost stands at, the rails ahead, and the character's
// shape), drags the pointer up or down until the shape fits that block's opening, or is
// wide enough to ride the rails when they come first, and lets go in between. It starts
// each run by tapping the play button, and at the end of a run it taps the end panel's
// button to go on.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/runner.h"
#include "game/track/rail_gap.h"
#include "platform/input_event.h"

namespace Project::App {

class Autopilot {
  public:
    Autopilot(Engine::Runner& runner, float dt) : runner_(runner), dt_(dt) {}

    /// Adds this frame's pointer events (and taps) to `out`.
    void Produce(long frame, std::vector<Platform::InputEvent>& out);

    /// After a run has ended, tap the end panel's button to start the next run.
    bool continueAfterRun = false;

    /// Every `monkeyEvery`-th run (0: never) begins with random taps on every button and
    /// toggle of the interface for a few seconds before the play button is pressed; a
    /// pause that the taps leave behind is resumed. The endless button is left alone: the
    /// finger never loses an endless run, so one would never end.
    void Monkey(int every, uint64_t seed) {
        monkeyEvery_ = every;
        monkeyRandom_.Seed(seed);
    }

    /// Lifts the finger if it is down, and does nothing else this frame.
    void LetGo(long frame, std::vector<Platform::InputEvent>& out) { Release(frame, out); }

  private:
    void PressPlay(long frame, std::vector<Platform::InputEvent>& out);
    void Steer(long frame, std::vector<Platform::InputEvent>& out);
    void Release(long frame, std::vector<Platform::InputEvent>& out);
    void ContinueAfterRun(long frame, std::vector<Platform::InputEvent>& out);
    void MonkeyTap(long frame, std::vector<Platform::InputEvent>& out);
    const Track::RailGap* RailsAhead(const Engine::Node& runner, const Engine::Node* block);

    Engine::Runner& runner_;
    float dt_;
    int seenLoads_ = 0;
    int framesInScene_ = 0;
    bool held_ = false;
    Engine::Vec2 pointer_{0, 0};
    double endedAt_ = -1;  // real time at which the run's end was first seen
    double lastTapAt_ = -1;
    int runs_ = 0;
    int monkeyEvery_ = 0;
    bool monkeyRun_ = false;
    Engine::Random monkeyRandom_;
    // The rails of the track in running order, listed once per run when the finger first
    // steers (the whole track is built before the run starts); pruned segments take theirs
    // along, and those leave the front of the list.
    std::deque<Engine::Ref<Track::RailGap>> rails_;
    bool railsListed_ = false;
};

}  // namespace Project::App
