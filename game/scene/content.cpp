#include "game/scene/content.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics.h"
#include "game/base/keys.h"
#include "game/scene/body_model.h"
#include "game/scene/meshes.h"
#include "game/track/block_opening.h"
#include "game/track/rail_gap.h"
#include "game/track/spin.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

constexpr float kHalfWidth = kTrackWidth / 2;
// The kerbs stand on the floor's top (sunk into it, their ends would lie in the planes of the
// floor's ends).
constexpr float kKerbWidth = 0.32f, kKerbTop = 0.1f, kKerbProud = 0.01f;
constexpr float kFloorThickness = 0.5f;
constexpr float kWallHeight = 7.0f;
constexpr float kWallThickness = 0.6f;

Node& Child(Node& parent, std::string name, Vec3 position = Vec3(0), Quat rotation = Identity()) {
    Node& n = parent.scene().CreateNode(std::move(name), &parent);
    n.SetLocalPosition(position);
    n.SetLocalRotation(rotation);
    return n;
}

BoxCollider& AddBox(Node& node, Vec3 center, Vec3 size, bool trigger = false) {
    auto& box = node.Add<BoxCollider>();
    box.center = center;
    box.size = size;
    box.isTrigger = trigger;
    return box;
}

void AddMesh(Node& node, MeshShape shape, Vec3 center, Vec3 size, const MaterialRef& material) {
    auto& mesh = node.Add<MeshRenderer>();
    mesh.shape = shape;
    mesh.meshOffset = center;
    mesh.meshSize = size;
    mesh.SetMaterial(material);
}

MaterialRef Patterned(const char* name, Color color, Pattern pattern, Color ink, float scale,
                      Vec3 direction = Vec3(0, 1, 0)) {
    MaterialRef m = MakeMaterial(name, color);
    m->pattern = pattern;
    m->patternColor = ink;
    m->patternScale = scale;
    m->patternDirection = direction;
    return m;
}

// Shared materials of the track; renderers copy one before changing its colour. The floor's
// bands run across the track, so they stream past and show the speed; on a curve the floor
// carries chevrons pointing into the turn.
// The floor needs no outline: its kerbs draw its edges.
MaterialRef Unoutlined(MaterialRef m) {
    m->outline = false;
    return m;
}
const MaterialRef& FloorMaterial() {
    static const MaterialRef m =
        Unoutlined(Patterned("floor", Color{0.97f, 0.9f, 0.96f, 1}, Pattern::Stripes,
                             Color{0.88f, 0.8f, 0.95f, 1}, 4, Vec3(0, 0, 1)));
    return m;
}
const MaterialRef& CurveMaterial(float side) {
    static const MaterialRef right =
        Unoutlined(Patterned("floorCurve", Color{0.97f, 0.9f, 0.96f, 1}, Pattern::Chevrons,
                             Color{1, 0.8f, 0.6f, 1}, 1.6f, Vec3(1, 0, 0)));
    static const MaterialRef left =
        Unoutlined(Patterned("floorCurve", Color{0.97f, 0.9f, 0.96f, 1}, Pattern::Chevrons,
                             Color{1, 0.8f, 0.6f, 1}, 1.6f, Vec3(-1, 0, 0)));
    return side > 0 ? right : left;
}
// Kerbs along both edges, in red and white blocks.
const MaterialRef& KerbMaterial() {
    static const MaterialRef m = [] {
        MaterialRef k = Patterned("kerb", Color{1, 0.3f, 0.4f, 1}, Pattern::Stripes,
                                  Color{1, 1, 1, 1}, 2, Vec3(0, 0, 1));
        k->outline = false;
        return k;
    }();
    return m;
}
const MaterialRef& UnderMaterial() {
    static const MaterialRef m = [] {
        MaterialRef u = MakeMaterial("under", Color{0.55f, 0.45f, 0.75f, 1});
        u->outline = false;
        return u;
    }();
    return m;
}
// A polished stone: its facets flash as it turns.
const MaterialRef& GemMaterial() {
    static const MaterialRef m = [] {
        MaterialRef g = MakeMaterial("gem", Color{0.2f, 0.85f, 1, 1});
        g->specular = 0.9f;
        return g;
    }();
    return m;
}
const MaterialRef& FinishMaterial() {
    static const MaterialRef m = Patterned("finish", Color{1, 0.82f, 0.2f, 1}, Pattern::Stripes,
                                           Color{1, 0.45f, 0.35f, 1}, 1.2f, Vec3(0, 1, 0));
    return m;
}
const MaterialRef& CheckerMaterial() {
    static const MaterialRef m = Patterned("checker", Color{1, 1, 1, 1}, Pattern::Checker,
                                           Color{0.12f, 0.11f, 0.2f, 1}, 0.5f);
    return m;
}
// The rails and the marks that warn of them: amber, striped dark.
const MaterialRef& RailMaterial() {
    static const MaterialRef m = MakeMaterial("rail", Color{1, 0.62f, 0.16f, 1});
    return m;
}
const MaterialRef& StripeMaterial() {
    static const MaterialRef m = MakeMaterial("railStripe", Color{0.22f, 0.18f, 0.34f, 1});
    return m;
}
// The pit's walls fall away from a dim violet under the rails into black. They stay solid
// when a runner that fell is behind them: the darkness swallows it.
const MaterialRef& PitMaterial() {
    static const MaterialRef m = [] {
        MaterialRef p = Patterned("pit", Color{0.01f, 0.01f, 0.03f, 1}, Pattern::Gradient,
                                  Color{0.34f, 0.27f, 0.5f, 1}, 1, Vec3(0, 1, 0));
        p->outline = false;
        p->fadesNearCamera = false;
        p->specular = 0;
        return p;
    }();
    return m;
}
constexpr float kPitDepth = 9;

