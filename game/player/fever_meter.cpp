/*
 * Keeps the meter's count and runs the fever it sets off. The setter updates the bar and hands
 * over to FeverCountdown once the count passes 6; the player's fever flag then blocks the setter
 * until the countdown clears it. The countdown ends the boost first and slows the clock
 * afterwards.
 */
#include "game/player/fever_meter.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/feedback/list_audio.h"
#include "game/feedback/run_feedback.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/track/ground.h"

namespace Project::Player {

using namespace Engine;

namespace {
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
}  // namespace

// Null when the node has no child or its first child has no Image; the count and the fever work
// without a bar.
Image* FeverMeter::bar() const {
    return node().childCount() > 0 ? node().child(0).Get<Image>() : nullptr;
}

void FeverMeter::feverStack(int value) {
    PlayerBehavior* player = PlayerBehavior::instance();
    if (player->fever) return;
    stack = value;
    if (Image* img = bar())
        img->fillAmount = static_cast<float>(stack) / static_cast<float>(maxStack);
    if (stack > 6) {
        // Raised before the sequence starts, so a further count cannot start a second countdown
        // and add the boost twice.
        player->fever = true;
        if (Feedback::ListAudio* audio = Feedback::ListAudio::instance()) audio->OnFeverStart();
        if (Feedback::RunFeedback* fx = Feedback::RunFeedback::instance()) fx->OnFeverStart();
        StartSequence(FeverCountdown());
    }
}

Sequence FeverMeter::FeverCountdown() {
    if (auto* ground = Track::Ground::instance()) ground->ResetPlayerSpeed();
    if (Image* img = bar()) img->color = kRed;
    float time = 0;
    PlayerMove& move = *PlayerMove::instance();
    move.Speed(move.Speed() + 20);
    while (time < 4) {
        if (clock().timeScale() > 0) {
            time += clock().deltaTime();
            // Runs from full to empty: after 1 s the fill is 0.75, after 3 s it is 0.25.
            if (Image* img = bar()) img->fillAmount = (4 - time) * 0.25f;
        }
        co_await NextFrame();
    }
    move.Speed(move.Speed() - 20);
    runtime().log.Write(FormatNumber(move.Speed()));
    // Emptied before the flag drops, so counting starts again from 0, already during the slow
    // second.
    stack = 0;
    if (Image* img = bar()) {
        img->fillAmount = 0;
        img->color = kWhite;
    }
    PlayerBehavior::instance()->fever = false;
    if (Feedback::RunFeedback* fx = Feedback::RunFeedback::instance()) fx->OnFeverEnd();
    clock().SetTimeScale(0.5f);
    co_await WaitRealtime(1);
    clock().SetTimeScale(1);
}

}  // namespace Project::Player
