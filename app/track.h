// The track that a race or the day plays: a seed and a stored level, and the check that a
// link's level is the one this catalogue holds.
//
// The track of the day is drawn from the date alone, so that everyone who plays on a day
// plays the same track, offline.
#pragma once

#include <cstdint>
#include <string>

#include "app/options.h"
#include "game/data/level.h"

namespace Project::App {

/// A check of a level's parameters, so that a race refuses a link made with another
/// catalogue rather than play another track.
uint32_t LevelCheck(const Data::Level& level);

/// The track of the day `date` (YYYY-MM-DD): its seed and a stored level of the catalogue.
Options::Track DailyTrack(const std::string& date, const Data::LevelAble& levels);

/// The player's local calendar day, as YYYY-MM-DD.
std::string LocalDate();

}  // namespace Project::App
