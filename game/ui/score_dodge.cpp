/*
 * Each frame projects the four corners from nextOpening to a pixel rectangle and, when the node's
 * own rectangle meets it, flips the node to the mirrored side of the screen, provided that side is
 * clear. The node then stays there until an opening meets it again. Without a camera, a callback,
 * corners or either rectangle, it keeps its place.
 */
#include "game/ui/score_dodge.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/input.h"

namespace Project::Ui {

using namespace Engine;

namespace {

bool Meet(const ScreenRect& a, const ScreenRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The same rect on the other side of a screen `width` wide.
ScreenRect Mirrored(const ScreenRect& r, float width) {
    return {Vec2(width - r.max.x, r.min.y), Vec2(width - r.min.x, r.max.y)};
}

}  // namespace

std::optional<ScreenRect> ScoreDodge::OnScreen(const Node& camera,
                                               const std::array<Vec3, 4>& corners, Vec2 screen) {
    const Camera* c = camera.Get<Camera>();
    if (!c || !(screen.x > 0) || !(screen.y > 0)) return std::nullopt;
    const Mat4 toClip = c->ProjectionMatrix(screen.x / screen.y) * c->ViewMatrix();
    ScreenRect r{screen, Vec2(0)};
    for (const Vec3& corner : corners) {
        Vec4 clip = toClip * Vec4(corner, 1);
        // At or behind the eye, dividing by w would blow up or mirror the point, so one such
        // corner voids the whole rectangle.
        if (clip.w <= 0.01f) return std::nullopt;
        Vec2 pixel((clip.x / clip.w * 0.5f + 0.5f) * screen.x,
                   (clip.y / clip.w * 0.5f + 0.5f) * screen.y);
        r.min = glm::min(r.min, pixel);
        r.max = glm::max(r.max, pixel);
    }
    return r;
}

void ScoreDodge::Update() {
    const Node* cam = camera.get();
    if (!cam || !nextOpening) return;
    std::optional<std::array<Vec3, 4>> corners = nextOpening();
    if (!corners) return;
    const Vec2 screen(static_cast<float>(input().screenWidth()),
                      static_cast<float>(input().screenHeight()));
    std::optional<ScreenRect> opening = OnScreen(*cam, *corners, screen);
    std::optional<ScreenRect> here = ScreenRectOf(node());
    if (!opening || !here || !Meet(*here, *opening)) return;
    // With a screen 1000 wide, a node at x 20..220 mirrors to 780..980: an opening at 100..400
    // moves it, one at 100..800 blocks both places and leaves it.
    if (!Meet(Mirrored(*here, screen.x), *opening)) MoveTo(!right_);
}

// The two places mirror each other about the screen's middle.
void ScoreDodge::MoveTo(bool right) {
    RectNode* rect = node().Get<RectNode>();
    if (!rect) return;
    right_ = right;
    const float side = right ? 1.0f : 0.0f;
    const Vec2 at = rect->anchoredPosition();
    rect->anchorMin = Vec2(side, rect->anchorMin.y);
    rect->anchorMax = Vec2(side, rect->anchorMax.y);
    rect->pivot = Vec2(side, rect->pivot.y);
    // An offset of 20 from the left edge becomes -20 from the right; abs makes repeated calls for
    // one side harmless.
    rect->SetAnchoredPosition(Vec2(right ? -std::abs(at.x) : std::abs(at.x), at.y));
    if (Label* l = label.get()) l->alignment = right ? TextAlign::Right : TextAlign::Left;
}

}  // namespace Project::Ui
