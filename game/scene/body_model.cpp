/*
 * Builds a body in two forms from one BodyShape and BodyLook: a template whose builder makes a
 * tree of meshes, and a flat front-view picture. Both take the face from Face and the surface from
 * SectionAt, but accessories, belly and smile are laid out separately, so a change of proportion
 * has to be made in both places. In the model z is up, y runs side to side and the front is at
 * negative x. BodyTemplate puts the body's mesh on one node and hangs skin, face and extras below
 * it; LoadBodies hands BodyModel to the loader.
 */
#include "game/scene/body_model.h"

#include <algorithm>
#include <cmath>

#include "game/scene/meshes.h"

namespace Project::SceneData {

using namespace Engine;
using Data::BodyLook;
using Accessory = BodyLook::Accessory;

namespace {

constexpr float kFloat = 0.3f;  // the model stands this far above its origin

Color Shade(Color c, float k) {
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// Makes a new material at each call. The accessors below hold theirs in function statics, so all
// faces share them and they are made on first use.
MaterialRef Flat(const char* name, Color color, float specular = 0.3f, bool outline = true) {
    MaterialRef m = MakeMaterial(name, color);
    m->specular = specular;
    m->outline = outline;
    return m;
}

// Shared materials of the face. None has an outline: the eyes carry their own dark rims.
const MaterialRef& Glint() {
    static const MaterialRef m = Flat("glint", Color{1, 1, 1, 1}, 0.5f, false);
    return m;
}
const MaterialRef& EyeWhite() {
    static const MaterialRef m = Flat("eyeWhite", Color{1, 1, 1, 1}, 0.5f, false);
    return m;
}
const MaterialRef& Pupil() {
    static const MaterialRef m = Flat("pupil", Color{0.07f, 0.06f, 0.12f, 1}, 0.9f, false);
    return m;
}
const MaterialRef& Cheek() {
    static const MaterialRef m = Flat("cheek", Color{1, 0.5f, 0.58f, 1}, 0.1f, false);
    return m;
}

// Where the body's surface lies: its half extents across x (front to back) and y (side to
// side) at height z above the origin. Round shapes narrow towards their ends.
struct Section {
    float hx, hy;
};

Section SectionAt(const BodyShape& m, float z) {
    const Vec3 half = m.size * 0.5f;
    const float centre = kFloat + half.z;
    const float dz = std::abs(z - centre);
    float k = 1;
    switch (m.shape) {
        case MeshShape::Sphere:
            // With a height of 2 the centre is at 1.3, so z 1.9 gives dz 0.6 and a factor of
            // sqrt(1 - 0.36) = 0.8. Beyond the ends the maximum with 0 gives an empty section
            // instead of the root of a negative number.
            k = std::sqrt(std::max(0.0f, 1 - (dz / half.z) * (dz / half.z)));
            break;
        case MeshShape::Capsule: {
            // The round ends are no longer than half the height, and what remains is straight. For
            // a size of (2, 2, 3) cap is 1 and straight 0.5; a dz of 1.1 gives t 0.6 and a factor
            // of 0.8.
            const float cap = std::min(half.z, std::max(half.x, half.y));
            const float straight = half.z - cap;
            if (dz > straight) {
                const float t = (dz - straight) / std::max(cap, 1e-3f);
                k = std::sqrt(std::max(0.0f, 1 - t * t));
            }
            break;
        }
        default:
            break;
    }
    return {half.x * k, half.y * k};
}

bool Round(const BodyShape& m) {
    return m.shape != MeshShape::Box;
}

// The depth of the front surface at height z and `y` to the side.
float FrontAt(const BodyShape& m, float z, float y) {
    const Section s = SectionAt(m, z);
    // A flat front has one depth across its width. The same exit avoids dividing by a half width
    // near zero at the tip of a round shape.
    if (!Round(m) || s.hy <= 1e-3f) return s.hx;
    // The section is an ellipse: with both half extents 1, y 0.6 gives a depth of 0.8, and a y
    // beyond the side gives 0. The result is a positive distance, which callers negate for the
    // front.
    const float t = std::min(1.0f, std::abs(y) / s.hy);
    return s.hx * std::sqrt(std::max(0.0f, 1 - t * t));
}

void Part(Node& node, MeshShape shape, Vec3 centre, Vec3 size, const MaterialRef& material,
          int axis = -1) {
    auto& mesh = node.Add<MeshRenderer>();
    mesh.shape = shape;
    mesh.meshOffset = centre;
    mesh.meshSize = size;
    mesh.meshAxis = axis;
    mesh.SetMaterial(material);
}

// Dimensions of the face, shared by the model and the picture.
struct FaceLayout {
    float eyeZ, eyeY, eyeR, mouthZ, mouthW, cheekY, top, height;
};

FaceLayout Face(const BodyShape& m) {
    const float h = m.size.z;
    FaceLayout f{};
    f.height = h;
    f.top = kFloat + h;
    // For a body 2 wide and 2 high this is 0.14 * 2 + 0.04 = 0.32; the smaller extent counts, so
    // the eyes also fit a body that is wide but low.
    f.eyeR = std::clamp(0.14f * std::min(m.size.y, h) + 0.04f, 0.16f, 0.34f);
    // High on the head, where they peek over its outline: seen from behind the two eyes
    // still show as bumps on top.
    f.eyeZ = f.top - f.eyeR * (m.shape == MeshShape::Sphere ? 1.25f : 0.95f);
    // Kept inside the head's outline first, then pushed out to at least 1.05 radii. The order
    // matters: on a narrow head the second rule wins, so that the two eyes stay apart.
    f.eyeY = std::min(0.26f * m.size.y, SectionAt(m, f.eyeZ).hy - f.eyeR * 0.6f);
    f.eyeY = std::max(f.eyeY, f.eyeR * 1.05f);
    // The mouth drops by whichever is larger, a distance that clears the eyes or a share of the
    // height. With eyeR 0.32 and a height of 2 that is max(0.52, 0.32) = 0.52 below the eyes.
    f.mouthZ = f.eyeZ - std::max(1.25f * f.eyeR + 0.12f, h * 0.16f);
    f.mouthW = std::min(0.34f * m.size.y, 0.55f);
    f.cheekY = std::min(f.eyeY + 0.12f, SectionAt(m, f.mouthZ).hy * 0.75f);
    return f;
}

void Merged(Node& node, const MergedMesh& pieces, const char* name, const MaterialRef& material) {
    if (pieces.empty()) return;
    const MergedMesh::Built built = pieces.Build(name);
    auto& mesh = node.Add<MeshRenderer>();
    mesh.shape = MeshShape::Custom;
    mesh.mesh = built.mesh;
    mesh.meshOffset = built.offset;
    mesh.meshSize = built.size;
    mesh.SetMaterial(material);
}

// The face, in its own node placed on the front of the body at eye height: its pieces are
// given in true units round that point, so that the face keeps its proportions whatever
// scale the pose gives the node. Each material's pieces are merged into one mesh (whites;
// the dark of pupils, rims, brows and mouth; glints; cheeks): four draws for the whole face.
void BuildFace(Node& face, const BodyShape& m) {
    const FaceLayout f = Face(m);
    // The anchor is the surface on the centre line at eye height. The pieces below are placed
    // relative to it, so z 0 means eye level and negative x means further forward.
    const float front = FrontAt(m, f.eyeZ, 0);
    face.SetLocalPosition(Vec3(-front, 0, f.eyeZ));
    // Depth of the surface at (z, y) relative to the anchor: positive is behind it.
    auto behind = [&](float z, float y) { return front - FrontAt(m, z, y); };
    MergedMesh whites, dark, glints, cheeks;
    const float r = f.eyeR;
    const Vec3 white(0.62f * r, 1.0f * r, 1.18f * r);
    for (float side : {-1.0f, 1.0f}) {
        const float y = side * f.eyeY;
        // Further to the side a round surface recedes, so behind gives a positive shift that keeps
        // the eye on it; 0.2 radii then bring it forward.
        const float x = behind(f.eyeZ, y) - 0.2f * r;
        whites.Ellipsoid(Vec3(x, y, 0), white, 16, 12);
        // A dark rim round each eye, which reads at any size and needs no outline pass.
        dark.Ellipsoid(Vec3(x + 0.12f * r, y, 0), white * Vec3(0.9f, 1.16f, 1.13f), 14, 10);
        // The pupil sits in front of the white and slightly outwards and down, the glint in front
        // of the pupil, inwards and up. The steps towards negative x keep the smaller pieces from
        // being buried in the larger ones.
        const Vec3 pupil(x - 0.48f * r, y + side * 0.08f * r, -0.06f * r);
        dark.Ellipsoid(pupil, Vec3(0.24f, 0.55f, 0.72f) * r, 12, 10);
        glints.Ellipsoid(pupil + Vec3(-0.18f * r, -side * 0.18f * r, 0.28f * r), Vec3(0.2f * r), 8,
                         6);
        // A brow over each eye gives the face its mood when only the top of the head shows.
        dark.Arc(Vec3(x - 0.1f * r, y, 0.35f * r), Vec3(0, 1, 0), Vec3(0, 0, 1), 0.95f * r, 1.15f,
                 1.95f, 0.075f);
        const float cy = side * f.cheekY, cz = f.mouthZ - f.eyeZ + 0.05f;
        cheeks.Ellipsoid(Vec3(behind(f.mouthZ, cy) - 0.02f, cy, cz), Vec3(0.05f, 0.15f, 0.09f), 10,
                         6);
    }
    // A smile: the lower part of a circle, its ends curling up.
    const float bend = std::clamp(f.mouthW * 0.45f, 0.12f, 0.26f);
    // The arc runs over the lowest 126 degrees of the circle. Raising its centre by 0.55 bend
    // leaves the bottom 0.45 bend below mouthZ and the tips about 0.1 bend above it.
    dark.Arc(Vec3(behind(f.mouthZ, 0) - 0.02f, 0, f.mouthZ - f.eyeZ + bend * 0.55f), Vec3(0, 1, 0),
             Vec3(0, 0, 1), bend, 3.14159265f * 1.15f, 3.14159265f * 1.85f, 0.055f);
    Merged(face, whites, "eyeWhites", EyeWhite());
    Merged(face, dark, "faceDark", Pupil());
    Merged(face, glints, "glints", Glint());
    Merged(face, cheeks, "cheeks", Cheek());
}

// What the body wears on its skin and grows with it: the belly patch and the cape.
void BuildSkin(Node& skin, const BodyShape& m, const BodyLook& look) {
    const float h = m.size.z;
    if (look.belly.a > 0) {
        const float z = kFloat + h * 0.34f;
        const Section s = SectionAt(m, z);
        // The patch is a flattened sphere 0.4 deep with its centre 0.16 under the front surface,
        // so 0.04 of it stands out.
        Part(skin, MeshShape::Sphere, Vec3(-(FrontAt(m, z, 0) - 0.16f), 0, z),
             Vec3(0.4f, s.hy * 1.25f, h * 0.44f), Flat("belly", look.belly, 0.15f, false));
    }
    if (look.accessory == Accessory::Cape) {
        const float z = kFloat + h * 0.48f;
        // The back is at positive x, and the section is symmetrical, so FrontAt serves for it too.
        // The cape is 0.08 thick and centred 0.06 out, which leaves a gap of 0.02 to the body.
        Part(skin, MeshShape::Box, Vec3(FrontAt(m, z, 0) + 0.06f, 0, z),
             Vec3(0.08f, std::min(m.size.y, 2.2f), h * 0.8f),
             Flat("accent", look.accent, 0.2f + 0.7f * look.shine));
    }
}

// What stands on the head, in its own node at the top of the body: its pieces are given in
// true units above that point, so a hat stays a hat and an antenna a short stalk however
// far the body stretches.
void BuildExtras(Node& extras, const BodyShape& m, const BodyLook& look, Color main) {
    const float top = kFloat + m.size.z;
    extras.SetLocalPosition(Vec3(0, 0, top));
    const float w = m.size.y;
    const MaterialRef accent = Flat("accent", look.accent, 0.2f + 0.7f * look.shine);
    // Taken 0.35 below the top, since a sphere or capsule has no width at the top itself. A sphere
    // of size 2 has 0.76 of its half width there, so sideY is about 0.61; slim bodies get at least
    // 0.25.
    const float sideY = std::max(0.25f, SectionAt(m, top - 0.35f).hy * 0.8f);
    switch (look.accessory) {
        case Accessory::Ears:
            for (float side : {-1.0f, 1.0f}) {
                Part(extras, MeshShape::Sphere, Vec3(0.05f, side * sideY, -0.08f),
                     Vec3(0.3f, 0.5f, 0.5f), Flat("ear", main));
                Part(extras, MeshShape::Sphere, Vec3(-0.07f, side * sideY, -0.1f),
                     Vec3(0.1f, 0.3f, 0.3f), accent);
            }
            break;
        case Accessory::CatEars:
            for (float side : {-1.0f, 1.0f})
                Part(extras, MeshShape::Cone, Vec3(0, side * sideY, 0.12f),
                     Vec3(0.3f, 0.48f, 0.62f), Flat("ear", main), 2);
            break;
        case Accessory::Horns:
            for (float side : {-1.0f, 1.0f})
                Part(extras, MeshShape::Cone, Vec3(0, side * sideY, 0.14f),
                     Vec3(0.26f, 0.26f, 0.6f), accent, 2);
            break;
        case Accessory::Hat: {
            const float brim = std::min(w * 0.75f, 1.5f);
            Part(extras, MeshShape::Cylinder, Vec3(0, 0, 0.02f), Vec3(brim, brim, 0.1f), accent, 2);
            Part(extras, MeshShape::Cylinder, Vec3(0, 0, 0.4f),
                 Vec3(brim * 0.62f, brim * 0.62f, 0.72f), accent, 2);
            // Slightly wider than the hat's tube, 0.64 against 0.62 of the brim, so the band shows
            // around it.
            Part(extras, MeshShape::Cylinder, Vec3(0, 0, 0.16f),
                 Vec3(brim * 0.64f, brim * 0.64f, 0.14f), Flat("band", Shade(main, 1.1f)), 2);
            break;
        }
        case Accessory::Crown: {
            static const MaterialRef gold = Flat("gold", Color{1, 0.8f, 0.2f, 1}, 0.95f);
            const float ring = std::min(w * 0.55f, 1.1f);
            Part(extras, MeshShape::Cylinder, Vec3(0, 0, 0.1f), Vec3(ring, ring, 0.3f), gold, 2);
            // The five points in one mesh.
            MergedMesh points;
            for (int i = 0; i < 5; ++i) {
                // The added half turn puts the first point at negative x, the front; the others
                // follow 72 degrees apart.
                const float a = 6.2831853f * static_cast<float>(i) / 5 + 3.14159265f;
                points.Ellipsoid(Vec3(std::cos(a) * ring * 0.4f, std::sin(a) * ring * 0.4f, 0.36f),
                                 Vec3(0.09f, 0.09f, 0.16f), 8, 6);
            }
            Merged(extras, points, "crownPoints", gold);
            Part(extras, MeshShape::Sphere, Vec3(-ring * 0.5f, 0, 0.1f), Vec3(0.12f, 0.18f, 0.18f),
                 accent);
            break;
        }
        case Accessory::Antenna: {
            Part(extras, MeshShape::Cylinder, Vec3(0, 0, 0.25f), Vec3(0.07f, 0.07f, 0.55f),
                 Flat("stalk", Color{0.3f, 0.3f, 0.36f, 1}, 0.6f), 2);
            MaterialRef ball = Flat("antennaBall", look.accent, 0.8f);
            ball->emission = 0.5f;
            Part(extras, MeshShape::Sphere, Vec3(0, 0, 0.6f), Vec3(0.28f), ball);
            break;
        }
        case Accessory::Bow: {
            MergedMesh bow;
            for (float side : {-1.0f, 1.0f})
                bow.Ellipsoid(Vec3(-0.05f, side * 0.24f, -0.02f), Vec3(0.11f, 0.2f, 0.17f));
            bow.Ellipsoid(Vec3(-0.08f, 0, -0.02f), Vec3(0.1f));
            Merged(extras, bow, "bow", accent);
            break;
        }
        case Accessory::Cherry:
            Part(extras, MeshShape::Cylinder, Vec3(0.05f, 0.05f, 0.45f), Vec3(0.05f, 0.05f, 0.4f),
                 Flat("stem", Color{0.3f, 0.55f, 0.2f, 1}), 2);
            Part(extras, MeshShape::Sphere, Vec3(0, 0, 0.2f), Vec3(0.46f),
                 Flat("cherry", look.accent, 0.8f));
            break;
        // BuildSkin makes the cape, because it has to stretch with the body while these extras do
        // not.
        case Accessory::Cape:
        case Accessory::None:
            break;
    }
}

}  // namespace

// The builder captures model and look by value, so the template stays usable after the caller's
// objects are gone.
Template BodyTemplate(std::string name, BodyShape model, const BodyLook& look) {
    // x -> z, y -> x, z -> y: from the model's frame into the ghost's.
    Quat toGhost = AngleAxis(-120, Vec3(1, 1, 1));
    // Scale 100: under the ghost (scaled 0.01) a copy that keeps this pose has the
    // character's size before the run reshapes it; under the body node it is reset to 1.
    return {name, {Vec3(0), toGhost, Vec3(100)}, [model, look](Node& root) {
                // The body's mesh must sit on a node with skin, face and extras as its children:
                // SetBody and ShowShapeOnly find the first mesh below the root and switch off the
                // children of its node to leave the bare shape.
                Node& shape = root.scene().CreateNode("Look", &root);
                auto& mesh = shape.Add<MeshRenderer>();
                mesh.shape = model.shape;
                mesh.meshSize = model.size;
                mesh.meshOffset = Vec3(0, 0, kFloat + model.size.z / 2);
                mesh.meshAxis = model.shape == MeshShape::Box ? -1 : 2;
                MaterialRef skin = MakeMaterial("body", model.color);
                skin->specular = 0.15f + 0.75f * look.shine;
                skin->pattern = look.pattern;
                skin->patternColor = look.accent;
                skin->patternDirection = Vec3(0, 0, 1);
                skin->patternScale = look.pattern == Pattern::Spots      ? 0.6f
                                     : look.pattern == Pattern::Gradient ? 1.0f
                                                                         : 0.7f;
                mesh.SetMaterial(skin);
                BuildSkin(root.scene().CreateNode("Skin", &shape), model, look);
                BuildFace(root.scene().CreateNode("Face", &shape), model);
                BuildExtras(root.scene().CreateNode("Extras", &shape), model, look, model.color);
            }};
}

void ShowShapeOnly(Node& model) {
    auto* mesh = model.GetInChildren<MeshRenderer>();
    if (!mesh) return;
    for (Node* part : mesh->node().children())
        part->SetActive(false);
}

// --- The picture ---------------------------------------------------------------------

namespace {

using Kind = PictureShape::Kind;

// What a and b mean depends on the kind, as the calls below show: centre and half extents for
// ellipses and round boxes, the two ends for capsules, the centre alone for circles, and two
// corners for triangles, whose third corner c is set afterwards.
PictureShape Layer(Kind kind, Vec2 a, Vec2 b, float radius, Color color, float rim = 0) {
    PictureShape s;
    s.kind = kind;
    s.a = a;
    s.b = b;
    s.radius = radius;
    s.color = color;
    s.rim = rim;
    return s;
}

}  // namespace

// Later layers lie over earlier ones, so the sequence of the sections below is what puts legs and
// cape behind the body and face, arms and hat in front of it. Reordering them changes what covers
// what.
Picture BodyPicture(BodyShape m, const BodyLook& look, Color figureColor) {
    Picture p;
    auto& out = p.shapes;
    const FaceLayout f = Face(m);
    // Fit the body and what stands on its head into the picture: front view, y across.
    float above = 0;
    switch (look.accessory) {
        case Accessory::Hat:
            above = 0.8f;
            break;
        case Accessory::Antenna:
            above = 0.75f;
            break;
        case Accessory::Crown:
        case Accessory::CatEars:
        case Accessory::Horns:
        case Accessory::Cherry:
            above = 0.5f;
            break;
        default:
            break;
    }
    // The 1.3 makes room for the arms: a hand's centre is 0.4 beyond the body's side and its
    // radius is 0.2, so each side of a full-width body needs 0.6.
    const float spanY = std::max(m.size.y + 1.3f, 1.0f);
    const float spanZ = m.size.z + kFloat + above;
    // One scale for both directions keeps the proportions. A plain body 2 by 2 gives spans of 3.3
    // and 2.3, so k is 150 / 3.3, about 45, and base about -52, with the head's top at +52.
    const float k = std::min(150 / spanY, 150 / spanZ);
    const float base = -spanZ * k / 2;  // grid y of the model's origin
    auto at = [&](float y, float z) { return Vec2(y * k, base + z * k); };

    const Color shadow{0.05f, 0.04f, 0.16f, 0.22f};
    out.push_back(Layer(Kind::Ellipse, at(0, 0.02f), Vec2(m.size.y * 0.55f * k, 7), 0, shadow));
    // The figure's legs and shoes, then the cape behind the body.
    const Color shoe{0.16f, 0.15f, 0.25f, 1};
    // The distance between the legs follows the body's lower width within 0.12 to 0.42. The legs
    // start inside the body, which is drawn over their upper ends later.
    const float hipY = std::clamp(SectionAt(m, kFloat + 0.45f).hy * 0.6f, 0.12f, 0.42f);
    for (float side : {-1.0f, 1.0f}) {
        out.push_back(Layer(Kind::Capsule, at(side * hipY, kFloat + 0.3f),
                            at(side * std::max(hipY + 0.04f, 0.3f), 0.24f), 0.14f * k, figureColor,
                            2));
        out.push_back(Layer(Kind::Ellipse, at(side * std::max(hipY + 0.04f, 0.3f) * 1.1f, 0.14f),
                            Vec2(0.3f, 0.16f) * k, 0, shoe, 2));
    }
    if (look.accessory == Accessory::Cape)
        out.push_back(Layer(Kind::RoundBox, at(0, kFloat + m.size.z * 0.46f),
                            Vec2(std::min(m.size.y * 0.58f, 1.2f), m.size.z * 0.42f) * k, 0.2f * k,
                            look.accent, 3));
    // Things that stand behind the head.
    auto pair = [&](Kind kind, float y, float z, Vec2 half, Color c) {
        for (float side : {-1.0f, 1.0f})
            out.push_back(Layer(kind, at(side * y, z), half * k, 0, c, 3));
    };
    // The same formula as in BuildExtras, so ears and horns stand where the model has them.
    const float sideY = std::max(0.25f, SectionAt(m, f.top - 0.35f).hy * 0.8f);
    if (look.accessory == Accessory::Ears) {
        pair(Kind::Circle, sideY, f.top - 0.08f, Vec2(0), m.color);
        // A circle takes its size from radius, which pair leaves at 0, so the two layers just
        // added are completed here. The pointers hold only until a push_back makes the list grow.
        for (PictureShape* s : {&out[out.size() - 2], &out[out.size() - 1]})
            s->radius = 0.25f * k;
    }
    if (look.accessory == Accessory::CatEars || look.accessory == Accessory::Horns) {
        const Color c = look.accessory == Accessory::Horns ? look.accent : m.color;
        // Heights and half widths repeat the cones in BuildExtras: 0.62 and 0.48 / 2 for cat ears,
        // 0.6 and 0.26 / 2 for horns. The base lies 0.15 below the top, so that the body drawn
        // later can cover it.
        const float h = look.accessory == Accessory::Horns ? 0.6f : 0.62f;
        const float hw = look.accessory == Accessory::Horns ? 0.13f : 0.24f;
        for (float side : {-1.0f, 1.0f}) {
            PictureShape tri = Layer(Kind::Triangle, at(side * sideY - hw, f.top - 0.15f),
                                     at(side * sideY + hw, f.top - 0.15f), 2, c, 3);
            tri.c = at(side * sideY, f.top - 0.18f + h);
            out.push_back(tri);
        }
    }

    // The body's own shape with its pattern.
    PictureShape body;
    const float hy = m.size.y / 2, hz = m.size.z / 2, cz = kFloat + hz;
    switch (m.shape) {
        case MeshShape::Sphere:
            body = Layer(Kind::Ellipse, at(0, cz), Vec2(hy, hz) * k, 0, m.color, 4);
            break;
        case MeshShape::Capsule: {
            // The corner radius must not exceed the half width in this view. For a size of (2, 1,
            // 3) cap is 1 but the radius becomes 0.5.
            const float cap = std::min(hz, std::max(m.size.x, m.size.y) / 2);
            body = Layer(Kind::RoundBox, at(0, cz), Vec2(hy, hz) * k, std::min(cap, hy) * k,
                         m.color, 4);
            break;
        }
        case MeshShape::Cylinder:
            body = Layer(Kind::RoundBox, at(0, cz), Vec2(hy, hz) * k, 0.18f * k, m.color, 4);
            break;
        default:
            body = Layer(Kind::RoundBox, at(0, cz), Vec2(hy, hz) * k, 0.1f * k, m.color, 4);
            break;
    }
    body.pattern = look.pattern;
    body.patternColor = look.accent;
    body.patternDirection = Vec2(0, 1);
    // Converted to picture units by k. A gradient takes half the body's height and so grows with
    // the body, while the other patterns keep a fixed size in model units.
    body.patternScale = (look.pattern == Pattern::Spots      ? 0.6f
                         : look.pattern == Pattern::Gradient ? hz
                                                             : 0.7f) *
                        k;
    out.push_back(body);
    if (m.shape == MeshShape::Cylinder)  // the lid, a shade darker
        out.push_back(Layer(Kind::Ellipse, at(0, f.top - 0.06f), Vec2(hy * 0.92f, 0.1f) * k, 0,
                            Shade(m.color, 0.88f)));

    // Belly and face.
    if (look.belly.a > 0) {
        const float z = kFloat + f.height * 0.34f;
        // Half extents here, full sizes in BuildSkin: 0.22 stands against 0.44 and 0.62 against
        // 1.25.
        out.push_back(Layer(Kind::Ellipse, at(0, z),
                            Vec2(SectionAt(m, z).hy * 0.62f, f.height * 0.22f) * k, 0, look.belly));
    }
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 eye = at(side * f.eyeY, f.eyeZ);
        out.push_back(
            Layer(Kind::Ellipse, eye, Vec2(1.0f, 1.15f) * f.eyeR * k, 0, Color{1, 1, 1, 1}, 2));
        out.push_back(Layer(Kind::Ellipse, eye + Vec2(side * 0.1f, -0.05f) * f.eyeR * k,
                            Vec2(0.52f, 0.65f) * f.eyeR * k, 0, Color{0.07f, 0.06f, 0.12f, 1}));
        out.push_back(Layer(Kind::Circle, eye + Vec2(-side * 0.2f + 0.05f, 0.3f) * f.eyeR * k,
                            Vec2(0), 0.16f * f.eyeR * k, Color{1, 1, 1, 1}));
        out.push_back(Layer(Kind::Ellipse, at(side * f.cheekY, f.mouthZ + 0.04f),
                            Vec2(0.12f, 0.075f) * k, 0, Color{1, 0.5f, 0.58f, 0.9f}));
    }
    // The smile and the brows, as the model has them.
    const Color dark{0.07f, 0.06f, 0.12f, 1};
    const float bend = std::clamp(f.mouthW * 0.45f, 0.12f, 0.26f);
    const float smileZ = f.mouthZ + bend * 0.55f;
    Vec2 last{};
    for (int i = 0; i <= 4; ++i) {
        // Five points over the same arc as in BuildFace, joined by four capsules; the first point
        // only sets last.
        const float a = 3.14159265f * (1.15f + 0.7f * static_cast<float>(i) / 4);
        const Vec2 p = at(std::cos(a) * bend, smileZ + std::sin(a) * bend);
        if (i > 0) out.push_back(Layer(Kind::Capsule, last, p, 0.05f * k, dark));
        last = p;
    }
    for (float side : {-1.0f, 1.0f})
        out.push_back(
            Layer(Kind::Capsule, at(side * (f.eyeY - 0.45f * f.eyeR), f.eyeZ + 1.2f * f.eyeR),
                  at(side * (f.eyeY + 0.45f * f.eyeR), f.eyeZ + 1.28f * f.eyeR), 0.07f * k, dark));
    // The figure's arms from the body's sides, round hands at their ends.
    const float shoulderZ = kFloat + m.size.z * 0.56f;
    const float shoulderY = std::max(0.1f, SectionAt(m, shoulderZ).hy - 0.1f);
    const float handZ = shoulderZ - 0.42f;
    const float handY = shoulderY + 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        out.push_back(Layer(Kind::Capsule, at(side * shoulderY, shoulderZ), at(side * handY, handZ),
                            0.12f * k, figureColor, 2));
        out.push_back(
            Layer(Kind::Circle, at(side * handY, handZ), Vec2(0), 0.2f * k, figureColor, 3));
    }

