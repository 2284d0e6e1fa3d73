// The state hash: one number for everything a run has made of the scene, so that a change
// that alters the simulation shows up at once as another number, on purpose or not.
//
// It covers every node of the scene in tree order (name, tag, whether it is active, its local
// position, rotation and scale, bit for bit), the game clock, the run's counters (score,
// fever meter, lives, gems, the character's shape) and the settings store. The native build
// and the WebAssembly build compute the same floats, so they give the same hash.
#pragma once

#include <cstdint>
#include <string>

#include "app/session.h"

namespace Project::App {

/// The hash of the state of `session`'s scene (64-bit FNV-1a).
uint64_t StateHash(const Session& session);

/// The hash as the summary prints it: 16 hexadecimal digits.
std::string StateHashText(const Session& session);

}  // namespace Project::App
