#pragma once
// Skeletal animations of chains of joints: every joint rests at a point with no rotation
// (bind = translation to that point, inverted); a pose function gives each joint's complete
// model-space transform at a phase of the clip (absolute mode).
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/seacontent/Formats.h"

namespace content {

// pose(joint, phase in [0, 1), out position, out rotation). `steps` keys per clip at equal
// spacing from 0; the key at the clip's length repeats the first exactly, so the clip loops.
using PoseFn = std::function<void(int joint, float phase, Vec3& position, Quat& rotation)>;
EsaAnimation ChainAnimation(const std::vector<Vec3>& rest, uint32_t length, int steps, const PoseFn& pose);

// Quaternion that turns the model's +x axis towards the direction (1, 0, dz) within the x-z
// plane, as the player's rotation keys are read (a rotation about y).
Quat YawTowards(float dx, float dz);
// Rotation about an axis by an angle in the player's sense (as its matrices are built).
Quat Rotation(const Vec3& axis, float radians);

}  // namespace content
