// Level catalogue lookup and the loader of assets/levels.json.
#include "game/data/level.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <limits>
#include <map>

#include "game/data/json_fields.h"

namespace Project::Data {

// An empty catalogue gets a default Level with static lifetime, so the reference is valid and
// ReturnLevelIndex is not called on an empty list. Otherwise the reference aims into `Levels` and
// lasts only as long as that vector is left unchanged.
const Level& LevelAble::GetLevel(int index) const {
    static const Level kEmptyCatalogue{};
    if (Levels.empty()) return kEmptyCatalogue;
    const int key = ReturnLevelIndex(index);
    const auto found = std::find_if(Levels.begin(), Levels.end(),
                                    [key](const Level& level) { return level.levelIndex == key; });
    // The key always comes from an entry, so the search cannot miss.
    return found != Levels.end() ? *found : Levels.back();
}

// Gives the first key in list order that is strictly above `index`, or the last entry's key when
// there is none. With keys 5, 10, 20, index 0 gives 5, index 5 gives 10, and index 20 or more
// gives 20. The list is not sorted here: with keys 20, 5, index 0 gives 20. `Levels` must not be
// empty, as `back()` needs an entry.
int LevelAble::ReturnLevelIndex(int index) const {
    for (const Level& level : Levels) {
        if (level.levelIndex > index) return level.levelIndex;
    }
    return Levels.back().levelIndex;
}

namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// An integer field of Level with the range the game can play.
struct IntField {
    const char* name;
    int32_t Level::*member;
    int32_t min;
    int32_t max;
};

constexpr const char* kLevelIndex = "levelIndex";
// The member pointers let one loop read all these fields through ReadChecked. Both bounds are
// inclusive. A new row also needs its name in `kKnownFields`, which is written out by hand for the
// messages.
constexpr IntField kCheckedIntFields[] = {
    {"lengthGround", &Level::lengthGround, 1, kMaxLengthGround},
    {"minBlocks", &Level::minBlocks, 0, kMaxBlocksPerSegment},
    {"maxBlocks", &Level::maxBlocks, 0, kMaxBlocksPerSegment},
    {"gemPercent", &Level::gemPercent, 0, 100},
};
constexpr const char* kPlayerSpeed = "playerSpeed";
constexpr const char* kRailGround = "railGround";
constexpr const char* kKnownFields =
    "levelIndex, lengthGround, playerSpeed, minBlocks, maxBlocks, gemPercent, railGround";

bool IsKnownField(const std::string& name) {
    if (name == kLevelIndex || name == kPlayerSpeed || name == kRailGround) return true;
    return std::any_of(std::begin(kCheckedIntFields), std::end(kCheckedIntFields),
                       [&name](const IntField& field) { return name == field.name; });
}

// The value as a JSON integer within 32 bits, or the fault ("must be ...") in `fault`.
std::optional<int32_t> ReadInt32(const Json& value, std::string& fault) {
    if (!value.is_number_integer()) {
        // A number such as 1.5 is shown as it stands; for another kind of value the name of its
        // type is given.
        const std::string got = value.is_number() ? Shown(value) : value.type_name();
        fault = "must be an integer, got " + got;
        return std::nullopt;
    }
    // Unsigned values are compared as unsigned. Read as a signed 64-bit integer,
    // 18446744073709551615 would turn into -1 and pass as fitting.
    const bool fits = value.is_number_unsigned()
                          ? value.get<uint64_t>() <= static_cast<uint64_t>(kInt32Max)
                          : value.get<int64_t>() >= kInt32Min && value.get<int64_t>() <= kInt32Max;
    if (!fits) {
        fault = "must be a 32-bit integer, got " + Shown(value);
        return std::nullopt;
    }
    return static_cast<int32_t>(value.get<int64_t>());
}

// A maximum equal to the largest int32_t counts as no upper limit, and the message then leaves it
// out. For gemPercent 101 the text is: must be from 0 to 100, got 101.
std::string RangeFault(const IntField& field, int32_t got) {
    if (field.max == kInt32Max) {
        return "must be at least " + std::to_string(field.min) + ", got " + std::to_string(got);
    }
    return "must be from " + std::to_string(field.min) + " to " + std::to_string(field.max) +
           ", got " + std::to_string(got);
}

// The value as a playable running speed, or the fault in `fault`.
std::optional<float> ReadSpeed(const Json& value, std::string& fault) {
    if (!value.is_number()) {
        fault = std::string("must be a number, got ") + value.type_name();
        return std::nullopt;
    }
    const double speed = value.get<double>();
    // Tested before the cast, because converting a double beyond the float range, such as 1e39, is
    // undefined.
    if (speed > static_cast<double>(FLT_MAX)) {
        fault = "is too large for a 32-bit float, got " + Shown(value);
        return std::nullopt;
    }
    const float narrowed = speed > 0 ? static_cast<float>(speed) : 0.0f;
    // The narrowed value is tested, not the double: 1e-60 is above 0 but becomes 0 as a float, and
    // is refused with the zero and negative speeds.
    if (!(narrowed > 0.0f)) {
        fault = "must be greater than 0, got " + Shown(value);
        return std::nullopt;
    }
    return narrowed;
}

// Reads the entries of "Levels" one by one and collects every fault as one line.
class EntryReader {
  public:
    explicit EntryReader(const std::string& fileName) : fileName_(fileName) {}

