/*
 * Makes repeatable noise by hashing grid points instead of storing a table. Coordinates and seed
 * go through mix64 to give a value per grid point, valueAt blends the four around a position, and
 * fractal adds several such layers at rising frequency.
 */
#include "seedservice/pictures/WorldNoise.hpp"

#include <cmath>

namespace seedservice {
namespace {

float lattice(int32_t x, int32_t y, uint64_t seed)
{
    // The unsigned cast keeps a negative y from sign-extending over the bits of x.
    uint64_t h = mix64(seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y)));
    // The top 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(h >> 40) / static_cast<float>(1u << 24);
}

float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

} // namespace

uint64_t mix64(uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

uint64_t hashText(std::string_view text)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : text) {
        // Unsigned, so bytes above 127 hash alike whether char is signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    return mix64(hash);
}

float WorldNoise::valueAt(float x, float y, uint64_t octaveSeed) const
{
    float fx = std::floor(x);
    float fy = std::floor(y);
    auto ix = static_cast<int32_t>(fx);
    auto iy = static_cast<int32_t>(fy);
    float tx = smooth(x - fx);
    float ty = smooth(y - fy);
    float top = lattice(ix, iy, octaveSeed) + (lattice(ix + 1, iy, octaveSeed) - lattice(ix, iy, octaveSeed)) * tx;
    float bottom =
        lattice(ix, iy + 1, octaveSeed) + (lattice(ix + 1, iy + 1, octaveSeed) - lattice(ix, iy + 1, octaveSeed)) * tx;
    return top + (bottom - top) * ty;
}

float WorldNoise::fractal(float x, float y, int octaves) const
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += valueAt(x, y, mix64(m_seed + static_cast<uint64_t>(octave))) * weight;
        total += weight;
        weight *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
    }
    // Dividing by the weights keeps the range: three octaves weigh 1.75. At least one octave is
    // needed.
    return sum / total;
}

// The inverted seed separates these draws from the fractal layers.
float WorldNoise::scatter(int32_t x, int32_t y) const { return lattice(x, y, ~m_seed); }

} // namespace seedservice
