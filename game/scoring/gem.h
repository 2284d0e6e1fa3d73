// Gem: the gem wallet (stored as "gem") and the gems picked up in this run, the wallet
// counter with its bounce, the best-score line, and the finish reward: the finish panel with
// its level and bonus lines and its row of stars, then, on the next button, the count-up in
// which one icon per gem of the run flies into the counter before the scene restarts.
//
// GemIMG is the flying icon; StartCollect is the row of stars, one ControlUIPanel per child.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "engine/curve.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/sequence.h"
#include "engine/ui.h"

namespace Project::SceneData {
struct SceneInstances;
}  // namespace Project::SceneData

namespace Project::Scoring {

class StartCollect;

/// a + b for counts that must never wrap around: clamped to the 32-bit signed range.
inline int SaturatingAdd(int a, int b) {
    int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int>(sum);
}

/// The gem wallet and the finish reward.
class Gem : public Engine::Component {
  public:
    static Gem* instance() { return instance_; }

    // Scene settings.
    /// The wallet counter.
    Engine::Ref<Engine::Label> gemtext;
    /// The plus line written by OnOverPanel.
    Engine::Ref<Engine::Label> bonustext;
    /// x and y scale of the counter's bounce by curve time 0..1 (reads 1 at both ends).
    Engine::Curve scale;
    /// The best-score line.
    Engine::Ref<Engine::Label> highscore;
    /// The flying icon; its root carries a GemIMG.
    const Engine::Template* gemimg = nullptr;
    Engine::NodeRef panel_finish;
    /// The finish panel's plus line; the flying icons start at its height.
    Engine::Ref<Engine::Label> bonus_finish;
    /// The finish panel's level line.
    Engine::Ref<Engine::Label> level_text;
    Engine::Ref<StartCollect> startcollect;
    /// Label text written after the gem counts (the gem picture, e.g. "<sprite=gem>").
    std::string imgGem;
    /// Bounces per second of game time: one bounce lasts 1 / speed seconds.
    float speed = 5;

    /// Gems picked up in this run.
    int bonus = 0;

    /// The wallet: gems owned, including those picked up in this run.
    int Length() const { return length; }
    void Length(int value) { length = value; }
    /// Adds `delta` gems to the wallet. This is where the wallet saturates: it stops at the
    /// 32-bit limits instead of wrapping around, so a full wallet stays full.
    void AddLength(int delta) { length = SaturatingAdd(length, delta); }
    /// The number the counter shows during the count-up (the wallet loaded at start).
    int currentGem() const { return currentGem_; }
    /// The bounce clock shared by all running bounces, seconds of game time.
    float time() const { return time_; }

    /// Shows the wallet on the counter.
    void UpdateGemUI();
    /// Banks the wallet and shows the run's bonus on the plus line.
    void OnOverPanel();
    /// Shows the finish panel, banks the wallet, fills the bonus and level lines and reveals
    /// one star per remaining life.
    void OnFinishPanel();
    /// Starts the count-up (the finish panel's next button).
    void IncreaseGem();

    void Awake() override { instance_ = this; }
    void Start() override;
    void OnDestroy() override {
        if (instance_ == this) instance_ = nullptr;
    }

  protected:
    // The wallet ("length"): every gem owned, the stored "gem" and this run's pickups.
    int length = 0;

  private:
    Engine::Sequence AnimGem();
    Engine::Sequence AddGemUI();
    void FlyIcon();
    std::string PlusLine() const;

    int currentGem_ = 0;
    float time_ = 0;
    friend struct SceneData::SceneInstances;  // swaps the instance with another scene's
    inline static Gem* instance_ = nullptr;
};

/// The flying gem icon of the count-up.
class GemIMG : public Engine::Component {
  public:
    /// The world position the icon flies to.
    Engine::Vec3 setpos() const { return setpos_; }
    void setpos(Engine::Vec3 target) { setpos_ = target; }

    /// Covers 7 x frame delta of the remaining distance each frame; once within 1 unit of
    /// the target the icon's node is destroyed.
    Engine::Sequence MoveGemToIcon();

  private:
    Engine::Vec3 setpos_{0, 0, 0};
};

/// The row of stars: each child carries a ControlUIPanel.
class StartCollect : public Engine::Component {
  public:
    /// Opens the first `index` stars one by one, writing each star's index to the debug
    /// log, 0.5 s of real time and one frame apart.
    Engine::Sequence SetStartPoint(int index);
};

}  // namespace Project::Scoring
