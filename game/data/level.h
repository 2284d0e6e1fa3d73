// Level catalogue: the parameters of each level (track length, running speed, blocks, gems),
// the lookup that picks a level for the stored level number, and the loader that reads and
// validates the authored catalogue (assets/levels.json).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Project::Data {

/// The longest track a level may ask for, in regular segments. The whole track is built in
/// the first frame and every segment stays in the scene until the runner has passed it: on
/// the development machine a thousand segments take 20 ms to build and 12 MB, and a frame of
/// the run on them 2.6 ms (bench/limits_bench.cpp), within a 60 Hz frame with room for a
/// slower phone, where 3000 segments already take 19 ms a frame. At the top running speed
/// (50 units a second) ten minutes of running cover some 1250 segments, so a longer track
/// could not be run to its finish anyway.
inline constexpr int32_t kMaxLengthGround = 1000;
/// The most blocks a level may draw for one segment (both bounds of the draw). A segment
/// holds one block per slot (3 slots on each of today's segments; a run of blocks that is
/// longer stops at the last slot), so 16 leaves room for longer segments while keeping the
/// draw's arithmetic far from overflow.
inline constexpr int32_t kMaxBlocksPerSegment = 16;

/// One entry of the level catalogue. The initial values are those of a newly added entry.
struct Level {
    int32_t levelIndex = 0;    ///< key of the entry, compared with the stored level number
    int32_t lengthGround = 5;  ///< number of regular track segments, the start segment included
    float playerSpeed = 5;     ///< base running speed in units per second (the run adds 0.5)
    int32_t minBlocks = 0;     ///< lower bound of the blocks-per-segment draw
    int32_t maxBlocks = 1;     ///< upper bound (excluded) of the blocks-per-segment draw
    int32_t gemPercent = 0;    ///< chance, in whole percent, that a segment carries gems
    bool railGround = false;   ///< the track may split into rails that only a wide shape rides
};

/// The level catalogue: an ordered list of levels, searched front to back, never sorted.
/// A loaded catalogue holds at least one entry and no two entries share a levelIndex.
class LevelAble {
  public:
    std::vector<Level> Levels;

    /// The level to play for the stored level number `index` (the number of finished levels).
    /// Walks Levels front to back and takes the first entry whose levelIndex is strictly
    /// greater than `index`; when none is, the last entry. So with keys 1..K, stored level n
    /// plays key n+1 and every n >= K replays key K; a gap in the keys makes the stored levels
    /// below it play the next higher key; an early entry with a high key shadows later ones.
    /// An empty catalogue (which the loader refuses) gives a default Level.
    const Level& GetLevel(int index) const;

  private:
    /// The levelIndex of the entry to play for stored level `index` (see GetLevel).
    int ReturnLevelIndex(int index) const;
};

/// Either a catalogue or, when the text is refused, the reason: one line per fault, each
/// naming the file, the entry (counted from 1) and the fault, joined with '\n'.
struct LevelLoadResult {
    std::optional<LevelAble> levels;
    std::string error;
};

/// Parses and validates a level catalogue. `fileName` only names the file in messages.
/// Format: {"Levels": [{"levelIndex": 1, "lengthGround": 5, "playerSpeed": 7.5,
/// "minBlocks": 0, "maxBlocks": 1, "gemPercent": 20, "railGround": true}, ...]}, kept in file
/// order.
/// A field missing from an entry keeps its initial value; an unknown field is refused.
/// Integer fields take JSON integers within 32 bits (2.5 or 2.0 is refused), railGround a
/// JSON boolean. Refused too: lengthGround outside 1..kMaxLengthGround, minBlocks or
/// maxBlocks outside 0..kMaxBlocksPerSegment, minBlocks above maxBlocks, gemPercent outside
/// 0..100, playerSpeed not above 0 or beyond a 32-bit float, an empty list, a repeated
/// levelIndex, and text nested more than 32 deep. Every message quotes at most a short,
/// escaped excerpt of a value.
LevelLoadResult LoadLevelAble(const std::string& text, const std::string& fileName);

}  // namespace Project::Data
