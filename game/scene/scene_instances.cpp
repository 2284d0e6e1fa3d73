#include "game/scene/scene_instances.h"

#include "game/customize/player_customize.h"
#include "game/feedback/list_audio.h"
#include "game/flow/game_manager.h"
#include "game/player/fear.h"
#include "game/player/player_behavior.h"
#include "game/player/player_move.h"
#include "game/scoring/gem.h"
#include "game/scoring/score.h"
#include "game/track/ground.h"
#include "game/track/plane_scroll.h"

namespace Project::Game {

SceneInstances SceneInstances::Current() {
    SceneInstances s;
    s.manager = GameManager::instance_;
    s.audio = ListAudio::instance_;
    s.vibrate = Virbrate::instance_;
    s.scroll = PlaneScroll::instance_;
    s.ground = Ground::instance_;
    s.score = UI::Score::instance_;
    s.gem = UI::Gem::instance_;
    s.fever = UI::Fear::instance_;
    s.shop = UI::PlayerCustomize::instance_;
    s.move = Player::PlayerMove::instance_;
    s.player = Player::PlayerBehavior::instance_;
    return s;
}

void SceneInstances::MakeCurrent() const {
    GameManager::instance_ = manager;
    ListAudio::instance_ = audio;
    Virbrate::instance_ = vibrate;
    PlaneScroll::instance_ = scroll;
    Ground::instance_ = ground;
    UI::Score::instance_ = score;
    UI::Gem::instance_ = gem;
    UI::Fear::instance_ = fever;
    UI::PlayerCustomize::instance_ = shop;
    Player::PlayerMove::instance_ = move;
    Player::PlayerBehavior::instance_ = player;
}

}  // namespace Project::Game
