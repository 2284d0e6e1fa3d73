#include "game/scene/interface.h"

#include <string>

#include "game/flow/game_manager.h"
#include "game/scene/ui_parts.h"
#include "game/ui/control_ui_panel.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

// The HUD's own colours: the fever bar's track and the gems.
constexpr Color kTrack{0.16f, 0.13f, 0.30f, 0.35f};
constexpr Color kGemBlue{0.30f, 0.86f, 1, 1};

// One life: an empty heart whose child 0 is the full heart. The icons line up from the
// left edge of the health bar by their place in it.
void BuildHealIcon(Node& root) {
    Placement p = At(Vec2(0, 0.5f), Vec2(0), Vec2(105, 105), Vec2(0, 0.5f));
    p.position.x = static_cast<float>(root.siblingIndex()) * 120.0f;
    AddRect(root, p);
    AddImage(root, "heart", kSlot);
    Node& life = root.scene().CreateNode("Life", &root);
    AddRect(life, Fill());
    AddImage(life, "heart", kCoral);
}

// The copy is placed by world position, which the rect node takes over at the next layout.
void BuildGemIcon(Node& root) {
    auto& rect = root.Add<RectNode>();
    rect.sizeDelta = Vec2(80, 80);
    AddImage(root, "gem", kGemBlue);
    root.Add<Scoring::GemIMG>();
}

const Template kHealIcon{"HealIcon", {}, BuildHealIcon};
const Template kGemIcon{"GemFly", {}, BuildGemIcon};

struct Hud {
    Node* pause;
    Node* fever;
    Label* level;
    Node* health;
    Scoring::Score* score;
    Label* scoreText;
    Label* highscore;
};

// Top row: pause (left), level (centre), gem counter (right, on the top bar). Below them:
// the lives under the pause button, the fever bar under the level, the best score under the
// gem counter, and the score in large type under the lives.
Hud BuildHud(Scene& scene, Node& canvas) {
    Node& hud = MakeRect(scene, "HUD", canvas, Fill());
    Hud out{};
    Button& pause = MakeButton(scene, "BtnPause", hud,
                               At(kTopLeft, Vec2(40, -40), Vec2(150, 150), kTopLeft), kSky, "", 80);
    out.pause = &pause.node();
    AddImage(MakeRect(scene, "BtnPauseIcon", *out.pause, At(kCentre, Vec2(0), Vec2(70, 70))),
             "pause", kWhite);

    out.level = &MakeLabel(scene, "LevelText", hud, At(kTop, Vec2(0, -95), Vec2(400, 100)),
                           "Level 0", 64, kInk);

    Node& fever = MakeRect(scene, "FeverBar", hud, At(kTop, Vec2(0, -185), Vec2(400, 44)));
    AddImage(fever, "bar_round", kTrack);
    Node& fill = MakeRect(scene, "FeverFill", fever, Fill(6));
    AddImage(fill, "bar_round", kWhite).fillAmount = 0;
    out.fever = &fever;

    out.health =
        &MakeRect(scene, "HealthBar", hud, At(kTopLeft, Vec2(40, -215), Vec2(345, 105), kTopLeft));
    out.highscore = &MakeLabel(scene, "HighScore", hud,
                               At(kTopRight, Vec2(-40, -215), Vec2(400, 100), kTopRight),
                               "<size=50>Best -</size>", 50, kInk, TextAlign::Right);

    // The score stands at the left under the lives, clear of the middle of the screen where
    // the next opening comes towards the runner.
    Node& board =
        MakeRect(scene, "ScoreBoard", hud, At(kTopLeft, Vec2(45, -335), Vec2(240, 170), kTopLeft));
    out.score = &board.Add<Scoring::Score>();
    board.Add<Ui::ControlUIPanel>();
    out.scoreText = &MakeLabel(scene, "ScoreText", board, Fill(), "0", 170, kInk, TextAlign::Left);
    return out;
}

// The end panels' headline ("Game Over!!!" or "Score: N") is one label that both end panels
// show: it lies on the canvas above them, where each window keeps a row free for it, 380
// units below the screen's centre. Both windows fill the lower part of the screen, so the
// character shows above them. It starts with no text, so it shows nothing until an ending
// writes it.
constexpr Vec2 kHeadlineAt{0, -380};

