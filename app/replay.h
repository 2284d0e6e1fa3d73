// Replays: the input script that --input names, read before the session opens, so that a
// recording's header can start the run the way the recorded one was started.
//
// What the command line gives wins over what the header holds: a replay with another --seed
// is how one tries the same input on another track. The player is told once, in one line,
// which of the recording's settings the command line overrode, since the replay may then
// part from the recorded run.
#pragma once

#include <ostream>

#include "app/options.h"
#include "platform/input_script.h"

namespace Project::App {

/// Reads the input script of `o.inputFile` into `script` and takes into `o` whatever its
/// header (and its end line: the length of the run) sets that the command line left open.
/// False after one line on `err` (a file that cannot be read, a bad line).
bool LoadReplay(Options& o, ::Platform::ScriptParse& script, std::ostream& err);

/// The header that a recording of a run started with `o` begins with.
::Platform::RecordingHeader HeaderOf(const Options& o);

}  // namespace Project::App
