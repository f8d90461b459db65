#pragma once

#include <cstdint>
#include <vector>

// A baseline JPEG of an RGB picture (width * height * 3 bytes, rows top down), written by the
// same encoder as the product's own pictures.
std::vector<uint8_t> WriteJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality);
