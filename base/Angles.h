#pragma once
// Angles are kept in degrees in all stored state and turned into radians where they are used.

constexpr float kRadiansPerDegree = 0.0174532925f;

constexpr float Radians(float degrees) { return degrees * kRadiansPerDegree; }
