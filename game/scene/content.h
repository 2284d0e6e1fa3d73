// The authored content of the game: every template the scenes copy (track segments, the
// finish, blocks, gems) with its geometry, colliders and tags. This is what an editor
// would hold; the components only read it.
//
// Track geometry: the floor is kTrackWidth wide with its top at height 0 (on the rails
// stretch it splits into two rails kRailGap apart). A segment runs
// along its local +z from its origin to its anchor. The curves turn by 90 degrees over
// three markers of 30 degrees each, and their anchors turn by the same 90 degrees, so the
// runner's heading always matches the segment it is on. Block slots face along the track,
// so a block stands square across the runner's path.
#pragma once

#include <vector>

#include "engine/media.h"
#include "engine/scene.h"
#include "game/flow/scenery.h"

namespace Project::SceneData {

inline constexpr float kTrackWidth = 6.0f;
/// Length of each of the three legs of a curve.
inline constexpr float kCurveLeg = 9.0f;
/// Width of the gap between the two rails of the rails stretch.
inline constexpr float kRailGap = 2.5f;

/// What a block's opening lets through: the band of the character's height factor (sizeY)
/// for which the character fits.
struct BlockBand {
    float minSizeY;
    float maxSizeY;
};

struct Content {
    Engine::Template start;          // listground[0]
    Engine::Template curveRight;     // listground[1]
    Engine::Template curveLeft;      // listground[2]
    Engine::Template straightLong;   // listground[3]
    Engine::Template straightShort;  // listground[4]
    /// The floor splits into two rails: only a wide (squashed) character rides across.
    /// Drawn with the regular segments on levels that have rails.
    Engine::Template rails;
    Engine::Template finish;
    std::vector<Engine::Template> blocks;
    std::vector<BlockBand> blockBands;  // one per block template, same index
    std::vector<Engine::Template> gems;

    /// The first body model. A body model has its x along the track, y across and z up; its
    /// own rotation turns it into the ghost's frame (x across, y up, z along).
    Engine::Template body;
    Engine::Color bodyColor;
    /// The block-break effect: plays by itself when copied.
    Engine::Template blockBreak;
    Engine::MaterialRef materialClone;  // given to a new ghost model
    Engine::MaterialRef triggerEmpty;   // the ghost is free of blocks
    Engine::MaterialRef isTrigger;      // the ghost touches a block

    /// The floor of the straights, whose bands run on along the track.
    Engine::MaterialRef runningFloor;
    /// The kerbs, whose blocks run on along the track.
    Engine::MaterialRef runningKerb;

    /// What marks the start of the track, on the first segment's floor.
    std::vector<Flow::Scenery::Part> startMarks;

    /// The regular segment templates in listground order.
    std::vector<const Engine::Template*> Segments() const;
};

/// The game's content, built once on first use and never changed afterwards.
const Content& GetContent();

}  // namespace Project::SceneData
