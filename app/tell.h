// The game's own lines to the player, on stderr or the page's console: one line each,
// whatever they quote escaped, so nothing in a path or a file's text can start a second line
// or reach the terminal as a control sequence.
#pragma once

#include <ostream>
#include <string>

namespace Project::App {

/// A path as a message shows it: escaped, and cut when very long.
std::string ShownPath(const std::string& path);

/// Writes one line of the game's own to `err`. Whatever the line quotes is escaped once more,
/// so that nothing in it can start a second line or reach the terminal as a control sequence.
void Tell(std::ostream& err, const std::string& message);

/// A message of several lines (a data file with several faults) as one: its first line, with a
/// count of the rest.
std::string OneLine(const std::string& message);

}  // namespace Project::App
