// The game's seven sound effects, synthesised at start-up: short, distinct mono clips.
#pragma once

#include "engine/media.h"

namespace Project::SceneData {

struct Sounds {
    Engine::AudioClipRef changeSize;  // a soft rubbery "boing" when the finger lifts
    Engine::AudioClipRef hit;         // a dull thud with a buzz
    Engine::AudioClipRef gemcollect;  // a bright two-note chime
    Engine::AudioClipRef gemui;       // a short high tick
    Engine::AudioClipRef block;       // a rising "whoosh" pop for a block passed
    Engine::AudioClipRef blockbreak;  // a crunchy noise burst
    Engine::AudioClipRef finish;      // a major arpeggio fanfare
};

/// Built once on first use.
const Sounds& GetSounds();

}  // namespace Project::SceneData