    // Reads on after a fault so that one load can report several. The level is appended even then,
    // because LoadLevelAble returns no catalogue once a fault exists.
    void Read(const Json& entry) {
        ++number_;
        key_.reset();
        if (!entry.is_object()) {
            Fault(std::string("must be an object, got ") + entry.type_name());
            return;
        }
        Level level;
        ReadKey(entry, level);
        for (const auto& [name, value] : entry.items()) {
            if (!IsKnownField(name)) {
                Fault("unknown field " + Quoted(name) + " (fields are " + kKnownFields + ")");
            }
        }
        bool boundsRead = true;
        for (const IntField& field : kCheckedIntFields) {
            // The result is stored before it is combined, so that a failed minBlocks does not keep
            // maxBlocks from being read and checked.
            const bool read = ReadChecked(entry, field, level);
            if (field.member == &Level::minBlocks || field.member == &Level::maxBlocks)
                boundsRead = boundsRead && read;
        }
        ReadSpeedField(entry, level);
        ReadRailGround(entry, level);
        // After a refused bound, `level` still holds that field's initial value, and comparing it
        // could report a second fault that the file does not contain.
        if (boundsRead) CheckBlockBounds(level);
        levels_.Levels.push_back(level);
    }

    const std::vector<std::string>& Faults() const { return faults_; }
    LevelAble Take() { return std::move(levels_); }

  private:
    // levelIndex comes first: once it is known, later faults of the entry name it.
    void ReadKey(const Json& entry, Level& level) {
        // An entry without a levelIndex keeps the initial value of Level and still takes part in
        // the duplicate check, so two such entries collide. A refused levelIndex returns before
        // that check. In both cases `key_` stays unset and the labels show just the entry number.
        const auto it = entry.find(kLevelIndex);
        if (it != entry.end()) {
            std::string fault;
            const std::optional<int32_t> key = ReadInt32(*it, fault);
            if (!key) {
                Fault(Quoted(kLevelIndex) + " " + fault);
                return;
            }
            level.levelIndex = *key;
            key_ = *key;
        }
        const auto [first, inserted] = firstEntryOfKey_.emplace(level.levelIndex, number_);
        if (!inserted) {
            // The label leaves out the key because the text names it already, as in: levels.json:
            // entry 3: duplicate levelIndex 5 (also entry 1).
            faults_.push_back(EntryPrefix(false) + "duplicate levelIndex " +
                              std::to_string(level.levelIndex) + " (also entry " +
                              std::to_string(first->second) + ")");
        }
    }

