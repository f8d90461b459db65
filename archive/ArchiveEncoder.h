#pragma once
// Packer side of the version-20 compression. LZ77 over the 1 MB window with hash chains (of
// four-byte and of ten-byte matches, and the newest two- and three-byte ones),
// lazy matching and the four repeated distances; canonical Huffman codes limited to 15 bits,
// built from the symbol frequencies of each block and sent delta-coded against the previous
// tables; blocks are renewed where the statistics change, and the multimedia mode (1-4
// channels) is taken for stretches where it codes smaller.
//
// Input is taken as a stream: memory stays bounded by the window, one segment's look-ahead and
// the largest block, whatever the size of the file. Segments whose bytes look random (flat
// statistics, no repeats) skip the match search and are sent as literals.
//
// The encoder mirrors the decoder's whole state (window contents, repeated distances, previous
// code lengths, predictors, current channel) so that one object can write a solid stream file
// by file; for a non-solid archive call reset() before each file.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct EncoderOptions {
  int maxChain = 64;         // candidates tried per position on the chains of long matches
  int shortChain = 8;        // and on those of four-byte matches
  int niceLength = 160;      // a match this long is taken at once
  int lazyLength = 160;      // after a match this long the next position is not tried
  int threads = 0;           // search the match chains in parallel (0: one a core, up to eight)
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

  // Receives the packed bytes of a file in order; false stops writing (finish() reports it).
  using Sink = std::function<bool(const uint8_t* data, size_t n)>;

  // Compresses one file piece by piece: begin(), feed() any number of times (at least one byte
  // in all), finish(). The same stream as compress() over the whole file. finish() is false
  // when the sink refused bytes.
  void begin(bool padToBlocks, Sink sink);
  void feed(const uint8_t* data, size_t n);
  bool finish();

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
