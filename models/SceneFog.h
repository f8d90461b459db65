#pragma once
// The fog of the sea scene: linear table fog from 20 to 150 units in the water's blue. The
// scene sets it with its device states, and the scene map sets it back after each instance
// that brings a fog of its own.
#include <cstdint>

constexpr float kSceneFogStart = 20.0f;
constexpr float kSceneFogEnd = 150.0f;
constexpr uint32_t kSceneFogColour = 0xFF0F88C8;  // ARGB
