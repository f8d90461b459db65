#include "gfx/ScreenTarget.h"

namespace gfx {

namespace {

uint32_t CeilPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

uint32_t FloorPow2(uint32_t v) {
  uint32_t p = 1;
  while (p <= v / 2) p <<= 1;
  return p;
}

}  // namespace

TargetPlan PlanScreenTarget(uint32_t screenWidth, uint32_t screenHeight, const TargetCaps& caps) {
  TargetPlan plan;
  if (screenWidth == 0 || screenHeight == 0) return plan;
  const bool pow2 = (caps.textureCaps & kTextureCapsPow2) && !(caps.textureCaps & kTextureCapsNonPow2Conditional);
  const bool square = (caps.textureCaps & kTextureCapsSquareOnly) != 0;
  // The largest texture sides the device takes in this plan's kind of size.
  uint32_t limitW = caps.maxWidth ? caps.maxWidth : 0xFFFFFFFFu;
  uint32_t limitH = caps.maxHeight ? caps.maxHeight : 0xFFFFFFFFu;
  if (pow2) limitW = FloorPow2(limitW), limitH = FloorPow2(limitH);
  if (square) limitW = limitH = limitW < limitH ? limitW : limitH;
  // The used part: the screen, or the screen scaled down into the limits at its own aspect.
  uint64_t usedW = screenWidth, usedH = screenHeight;
  if (usedW > limitW || usedH > limitH) {
    // The smaller of the two scales limit / side, in integers: w' = w lim / side.
    if (usedW * limitH >= usedH * limitW) {
      usedH = (usedH * limitW + usedW / 2) / usedW;
      usedW = limitW;
    } else {
      usedW = (usedW * limitH + usedH / 2) / usedH;
      usedH = limitH;
    }
    if (usedW == 0) usedW = 1;
    if (usedH == 0) usedH = 1;
    if (usedW > limitW) usedW = limitW;
    if (usedH > limitH) usedH = limitH;
  }
  uint32_t w = static_cast<uint32_t>(usedW), h = static_cast<uint32_t>(usedH);
  plan.usedWidth = w;
  plan.usedHeight = h;
  if (pow2) w = CeilPow2(w), h = CeilPow2(h);
  if (square) w = h = w > h ? w : h;
  if (caps.maxAspect > 0) {
    // The shorter side grows until the texture is no more oblong than the device allows.
    const auto grow = [&](uint32_t longer, uint32_t& shorter, uint32_t limit) {
      if (shorter >= (longer + caps.maxAspect - 1) / caps.maxAspect) return;
      shorter = (longer + caps.maxAspect - 1) / caps.maxAspect;
      if (pow2) shorter = CeilPow2(shorter);
      if (shorter > limit) shorter = limit;
    };
    if (w > h) grow(w, h, limitH);
    else grow(h, w, limitW);
  }
  plan.width = w;
  plan.height = h;
  plan.u0 = 0.5f / static_cast<float>(w);
  plan.v0 = 0.5f / static_cast<float>(h);
  plan.u1 = (static_cast<float>(plan.usedWidth) + 0.5f) / static_cast<float>(w);
  plan.v1 = (static_cast<float>(plan.usedHeight) + 0.5f) / static_cast<float>(h);
  return plan;
}

}  // namespace gfx
