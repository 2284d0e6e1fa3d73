#include "game/scene/content.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics.h"
#include "game/track/block_opening.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

constexpr float kHalfWidth = kTrackWidth / 2;
constexpr float kFloorThickness = 0.5f;
constexpr float kWallHeight = 7.0f;
constexpr float kWallThickness = 0.6f;

Node& Child(Node& parent, std::string name, Vec3 position = Vec3(0), Quat rotation = Identity()) {
    Node& n = parent.scene().CreateNode(std::move(name), &parent);
    n.setLocalPosition(position);
    n.setLocalRotation(rotation);
    return n;
}

BoxCollider& AddBox(Node& node, Vec3 center, Vec3 size, bool trigger = false) {
    auto& box = node.Add<BoxCollider>();
    box.center = center;
    box.size = size;
    box.isTrigger = trigger;
    return box;
}

// A floor tile whose top lies at height 0, centred at `centre` and turned by `heading`.
void FloorTile(Node& floor, Vec3 centre, float length, float headingDeg) {
    Node& tile = Child(floor, "tile", centre, AngleAxis(headingDeg, kUp));
    tile.setTag("ground");
    AddBox(tile, Vec3(0, -kFloorThickness / 2, 0), Vec3(kTrackWidth, kFloorThickness, length))
        .isGround = true;
}

// The four children every segment has, in order: anchor, waypoints, slots, gems.
struct Layout {
    Node& anchor;
    Node& waypoints;
    Node& slots;
    Node& gems;
    Node& floor;
};

Layout MakeLayout(Node& root) {
    Node& anchor = Child(root, "anchor");
    Node& waypoints = Child(root, "waypoints");
    Node& slots = Child(root, "slots");
    Node& gems = Child(root, "gems");
    Node& floor = Child(root, "floor");
    return {anchor, waypoints, slots, gems, floor};
}

// A straight segment of `length` along +z: three markers, slots every `slotStep` units.
Template Straight(std::string name, float length, std::vector<float> slotZ) {
    return {name, {}, [length, slotZ](Node& root) {
                Layout l = MakeLayout(root);
                l.anchor.setLocalPosition(Vec3(0, 0, length));
                for (int i = 1; i <= 3; ++i)
                    Child(l.waypoints, "P" + std::to_string(i), Vec3(0, 0, length * i / 3.0f));
                for (size_t i = 0; i < slotZ.size(); ++i)
                    Child(l.slots, "slot" + std::to_string(i), Vec3(0, 0, slotZ[i]));
                FloorTile(l.floor, Vec3(0, 0, length / 2), length, 0);
            }};
}

// A quarter circle of kCurveRadius turning right (side +1) or left (side -1). Markers sit at
// 30, 60 and 90 degrees of arc, named so that each turns the runner by 30 degrees; the
// anchor sits at the end of the arc, turned by the whole 90 degrees.
Template Curve(std::string name, float side) {
    return {name, {}, [side](Node& root) {
                Layout l = MakeLayout(root);
                const char* prefix = side > 0 ? "R" : "L";
                auto at = [side](float deg) {
                    float t = glm::radians(deg);
                    return Vec3(side * (kCurveRadius - kCurveRadius * std::cos(t)), 0,
                                kCurveRadius * std::sin(t));
                };
                l.anchor.setLocalPosition(at(90));
                l.anchor.setLocalRotation(AngleAxis(side * 90, kUp));
                for (int i = 1; i <= 3; ++i)
                    Child(l.waypoints, prefix + std::to_string(i), at(30.0f * i));
                for (float deg : {22.5f, 45.0f, 67.5f})
                    Child(l.slots, "slot", at(deg), AngleAxis(side * deg, kUp));
                // Tiles of 10 degrees, each as long as its outer edge so the floor has no gaps.
                float outer = (kCurveRadius + kHalfWidth) * glm::radians(10.0f) + 0.2f;
                for (int i = 0; i < 9; ++i) {
                    float mid = 5.0f + 10.0f * i;
                    FloorTile(l.floor, at(mid), outer, side * mid);
                }
            }};
}

