/*
 * Computes the engine's surface patterns as pixels on the CPU. PaintPatterns walks layer, row and
 * texel, asks At for the ink and shade at each texel's centre, and packs the two into neighbouring
 * bytes, the order in which the renderer's UploadPatterns reads them. At builds its pictures from
 * Fract, Lines, Hash and Noise, which keep no state, so the result depends on `size` alone.
 * TileUnits and Directed describe the same pictures to the drawing code and must change together
 * with At.
 */
#include "render/patterns.h"

#include <algorithm>
#include <cmath>

namespace Render {

using Engine::Pattern;

namespace {

float Fract(float x) {
    return x - std::floor(x);
}

// A repeatable hash of a lattice point, wrapped to `period` cells.
float Hash(int x, int y, int period) {
    // The remainder keeps the sign in C++, hence the second step: -1 with period 3 gives -1, then
    // 2. `period` must be above 0.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t n = static_cast<uint32_t>(x) * 73856093U ^ static_cast<uint32_t>(y) * 19349663U;
    n = (n << 13U) ^ n;
    n = n * (n * n * 15731U + 789221U) + 1376312589U;
    return static_cast<float>(n & 0x7fffffffU) / 2147483648.0f;
}

// Smooth value noise with `period` cells across the unit square, seamless at its edges.
float Noise(float u, float v, int period) {
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    // Eased weights have zero slope at both ends, so cells join without a crease; 0.25 becomes
    // 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = Hash(ix, iy, period), b = Hash(ix + 1, iy, period);
    const float c = Hash(ix, iy + 1, period), d = Hash(ix + 1, iy + 1, period);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// 1 on the lines at whole numbers of x, `width` either side, softened over `soft`.
float Lines(float x, float width, float soft) {
    // Distance to the nearest whole number: 1.9 gives Fract(2.4) = 0.4, so 0.1.
    const float d = std::abs(Fract(x + 0.5f) - 0.5f);
    return 1 - std::clamp((d - width) / soft + 0.5f, 0.0f, 1.0f);
}

struct Texel {
    float ink = 0, shade = 1;
};

// The pattern at (u, v) in [0, 1) of its layer; `px` is one texel in layer units.
Texel At(Pattern pattern, float u, float v, float px) {
    switch (pattern) {
        case Pattern::Stripes:
            return {std::clamp(std::sin(6.2831853f * v) * 3 + 0.5f, 0.0f, 1.0f), 1};
        case Pattern::Spots: {
            // Three by three cells, a dot in each, a little off its cell's middle.
            const int cells = 3;
            const float x = u * cells, y = v * cells;
            const int cx = static_cast<int>(x), cy = static_cast<int>(y);
            // Hash 0 puts the middle at 0.3 of the cell, hash 1 at 0.7.
            const float ox = 0.5f + (Hash(cx, cy, cells) - 0.5f) * 0.4f;
            const float oy = 0.5f + (Hash(cx + 7, cy + 3, cells) - 0.5f) * 0.4f;
            const float r = 0.2f + 0.12f * Hash(cx + 5, cy + 11, cells);
            const float d =
                std::hypot(x - static_cast<float>(cx) - ox, y - static_cast<float>(cy) - oy) - r;
            // `px * cells` is one texel in cell units, so the rim softens over 1.5 texels, with
            // ink 0.5 at d = 0.
            return {std::clamp(0.5f - d / (px * cells * 1.5f), 0.0f, 1.0f), 1};
        }
        case Pattern::Bricks: {
            const float row = std::floor(v * 2);
            // Odd rows shift by half a brick: at v = 0.75 the upright joint falls at u = 0.5.
            const float x = u + 0.5f * std::fmod(row, 2.0f);
            const float mortar = std::max(Lines(v * 2, 0.07f, px * 2), Lines(x, 0.035f, px));
            const float tone =
                0.86f + 0.26f * Hash(static_cast<int>(std::floor(x)), static_cast<int>(row), 64);
            return {mortar, tone};
        }
        case Pattern::Glass: {
            const float frame = std::max(Lines(u, 0.045f, px), Lines(v, 0.045f, px));
            // A diagonal glint, full within 0.05 of its middle line u + v = 0.6 and gone at 0.12,
            // measured in (u + v) / 2.
            const float sheen =
                1 -
                std::clamp((std::abs(Fract((u + v) * 0.5f) - 0.3f) - 0.05f) / 0.07f, 0.0f, 1.0f);
            return {frame, 1 + 0.45f * sheen + 0.12f * (1 - v)};
        }
        case Pattern::Hedge: {
            const float leaves = Noise(u, v, 3) * 0.6f + Noise(u, v, 7) * 0.4f;
            const float k = std::clamp((leaves - 0.3f) / 0.4f, 0.0f, 1.0f);
            return {1 - k * k * (3 - 2 * k), 0.85f + 0.3f * Noise(u, v, 13)};
        }
        case Pattern::Steel: {
            const float seam = std::max(Lines(u, 0.018f, px), Lines(v, 0.018f, px));
            // Folding about the middle lets one distance test draw all four corner rivets, at 0.08
            // and 0.92.
            const float fx = std::abs(Fract(u) - 0.5f), fy = std::abs(Fract(v) - 0.5f);
            const float rivet =
                1 - std::clamp((std::hypot(fx - 0.42f, fy - 0.42f) - 0.03f) / 0.015f, 0.0f, 1.0f);
            return {rivet, (0.94f + 0.06f * Fract(v * 3)) * (1 - 0.55f * seam)};
        }
        case Pattern::Planks: {
            const float grain = Noise(u, Fract(v + std::floor(u) * 0.37f), 9);
            return {Lines(u, 0.03f, px), 0.82f + 0.3f * grain};
        }
        case Pattern::Checker:
            return {std::fmod(std::floor(u * 2) + std::floor(v * 2), 2.0f), 1};
        case Pattern::Chevrons: {
            // Sampling lower towards the sides bends the band: it starts at v = 0 in the middle
            // and at v = 0.4 at the edges.
            const float t = v - std::abs(Fract(u) - 0.5f) * 0.8f;
            const float f = Fract(t);
            const float in =
                std::clamp(f / px, 0.0f, 1.0f) * (1 - std::clamp((f - 0.35f) / px, 0.0f, 1.0f));
            return {in, 1};
        }
        default:
            // No ink and a neutral shade, which is what Gradient's layer gets.
            return {};
    }
}

}  // namespace

// Must match the cell counts in At (3 for Spots, 2 for Checker): the renderer multiplies the
// material's pattern scale by this.
float TileUnits(Pattern pattern) {
    return pattern == Pattern::Spots ? 3.0f : pattern == Pattern::Checker ? 2.0f : 1.0f;
}

// The renderer also works these out at the corners on round meshes, see PatternWork.
bool Directed(Pattern pattern) {
    return pattern == Pattern::Stripes || pattern == Pattern::Chevrons;
}

std::vector<uint8_t> PaintPatterns(int size) {
    std::vector<uint8_t> out(static_cast<size_t>(size) * size * 2 * kPatternLayers, 0);
    const float px = 1.0f / static_cast<float>(size);
    for (int layer = 0; layer < kPatternLayers; ++layer) {
        const auto pattern = static_cast<Pattern>(layer + 1);
        uint8_t* dst = &out[static_cast<size_t>(layer) * size * size * 2];
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Centres keep u and v below 1, so the cell indices in Spots stay within 0 to 2.
                const Texel t = At(pattern, (static_cast<float>(x) + 0.5f) * px,
                                   (static_cast<float>(y) + 0.5f) * px, px);
                uint8_t* p = &dst[(static_cast<size_t>(y) * size + x) * 2];
                p[0] = static_cast<uint8_t>(std::lround(std::clamp(t.ink, 0.0f, 1.0f) * 255));
                // Halved to fit shades up to 2 in a byte: 1 is stored as 128, and anything above 2
                // clamps to 255.
                p[1] =
                    static_cast<uint8_t>(std::lround(std::clamp(t.shade * 0.5f, 0.0f, 1.0f) * 255));
            }
    }
    return out;
}

}  // namespace Render
