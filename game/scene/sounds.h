// The game's sound effects and its music, synthesised at start-up: short, distinct mono
// clips, each note under an envelope so that none clicks, and an eight-second music loop.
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
    Engine::AudioClipRef feverStart;  // a rush and a quick climb to a bright chord
    Engine::AudioClipRef gameOver;    // three falling notes and a low last one
    Engine::AudioClipRef fall;        // a slide whistle falling away, a far thump
    Engine::AudioClipRef music;       // eight seconds of a light loop (C G Am F)
};

/// Built once on first use.
const Sounds& GetSounds();

}  // namespace Project::SceneData
