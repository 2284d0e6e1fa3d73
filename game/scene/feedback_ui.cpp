/*
 * Builds the hidden nodes a run's feedback works with and hands them to one RunFeedback component:
 * a spark burst, two full-screen pictures, a banner and a line of text for each end card. A
 * second, separate function makes the score label dodge the opening ahead. Both expect the
 * interface to be built already, and leave out whatever depends on an interface part that is
 * absent.
 */
#include "game/scene/feedback_ui.h"

#include "game/player/player_behavior.h"
#include "game/scene/scene_parts.h"
#include "game/scene/ui_parts.h"
#include "game/track/block_opening.h"
#include "game/ui/score_dodge.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

// A full-screen picture that takes no taps, inactive until the feedback shows it.
Image& Overlay(Scene& scene, const char* name, Node& canvas, const char* sprite, int layer) {
    Node& node = MakeRect(scene, name, canvas, Fill());
    // Alpha starts at 0, so activating the node is not enough to show the picture; its colour must
    // be raised too.
    Image& image = AddImage(node, sprite, Color{1, 1, 1, 0});
    node.SetActive(false);
    node.SetSiblingIndex(layer);
    return image;
}

// A line of what the run earned on an end card, inactive until the card opens.
Label& EarnedLine(Scene& scene, const char* name, Node& window, Vec2 at) {
    Label& line = MakeLabel(scene, name, window, At(kCentre, at, Vec2(760, 120)), "", 80, kInk);
    line.node().SetActive(false);
    return line;
}

}  // namespace

Feedback::RunFeedback& BuildFeedback(Scene& scene, const Interface& ui, Node& camera, Node& rig,
                                     NodeRef ghost) {
    scene.BeginBuild();  // the effect is set up before its Awake would play it
    Node& host = Make(scene, "Feedback");
    Node& sparks = Make(scene, "HitSparks", &host);
    auto& fx = sparks.Add<ParticleEffect>();
    fx.playOnAwake = false;
    fx.duration = 0.6f;
    fx.burst = 16;
    fx.speed = 6.5f;
    fx.gravity = 9;
    fx.size = 0.22f;
    fx.emitBox = Vec3(0.3f, 0.4f, 0.3f);
    fx.palette = {Color{1, 0.95f, 0.6f, 1}, Color{1, 0.55f, 0.2f, 1}, Color{1, 1, 1, 1},
                  Color{1, 0.3f, 0.25f, 1}};
    // Reads the palette, so it has to come after the palette is filled.
    fx.color = fx.palette[0];

    auto& feedback = host.Add<Feedback::RunFeedback>();
    feedback.sparks = &fx;
    feedback.camera = camera.ref();
    feedback.cameraRig = rig.ref();
    feedback.ghost = ghost;

    Node* canvas = ui.canvas.get();
    // Sparks, camera, rig and ghost are already set, so the component is returned without its
    // canvas parts. This exit needs its own EndBuild to close the BeginBuild above.
    if (!canvas) {
        scene.EndBuild();
        return feedback;
    }
    feedback.flash = &Overlay(scene, "Flash", *canvas, "white", 0);
    feedback.vignette = &Overlay(scene, "Vignette", *canvas, "vignette", 1);
    if (Node* pause = ui.btnpause.get(); pause && pause->parent()) {
        Label& banner = MakeLabel(scene, "FeverBanner", *canvas,
                                  At(kCentre, Vec2(0, 430), Vec2(900, 220)), "", 170, kGold);
        banner.node().SetActive(false);
        // Places the banner directly after the pause button's parent, so it draws over that parent
        // but under later siblings.
        banner.node().SetSiblingIndex(pause->parent()->siblingIndex() + 1);
        feedback.banner = &banner;
    }
    if (Node* over = ui.panel_over.get())
        feedback.overLine = &EarnedLine(scene, "OverLine", *over, Vec2(0, 80));
    if (Node* fail = ui.panel_fail.get())
        if (Node* window = fail->FindChild("FailWindow")) {
            // Window and line are set together, so neither is set when the panel has no
            // FailWindow.
            feedback.failWindow = window->ref();
            feedback.failLine = &EarnedLine(scene, "FailLine", *window, Vec2(0, 40));
        }
    scene.EndBuild();
    return feedback;
}

// The next opening is the one at the block the ghost stands at: its four corners in the
// world.
void KeepScoreClear(Scene& /*scene*/, const Interface& ui, Node& camera) {
    Scoring::Score* score = ui.score.get();
    if (!score) return;
    auto& dodge = score->node().Add<Ui::ScoreDodge>();
    dodge.camera = camera.ref();
    dodge.label = score->scoretext;
    // Captures nothing and looks up the player and its target on each call, so the answer follows
    // the current block. No player, target or BlockOpening gives nullopt.
    dodge.nextOpening = []() -> std::optional<std::array<Vec3, 4>> {
        Player::PlayerBehavior* player = Player::PlayerBehavior::instance();
        const Node* block = player ? player->currentTarget().get() : nullptr;
        const auto* opening = block ? block->Get<Track::BlockOpening>() : nullptr;
        if (!opening) return std::nullopt;
        const Mat4& world = block->worldMatrix();
        // The opening is centred on the block's local x and rises from its local y = 0. Width 2
        // and height 3 on an unrotated, unscaled block at (0, 0, 40) give x from -1 to 1 and y
        // from 0 to 3, all at z = 40.
        const float x = opening->width / 2, y = opening->height;
        return std::array<Vec3, 4>{Vec3(world * Vec4(-x, 0, 0, 1)), Vec3(world * Vec4(x, 0, 0, 1)),
                                   Vec3(world * Vec4(-x, y, 0, 1)), Vec3(world * Vec4(x, y, 0, 1))};
    };
}

}  // namespace Project::SceneData
