// Tests of the settings toggles in the real game scene: a stored key turns its toggle off at
// start, and the toggle's handler silences the feedback and writes 1 again; a fresh install
// writes nothing; switching on deletes the key; the choice survives a scene reload and a
// restart on a real store file.
#include "game/ui/game_setting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/store_sqlite.h"
#include "engine/ui.h"
#include "game/base/keys.h"
#include "game/feedback/list_audio.h"
#include "game/scene/game_scene.h"
#include "game/ui/control_ui_panel.h"
#include "tests/support/game_fixture.h"
#include "tests/support/process.h"

namespace {

using namespace Engine;
using Project::Feedback::ListAudio;
using Project::Feedback::Vibration;
using Project::Ui::ControlUIPanel;

constexpr float kFrame = 1.0f / 16;
const char* const kSound = "disablesound";
const char* const kHaptic = "disablehaptic";

// Looks the toggle up afresh on each call, so the tests can ask again after a scene reload. The
// named node must exist in the running scene and carry a Toggle.
Toggle& ToggleOf(Runner& r, const char* name) {
    return *r.scene().Find(name)->Get<Toggle>();
}

// Returns void because the ASSERT macros leave a function with a bare return. A failed check
// therefore ends this helper only, and the calling test carries on after it.
void Tap(Runner& r, const char* name) {
    std::optional<Vec2> at = ScreenCentre(*r.scene().Find(name));
    ASSERT_TRUE(at.has_value()) << name << " is not on screen";
    ASSERT_EQ(HitTestNode(r.scene(), *at), r.scene().Find(name)) << name << " is covered";
    // The release repeats the point of the press, one frame later, so a tap takes two frames, or
    // 1/8 s.
    r.Frame(kFrame, [&](Input& in) { in.PointerDown(*at); });
    r.Frame(kFrame, [&](Input& in) { in.PointerUp(*at); });
}

// Opens the settings panel from the menu and lets it finish growing.
void OpenSettings(Runner& r) {
    Tap(r, "BtnSettings");
    ControlUIPanel& panel = *r.scene().Find("PanelSettings")->Get<ControlUIPanel>();
    // The cap of 80 frames, 5 s at 1/16 s each, turns a panel that never opens into a failed check
    // instead of an endless loop.
    for (int i = 0; i < 80 && !panel.isOpen(); ++i)
        r.Frame(kFrame);
    ASSERT_TRUE(panel.isOpen());
}

TEST(GameSetting, StoredKeysTurnTheirTogglesOffAtStart) {
    using Setup = std::function<void(SettingsStore&)>;
    // `soundOn` and `hapticOn` are the toggle states expected after start; the stop flags and the
    // presence of the keys are checked as their opposites.
    struct Case {
        const char* what;
        Setup setup;
        bool soundOn, hapticOn;
    };
    const std::vector<Case> cases = {
        {"fresh install", [](SettingsStore&) {}, true, true},
        {"sound off", [](SettingsStore& s) { s.SetInt(kSound, 1); }, false, true},
        {"a key holding 0 still means off", [](SettingsStore& s) { s.SetInt(kSound, 0); }, false,
         true},
        {"any value, even a string", [](SettingsStore& s) { s.SetString(kHaptic, "no"); }, true,
         false},
        {"both off",
         [](SettingsStore& s) {
             s.SetInt(kSound, 7);
             s.SetInt(kHaptic, 1);
         },
         false, false},
    };
    for (const Case& c : cases) {
        TestSupport::Fixture f;
        // The store has to be filled before the scene loads, because the keys are expected to take
        // effect at start. Each case has its own fixture, so no key leaks into the next one.
        c.setup(f.store());
        f.Load();
        f.Frames(1, kFrame);
        EXPECT_EQ(ToggleOf(f.runner(), "ToggleSound").isOn(), c.soundOn) << c.what;
        EXPECT_EQ(ToggleOf(f.runner(), "ToggleHaptic").isOn(), c.hapticOn) << c.what;
        EXPECT_EQ(ListAudio::instance()->isStop, !c.soundOn) << c.what << ": from the first frame";
        EXPECT_EQ(Vibration::instance()->isStop, !c.hapticOn) << c.what;
        // The handler ran: an "off" key holds 1 now, whatever it held; an "on" key was never
        // written.
        for (auto [key, on] : {std::pair{kSound, c.soundOn}, std::pair{kHaptic, c.hapticOn}}) {
            EXPECT_EQ(f.store().HasKey(key), !on) << c.what << " " << key;
            if (!on) {
                // In the "both off" case the sound key went in as 7 and must read 1 here; in the
                // string case "no" must have become the integer 1.
                EXPECT_EQ(f.store().Get(key), SettingsStore::Value(1)) << c.what << " " << key;
            }
        }
    }
}

TEST(GameSetting, SwitchingOffStoresOneAndSwitchingOnDeletesTheKey) {
    struct Case {
        const char* toggle;
        const char* key;
        // A function and not a flag, because the table is built before a fixture of this test
        // loads its scene: `instance()` has to be asked at the moment of the check.
        std::function<bool()> silenced;
    };
    const std::vector<Case> cases = {
        {"ToggleSound", kSound, [] { return ListAudio::instance()->isStop; }},
        {"ToggleHaptic", kHaptic, [] { return Vibration::instance()->isStop; }},
    };
    for (const Case& c : cases) {
        TestSupport::Fixture f;
        f.Load();
        f.Frames(1, kFrame);
        OpenSettings(f.runner());
        Tap(f.runner(), c.toggle);
        EXPECT_FALSE(ToggleOf(f.runner(), c.toggle).isOn()) << c.toggle;
        EXPECT_TRUE(c.silenced()) << c.toggle;
        EXPECT_EQ(f.store().Get(c.key), SettingsStore::Value(1)) << c.toggle;
        // The settings panel is still open from the first tap, so the second needs no new opening.
        Tap(f.runner(), c.toggle);
        EXPECT_TRUE(ToggleOf(f.runner(), c.toggle).isOn()) << c.toggle;
        EXPECT_FALSE(c.silenced()) << c.toggle;
        EXPECT_FALSE(f.store().HasKey(c.key)) << c.toggle << ": deleted, never 0";
    }
}

TEST(GameSetting, SilencedVibrationAsksForNone) {
    TestSupport::Fixture f;
    f.store().SetInt(kHaptic, 1);
    f.Load();
    f.Frames(1, kFrame);
    // Compared as a difference, so requests made while the scene was starting do not matter.
    int before = f.runtime().haptics.count();
    Vibration::instance()->Vibrate();
    EXPECT_EQ(f.runtime().haptics.count(), before);
}

// The game's runtime over a store file: opening it again is a restart of the game.
class StoreFileGame {
  public:
    // Brings the game to the state the fixture tests start from: scene loaded and one frame run,
    // so the stored keys have already acted on the toggles when the constructor returns.
    explicit StoreFileGame(const std::string& path)
        : store_(SqliteSettingsStore::Open(path).store),
          runtime_(*store_, assets_),
          runner_(runtime_, Project::SceneData::Scenes(data_)) {
        data_.levels = TestSupport::OneLevel();
        runner_.Load(Project::SceneData::kGameScene);
        runner_.Frame(kFrame);
    }
    Runner& runner() { return runner_; }
    Runtime& runtime() { return runtime_; }
    SettingsStore& store() { return *store_; }

