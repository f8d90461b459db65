#pragma once
// Packer side of the version-20 compression. LZ77 over the 1 MB window with hash chains,
// lazy matching and the four repeated distances; canonical Huffman codes limited to 15 bits,
// built from the symbol frequencies of each block and sent delta-coded against the previous
// tables; blocks are renewed where the statistics change, and the multimedia mode (1-4
// channels) is taken for stretches where it codes smaller.
//
// The encoder mirrors the decoder's whole state (window contents, repeated distances, previous
// code lengths, predictors, current channel) so that one object can write a solid stream file
// by file; for a non-solid archive call reset() before each file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct EncoderOptions {
  int maxChain = 256;        // hash-chain candidates tried per position
  int niceLength = 160;      // a match this long is taken at once
  bool multimedia = true;    // consider the multimedia mode
};

class ArchiveEncoder {
 public:
  explicit ArchiveEncoder(const EncoderOptions& options = EncoderOptions());
  ~ArchiveEncoder();
  ArchiveEncoder(const ArchiveEncoder&) = delete;
  ArchiveEncoder& operator=(const ArchiveEncoder&) = delete;

  // Forgets all history (the next file starts a new stream).
  void reset();

  // Compresses one file (n >= 1) as the continuation of everything compressed since reset().
  // padToBlocks: the stream is padded to whole 16-byte cipher blocks. The end of every stream
  // is padded so that the decoder's end-of-entry look-ahead never sees a table change.
  std::vector<uint8_t> compress(const uint8_t* data, size_t n, bool padToBlocks);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Code lengths of a Huffman code for `count` symbols limited to maxBits. At least two symbols
// get a code (unused ones are added when fewer are used), so every code is complete.
void buildCodeLengths(const uint32_t* freq, uint32_t count, unsigned maxBits, uint8_t* lengths);
