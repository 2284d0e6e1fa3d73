/*
 * Builds the scenery of each theme in code: props and distant shapes are merged into at most three
 * meshes per segment or endless strip. A level number picks a band, the band picks a Theme, and
 * the segment's name gives a path; props are placed along that path and turned into parts for
 * Flow::Scenery. Positions and sizes come from Noise over running seeds, so they are the same in
 * each run. Parts and materials are kept in function-level statics, filled on first use and shared
 * by later calls.
 */
#include "game/scene/themes.h"

#include <cmath>
#include <map>
#include <string>

#include "game/scene/content.h"
#include "game/scene/meshes.h"

namespace Project::SceneData {

using namespace Engine;

namespace {

using Sky = Flow::WorldLook::Sky;

// A stable number in [0, 1) for prop `i` of a placement: the looks never draw on the game's
// random source, so the same seed plays the same run whatever is drawn.
float Noise(uint32_t i) {
    // Unsigned arithmetic wraps on overflow by definition, so these products may overflow and
    // still give the same bits for the same input.
    i = (i << 13U) ^ i;
    i = i * (i * i * 15731U + 789221U) + 1376312589U;
    return static_cast<float>(i & 0x7fffffffU) / 2147483648.0f;
}

// The three merged meshes of a place: trunks, crowns, far set pieces.
struct Merged {
    MeshMerger trunk, crown, far;
};

// One prop beside the track, standing on the land below, `scale` times its usual size.
void Prop(Merged& m, PropKind kind, Vec3 at, float scale, uint32_t seed) {
    // The land is at y -12 and the track's floor at 0, so a column of height top - below ends at y
    // = top; with top 2 it is 14 tall.
    const float below = -kGroundBelow;
    const Vec3 foot(at.x, below, at.z);
    const float r = Noise(seed);
    switch (kind) {
        case PropKind::Trees: {
            const float top = 1.0f + 1.5f * r;
            m.trunk.Column(foot, top - below, 0.45f * scale, 0.28f * scale, 6);
            m.crown.Ball(Vec3(at.x, top + 1.2f * scale, at.z), Vec3(1.7f, 1.9f, 1.7f) * scale);
            m.crown.Ball(Vec3(at.x + 0.4f * scale, top + 2.9f * scale, at.z),
                         Vec3(1.1f, 1.2f, 1.1f) * scale, 6);
            break;
        }
        case PropKind::Palms: {
            const float top = 2.5f + 2 * r;
            m.trunk.Column(foot, top - below, 0.34f * scale, 0.2f * scale, 5);
            for (int leaf = 0; leaf < 5; ++leaf) {
                // Five leaves 72 degrees apart close the circle, and 40 * r turns the whole crown
                // so that palms differ. Each box is 2.6 long and centred 1.3 out, so its inner end
                // meets the stem; dir and the box must share the same yaw.
                const float yaw = 72.0f * static_cast<float>(leaf) + 40 * r;
                const Vec3 dir = AngleAxis(yaw, kUp) * Vec3(0, 0, 1);
                m.crown.Box(Vec3(at.x, top - 0.25f * scale, at.z) + dir * (1.3f * scale),
                            Vec3(0.7f, 0.14f, 2.6f) * scale, yaw);
            }
            break;
        }
        case PropKind::Rocks: {
            const float top = -1.0f + 5 * r;
            m.trunk.Column(foot, top - below, 1.7f * scale, 1.1f * scale, 6);
            m.trunk.Column(Vec3(at.x, top, at.z), 0.5f * scale, 1.25f * scale, 0.9f * scale, 6);
            // The same r sets the height, so only rocks with a top above 0.75 carry a cactus. Its
            // stem starts on the 0.5 slab laid just before.
            if (r > 0.35f) {  // a cactus on top
                const Vec3 base(at.x, top + 0.5f * scale, at.z);
                m.crown.Column(base, 2.4f * scale, 0.32f * scale, 0.26f * scale, 6);
                m.crown.Box(base + Vec3(0.45f, 1.3f, 0) * scale, Vec3(0.9f, 0.3f, 0.3f) * scale);
                m.crown.Column(base + Vec3(0.8f, 1.3f, 0) * scale, 0.9f * scale, 0.22f * scale,
                               0.2f * scale, 6);
            }
            break;
        }
        case PropKind::Towers: {
            // Width draws on the next seed so that it does not follow the height. The bands are
            // 0.12 wider than the tower, which keeps their faces outside its walls instead of in
            // the same plane. With top = 1 they sit at y -0.2 and -2.8; the next, -5.4, is past
            // the limit of -4.
            const float top = 1 + 7 * r, w = (1.4f + 0.8f * Noise(seed + 1)) * scale;
            m.trunk.Box(Vec3(at.x, (top + below) / 2, at.z), Vec3(w, top - below, w));
            // Glowing bands round the tower and a light on its top.
            for (float y = top - 1.2f; y > -4; y -= 2.6f)
                m.crown.Box(Vec3(at.x, y, at.z), Vec3(w + 0.12f, 0.3f, w + 0.12f));
            m.crown.Ball(Vec3(at.x, top + 0.4f, at.z), Vec3(0.35f), 6);
            break;
        }
        case PropKind::Candy: {
            const float top = 1.5f + 2 * r;
            m.trunk.Column(foot, top - below, 0.16f * scale, 0.16f * scale, 6);
            m.crown.Ball(Vec3(at.x, top + 1.1f * scale, at.z), Vec3(1.3f, 1.3f, 1.3f) * scale);
            break;
        }
    }
}

// A big set piece far off, standing on the land below.
void SetPiece(Merged& m, PropKind kind, Vec3 at, float scale, uint32_t seed) {
    const float below = -kGroundBelow;
    const Vec3 foot(at.x, below, at.z);
    const float r = Noise(seed);
    switch (kind) {
        case PropKind::Trees:  // round green hills
            m.far.Ball(foot, Vec3(16, 9 + 8 * r, 14) * scale, 10);
            break;
        case PropKind::Palms:  // sandy islands with a rock
            m.far.Ball(foot, Vec3(14, 3.5f, 10) * scale, 10);
            m.far.Column(foot + Vec3(3, 0, 1) * scale, (8 + 8 * r) * scale, 3.5f * scale,
                         1.2f * scale, 6);
            break;
        case PropKind::Rocks:  // mesas
            // Adding kGroundBelow brings the top above the track's level: with r 0.5 and scale 1
            // the height is 24 and the top lies at y 12.
            m.far.Column(foot, kGroundBelow + (6 + 12 * r) * scale, 12 * scale, 9 * scale, 7);
            break;
        case PropKind::Towers:  // a skyline
            for (int i = 0; i < 3; ++i) {
                const float h = kGroundBelow + (10 + 26 * Noise(seed + 7 * i)) * scale;
                const float w = (6 + 5 * Noise(seed + 3 + i)) * scale;
                m.far.Box(foot + Vec3((static_cast<float>(i) - 1) * 9 * scale, h / 2,
                                      4 * Noise(seed + i)),
                          Vec3(w, h, w), 20 * Noise(seed + 11 + i));
            }
            break;
        case PropKind::Candy:  // sugar mountains
            m.far.Column(foot, kGroundBelow + (14 + 12 * r) * scale, 13 * scale, 0, 9);
            break;
    }
}

// The runner's path over a segment template, as corners in the segment's frame.
std::vector<Vec3> PathOf(const std::string& name) {
    // Curves have four corners: the three legs head 0, 30 and 60 degrees off straight ahead.
    if (name == "curveR" || name == "curveL") {
        const float side = name == "curveR" ? 1.0f : -1.0f;
        std::vector<Vec3> path{Vec3(0)};
        for (int leg = 0; leg < 3; ++leg)
            path.push_back(path.back() + AngleAxis(side * 30.0f * static_cast<float>(leg), kUp) *
                                             kForward * kCurveLeg);
        return path;
    }
    const std::map<std::string, float> lengths{
        {"start", 20}, {"straight24", 24}, {"straight18", 18}, {"rails", 44}, {"finish", 30}};
    const auto it = lengths.find(name);
    return {Vec3(0), Vec3(0, 0, it != lengths.end() ? it->second : 20)};
}

// The distance on the ground plane from `p` to the path, run on straight for `reach` units
// past both of its ends (where the neighbouring segments go on).
float DistanceToPath(const std::vector<Vec3>& path, Vec3 p, float reach) {
    // Needs at least two corners, with the first two and the last two apart, since the end
    // directions are normalised differences.
    std::vector<Vec3> run = path;
    const Vec3 first = glm::normalize(path[1] - path[0]);
    const Vec3 last = glm::normalize(path.back() - path[path.size() - 2]);
    run.insert(run.begin(), path.front() - first * reach);
    // A curve's last leg heads 60 degrees off; the next segment turns on by 30 more.
    Vec3 on = last;
    // The sign of the cross product tells which way the curve turns, so the run-on keeps turning
    // that way: a right curve ending at 60 degrees goes on at 90.
    if (path.size() > 2) on = AngleAxis(glm::cross(first, last).y > 0 ? 30.0f : -30.0f, kUp) * last;
    run.push_back(path.back() + on * reach);
    float best = 1e30f;
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        Vec3 a = run[i], b = run[i + 1];
        a.y = b.y = p.y = 0;
        const Vec3 ab = b - a;
        // t is where p projects onto the piece, clamped to its ends: for a piece 20 long and p 25
        // along, 500 / 400 = 1.25 becomes 1. The floor of 1e-6 avoids dividing by zero on a piece
        // of no length.
        const float t = Clamp01(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f));
        best = std::min(best, glm::length(p - (a + ab * t)));
    }
    return best;
}

