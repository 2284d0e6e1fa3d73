// The themes of the world around the track: one per band of kLevelsPerTheme levels, and one of
// its own for the endless mode. A theme is the sky, the land or water far below the track, and
// the props: tall things rising from below beside the track, pillars under it, and big set
// pieces far off. Props are merged per segment template and material (one draw each) and are
// drawn only: no node, no collider. No theme uses the ghost's bright green, so the ghost stays
// the one thing of its colour on the screen.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/media.h"
#include "game/flow/scenery.h"
#include "game/flow/world_look.h"

namespace Project::SceneData {

inline constexpr int kLevelsPerTheme = 5;
/// How far below the track's floor the land or water lies.
inline constexpr float kGroundBelow = 12;

enum class PropKind { Trees, Palms, Rocks, Towers, Candy };

struct Theme {
    const char* name;
    Flow::WorldLook::Sky sky;
    Engine::Color ground;
    /// Trunks, pillars and stems; crowns, leaves and lights; the far set pieces.
    Engine::Color trunk, crown, far;
    float crownGlow;  // 0 lit, towards 1 glowing (lights at night)
    PropKind props;
};

/// The themes of the level bands, first band first.
const std::vector<Theme>& LevelThemes();
const Theme& EndlessTheme();
/// The band of themes that `level` falls in (levels past the last band keep the last).
size_t ThemeIndexOf(int level);
const Theme& ThemeOfLevel(int level);
/// The skies of the level bands, in order, for the camera's look.
std::vector<Flow::WorldLook::Sky> LevelSkies();

/// Gives `scenery` what stands around every segment of the main game in the theme of
/// `level` (the track's segments are dressed when the run's first frame is drawn).
void DressTrack(Flow::Scenery& scenery, int level);
/// The land or water below `node` (which follows the camera) in `theme`: a plain plane.
void AddGroundBelow(Engine::Node& node, const Theme& theme, float below);
/// The endless mode's props: a strip along the still floor, sliding with the scroller, and
/// set pieces far off, on `floor` (whose origin lies `floorZ` along the track).
void DressEndless(Flow::Scenery& scenery, Engine::Node& floor, float floorZ);

}  // namespace Project::SceneData
