// The names that the parts of the game share: the settings store's keys and the tags that
// scene objects carry. Each is spelled once, here; the game, the executable's summary and
// the tests read them from here.
#pragma once

#include "engine/tag.h"

namespace Project::Base::StoreKey {

/// The level to play, from 0 (integer; advanced at each finish).
inline constexpr const char* kLevel = "level";
/// The gem wallet (integer).
inline constexpr const char* kGem = "gem";
/// The best run: its score and the gems picked up in it, "<score>,<gems>" (string).
inline constexpr const char* kHighscore = "highscore";
/// The equipped body's name (string).
inline constexpr const char* kBody = "body";
/// The owned bodies' names joined by "," in the order they were won (string).
inline constexpr const char* kListBody = "listbody";
/// While the shop's roulette runs: the body it will unlock (string), so that a reload or the
/// process ending before the roulette's end never loses a paid body.
inline constexpr const char* kBodyRoulette = "bodyroulette";
/// Present (holding 1) while vibration is switched off.
inline constexpr const char* kDisableHaptic = "disablehaptic";
/// Present (holding 1) while sound is switched off.
inline constexpr const char* kDisableSound = "disablesound";

// The track of the day, kept beside the run's own keys (a daily run never writes those).
/// Followed by the date (YYYY-MM-DD): the best score played on that day's track (integer).
inline constexpr const char* kDailyBestPrefix = "daily.best.";
/// The last day whose track was played, YYYY-MM-DD (string).
inline constexpr const char* kDailyLast = "daily.last";
/// Consecutive days played up to that day (integer).
inline constexpr const char* kDailyStreak = "daily.streak";

}  // namespace Project::Base::StoreKey

namespace Project::Base::SceneTag {

// Interned once for the process (engine/tag.h): comparing a node's tag with one of these is
// a pointer comparison.

/// A block: a contact with one costs a life, unless fever smashes it.
inline const Engine::Tag kBlock{"block"};
/// The trigger volume in a block's opening: passing it scores a point.
inline const Engine::Tag kStack{"stack"};
/// A gem on the track.
inline const Engine::Tag kGem{"gem"};
/// The finish line's trigger volume.
inline const Engine::Tag kFinish{"Finish"};
/// A volume across the track that switches the character's gravity.
inline const Engine::Tag kGravity{"gravity"};
/// A floor tile.
inline const Engine::Tag kGround{"ground"};
/// The character.
inline const Engine::Tag kPlayer{"Player"};

}  // namespace Project::Base::SceneTag
