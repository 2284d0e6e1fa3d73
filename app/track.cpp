/*
 * Draws a day's track from its date text and computes the check of a level's parameters.
 * DailyTrack hashes the date once: the whole hash is the seed, its upper half picks the level, and
 * LevelCheck then stamps that level. Changing the hashed prefix or the mixing would give the same
 * date another track.
 */
#include "app/track.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Project::App {

namespace {

constexpr uint32_t kFnvBasis32 = 2166136261u, kFnvPrime32 = 16777619u;

// Takes the bytes lowest first by shifting, so the result does not depend on the machine's byte
// order.
void Mix(uint32_t& h, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        h ^= (value >> (8 * i)) & 0xFF;
        h *= kFnvPrime32;
    }
}

uint64_t Hash64(const std::string& text) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    // Spread the low bits that nearby dates share across the whole word (splitmix64's end).
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

}  // namespace

uint32_t LevelCheck(const Data::Level& level) {
    uint32_t h = kFnvBasis32;
    Mix(h, static_cast<uint32_t>(level.levelIndex));
    Mix(h, static_cast<uint32_t>(level.lengthGround));
    uint32_t speed;
    // The speed goes in by its bits, so even a change in its last place alters the check.
    std::memcpy(&speed, &level.playerSpeed, sizeof speed);
    Mix(h, speed);
    Mix(h, static_cast<uint32_t>(level.minBlocks));
    Mix(h, static_cast<uint32_t>(level.maxBlocks));
    Mix(h, static_cast<uint32_t>(level.gemPercent));
    Mix(h, level.railGround ? 1u : 0u);
    return h;
}

Options::Track DailyTrack(const std::string& date, const Data::LevelAble& levels) {
    const uint64_t h = Hash64("squashdash track of the day " + date);
    Options::Track t;
    t.seed = h;
    // At least 1, so the remainder below never divides by zero. With 5 levels and an upper half of
    // 12, the level is 2.
    const uint64_t count = std::max<size_t>(levels.Levels.size(), 1);
    // Stored level k plays the catalogue's k-th entry when its keys run 1..K (GetLevel).
    t.level = static_cast<int>((h >> 32) % count);
    t.levelCheck = LevelCheck(levels.GetLevel(t.level));
    return t;
}

std::string LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace Project::App
