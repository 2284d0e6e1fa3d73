// Tests of sequences: the first step inside StartSequence, the three waits under different
// time scales, resume order, and the rule that a sequence stops for good when its owner's
// node is switched off or destroyed or the owner itself goes.
#include "engine/sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "tests/engine/test_world.h"

namespace Engine {
namespace {

using Testing::AddRecorder;
using Testing::Recorder;
using Testing::World;
using Strings = std::vector<std::string>;

// A Host is a bare owner: it adds no hooks of its own, so whatever a test logs or counts comes
// from the sequence itself. The tests share one pattern: build a World, start a coroutine on a
// component, advance with Frames, then compare the log, step count or frame number that the
// coroutine wrote through a reference. Those locals are declared before the World in each scope,
// so they outlive the sequences that write to them.
class Host : public Component {};

// Counts its steps and waits a frame after each.
Sequence CountSteps(int& steps) {
    for (;;) {
        // Counting comes before the wait, so the step taken inside StartSequence counts too: after
        // n frames an undisturbed sequence has made n + 1 steps.
        ++steps;
        co_await NextFrame();
    }
}

// Writes "<name> f<frame>" at each step.
Sequence LogFrames(Strings& log, std::string name, const Component& owner) {
    // The loop has no exit, so this sequence ends only when it is stopped from outside. `name` is
    // taken by value because the coroutine keeps its parameters across waits; a reference to a
    // caller's temporary string would dangle after the first one.
    for (;;) {
        log.push_back(name + " f" + std::to_string(owner.clock().frameCount()));
        co_await NextFrame();
    }
}

// A scene with "parent" > "owner" (carrying a Host) and a separate "other" node.
World HostWorld() {
    // The parent lets a test switch off an ancestor without touching the owner, and "other" serves
    // as an unrelated node or a new parent.
    return World([](Scene& s) {
        Node& parent = s.CreateNode("parent");
        s.CreateNode("owner", &parent).Add<Host>();
        s.CreateNode("other");
    });
}

// Both the node and its Host must exist, since neither lookup is checked for null.
Host& OwnerOf(World& w) {
    return *w.scene().Find("owner")->Get<Host>();
}

TEST(Sequence, FirstStepRunsInsideStartSequence) {
    Strings log;
    World w = HostWorld();
    // A coroutine lambda reads its captures from the closure object, not from its own frame, so
    // the closure has to stay alive in a named variable while the sequence can still resume.
    auto steps = [&log]() -> Sequence {
        log.push_back("first");
        co_await NextFrame();
        log.push_back("second");
        co_await NextFrame();
        log.push_back("third");
    };
    OwnerOf(w).StartSequence(steps());
    EXPECT_EQ(log, (Strings{"first"}));
    EXPECT_EQ(w.scene().runningSequenceCount(), 1);
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"first", "second"}));
    // The first of these frames logs "third" and runs off the end of the body; the second shows
    // that a finished sequence is not resumed again.
    w.Frames(2);
    EXPECT_EQ(log, (Strings{"first", "second", "third"}));
    EXPECT_EQ(w.scene().runningSequenceCount(), 0);
}

TEST(Sequence, NextFrameResumesInTheFollowingFrameAfterUpdate) {
    struct Case {
        const char* startedIn;
        Strings steps;
    };
    // A start between frames takes its first step in frame 0 and then one in each of three frames,
    // four in all. A start from a hook takes its first step within frame 1, which leaves only
    // frames 2 and 3.
    const std::vector<Case> cases = {
        {"between frames", {"seq f0", "seq f1", "seq f2", "seq f3"}},
        {"Start", {"seq f1", "seq f2", "seq f3"}},
        {"FixedUpdate", {"seq f1", "seq f2", "seq f3"}},
        {"Update", {"seq f1", "seq f2", "seq f3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("started in ") + c.startedIn);
        const std::string where = c.startedIn;
        Strings log;
        bool started = false;
        World w([&](Scene& s) {
            Recorder& r = AddRecorder(s.CreateNode("r"), log, "r");
            // FixedUpdate and Update come round again in later frames, so the flag keeps the hook
            // from starting a second sequence.
            auto startOnce = [&](Recorder& self) {
                if (started) return;
                started = true;
                self.StartSequence(LogFrames(log, "seq", self));
            };
            if (where == "Start") r.onStart = startOnce;
            if (where == "FixedUpdate") r.onFixedUpdate = startOnce;
            if (where == "Update") r.onUpdate = startOnce;
        });
        Recorder& r = *w.scene().Find("r")->Get<Recorder>();
        if (where == "between frames") r.StartSequence(LogFrames(log, "seq", r));
        w.Frames(3);

        Strings steps;
        for (size_t i = 0; i < log.size(); ++i) {
            // The log also holds the Recorder's own entries; only those beginning with "seq" are
            // steps.
            if (log[i].rfind("seq", 0) != 0) continue;
            steps.push_back(log[i]);
            // Every resumed step follows the Update hooks of its frame.
            if (steps.size() > 1) {
                // The index i - 1 is valid because an earlier step is already in the log. The
                // first step is exempt, as it runs inside the call that started it.
                EXPECT_EQ(log[i - 1], "r.Update") << log[i];
            }
        }
        EXPECT_EQ(steps, c.steps);
    }
}

// Records the frame in which `wait` is over.
template <class Wait>
Sequence FrameAfter(Wait wait, long& frame, const Component& owner) {
    co_await wait;
    frame = owner.clock().frameCount();
}

struct WaitCase {
    const char* what;
    float scale;
    float dt;
    float seconds;
    // Zero can stand for "never" because the sequence starts in frame 0 and the earliest frame in
    // which a wait can end is 1.
    long frame;  // 0: never within 2000 frames
};

template <class Wait>
void RunWaitCases(const std::vector<WaitCase>& cases) {
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.what);
        World w = HostWorld();
        w.runtime.time.SetTimeScale(c.scale);
        long frame = 0;
        OwnerOf(w).StartSequence(FrameAfter(Wait{c.seconds}, frame, OwnerOf(w)));
        // The loop ends as soon as the sequence writes its frame, so only the paused case runs
        // through all 2000 frames.
        for (int i = 0; i < 2000 && frame == 0; ++i)
            w.Frames(1, c.dt);
        EXPECT_EQ(frame, c.frame);
    }
}