// A floor tile whose top lies at height 0, centred at `centre` and turned by `heading`, with
// kerbs along its two edges and a deeper, darker underside. `material` lays the top.
// A bend's square (`bend`) fills the wedge between two legs: it lies a hair below them, so
// where they overlap the legs show, and carries no kerbs of its own.
// A curve's tiles are drawn by the curve's own mitred meshes (`drawn` false): they keep
// their colliders and undersides only.
Node& FloorTile(Node& floor, Vec3 centre, float length, float headingDeg, float width = kTrackWidth,
                const MaterialRef& material = FloorMaterial(), bool bend = false,
                bool drawn = true) {
    Node& tile = Child(floor, "tile", centre, AngleAxis(headingDeg, kUp));
    tile.SetTag(Base::SceneTag::kGround);
    Vec3 box(0, -kFloorThickness / 2, 0), size(width, kFloorThickness, length);
    AddBox(tile, box, size).isGround = true;
    if (drawn) AddMesh(tile, MeshShape::Box, box, size, material);
    AddMesh(tile, MeshShape::Box, Vec3(0, -kFloorThickness - 0.4f, 0),
            Vec3(width - 0.6f, 0.8f, length - 0.2f), UnderMaterial());
    if (bend || !drawn) return tile;
    // The kerbs stand a hair proud of the floor's sides, so no face of one lies in the plane
    // of a face of the other.
    for (float x : {-1.0f, 1.0f})
        AddMesh(tile, MeshShape::Box,
                Vec3(x * ((width - kKerbWidth) / 2 + kKerbProud), kKerbTop / 2, 0),
                Vec3(kKerbWidth, kKerbTop, length), KerbMaterial());
    return tile;
}

// A flat mark painted on the floor (a mesh a hair above it, no collider).
void FloorMark(Node& parent, Vec3 centre, Vec3 size, float headingDeg, const MaterialRef& m) {
    Node& mark = Child(parent, "mark", centre, AngleAxis(headingDeg, kUp));
    AddMesh(mark, MeshShape::Box, Vec3(0, 0.01f, 0), Vec3(size.x, 0.02f, size.z), m);
}