Template Finish() {
    return {"finish", {}, [](Node& root) {
                Layout l = MakeLayout(root);
                l.anchor.setLocalPosition(Vec3(0, 0, 30));
                for (int i = 1; i <= 3; ++i)
                    Child(l.waypoints, "F" + std::to_string(i), Vec3(0, 0, 8.0f * i));
                Child(l.slots, "slot0", Vec3(0, 0, 6));
                FloorTile(l.floor, Vec3(0, 0, 15), 30, 0);
                Node& line = Child(root, "finishline", Vec3(0, 0, 20));
                line.setTag("Finish");
                AddBox(line, Vec3(0, 3, 0), Vec3(kTrackWidth, 6, 0.5f), true);
            }};
}

// A wall across the track with one opening from the floor up to `openingHeight`,
// `openingWidth` wide, and the "stack" volume in the gap behind it. The wall's colliders sit
// on the block's own node, so breaking the block removes them all at once.
struct Opening {
    std::string name;
    float width;
    float height;
};

// The character is 2 / sizeY wide with its top at 0.3 + 2 * sizeY, within [0.5, 2.5].
BlockBand BandOf(const Opening& o) {
    return {std::max(0.5f, 2.0f / o.width), std::min(2.5f, (o.height - 0.3f) / 2.0f)};
}

Template Block(const Opening& o) {
    return {o.name, {}, [o](Node& root) {
                root.setTag("block");
                float side = kHalfWidth - o.width / 2;
                float z = 0;
                AddBox(root, Vec3(-(kHalfWidth - side / 2), kWallHeight / 2, z),
                       Vec3(side, kWallHeight, kWallThickness));
                AddBox(root, Vec3(kHalfWidth - side / 2, kWallHeight / 2, z),
                       Vec3(side, kWallHeight, kWallThickness));
                if (o.height < kWallHeight)
                    AddBox(root, Vec3(0, (o.height + kWallHeight) / 2, z),
                           Vec3(o.width, kWallHeight - o.height, kWallThickness));
                auto& opening = root.Add<Game::BlockOpening>();
                BlockBand band = BandOf(o);
                opening.minSizeY = band.minSizeY;
                opening.maxSizeY = band.maxSizeY;
                Node& stack = Child(root, "stack", Vec3(0, kWallHeight / 2, 1.6f));
                stack.setTag("stack");
                AddBox(stack, Vec3(0), Vec3(kTrackWidth, kWallHeight, 0.4f), true);
            }};
}

Template GemTemplate(std::string name, float height) {
    return {name, {Vec3(0, height, 0), Identity(), Vec3(1)}, [](Node& root) {
                root.setTag("gem");
                AddBox(root, Vec3(0), Vec3(0.8f), true);
            }};
}

Content Build() {
    Content c;
    c.start = Straight("start", 20, {4, 10, 16});
    c.curveRight = Curve("curveR", +1);
    c.curveLeft = Curve("curveL", -1);
    c.straightLong = Straight("straight24", 24, {3, 9, 15, 21});
    c.straightShort = Straight("straight18", 18, {3, 9, 15});
    c.finish = Finish();
    const Opening openings[] = {
        {"blockSquash", 5.0f, 2.0f},   // low and wide: squash down
        {"blockSlit", 1.2f, 6.5f},     // tall narrow slit: stretch up
        {"blockWindow", 2.6f, 3.2f},   // middle window: near neutral
        {"blockCrawl", 5.6f, 1.6f},    // very low: squash all the way
        {"blockDoor", 1.6f, 4.6f},     // tall door: stretch a little
    };
    for (const Opening& o : openings) {
        c.blocks.push_back(Block(o));
        c.blockBands.push_back(BandOf(o));
    }
    c.gems.push_back(GemTemplate("gem", 0.9f));
    c.gems.push_back(GemTemplate("gemHigh", 1.5f));
    return c;
}

}  // namespace

std::vector<const Template*> Content::Segments() const {
    return {&start, &curveRight, &curveLeft, &straightLong, &straightShort};
}

const Content& GetContent() {
    static const Content content = Build();
    return content;
}

}  // namespace Project::SceneData