struct OverPanel {
    Node* shade;
    Node* window;
    Label* bonus;
    Button* restart;
    Label* restartText;
};

// The window's top row (200 above the centre) is left to the headline.
OverPanel BuildOverPanel(Scene& scene, Node& canvas) {
    OverPanel out{};
    out.shade = &MakeShade(scene, "OverShade", canvas);
    out.window =
        &MakeWindow(scene, "PanelOver", canvas, kHeadlineAt - Vec2(0, 200), Vec2(860, 620));
    out.bonus =
        &MakeLabel(scene, "BonusOver", *out.window, At(kCentre, Vec2(0, 40), Vec2(600, 110)),
                   std::string("+0") + kGemPicture, 80, kInk);
    out.restart = &MakeButton(scene, "BtnRestart", *out.window,
                              At(kBottom, Vec2(0, 170), Vec2(520, 170)), kSky, "Restart", 80);
    out.restart->node().Add<Flow::SceneRestart>();
    out.restartText = out.restart->node().child(0).Get<Label>();
    out.shade->SetActive(false);
    out.window->SetActive(false);
    out.bonus->node().SetActive(false);
    return out;
}

struct FailPanel {
    Node* panel;
    Button* retry;
};

FailPanel BuildFailPanel(Scene& scene, Node& canvas) {
    Node& panel = MakeShade(scene, "PanelFail", canvas);
    Node& window = MakeWindow(scene, "FailWindow", panel, Vec2(0, 60), Vec2(860, 760));
    MakeLabel(scene, "FailText", window, At(kTop, Vec2(0, -170), Vec2(760, 160)), "Oops! You fell",
              96, kCoral);
    Button& retry = MakeButton(scene, "BtnRetry", window, At(kBottom, Vec2(0, 170), Vec2(520, 170)),
                               kMint, "Retry", 80);
    panel.SetActive(false);
    return {&panel, &retry};
}

struct FinishPanel {
    Node* panel;
    Label* level;
    Label* bonus;
    Scoring::StartCollect* stars;
    Node* next;
};

// A star slot shows a pale star; its child pops in the gold star when the slot opens.
void BuildStar(Scene& scene, Node& row, int index, Vec2 position, float size) {
    std::string name = "Star" + std::to_string(index);
    Node& slot = MakeRect(scene, name, row, At(kCentre, position, Vec2(size)));
    AddImage(slot, "star", kSlot);
    Node& gold = MakeRect(scene, name + "Gold", slot, Fill());
    AddImage(gold, "star", kGold);
    gold.SetActive(false);
    auto& panel = slot.Add<Ui::ControlUIPanel>();
    panel.panels = {gold.Get<RectNode>()};
    panel.sizeX = panel.sizeY = panel.sizeZ = PanelPop();
}

// From the top: the title, the level, the headline's row (the score), the stars, the gems
// of the run and the next button. The window fills the lower part of the screen, so that
// the character cheering at the finish shows above it, its face to the camera.
FinishPanel BuildFinishPanel(Scene& scene, Node& canvas) {
    FinishPanel out{};
    Node& panel = MakeShade(scene, "PanelFinish", canvas);
    Node& window =
        MakeWindow(scene, "FinishWindow", panel, kHeadlineAt - Vec2(0, 180), Vec2(900, 780));
    MakeLabel(scene, "FinishTitle", window, At(kTop, Vec2(0, -45), Vec2(800, 80)),
              "Level Complete!", 72, kInk);
    out.level = &MakeLabel(scene, "LevelFinishText", window, At(kTop, Vec2(0, -115), Vec2(700, 60)),
                           "Level 0", 54, kInk);
    Node& row = MakeRect(scene, "Stars", window, At(kCentre, Vec2(0, 15), Vec2(700, 190)));
    out.stars = &row.Add<Scoring::StartCollect>();
    BuildStar(scene, row, 0, Vec2(-200, -12), 150);
    BuildStar(scene, row, 1, Vec2(0, 12), 175);
    BuildStar(scene, row, 2, Vec2(200, -12), 150);
    out.bonus = &MakeLabel(scene, "BonusFinish", window, At(kCentre, Vec2(0, -120), Vec2(600, 80)),
                           std::string("+0") + kGemPicture, 70, kInk);
    out.next = &MakeButton(scene, "BtnNext", window, At(kBottom, Vec2(0, 85), Vec2(460, 130)),
                           kMint, "Next", 70)
                    .node();
    out.panel = &panel;
    panel.SetActive(false);
    return out;
}

