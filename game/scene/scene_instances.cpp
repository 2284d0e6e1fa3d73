/*
 * Copies the game's static instance pointers into one value and writes such a value back, so that
 * a caller can switch between whole sets of them. Both directions cover the same eleven classes,
 * and one added to only one of them would be lost or overwritten on a switch.
 */
#include "game/scene/scene_instances.h"

#include "game/customize/player_customize.h"
#include "game/feedback/list_audio.h"
#include "game/flow/game_manager.h"
#include "game/player/fever_meter.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"
#include "game/track/ground.h"
#include "game/track/plane_scroll.h"

namespace Project::SceneData {

// Only reads: the statics stay as they are, and an unset one is recorded as unset.
SceneInstances SceneInstances::Current() {
    SceneInstances s;
    s.manager = Flow::GameManager::instance_;
    s.audio = Feedback::ListAudio::instance_;
    s.vibrate = Feedback::Vibration::instance_;
    s.scroll = Track::PlaneScroll::instance_;
    s.ground = Track::Ground::instance_;
    s.score = Scoring::Score::instance_;
    s.gem = Scoring::Gem::instance_;
    s.fever = Player::FeverMeter::instance_;
    s.shop = Customize::PlayerCustomize::instance_;
    s.move = Player::PlayerMove::instance_;
    s.player = Player::PlayerBehavior::instance_;
    return s;
}

// Overwrites each static, even with an unset entry, so nothing of the previous set remains.
void SceneInstances::MakeCurrent() const {
    Flow::GameManager::instance_ = manager;
    Feedback::ListAudio::instance_ = audio;
    Feedback::Vibration::instance_ = vibrate;
    Track::PlaneScroll::instance_ = scroll;
    Track::Ground::instance_ = ground;
    Scoring::Score::instance_ = score;
    Scoring::Gem::instance_ = gem;
    Player::FeverMeter::instance_ = fever;
    Customize::PlayerCustomize::instance_ = shop;
    Player::PlayerMove::instance_ = move;
    Player::PlayerBehavior::instance_ = player;
}

}  // namespace Project::SceneData
