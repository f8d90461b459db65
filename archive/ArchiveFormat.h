#pragma once
// Fixed values of the version-20 archive format shared by the reader, the unpacker and the
// packer.
#include <cstdint>

namespace archivefmt {

constexpr uint8_t kMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kAltMarker[7] = {0x55, 0x6E, 0x69, 0x71, 0x75, 0x45, 0x21};

constexpr uint8_t kTypeMain = 0x73, kTypeFile = 0x74, kTypeOldSub = 0x77, kTypeEnd = 0x7B;
constexpr uint16_t kMainSolid = 0x0008;
constexpr uint16_t kFlagEncrypted = 0x0004, kFlagSolid = 0x0010, kFlagDirectory = 0x00E0,
                   kFlagLongBlock = 0x8000;
constexpr uint8_t kMethodStore = 0x30;
constexpr uint32_t kMainHeaderSize = 13, kFileHeaderSize = 32;
constexpr uint32_t kMaxName = 259;

// Length slots (main symbols 270-297 and the repeat-length code).
constexpr uint8_t kLDecode[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                  24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint8_t kLBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Distance slots.
constexpr uint32_t kDDecode[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
constexpr uint8_t kDBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// Short distances of the length-2 symbols 261-268.
constexpr uint8_t kSDDecode[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kSDBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Table sizes: main code, distance code, repeat-length code, bit-length code, audio code.
constexpr uint32_t kNC = 298, kDC = 48, kRC = 28, kBC = 19, kMC = 257;
constexpr uint32_t kLzTableSize = kNC + kDC + kRC;

}  // namespace archivefmt
