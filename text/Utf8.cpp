/*
 * Chooses the sequence length from the lead byte and checks the bytes left before reading further.
 * Whenever input remains the cursor advances, so a loop up to end finishes.
 */
#include "text/Utf8.h"

char16_t decodeUtf8Char(const uint8_t*& cursor, const uint8_t* end) {
  if (cursor >= end) return 0;
  const size_t left = static_cast<size_t>(end - cursor);
  const uint8_t b0 = cursor[0];
  // Tested before the three-byte case, which would return the mark as 0xFEFF.
  if (left >= 3 && b0 == 0xEF && cursor[1] == 0xBB && cursor[2] == 0xBF) {
    cursor += 3;
    return 0;
  }
  if (b0 < 0x80) {
    cursor += 1;
    return b0;
  }
  if ((b0 & 0xF0) == 0xE0) {
    if (left < 3) {
      cursor = end;
      return kReplacementChar;
    }
    // For example, E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
    const char16_t c = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((cursor[1] & 0x3F) << 6) |
                                             (cursor[2] & 0x3F));
    cursor += 3;
    return c;
  }
  if ((b0 & 0xE0) == 0xC0) {
    if (left < 2) {
      cursor = end;
      return kReplacementChar;
    }
    const char16_t c = static_cast<char16_t>(((b0 & 0x1F) << 6) | (cursor[1] & 0x3F));
    cursor += 2;
    return c;
  }
  cursor += 1;
  return kReplacementChar;
}
