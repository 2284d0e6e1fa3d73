/*
 * Turns a count into a timed speed boost. The setter stores the count, fills the bar and, past the
 * threshold, raises the player's fear flag and starts FearCd, which runs on across frames. While
 * the flag is up the setter drops new values, until the sequence lowers it.
 */
#include "game/player/fear.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/feedback/list_audio.h"
#include "game/feedback/run_feedback.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/track/ground.h"

namespace Project::UI {

using namespace Engine;
using Player::PlayerBehavior;
using Player::PlayerMove;

namespace {
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};
}  // namespace

Image* Fear::bar() const {
    return node().childCount() > 0 ? node().child(0).Get<Image>() : nullptr;
}

void Fear::fearStack(int value) {
    PlayerBehavior* player = PlayerBehavior::instance();
    if (player->fear) return;
    fear = value;
    if (Image* img = bar())
        img->fillAmount = static_cast<float>(fear) / static_cast<float>(maxfear);
    // A count of 6 leaves the bar at 6/7; 7 fills it and starts the fever.
    if (fear > 6) {
        player->fear = true;
        if (Game::ListAudio* audio = Game::ListAudio::instance()) audio->OnFeverStart();
        if (Game::RunFeedback* fx = Game::RunFeedback::instance()) fx->OnFeverStart();
        StartSequence(FearCd());
    }
}

Sequence Fear::FearCd() {
    if (auto* ground = Game::Ground::instance()) ground->ResetPlayerSpeed();
    if (Image* img = bar()) img->color = kRed;
    float time = 0;
    PlayerMove& move = *PlayerMove::instance();
    // Added to the current speed and later subtracted, not restored from a saved value, so other
    // speed changes made meanwhile survive.
    move.Speed(move.Speed() + 20);
    while (time < 4) {
        // While the clock is stopped the loop keeps yielding, but neither the four seconds nor the
        // bar moves.
        if (clock().timeScale() > 0) {
            time += clock().deltaTime();
            if (Image* img = bar()) img->fillAmount = (4 - time) * 0.25f;
        }
        co_await NextFrame();
    }
    move.Speed(move.Speed() - 20);
    runtime().log.Write(FormatNumber(move.Speed()));
    fear = 0;
    if (Image* img = bar()) {
        img->fillAmount = 0;
        img->color = kWhite;
    }
    PlayerBehavior::instance()->fear = false;
    if (Game::RunFeedback* fx = Game::RunFeedback::instance()) fx->OnFeverEnd();
    clock().SetTimeScale(0.5f);
    // Real time, because at half speed a game second would last two.
    co_await WaitRealtime(1);
    clock().SetTimeScale(1);
}

}  // namespace Project::UI
