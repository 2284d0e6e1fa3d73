// Media models: animator parameters, materials and renderers, particle effects, audio
// sources and vibration.
//
// The engine holds the state of these; a platform backend turns it into pixels and sound
// by reading the same state that tests read. Nothing here calls a platform API. A backend
// notices what started since it last looked through counters that only grow:
// AudioSource::playSerial, ParticleEffect::plays, Haptics::count.
//
// Each concern has a header of its own; this one includes them all.
#pragma once

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/haptics.h"
#include "engine/particles.h"
#include "engine/renderers.h"