// A "gravity" volume across the whole track at `z`: the character switches gravity each
// time it enters one (each volume works once).
void GravityVolume(Node& root, float z) {
    Node& volume = Child(root, "gravity", Vec3(0, 0, z));
    volume.SetTag(Base::SceneTag::kGravity);
    AddBox(volume, Vec3(0, kWallHeight / 2, 0), Vec3(kTrackWidth, kWallHeight, 0.4f), true);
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
// The start: where the runner waits, a chequered line across the floor just behind its feet
// with a short striped post on either side, and white arrows ahead pointing the way. In the
// start segment's frame (the runner starts at its middle); only the track's first segment
// carries them.
std::vector<Flow::Scenery::Part> StartMarks() {
    static const MaterialRef arrow = [] {
        MaterialRef m = MakeMaterial("startArrow", Color{1, 1, 1, 1});
        m->outline = false;
        return m;
    }();
    constexpr float kRunner = 10, kLine = kRunner - 2.4f;
    using Part = Flow::Scenery::Part;
    std::vector<Part> marks;
    marks.push_back({nullptr, Vec3(0, 0.012f, kLine),
                     Vec3(kTrackWidth - 2 * kKerbWidth, 0.02f, 1.0f), CheckerMaterial(),
                     MeshShape::Box});
    for (float x : {-kHalfWidth - 0.35f, kHalfWidth + 0.35f}) {
        marks.push_back({nullptr, Vec3(x, 1.1f, kLine), Vec3(0.4f, 2.2f, 0.4f), FinishMaterial(),
                         MeshShape::Cylinder});
        marks.push_back(
            {nullptr, Vec3(x, 2.45f, kLine), Vec3(0.6f), GemMaterial(), MeshShape::Sphere});
    }
    for (float z : {3.5f, 5.5f})
        for (float arm : {-1.0f, 1.0f})
            marks.push_back({nullptr, Vec3(arm * 0.42f, 0.012f, kRunner + z),
                             Vec3(0.3f, 0.02f, 1.3f), arrow, MeshShape::Box,
                             AngleAxis(arm * -40.0f, kUp)});
    return marks;
}

Template Straight(std::string name, float length, std::vector<float> slotZ) {
    return {name, {}, [length, slotZ](Node& root) {
                Layout l = MakeLayout(root);
                l.anchor.SetLocalPosition(Vec3(0, 0, length));
                for (int i = 1; i <= 3; ++i)
                    Child(l.waypoints, "P" + std::to_string(i), Vec3(0, 0, length * i / 3.0f));
                for (size_t i = 0; i < slotZ.size(); ++i)
                    Child(l.slots, "slot" + std::to_string(i), Vec3(0, 0, slotZ[i]));
                FloorTile(l.floor, Vec3(0, 0, length / 2), length, 0);
            }};
}

// The drawn floor and kerbs of a curve's three legs, mitred where two legs meet, each leg's
// in the frame of its tile (centred on the leg, z along it). The last leg meets the next
// segment, which starts square across its own heading (90 degrees on): the curve draws up to
// that square start and fills the wedge on the outer side, and draws nothing the next segment
// draws itself, so no two faces lie in one plane and no kerb runs through another.
struct CurveLegMeshes {
    MeshMerger::Fitted floor[3], kerbs[3];
};

const CurveLegMeshes& CurveMeshes(float side) {
    static const auto build = [](float s) {
        auto forward = [](float deg) {
            const Vec3 f = AngleAxis(deg, kUp) * kForward;
            return Vec2(f.x, f.z);
        };
        auto right = [](float deg) {
            const Vec3 r = AngleAxis(deg, kUp) * kRight;
            return Vec2(r.x, r.z);
        };
        Vec2 joint[4] = {Vec2(0)};
        for (int i = 0; i < 3; ++i)
            joint[i + 1] = joint[i] + forward(s * 30.0f * static_cast<float>(i)) * kCurveLeg;
        const Vec2 fNext = forward(s * 90), rNext = right(s * 90);
        // A band [x0, x1] across the direction `f` (right `r`) from `from`, `back` before it to
        // `ahead` after.
        auto band = [](Vec2 from, Vec2 f, Vec2 r, float x0, float x1, float back, float ahead) {
            return std::vector<Vec2>{from + r * x0 - f * back, from + r * x1 - f * back,
                                     from + r * x1 + f * ahead, from + r * x0 + f * ahead};
        };
        // Keeps the side of the line through `at` where dot(n, p - at) <= 0.
        auto keep = [](std::vector<Vec2> poly, Vec2 n, Vec2 at) {
            return ClipPolygon(poly, n, glm::dot(n, at));
        };
        struct Band {
            float x0, x1, edge;  // edge: how far out the next segment draws the same
        };
        const float kerbIn = kHalfWidth - kKerbWidth + kKerbProud,
                    kerbOut = kHalfWidth + kKerbProud;
        CurveLegMeshes out;
        for (int leg = 0; leg < 3; ++leg) {
            const float heading = s * 30.0f * static_cast<float>(leg);
            const Vec2 f = forward(heading), r = right(heading);
            const Vec2 centre = joint[leg] + f * (kCurveLeg / 2);
            // Into the leg's own frame: x across, z along.
            auto local = [&](const std::vector<Vec2>& poly) {
                std::vector<Vec2> l;
                for (Vec2 p : poly)
                    l.emplace_back(glm::dot(p - centre, r), glm::dot(p - centre, f));
                return l;
            };
            auto pieces = [&](const Band& b) {
                std::vector<std::vector<Vec2>> got;
                auto poly = band(joint[leg], f, r, b.x0, b.x1, 12, kCurveLeg + 12);
                if (leg == 0)
                    poly = keep(poly, -f, joint[0]);
                else
                    poly = keep(poly, -glm::normalize(f + forward(heading - s * 30)), joint[leg]);
                if (leg < 2) {
                    got.push_back(
                        keep(poly, glm::normalize(f + forward(heading + s * 30)), joint[leg + 1]));
                    return got;
                }
                const Vec2 j = joint[3], mitre = glm::normalize(f + fNext);
                poly = keep(poly, mitre, j);
                got.push_back(keep(poly, fNext, j));  // up to the next segment's start
                // Past its start, only beyond what the next segment draws there.
                const auto past = keep(poly, -fNext, j);
                got.push_back(keep(past, -rNext, j + rNext * b.edge));
                got.push_back(keep(past, rNext, j - rNext * b.edge));
                // The wedge on the outer side, between the mitre and the next start.
                auto wedge = band(j, fNext, rNext, b.x0, b.x1, 12, 0);
                got.push_back(keep(wedge, -mitre, j));
                return got;
            };
            MeshMerger floor, kerbs;
            for (const auto& poly : pieces({-kHalfWidth, kHalfWidth, kHalfWidth}))
                floor.Prism(local(poly), -kFloorThickness, 0);
            for (const Band& b : {Band{kerbIn, kerbOut, kerbOut}, Band{-kerbOut, -kerbIn, kerbOut}})
                for (const auto& poly : pieces(b))
                    kerbs.Prism(local(poly), 0, kKerbTop);
            out.floor[leg] = floor.Finish("curveFloor");
            out.kerbs[leg] = kerbs.Finish("curveKerbs");
        }
        return out;
    };
    static const CurveLegMeshes right = build(1), left = build(-1);
    return side > 0 ? right : left;
}

void AddFitted(Node& node, const MeshMerger::Fitted& f, const MaterialRef& material) {
    AddMesh(node, MeshShape::Custom, f.centre, f.size, material);
    node.GetAll<MeshRenderer>().back()->mesh = f.mesh;
}

// A quarter turn to the right (side +1) or left (side -1) as three straight legs of
// kCurveLeg units heading 0, 30 and 60 degrees. Each marker sits at the end of a leg and
// turns the runner by 30 degrees, so the runner faces along every leg it runs (once its
// turn has eased in) and crosses each block square on. The anchor sits on the last
// marker, turned by the whole 90 degrees.
Template Curve(std::string name, float side) {
    return {name, {}, [side](Node& root) {
                Layout l = MakeLayout(root);
                const char* prefix = side > 0 ? "R" : "L";
                Vec3 at(0);
                for (int leg = 0; leg < 3; ++leg) {
                    float heading = side * 30.0f * leg;
                    Vec3 dir = AngleAxis(heading, kUp) * kForward;
                    // Late on the leg, where the runner's turn has settled.
                    Child(l.slots, "slot", at + dir * (kCurveLeg * 2 / 3), AngleAxis(heading, kUp));
                    Node& tile = FloorTile(l.floor, at + dir * (kCurveLeg / 2), kCurveLeg, heading,
                                           kTrackWidth, CurveMaterial(side), false, false);
                    const CurveLegMeshes& drawn = CurveMeshes(side);
                    AddFitted(tile, drawn.floor[leg], CurveMaterial(side));
                    AddFitted(tile, drawn.kerbs[leg], KerbMaterial());
                    at += dir * kCurveLeg;
                    Child(l.waypoints, prefix + std::to_string(leg + 1), at);
                    // A square on each bend fills the wedge between two legs underfoot (the
                    // mitred floor above draws it).
                    FloorTile(l.floor, at, kTrackWidth, heading + side * 15.0f, kTrackWidth,
                              CurveMaterial(side), true, false);
                }
                l.anchor.SetLocalPosition(at);
                l.anchor.SetLocalRotation(AngleAxis(side * 90, kUp));
            }};
}

// The rails stretch, along +z: floor up to kEntry, the two rails with the gap between them
// up to kEntry + kRailLength, floor again up to kLength. A "gravity" volume before the split
// lets the character fall and one after it holds it to the track again, so over the gap
// the physics alone carries it: squashed wide it rides on both rails, stretched thin it
// drops through. Arrows on the floor before the split point outwards (get wide) and the
// rails are striped amber, readable from well before the runner gets there. The one block
// slot comes after the rails, with room to reshape in between and before.
Template Rails() {
    constexpr float kEntry = 8, kRailLength = 20, kLength = 44;
    constexpr float kRailWidth = (kTrackWidth - kRailGap) / 2;
    constexpr float kRailCentre = kRailGap / 2 + kRailWidth / 2;
    return {"rails", {}, [](Node& root) {
                Layout l = MakeLayout(root);
                l.anchor.SetLocalPosition(Vec3(0, 0, kLength));
                for (int i = 1; i <= 3; ++i)
                    Child(l.waypoints, "P" + std::to_string(i), Vec3(0, 0, kLength * i / 3.0f));
                Child(l.slots, "slot0", Vec3(0, 0, kEntry + kRailLength + 10));

                FloorTile(l.floor, Vec3(0, 0, kEntry / 2), kEntry, 0);
                const float railZ = kEntry + kRailLength / 2;
                for (float side : {-1.0f, 1.0f}) {
                    Node& rail = FloorTile(l.floor, Vec3(side * kRailCentre, 0, railZ), kRailLength,
                                           0, kRailWidth, RailMaterial());
                    for (float z = -kRailLength / 2 + 1; z < kRailLength / 2; z += 2.5f)
                        FloorMark(rail, Vec3(0, 0, z), Vec3(kRailWidth, 0, 0.7f), 0,
                                  StripeMaterial());
                }
                // A pit under the gap, its walls going down from under the rails into the
                // dark, so that it reads as a hole (no collider: what drops in falls on).
                Node& pit = Child(l.floor, "pit", Vec3(0, 0, railZ));
                AddMesh(pit, MeshShape::Custom, Vec3(0, -kFloorThickness - kPitDepth / 2, 0),
                        Vec3(kRailGap, kPitDepth, kRailLength), PitMaterial());
                pit.Get<MeshRenderer>()->mesh = PitMesh();
                const float exitLength = kLength - kEntry - kRailLength;
                FloorTile(l.floor, Vec3(0, 0, kLength - exitLength / 2), exitLength, 0);

                // Two chevrons pointing outwards, one on each side, on the floor before the split.
                for (float side : {-1.0f, 1.0f})
                    for (float arm : {-1.0f, 1.0f})
                        FloorMark(l.floor, Vec3(side * 1.6f, 0, 3.5f + arm * 0.55f),
                                  Vec3(0.35f, 0, 1.6f), side * arm * -45.0f, RailMaterial());

                GravityVolume(root, kEntry - 3);
                GravityVolume(root, kEntry + kRailLength + 2);
                Node& gap = Child(root, "railgap", Vec3(0, 0, kEntry));
                auto& declared = gap.Add<Track::RailGap>();
                declared.maxSizeY = 2 / kRailGap;
                declared.length = kRailLength;
            }};
}

Template Finish() {
    return {"finish", {}, [](Node& root) {
                Layout l = MakeLayout(root);
                l.anchor.SetLocalPosition(Vec3(0, 0, 30));
                for (int i = 1; i <= 3; ++i)
                    Child(l.waypoints, "F" + std::to_string(i), Vec3(0, 0, 8.0f * i));
                Child(l.slots, "slot0", Vec3(0, 0, 6));
                FloorTile(l.floor, Vec3(0, 0, 15), 30, 0);
                Node& line = Child(root, "finishline", Vec3(0, 0, 20));
                line.SetTag(Base::SceneTag::kFinish);
                AddBox(line, Vec3(0, 3, 0), Vec3(kTrackWidth, 6, 0.5f), true);
                // An arch over the line: two striped posts with balls on top, a chequered
                // banner, and a chequered strip across the floor.
                for (float x : {-kHalfWidth - 0.3f, kHalfWidth + 0.3f}) {
                    AddMesh(line, MeshShape::Cylinder, Vec3(x, 3, 0), Vec3(0.55f, 6, 0.55f),
                            FinishMaterial());
                    AddMesh(line, MeshShape::Sphere, Vec3(x, 6.9f, 0), Vec3(0.8f), GemMaterial());
                }
                AddMesh(line, MeshShape::Box, Vec3(0, 6.2f, 0),
                        Vec3(kTrackWidth + 1.1f, 1.1f, 0.4f), CheckerMaterial());
                AddMesh(line, MeshShape::Box, Vec3(0, 0.01f, 0),
                        Vec3(kTrackWidth - 0.2f, 0.04f, 1.2f), CheckerMaterial());
                // Confetti over the line, played when the character finishes.
                Node& confetti = Child(line, "confetti", Vec3(0, 6, 0));
                auto& fx = confetti.Add<ParticleEffect>();
                fx.playOnAwake = false;
                fx.look = ParticleEffect::Look::Flakes;
                fx.duration = 3.5f;
                fx.burst = 90;
                fx.emitBox = Vec3(kHalfWidth, 0.5f, 0.5f);
                fx.speed = 7;
                fx.gravity = 8;
                fx.size = 0.32f;
                fx.palette = {{1, 0.3f, 0.4f, 1},    {1, 0.82f, 0.2f, 1}, {0.3f, 0.8f, 1, 1},
                              {0.5f, 0.9f, 0.4f, 1}, {0.8f, 0.45f, 1, 1}, {1, 1, 1, 1}};
            }};
}

// A wall across the track with one opening from the floor up to `openingHeight`,
// `openingWidth` wide, and the "stack" volume in the gap behind it. The wall's colliders sit
// on the block's own node, so breaking the block removes them all at once.
struct Opening {
    std::string name;
    float width;
    float height;
    MaterialRef face;  // the wall's look: its family's pattern
};

constexpr float kRim = 0.24f;  // the bright frame round an opening, inside the wall

// The frame round the opening: bright, unlit, standing proud of both faces of the wall.
const MaterialRef& RimMaterial() {
    static const MaterialRef m = [] {
        MaterialRef r = MakeMaterial("rim", Color{1, 0.96f, 0.55f, 1});
        r->emission = 0.85f;
        return r;
    }();
    return m;
}

// The character is 2 / sizeY wide with its top at 0.3 + 2 * sizeY, within [0.5, 2.5].
BlockBand BandOf(const Opening& o) {
    return {std::max(0.5f, 2.0f / o.width), std::min(2.5f, (o.height - 0.3f) / 2.0f)};
}

Template Block(const Opening& o) {
    return {o.name, {}, [o](Node& root) {
                root.SetTag(Base::SceneTag::kBlock);
                float side = kHalfWidth - o.width / 2;
                // The colliders stop at the opening's edges. The faces drawn stop halfway
                // into the rim instead, so that no face of the wall lies in the plane of a
                // face of the rim (the two would flicker through each other).
                constexpr float kTuck = kRim / 2;
                auto piece = [&root, &o](Vec3 centre, Vec3 size, Vec3 drawnCentre, Vec3 drawnSize) {
                    AddBox(root, centre, size);
                    AddMesh(root, MeshShape::Box, drawnCentre, drawnSize, o.face);
                };
                for (float x : {-1.0f, 1.0f})
                    piece(Vec3(x * (kHalfWidth - side / 2), kWallHeight / 2, 0),
                          Vec3(side, kWallHeight, kWallThickness),
                          Vec3(x * (kHalfWidth - (side - kTuck) / 2), kWallHeight / 2, 0),
                          Vec3(side - kTuck, kWallHeight, kWallThickness));
                if (o.height < kWallHeight)
                    piece(
                        Vec3(0, (o.height + kWallHeight) / 2, 0),
                        Vec3(o.width, kWallHeight - o.height, kWallThickness),
                        Vec3(0, (o.height + kTuck + kWallHeight) / 2, 0),
                        Vec3(o.width + 2 * kTuck, kWallHeight - o.height - kTuck, kWallThickness));
                // The rim lies on the wall's side of the opening's edges, so the opening
                // shows exactly what lets the character through.
                Node& rim = Child(root, "rim");
                const float deep = kWallThickness + 0.16f;
                const float top = std::min(o.height, kWallHeight);
                for (float side : {-1.0f, 1.0f})
                    AddMesh(rim, MeshShape::Box, Vec3(side * (o.width / 2 + kRim / 2), top / 2, 0),
                            Vec3(kRim, top, deep), RimMaterial());
                if (o.height < kWallHeight)
                    AddMesh(rim, MeshShape::Box, Vec3(0, o.height + kRim / 2, 0),
                            Vec3(o.width + 2 * kRim, kRim, deep), RimMaterial());
                auto& opening = root.Add<Track::BlockOpening>();
                BlockBand band = BandOf(o);
                opening.minSizeY = band.minSizeY;
                opening.maxSizeY = band.maxSizeY;
                opening.width = o.width;
                opening.height = std::min(o.height, kWallHeight);
                // Far enough behind the wall that the whole character (2 long) is through
                // it when its front reaches the volume.
                Node& stack = Child(root, "stack", Vec3(0, kWallHeight / 2, 3.0f));
                stack.SetTag(Base::SceneTag::kStack);
                AddBox(stack, Vec3(0), Vec3(kTrackWidth, kWallHeight, 0.4f), true);
            }};
}

Template GemTemplate(std::string name, float height) {
    return {name, {Vec3(0, height, 0), Identity(), Vec3(1)}, [](Node& root) {
                root.SetTag(Base::SceneTag::kGem);
                AddBox(root, Vec3(0), Vec3(0.8f), true);
                AddMesh(root, MeshShape::Custom, Vec3(0), Vec3(0.6f, 0.8f, 0.6f), GemMaterial());
                root.Get<MeshRenderer>()->mesh = GemMesh();
                root.Add<Track::Spin>();
            }};
}

// Chunks of wall flying apart across the whole width of the track (the effect stands at
// the character, turned with it: its z runs across the track).
Template BlockBreak() {
    return {"blockbreak", {}, [](Node& root) {
                auto& fx = root.Add<ParticleEffect>();
                fx.duration = 1;
                fx.burst = 40;
                fx.color = Color{1, 0.55f, 0.2f, 1};
                fx.palette = {{1, 0.55f, 0.2f, 1},
                              {1, 0.8f, 0.3f, 1},
                              {0.95f, 0.4f, 0.3f, 1},
                              {1, 0.96f, 0.55f, 1}};
                fx.emitBox = Vec3(0.4f, 2.2f, kHalfWidth - 0.5f);
                fx.speed = 7;
                fx.gravity = 9;
                fx.size = 0.5f;
            }};
}

Content Build() {
    Content c;
    c.start = Straight("start", 20, {4, 10, 16});
    c.curveRight = Curve("curveR", +1);
    c.curveLeft = Curve("curveL", -1);
    c.straightLong = Straight("straight24", 24, {4, 12, 20});
    c.straightShort = Straight("straight18", 18, {3, 9.5f, 16});
    c.rails = Rails();
    c.finish = Finish();
    // Each family of wall has a face of its own, so the kind of opening reads at a glance.
    const MaterialRef bricks = Patterned("wallBricks", Color{0.78f, 0.33f, 0.3f, 1},
                                         Pattern::Bricks, Color{0.93f, 0.84f, 0.78f, 1}, 0.9f);
    const MaterialRef steel = Patterned("wallSteel", Color{0.47f, 0.53f, 0.66f, 1}, Pattern::Steel,
                                        Color{0.85f, 0.88f, 0.95f, 1}, 1.6f);
    steel->specular = 0.7f;
    const MaterialRef glass = Patterned("wallGlass", Color{0.32f, 0.62f, 0.86f, 1}, Pattern::Glass,
                                        Color{0.9f, 0.95f, 1, 1}, 1.4f);
    glass->specular = 0.9f;
    const MaterialRef hedge = Patterned("wallHedge", Color{0.36f, 0.7f, 0.3f, 1}, Pattern::Hedge,
                                        Color{0.12f, 0.36f, 0.16f, 1}, 1.1f);
    const MaterialRef planks = Patterned("wallPlanks", Color{0.66f, 0.44f, 0.27f, 1},
                                         Pattern::Planks, Color{0.36f, 0.22f, 0.14f, 1}, 0.8f);
    const Opening openings[] = {
        {"blockSquash", 5.0f, 2.0f, bricks},  // low and wide: squash down
        {"blockSlit", 1.5f, 6.5f, steel},     // tall narrow slit: stretch up
        {"blockWindow", 2.6f, 3.2f, glass},   // middle window: near neutral
        {"blockCrawl", 5.6f, 1.6f, hedge},    // very low: squash all the way
        {"blockDoor", 1.6f, 4.6f, planks},    // tall door: stretch a little
    };
    for (const Opening& o : openings) {
        c.blocks.push_back(Block(o));
        c.blockBands.push_back(BandOf(o));
    }
    c.gems.push_back(GemTemplate("gem", 0.9f));
    c.gems.push_back(GemTemplate("gemHigh", 1.5f));
    c.bodyColor = Color{1, 0.42f, 0.24f, 1};
    c.body = BodyTemplate("body1", {MeshShape::Capsule, Vec3(1.8f, 1.8f, 2.0f), c.bodyColor});
    c.blockBreak = BlockBreak();
    c.runningFloor = FloorMaterial();
    c.runningKerb = KerbMaterial();
    c.startMarks = StartMarks();
    c.materialClone = MakeMaterial("ghost", Color{0.7f, 0.9f, 1, 0.45f});
    c.triggerEmpty = MakeMaterial("ghostFree", Color{0.45f, 1, 0.55f, 0.45f});
    c.isTrigger = MakeMaterial("ghostTouch", Color{1, 0.25f, 0.25f, 0.55f});
    for (const MaterialRef& m : {c.materialClone, c.triggerEmpty, c.isTrigger})
        m->shader = Shader::Ghost;
    // Touching is not told by colour alone: the ghost turns hatched and its outline swells
    // and glows twice a second.
    c.isTrigger->pattern = Pattern::Stripes;
    c.isTrigger->patternColor = Color{0.45f, 0.05f, 0.08f, 1};
    c.isTrigger->patternScale = 0.5f;
    c.isTrigger->patternDirection = Vec3(0, 1, 1);
    c.isTrigger->pulse = 2;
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
