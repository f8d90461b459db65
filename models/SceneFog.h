#pragma once
// The fog of the sea scene: linear table fog from 20 to 150 units. kSceneFogColour is the
// water's blue that the device starts with and the clear colour; each frame the scene then
// fogs every part into the water's colour where that part lies (the sea surface, the bottom,
// each map instance), and the scene map gives its own fog start and end back after each
// instance that brings a fog band of its own.
#include <cstdint>

constexpr float kSceneFogStart = 20.0f;
constexpr float kSceneFogEnd = 150.0f;
constexpr uint32_t kSceneFogColour = 0xFF0F88C8;  // ARGB
