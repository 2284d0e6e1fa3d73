// Random: the one seedable source behind every draw of a run.
//
// The generator is a fixed algorithm (xoshiro128**, seeded through splitmix64), so a seed
// gives the same draws on every compiler and standard library.
#pragma once

#include <cstdint>

namespace Engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }

    void Seed(uint64_t seed);

    /// Integer drawn uniformly from [min, max) (max excluded). Returns min when max <= min.
    int Range(int min, int max);

    /// Float drawn uniformly from [min, max] (both ends included).
    float Range(float min, float max);

    /// 64 random bits (for instance a seed for another source).
    uint64_t Next64() { return (uint64_t{Next()} << 32) | Next(); }

  private:
    uint32_t Next();
    uint32_t s_[4]{};
};

}  // namespace Engine
