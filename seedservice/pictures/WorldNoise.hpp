#pragma once

#include <cstdint>
#include <string_view>

namespace seedservice {

// Smooth, repeatable 2D value noise with octaves, the same for the same seed on every machine.
class WorldNoise {
public:
    explicit WorldNoise(uint64_t seed)
        : m_seed(seed)
    {}

    // Fractal noise in [0, 1] at a point, summed over octaves that halve in size and weight.
    float fractal(float x, float y, int octaves) const;
    // A repeatable number in [0, 1) for a lattice point, for per-block detail.
    float scatter(int32_t x, int32_t y) const;

private:
    float valueAt(float x, float y, uint64_t octaveSeed) const;

    uint64_t m_seed;
};

// A well-mixed 64-bit number for a text, so each seed text gets its own world.
uint64_t hashText(std::string_view text);
uint64_t mix64(uint64_t value);

} // namespace seedservice