MaterialRef Plain(const char* name, Color color, float glow = 0) {
    MaterialRef m = MakeMaterial(name, color);
    m->outline = false;
    m->specular = 0.1f;
    m->emission = glow;
    m->fadesNearCamera = false;  // merged props reach all round the camera
    return m;
}

struct ThemeMaterials {
    MaterialRef trunk, crown, far;
};

// Keyed by the theme's address, so pass the lasting objects from LevelThemes or EndlessTheme: a
// copy would get materials of its own, and a reused address would return the old colours. The
// returned reference stays valid as the map grows.
const ThemeMaterials& MaterialsOf(const Theme& theme) {
    static std::map<const Theme*, ThemeMaterials> made;
    auto it = made.find(&theme);
    if (it == made.end())
        it = made.emplace(&theme, ThemeMaterials{Plain("propTrunk", theme.trunk),
                                                 Plain("propCrown", theme.crown, theme.crownGlow),
                                                 Plain("propFar", theme.far)})
                 .first;
    return it->second;
}

std::vector<Flow::Scenery::Part> PartsOf(const Merged& m, const Theme& theme,
                                         const std::string& name) {
    const ThemeMaterials& mat = MaterialsOf(theme);
    std::vector<Flow::Scenery::Part> parts;
    const std::pair<const MeshMerger*, MaterialRef> pieces[] = {
        {&m.trunk, mat.trunk}, {&m.crown, mat.crown}, {&m.far, mat.far}};
    for (const auto& [merger, material] : pieces) {
        if (merger->empty()) continue;
        MeshMerger::Fitted f = merger->Finish(std::string(theme.name) + "/" + name);
        parts.push_back({f.mesh, f.centre, f.size, material});
    }
    return parts;
}