    // What sits on top.
    const Color gold{1, 0.8f, 0.2f, 1};
    switch (look.accessory) {
        case Accessory::Hat: {
            // Halved, because a round box takes half extents. Tube, band and brim are added in
            // that order, so the band lies on the tube and the brim covers the tube's lower edge.
            const float brim = std::min(m.size.y * 0.75f, 1.5f) / 2;
            out.push_back(Layer(Kind::RoundBox, at(0, f.top + 0.44f), Vec2(brim * 0.62f, 0.4f) * k,
                                0.05f * k, look.accent, 3));
            out.push_back(Layer(Kind::RoundBox, at(0, f.top + 0.16f), Vec2(brim * 0.64f, 0.07f) * k,
                                0, Shade(m.color, 1.1f)));
            out.push_back(Layer(Kind::RoundBox, at(0, f.top + 0.03f), Vec2(brim, 0.06f) * k,
                                0.05f * k, look.accent, 3));
            break;
        }
        case Accessory::Crown: {
            const float ring = std::min(m.size.y * 0.55f, 1.1f) / 2;
            for (int i = -2; i <= 2; ++i) {
                // The points stand from -0.84 to 0.84 of the half width. The ring comes after them
                // and covers their feet, which start at 0.2 while the ring reaches 0.27.
                const float y = static_cast<float>(i) * ring * 0.42f;
                PictureShape tri = Layer(Kind::Triangle, at(y - 0.12f, f.top + 0.2f),
                                         at(y + 0.12f, f.top + 0.2f), 1, gold, 2);
                tri.c = at(y, f.top + 0.52f);
                out.push_back(tri);
            }
            out.push_back(Layer(Kind::RoundBox, at(0, f.top + 0.12f), Vec2(ring, 0.15f) * k,
                                0.04f * k, gold, 3));
            out.push_back(
                Layer(Kind::Circle, at(0, f.top + 0.12f), Vec2(0), 0.08f * k, look.accent));
            break;
        }
        case Accessory::Antenna:
            out.push_back(Layer(Kind::Capsule, at(0, f.top - 0.02f), at(0, f.top + 0.5f),
                                0.035f * k, Color{0.3f, 0.3f, 0.36f, 1}));
            out.push_back(
                Layer(Kind::Circle, at(0, f.top + 0.6f), Vec2(0), 0.15f * k, look.accent, 3));
            break;
        case Accessory::Bow:
            for (float side : {-1.0f, 1.0f}) {
                // Each loop has one corner at the centre; the knot, drawn last, covers the place
                // where the two meet.
                PictureShape tri = Layer(Kind::Triangle, at(0, f.top - 0.02f),
                                         at(side * 0.42f, f.top + 0.16f), 3, look.accent, 3);
                tri.c = at(side * 0.42f, f.top - 0.2f);
                out.push_back(tri);
            }
            out.push_back(Layer(Kind::Circle, at(0, f.top - 0.02f), Vec2(0), 0.1f * k,
                                Shade(look.accent, 0.85f), 2));
            break;
        case Accessory::Cherry:
            out.push_back(Layer(Kind::Capsule, at(0.02f, f.top + 0.25f), at(0.12f, f.top + 0.62f),
                                0.03f * k, Color{0.3f, 0.55f, 0.2f, 1}));
            out.push_back(
                Layer(Kind::Circle, at(0, f.top + 0.2f), Vec2(0), 0.23f * k, look.accent, 3));
            break;
        default:
            break;
    }
    // Shiny bodies sparkle.
    if (look.shine >= 0.6f) {
        const Color spark{1, 1, 0.85f, 0.95f};
        // Fixed places in picture units, not scaled by k, so the sparkles sit near the edge of the
        // 150-unit area whatever the body's size.
        for (Vec2 c : {Vec2(-62, 58), Vec2(64, 20), Vec2(-58, -34)}) {
            out.push_back(Layer(Kind::Capsule, c - Vec2(0, 11), c + Vec2(0, 11), 2.5f, spark));
            out.push_back(Layer(Kind::Capsule, c - Vec2(11, 0), c + Vec2(11, 0), 2.5f, spark));
        }
    }
    return p;
}

Template BodyModel(const Data::BodyAble& body) {
    return BodyTemplate(body.bodyname, {body.shape, body.size, body.modelColor}, body.look);
}

Data::BodyLoadResult LoadBodies(const std::string& text, const std::string& fileName) {
    return Data::LoadBodyGroups(text, fileName, BodyModel);
}

}  // namespace Project::SceneData
