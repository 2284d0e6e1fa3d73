// The procedural surface patterns (Engine::Pattern) painted once on the CPU into tileable
// pictures, one layer each, that the mesh shader samples: a software driver pays for one
// texture lookup rather than for the pattern's arithmetic at every pixel.
//
// Each texel holds two values: red, how much of the pattern's colour covers the surface
// there; green, a shade (0.5 leaves the colour alone, 1 doubles it). A layer spans
// `TileUnits(pattern)` repeats of the pattern across and repeats itself seamlessly.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/media.h"

namespace Render {

inline constexpr int kPatternSize = 128;
/// Layers in the array, one per pattern after None (Gradient's stays empty: it is worked out
/// from the mesh's extent instead).
inline constexpr int kPatternLayers = static_cast<int>(Engine::Pattern::Chevrons);

/// The layer of `pattern` (None has none: -1).
inline int PatternLayer(Engine::Pattern pattern) {
    return static_cast<int>(pattern) - 1;
}

/// Pattern repeats that one layer spans.
float TileUnits(Engine::Pattern pattern);

/// Whether the pattern runs along the material's direction (laid out across and along it)
/// rather than over the faces of the mesh.
bool Directed(Engine::Pattern pattern);

/// The two channels of every layer, `kPatternSize` squared texels each, layer after layer.
std::vector<uint8_t> PaintPatterns(int size = kPatternSize);

}  // namespace Render