// What stands around one segment template in `theme`: a prop every few units on either
// side, well clear of the track, pillars under the floor, and a set piece or two far off.
std::vector<Flow::Scenery::Part> SegmentParts(const Theme& theme, const std::string& name,
                                              uint32_t salt) {
    const std::vector<Vec3> path = PathOf(name);
    Merged m;
    float along = 0;
    uint32_t n = salt * 977U;
    for (size_t leg = 0; leg + 1 < path.size(); ++leg) {
        const Vec3 a = path[leg], b = path[leg + 1];
        const float length = glm::length(b - a);
        const Vec3 dir = (b - a) / length, right = glm::cross(kUp, dir);
        // A pillar under the middle of each leg, down to the land; on the rails, under the
        // floor on either side of the pit.
        std::vector<Vec3> pillars{(a + b) * 0.5f};
        // On the 44-unit rails this puts the pillars at 4 and 38 units.
        if (name == "rails") pillars = {a + dir * 4.0f, b - dir * 6.0f};
        for (Vec3 p : pillars)
            m.trunk.Column(Vec3(p.x, -kGroundBelow, p.z), kGroundBelow - 1.3f, 1.1f, 0.8f, 6);
        // Props keep to the marks 3.5, 10.5, 17.5 and so on, counted from the segment's start
        // across its legs: after a 10-unit leg, t starts at 0.5. n also steps when a spot is
        // skipped, so the sides keep alternating.
        for (float t = 3.5f - std::fmod(along, 7.0f); t < length; t += 7.0f, ++n) {
            const float side = (n & 1U) ? 1.0f : -1.0f;
            const float off = kTrackWidth / 2 + 3.5f + 3 * Noise(n + 17);
            const Vec3 at = a + dir * t + right * (side * off);
            // On a straight, the offset of at least 3.5 past the track's edge passes this test; at
            // bends it drops props that another leg or the run-on would come too close to.
            if (DistanceToPath(path, at, 14) < kTrackWidth / 2 + 2.5f) continue;
            Prop(m, theme.props, at, 0.8f + 0.5f * Noise(n + 5), n + 101);
        }
        along += length;
    }
    // Set pieces far out on both sides, clear of where the track may wind next.
    const Vec3 mid = path[path.size() / 2];
    for (float side : {-1.0f, 1.0f}) {
        ++n;
        const Vec3 dir = glm::normalize(path.back() - path.front());
        const Vec3 at = mid + glm::cross(kUp, dir) * (side * (36 + 14 * Noise(n + 3)));
        if (DistanceToPath(path, at, 30) < 24) continue;
        SetPiece(m, theme.props, at, 0.8f + 0.5f * Noise(n + 9), n + 31);
    }
    return PartsOf(m, theme, name);
}

}  // namespace