struct Wallet {
    Scoring::Gem* gem;
    Label* text;
};

Wallet BuildWallet(Scene& scene, Node& canvas) {
    Node& top = MakeRect(scene, "TopBar", canvas, Fill());
    Node& counter =
        MakeRect(scene, "GemCounter", top, At(kTopRight, Vec2(-180, -100), Vec2(280, 120)));
    auto& gem = counter.Add<Scoring::Gem>();
    Placement text{Vec2(0), Vec2(1), Vec2(-55, 0), Vec2(-110, 0), kCentre};
    Label& label = MakeLabel(scene, "GemText", counter, text, "0", 80, kInk, TextAlign::Right);
    Node& icon = MakeRect(scene, "GemIcon", counter, At(Vec2(1, 0.5f), Vec2(-50, 0), Vec2(90, 90)));
    AddImage(icon, "gem", kGemBlue);
    return {&gem, &label};
}

}  // namespace

Curve PanelPop() {
    return Curve::Pop();
}

Curve ScoreBounce() {
    return Curve({{0, 1, 0, 0}, {0.35f, 1.35f, 0, 0}, {1, 1, 0, 0}});
}

Curve GemBounce() {
    return Curve({{0, 1, 0, 0}, {0.4f, 1.25f, 0, 0}, {1, 1, 0, 0}});
}

Interface BuildInterface(Scene& scene) {
    scene.BeginBuild();
    Node& canvas = scene.CreateNode("Canvas");
    canvas.Add<Canvas>();
    canvas.Add<UiInput>();

    Hud hud = BuildHud(scene, canvas);
    OverPanel over = BuildOverPanel(scene, canvas);
    FailPanel fail = BuildFailPanel(scene, canvas);
    FinishPanel finish = BuildFinishPanel(scene, canvas);
    Label& headline = MakeLabel(scene, "OverText", canvas, At(kCentre, kHeadlineAt, Vec2(760, 120)),
                                "", 96, kCoral);
    Wallet wallet = BuildWallet(scene, canvas);

    Scoring::Score& score = *hud.score;
    score.sizeY = ScoreBounce();
    score.scoretext = hud.scoreText;
    score.overtext = &headline;
    score.btntext = over.restartText;
    score.btnNext = finish.next;

    auto& overPanel = *score.node().Get<Ui::ControlUIPanel>();
    SetUpPopup(overPanel, *over.window, *over.shade);
    overPanel.panels.push_back(headline.node().Get<RectNode>());  // pops in with the window

    Scoring::Gem& gem = *wallet.gem;
    gem.gemtext = wallet.text;
    gem.bonustext = over.bonus;
    gem.scale = GemBounce();
    gem.highscore = hud.highscore;
    gem.gemimg = &kGemIcon;
    gem.panel_finish = finish.panel;
    gem.bonus_finish = finish.bonus;
    gem.level_text = finish.level;
    gem.startcollect = finish.stars;
    gem.imgGem = kGemPicture;

    over.restart->onClick.push_back(Bind(gem, &Scoring::Gem::OnOverPanel));
    auto& retryScene = fail.retry->node().Add<Flow::SceneRestart>();
    fail.retry->onClick.push_back(Bind(gem, &Scoring::Gem::OnOverPanel));
    fail.retry->onClick.push_back(Bind(retryScene, &Flow::SceneRestart::OnRestartScene));
    scene.EndBuild();

    Interface ui;
    ui.canvas = &canvas;
    ui.btnpause = hud.pause;
    ui.panel_fail = fail.panel;
    ui.panel_finish = finish.panel;
    ui.panel_over = over.window;
    ui.healbar = hud.health;
    ui.healIMG = &kHealIcon;
    ui.gemimg = &kGemIcon;
    ui.feverBar = hud.fever;
    ui.levelText = hud.level;
    ui.score = &score;
    ui.gem = &gem;
    return ui;
}

}  // namespace Project::SceneData
