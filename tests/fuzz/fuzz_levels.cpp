// Fuzz target: the level catalogue loader. Whatever the text, the loader either refuses it
// with plain lines that name the file, or gives a catalogue that the game can play: not
// empty, keys unique, every field within the limits, and a lookup that always lands on one
// of its entries.
#include <cmath>
#include <set>

#include "fuzz_target.h"
#include "game/data/level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Project::Data;
    const LevelLoadResult result =
        LoadLevelAble(std::string(Fuzz::Text(data, size)), "levels.json");
    Fuzz::Check(result.levels.has_value() == result.error.empty(), "a catalogue or an error");
    if (!result.levels) {
        Fuzz::Check(Fuzz::IsPlainMessage(result.error, 300), "plain, short lines", result.error);
        for (std::size_t at = 0; at != std::string::npos; at = result.error.find('\n', at)) {
            if (at > 0) ++at;
            Fuzz::Check(result.error.compare(at, 13, "levels.json: ") == 0,
                        "every line names the file", result.error);
        }
        return 0;
    }
    const std::vector<Level>& levels = result.levels->Levels;
    Fuzz::Check(!levels.empty(), "a catalogue holds a level");
    std::set<int32_t> keys;
    for (const Level& level : levels) {
        Fuzz::Check(keys.insert(level.levelIndex).second, "keys are unique");
        Fuzz::Check(level.lengthGround >= 1 && level.lengthGround <= kMaxLengthGround,
                    "the track fits");
        Fuzz::Check(level.minBlocks >= 0 && level.maxBlocks <= kMaxBlocksPerSegment &&
                        level.minBlocks <= level.maxBlocks,
                    "the block draw fits a segment");
        Fuzz::Check(level.gemPercent >= 0 && level.gemPercent <= 100, "a percentage");
        Fuzz::Check(level.playerSpeed > 0 && std::isfinite(level.playerSpeed), "a running speed");
    }
    for (int stored : {INT32_MIN, -1, 0, 1, 7, 1000, INT32_MAX}) {
        const Level& played = result.levels->GetLevel(stored);
        Fuzz::Check(&played >= levels.data() && &played < levels.data() + levels.size(),
                    "the lookup lands on an entry");
    }
    return 0;
}