    // False after reporting a fault of the field; a missing field keeps its initial value.
    bool ReadChecked(const Json& entry, const IntField& field, Level& level) {
        const auto it = entry.find(field.name);
        if (it == entry.end()) return true;
        std::string fault;
        const std::optional<int32_t> value = ReadInt32(*it, fault);
        // `fault` comes either from ReadInt32 or from the range test. When it is empty, `value` is
        // therefore set, which the dereference below relies on.
        if (value && (*value < field.min || *value > field.max)) fault = RangeFault(field, *value);
        if (!fault.empty()) {
            Fault(Quoted(field.name) + " " + fault);
            return false;
        }
        level.*field.member = *value;
        return true;
    }

    // An absent or refused speed leaves the initial value of Level in place; only the refused one
    // is reported.
    void ReadSpeedField(const Json& entry, Level& level) {
        const auto it = entry.find(kPlayerSpeed);
        if (it == entry.end()) return;
        std::string fault;
        const std::optional<float> speed = ReadSpeed(*it, fault);
        if (!speed) {
            Fault(Quoted(kPlayerSpeed) + " " + fault);
            return;
        }
        level.playerSpeed = *speed;
    }

    void ReadRailGround(const Json& entry, Level& level) {
        const auto it = entry.find(kRailGround);
        if (it == entry.end()) return;
        if (!it->is_boolean()) {
            Fault(Quoted(kRailGround) + " must be true or false, got " + Shown(*it));
            return;
        }
        level.railGround = it->get<bool>();
    }

    // The draw takes a count from [minBlocks, maxBlocks), so the lower bound must not pass
    // the upper one. Checked only when both were read without a fault of their own.
    void CheckBlockBounds(const Level& level) {
        // Equal bounds pass: 3 and 3 are taken, while minBlocks 4 with maxBlocks 3 is a fault.
        if (!(level.minBlocks > level.maxBlocks)) return;
        Fault("\"minBlocks\" " + std::to_string(level.minBlocks) + " is above \"maxBlocks\" " +
              std::to_string(level.maxBlocks) +
              " (a segment's blocks are drawn from minBlocks up to maxBlocks)");
    }

    std::string EntryPrefix(bool withKey) const {
        std::string prefix = fileName_ + ": entry " + std::to_string(number_);
        if (withKey && key_) prefix += " (levelIndex " + std::to_string(*key_) + ")";
        return prefix + ": ";
    }

    void Fault(const std::string& text) { faults_.push_back(EntryPrefix(true) + text); }

    // Held by reference, so the caller's string must outlive the reader.
    const std::string& fileName_;
    std::size_t number_ = 0;
    std::optional<int32_t> key_;  // the entry's own levelIndex, once read
    // Maps a levelIndex to the number of the entry that used it first, for the "also entry" part
    // of the duplicate message.
    std::map<int32_t, std::size_t> firstEntryOfKey_;
    std::vector<std::string> faults_;
    LevelAble levels_;
};

}  // namespace

// A fault in the top level ends the load before an entry is read; after that, the faults of all
// entries are returned together. Levels keep the order of the file, and ReturnLevelIndex depends
// on that order when it picks a key.
LevelLoadResult LoadLevelAble(const std::string& text, const std::string& fileName) {
    Json list;
    const std::string fault =
        ReadTopList(text, "Levels", "the catalogue needs at least one level", list);
    if (!fault.empty()) return Refuse<LevelLoadResult>(fileName, fault);
    EntryReader reader(fileName);
    for (const Json& entry : list) {
        reader.Read(entry);
    }
    if (!reader.Faults().empty()) return {std::nullopt, JoinLines(reader.Faults())};
    return {reader.Take(), ""};
}

}  // namespace Project::Data