TEST(Sequence, WaitSecondsCountsGameTime) {
    // The expected frame is seconds / (dt * scale): slow motion gives 0.3 / (0.02 * 0.1) = 150.
    // Values such as 0.02f are not exact, yet the frame must match exactly, so rounding in the
    // summed time must not cost an extra frame.
    RunWaitCases<WaitSeconds>({
        {"15 frames of 0.02 s make 0.3 s", 1, 0.02f, 0.3f, 15},
        {"60 Hz", 1, 1.0f / 60, 0.5f, 30},
        {"half speed", 0.5f, 0.02f, 0.1f, 10},
        {"slow motion", 0.1f, 0.02f, 0.3f, 150},
        {"paused: never", 0, 0.02f, 0.3f, 0},
    });
}

TEST(Sequence, WaitRealtimeIgnoresTheTimeScale) {
    // Here the scale drops out: 0.3 / 0.02 = 15 at any scale, and 1.5 s at 60 Hz takes 90 frames.
    RunWaitCases<WaitRealtime>({
        {"scale 1", 1, 0.02f, 0.3f, 15},
        {"slow motion", 0.1f, 0.02f, 0.3f, 15},
        {"paused", 0, 0.02f, 0.3f, 15},
        {"60 Hz while paused", 0, 1.0f / 60, 1.5f, 90},
    });
}

TEST(Sequence, WaitSecondsHoldsWhilePausedAndGoesOnAfterwards) {
    World w = HostWorld();
    long frame = 0;
    OwnerOf(w).StartSequence(FrameAfter(WaitSeconds{0.3f}, frame, OwnerOf(w)));
    w.Frames(5);  // 0.1 s
    w.runtime.time.SetTimeScale(0);
    w.Frames(100);
    EXPECT_EQ(frame, 0);
    w.runtime.time.SetTimeScale(1);
    w.Frames(10);  // the remaining 0.2 s
    // 5 frames before the pause, 100 during it and 10 after: time already waited is kept, and
    // paused frames add nothing.
    EXPECT_EQ(frame, 115);
}

