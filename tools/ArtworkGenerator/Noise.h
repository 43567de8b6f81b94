#pragma once

#include <cstdint>

// Deterministic noise for the artwork's textures. It is a function of position, not of pixel
// index, so the 1x and the "_2x" renders of a surface show the same grain pattern.
namespace noise
{
// Uniform value in [0, 1) for an integer lattice point.
float lattice (int x, int y, std::uint32_t seed);

// Smoothly interpolated lattice noise in [0, 1).
float value (float x, float y, std::uint32_t seed);

// Sum of octaves of value noise, each twice the frequency and half the weight, in [0, 1).
float fractal (float x, float y, std::uint32_t seed, int octaves);
} // namespace noise
