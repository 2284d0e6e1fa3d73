// The command-line options of races, shared links and the track of the day.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace Project::App {

/// Takes the option at `args[i]` when it is one of these (advancing `i` past its value).
/// False when it is none of them; `fault` is set when it is one and is bad.
bool ParseRaceOption(const std::vector<std::string>& args, size_t& i, Options& o,
                     std::string& fault);

/// What the options of a race may not be given with; empty when they are fine.
std::string CheckRaceOptions(const Options& o);

/// The lines of --help for these options.
std::string RaceUsage();

/// Whether `date` is a day of the calendar written YYYY-MM-DD, from 2000 to 9999.
bool IsDate(const std::string& date);

/// Days from 1970-01-01 to the day `date` (IsDate).
long DayNumber(const std::string& date);

}  // namespace Project::App