TEST(Sequence, StopsForGoodWithItsOwnersNode) {
    struct Case {
        const char* what;
        std::function<void(World&)> act;    // between frames 3 and 4
        std::function<void(World&)> after;  // between frames 4 and 5
        int steps;                          // after 7 frames
    };
    auto find = [](World& w, const char* name) -> Node& { return *w.scene().Find(name); };
    // Four steps mean no resume after the act, five mean one more in frame 4, and eight (1 + 7)
    // mean the sequence never stopped.
    const std::vector<Case> cases = {
        {"owner's node switched off, then on", [&](World& w) { find(w, "owner").SetActive(false); },
         [&](World& w) { find(w, "owner").SetActive(true); }, 4},
        {"ancestor switched off, then on", [&](World& w) { find(w, "parent").SetActive(false); },
         [&](World& w) { find(w, "parent").SetActive(true); }, 4},
        {"moved under a switched-off node",
         [&](World& w) {
             find(w, "other").SetActive(false);
             // The owner's own active flag is untouched here; it becomes inactive only through its
             // new parent.
             find(w, "owner").SetParent(&find(w, "other"));
         },
         [&](World& w) { find(w, "other").SetActive(true); }, 4},
        {"switched off and on before it resumes",
         [&](World& w) {
             // The node is active again by the next resume, so checking its state only at that
             // point would miss the switch-off.
             find(w, "owner").SetActive(false);
             find(w, "owner").SetActive(true);
         },
         nullptr, 4},
        // Destruction takes effect at the end of the frame: one more step in that frame.
        {"owner's node destroyed", [&](World& w) { w.scene().Destroy(find(w, "owner")); }, nullptr,
         5},
        {"ancestor destroyed", [&](World& w) { w.scene().Destroy(find(w, "parent")); }, nullptr, 5},
        {"owner component destroyed", [&](World& w) { w.scene().Destroy(OwnerOf(w)); }, nullptr, 5},
        // Not reasons to stop.
        {"another node switched off", [&](World& w) { find(w, "other").SetActive(false); }, nullptr,
         8},
        {"owner component disabled", [&](World& w) { OwnerOf(w).SetEnabled(false); }, nullptr, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w = HostWorld();
        int steps = 0;
        OwnerOf(w).StartSequence(CountSteps(steps));
        w.Frames(3);
        ASSERT_EQ(steps, 4);
        c.act(w);
        w.Frames(1);
        if (c.after) c.after(w);
        w.Frames(3);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(w.scene().runningSequenceCount(), c.steps == 8 ? 1 : 0);
    }
}

TEST(Sequence, SwitchingOffItsOwnNodeRunsToTheNextWaitAndStops) {
    Strings log;
    World w = HostWorld();
    Host& host = OwnerOf(w);
    auto selfStopping = [&log, &host]() -> Sequence {
        log.push_back("a");
        co_await NextFrame();
        // The sequence is running at this moment, so it cannot be cut off on the spot: "b" is
        // still logged, and the wait after it is never resumed, even once the node is active
        // again.
        host.node().SetActive(false);
        log.push_back("b");
        co_await NextFrame();
        log.push_back("c");
    };
    host.StartSequence(selfStopping());
    w.Frames(2);
    host.node().SetActive(true);
    w.Frames(3);
    EXPECT_EQ(log, (Strings{"a", "b"}));
    EXPECT_EQ(w.scene().runningSequenceCount(), 0);
}

TEST(Sequence, DoesNotStartOnAnInactiveOwner) {
    World w = HostWorld();
    w.scene().Find("parent")->SetActive(false);
    int steps = 0;
    // The owner is inactive through its parent, so not even the first step runs, and the start is
    // not kept for later.
    OwnerOf(w).StartSequence(CountSteps(steps));
    EXPECT_EQ(steps, 0);
    w.scene().Find("parent")->SetActive(true);
    w.Frames(3);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(w.scene().runningSequenceCount(), 0);
}

TEST(Sequence, StartedWhileResumingWaitsForTheNextFrame) {
    Strings log;
    World w = HostWorld();
    Host& host = OwnerOf(w);
    auto zeroWait = [&log, &host]() -> Sequence {
        // A wait of zero seconds still suspends: started in frame 1, it is over in frame 2.
        co_await WaitSeconds(0);
        log.push_back("zero wait over f" + std::to_string(host.clock().frameCount()));
    };
    auto starter = [&]() -> Sequence {
        co_await NextFrame();
        host.StartSequence(LogFrames(log, "inner", host));
        host.StartSequence(zeroWait());
    };
    host.StartSequence(starter());
    w.Frames(3);
    // "inner" takes its first step within frame 1 but is not resumed again in that same frame,
    // although it was added while sequences were being resumed. In frame 2 it precedes the zero
    // wait because it was started earlier.
    EXPECT_EQ(log, (Strings{"inner f1", "inner f2", "zero wait over f2", "inner f3"}));
}

TEST(Sequence, ResumesInStartOrder) {
    Strings log;
    World w([](Scene& s) {
        for (const char* name : {"1", "2", "3"})
            s.CreateNode(name).Add<Host>();
    });
    auto host = [&w](const char* name) -> Host& { return *w.scene().Find(name)->Get<Host>(); };
    // Started in another order than the components were created.
    for (const char* name : {"3", "1", "2"})
        host(name).StartSequence(LogFrames(log, name, host(name)));
    // Drops the frame 0 entries that the first steps wrote inside StartSequence.
    log.clear();
    w.Frames(1);
    EXPECT_EQ(log, (Strings{"3 f1", "1 f1", "2 f1"}));
    w.scene().Find("1")->SetActive(false);
    log.clear();
    w.Frames(2);
    // Removing the middle sequence leaves the others in their relative order.
    EXPECT_EQ(log, (Strings{"3 f2", "2 f2", "3 f3", "2 f3"}));
}

// Keeps `token` in its frame for as long as the sequence exists.
Sequence Holding(std::shared_ptr<int> token) {
    for (;;) {
        co_await NextFrame();
        ++*token;
    }
}

TEST(Sequence, StoppedSequenceReleasesWhatItHolds) {
    auto token = std::make_shared<int>(0);
    {
        World w = HostWorld();
        OwnerOf(w).StartSequence(Holding(token));
        Host& other = w.scene().Find("other")->Add<Host>();
        other.StartSequence(Holding(token));
        // One reference is the test's own and one sits in each of the two coroutine frames, so the
        // count shows how many frames are still alive.
        EXPECT_EQ(token.use_count(), 3);
        w.scene().Find("owner")->SetActive(false);
        w.Frames(1);
        EXPECT_EQ(token.use_count(), 2);
        w.runtime.LoadScene(0);
        w.Frames(1);  // the reload ends the other one
        EXPECT_EQ(token.use_count(), 1);
    }
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace Engine