// The order here is the order of the bands, and the list must not be empty, since ThemeIndexOf
// takes size() - 1. The four colours after the sky are ground, trunk, crown and far; they share a
// type, so a swapped pair would still compile.
const std::vector<Theme>& LevelThemes() {
    static const std::vector<Theme> themes{
        {"meadow",
         {{0.84f, 0.92f, 1, 1}, {0.34f, 0.6f, 0.98f, 1}, {0.5f, 0.7f, 0.9f, 1}, 0.55f},
         {0.7f, 0.78f, 0.46f, 1},
         {0.52f, 0.36f, 0.26f, 1},
         {0.2f, 0.5f, 0.28f, 1},
         {0.58f, 0.66f, 0.46f, 1},
         0,
         PropKind::Trees},
        {"lagoon",
         {{0.8f, 0.97f, 0.9f, 1}, {0.28f, 0.7f, 0.86f, 1}, {0.42f, 0.74f, 0.66f, 1}, 0.6f},
         {0.16f, 0.64f, 0.76f, 1},
         {0.74f, 0.58f, 0.4f, 1},
         {0.2f, 0.52f, 0.3f, 1},
         {0.95f, 0.86f, 0.64f, 1},
         0,
         PropKind::Palms},
        {"canyon",
         {{1, 0.83f, 0.7f, 1}, {0.5f, 0.46f, 0.9f, 1}, {0.78f, 0.56f, 0.74f, 1}, 0.45f},
         {0.88f, 0.64f, 0.44f, 1},
         {0.8f, 0.44f, 0.32f, 1},
         {0.3f, 0.5f, 0.32f, 1},
         {0.76f, 0.42f, 0.34f, 1},
         0,
         PropKind::Rocks},
        {"night city",
         {{0.56f, 0.46f, 0.78f, 1}, {0.1f, 0.09f, 0.32f, 1}, {0.3f, 0.24f, 0.52f, 1}, 0.25f},
         {0.14f, 0.12f, 0.3f, 1},
         {0.27f, 0.24f, 0.44f, 1},
         {1, 0.45f, 0.8f, 1},
         {0.3f, 0.26f, 0.5f, 1},
         0.9f,
         PropKind::Towers},
    };
    return themes;
}

// Kept out of LevelThemes, so no level number leads to it and LevelSkies has no entry for it.
const Theme& EndlessTheme() {
    static const Theme theme{
        "candy",
        {{1, 0.9f, 0.8f, 1}, {0.62f, 0.6f, 0.98f, 1}, {0.95f, 0.66f, 0.8f, 1}, 0.5f},
        {0.98f, 0.72f, 0.82f, 1},
        {1, 0.98f, 0.96f, 1},
        {0.55f, 0.85f, 1, 1},
        {0.96f, 0.78f, 0.92f, 1},
        0.15f,
        PropKind::Candy};
    return theme;
}