  private:
    // The order of these members matters. The runtime is built on the store and the assets, and
    // the runner on the runtime and the data, so each must be declared after what it uses;
    // destruction runs the other way and takes the store last.
    std::unique_ptr<SqliteSettingsStore> store_;
    EmbeddedAssets assets_{nullptr};
    Project::SceneData::GameData data_;
    Runtime runtime_;
    Runner runner_;
};

// Three games use one file in turn. The braces destroy each game, and its store with it, before
// the next opens the path, so a later game can know the choice only from the file.
TEST(GameSetting, TheChoiceSurvivesAReloadAndARestartOnAStoreFile) {
    TestSupport::TempDir dir;
    const std::string path = dir / "settings.db";
    {
        StoreFileGame game(path);
        OpenSettings(game.runner());
        Tap(game.runner(), "ToggleSound");
        game.runtime().LoadScene(Project::SceneData::kGameScene);  // what a restart does
        game.runner().Frame(kFrame);
        // The constructor's load counts as 1 and the requested one as 2, which shows that the
        // frame above carried the request out. One more frame then runs before the new scene's
        // toggles are read.
        ASSERT_EQ(game.runner().loads(), 2);
        game.runner().Frame(kFrame);
        EXPECT_FALSE(ToggleOf(game.runner(), "ToggleSound").isOn()) << "after the reload";
        EXPECT_TRUE(ToggleOf(game.runner(), "ToggleHaptic").isOn());
        EXPECT_TRUE(ListAudio::instance()->isStop);
    }
    {
        StoreFileGame game(path);
        EXPECT_FALSE(ToggleOf(game.runner(), "ToggleSound").isOn()) << "after a restart";
        EXPECT_TRUE(ListAudio::instance()->isStop);
        EXPECT_EQ(game.store().Get(kSound), SettingsStore::Value(1));
        OpenSettings(game.runner());
        Tap(game.runner(), "ToggleSound");
    }
    StoreFileGame game(path);
    EXPECT_FALSE(game.store().HasKey(kSound)) << "switching on deleted the key from the file";
    EXPECT_TRUE(ToggleOf(game.runner(), "ToggleSound").isOn());
    EXPECT_FALSE(ListAudio::instance()->isStop);
}

}  // namespace

namespace {

TEST(GameSettingEndless, TheStoredChoiceHoldsInTheEndlessSceneToo) {
    TestSupport::Fixture f;
    // Written through the game's own key constants, where the tests above spell the key names out.
    f.store().SetInt(Project::Base::StoreKey::kDisableSound, 1);
    f.store().SetInt(Project::Base::StoreKey::kDisableHaptic, 1);
    f.Load(Project::SceneData::kEndlessScene);
    f.Frames(1);
    // Asserted first, so that a scene without the audio list stops the test here and the next line
    // has an object to read.
    ASSERT_NE(Project::Feedback::ListAudio::instance(), nullptr);
    EXPECT_TRUE(Project::Feedback::ListAudio::instance()->isStop);
    EXPECT_TRUE(Project::Feedback::Vibration::instance()->isStop);
}

}  // namespace
