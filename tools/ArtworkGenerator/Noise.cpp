/*
 * Noise computed purely from position and seed, with no table and no stored state. An integer hash
 * gives each lattice point its value, value blends the four points around a position, and fractal
 * layers such blends at doubling frequencies.
 */
#include "Noise.h"

#include <cmath>

namespace noise
{
float lattice (int x, int y, std::uint32_t seed)
{
    auto h = (std::uint32_t) x * 0x8da6b343u ^ (std::uint32_t) y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // Keeps the top 24 bits, as many as a float holds exactly, so the largest result is 16777215 /
    // 16777216 and cannot round up to 1.
    return (float) (h >> 8) * (1.0f / 16777216.0f);
}

float value (float x, float y, std::uint32_t seed)
{
    // A floor, not a cast, keeps negative positions continuous: -0.25 lies in cell -1 at offset
    // 0.75.
    const auto fx = std::floor (x);
    const auto fy = std::floor (y);
    const auto ix = (int) fx;
    const auto iy = (int) fy;
    auto tx = x - fx;
    auto ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);

    const auto top = lattice (ix, iy, seed) + (lattice (ix + 1, iy, seed) - lattice (ix, iy, seed)) * tx;
    const auto bottom = lattice (ix, iy + 1, seed) + (lattice (ix + 1, iy + 1, seed) - lattice (ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

float fractal (float x, float y, std::uint32_t seed, int octaves)
{
    auto sum = 0.0f;
    auto weight = 0.5f;
    auto total = 0.0f;
    for (int i = 0; i < octaves; ++i)
    {
        sum += value (x, y, seed + (std::uint32_t) i * 101u) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        weight *= 0.5f;
    }
    // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875; dividing by that total restores the full
    // range. It needs at least one octave.
    return sum / total;
}
} // namespace noise