std::vector<Sky> LevelSkies() {
    std::vector<Sky> skies;
    for (const Theme& t : LevelThemes())
        skies.push_back(t.sky);
    return skies;
}

// Negative levels are raised to 0 before the cast, which could otherwise turn them into huge
// indexes. With five levels to a theme, 4 gives 0, 5 gives 1, and 40 gives 8, held to 3.
size_t ThemeIndexOf(int level) {
    return std::min(static_cast<size_t>(std::max(level, 0) / kLevelsPerTheme),
                    LevelThemes().size() - 1);
}

const Theme& ThemeOfLevel(int level) {
    return LevelThemes()[ThemeIndexOf(level)];
}

void DressTrack(Flow::Scenery& scenery, int level) {
    const size_t band = ThemeIndexOf(level);
    const Theme& theme = LevelThemes()[band];
    static std::map<std::pair<size_t, std::string>, std::vector<Flow::Scenery::Part>> made;
    uint32_t salt = 1;
    for (const char* name :
         {"start", "curveR", "curveL", "straight24", "straight18", "rails", "finish"}) {
        auto key = std::make_pair(band, std::string(name));
        auto it = made.find(key);
        // Built once per band and segment, so levels 0 to 4 share the same parts. The salt follows
        // the name's place in the list, so reordering the names changes their props.
        if (it == made.end()) it = made.emplace(key, SegmentParts(theme, name, salt)).first;
        scenery.bySegment[name] = it->second;
        ++salt;
    }
}

void AddGroundBelow(Node& node, const Theme& theme, float below) {
    static std::map<const Theme*, MaterialRef> made;
    MaterialRef& m = made[&theme];
    // A theme seen for the first time has an empty entry here; filling it lets later grounds of
    // that theme share one material.
    if (!m) m = Plain("groundBelow", theme.ground);
    auto& mesh = node.Add<MeshRenderer>();
    mesh.shape = MeshShape::Custom;
    mesh.mesh = GroundGridMesh();
    mesh.meshOffset = Vec3(0, -below, 0);
    mesh.meshSize = Vec3(400, 1, 400);
    mesh.SetMaterial(m);
}

void DressEndless(Flow::Scenery& scenery, Node& floor, float floorZ) {
    const Theme& theme = EndlessTheme();
    static const std::vector<Flow::Scenery::Part> strip = [&theme] {
        Merged m;
        // A strip from behind the camera to the fog, repeating every 12 units.
        uint32_t n = 0;
        // Twenty props from z -24 to 90, sides alternating. The scale is fixed and the seed is 7
        // or 8 by side, so the pattern repeats exactly every 12 units; it must match
        // scenery.period below.
        for (float z = -24; z < 96; z += 6, ++n) {
            const float side = (n & 1U) ? 1.0f : -1.0f;
            Prop(m, theme.props, Vec3(side * (kTrackWidth / 2 + 4.5f), 0, z), 1, n % 2 + 7);
        }
        return PartsOf(m, theme, "strip");
    }();
    static const std::vector<Flow::Scenery::Part> far = [&theme] {
        Merged m;
        uint32_t n = 0;
        for (float z = 20; z < 110; z += 30, ++n)
            for (float side : {-1.0f, 1.0f})
                SetPiece(m, theme.props, Vec3(side * (34 + 10 * Noise(n + 40)), 0, z), 1,
                         n * 2 + 50);
        return PartsOf(m, theme, "far");
    }();
    scenery.period = 12;
    for (Flow::Scenery::Part part : strip) {
        // Parts were placed in track coordinates, and the floor's origin lies floorZ along it: z
        // 30 with floorZ 10 becomes 20. part is a copy, so the static strip stays unshifted for
        // later calls. Parts are appended, so a second call on the same scenery would double them.
        part.centre.z -= floorZ;
        scenery.scrolling.push_back(part);
    }
    for (Flow::Scenery::Part part : far) {
        part.centre.z -= floorZ;
        auto& mesh = floor.Add<MeshRenderer>();
        mesh.shape = MeshShape::Custom;
        mesh.mesh = part.mesh;
        mesh.meshOffset = part.centre;
        mesh.meshSize = part.size;
        mesh.SetMaterial(part.material);
    }
}

}  // namespace Project::SceneData
