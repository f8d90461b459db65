#pragma once
// UTF-8 decoding of the language text into UTF-16 code units.
#include <cstddef>
#include <cstdint>

// The code unit given for a byte that begins no sequence the decoder knows (a stray
// continuation byte, a four-byte lead, 0xF8..0xFF) and for a sequence cut by the end of the
// text.
constexpr char16_t kReplacementChar = 0xFFFD;

// Decodes one character at cursor and advances cursor past it; never reads at or beyond end.
//  - EF BB BF (a byte-order mark, wherever it stands): result 0, advance 3.
//  - a byte below 0x80: that byte, advance 1.
//  - 1110xxxx: three bytes, advance 3; 110xxxxx: two bytes, advance 2. The continuation
//    bytes contribute their low six bits without their top bits being checked.
//  - any other byte: kReplacementChar, advance 1.
//  - a two- or three-byte lead with too few bytes left: kReplacementChar, cursor = end.
// At cursor >= end the result is 0 and the cursor is left alone.
char16_t decodeUtf8Char(const uint8_t*& cursor, const uint8_t* end);
