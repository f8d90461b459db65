#pragma once
// Ogg Vorbis encoding of 16-bit-range float PCM with Debian's libvorbis (build-time programs
// and native tests only), and decoding again to check what the encoding made. Deterministic:
// the same samples give the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes `frames` frames of interleaved samples in [-1, 1] (`channels` 1 or 2) at `rate` with
// the variable-bit-rate quality `quality` (-0.1 to 1.0). Empty on failure.
std::vector<uint8_t> encodeVorbis(const float* samples, size_t frames, int channels, long rate,
                                  float quality);

// Decodes an Ogg Vorbis stream to interleaved 16-bit samples. Empty on failure.
std::vector<int16_t> decodeVorbis(const std::vector<uint8_t>& ogg);

// A loop encoded so that, played again and again, its end runs into its start as smoothly as
// any two neighbouring frames inside it.
//
// A stream that simply holds the loop has the codec's error of its last frames and that of its
// first frames, which are independent: where they meet, the decoded signal jumps by about the
// size of the error, a faint click in quiet, dark music. So the loop is encoded round once and
// some way further in one run, and the stream is cut out of that run between two packets one
// period apart that are byte for byte the same (the encoder is deterministic and its state
// forgets the past within seconds; such pairs appear where its blocks fall on the same frames
// of the music in both rounds). At the end of the stream the decoder then stands where it stood
// after the stream's first packet, and what it plays from the start again is what the run would
// have played next. The blocks fall on the same frames in both rounds when the loop's length is
// a whole number of long blocks (1024 frames) and the music has no onset sudden enough for the
// encoder to switch to short blocks.
class LoopEncoding {
 public:
  // Encodes `frames` frames of a loop (interleaved, in [-1, 1]) in one run that starts about
  // `lead` frames before its frame `aim`, placed so that a block of the encoder ends on `aim`,
  // and goes round once and `extra` frames past `aim`.
  LoopEncoding(const float* loop, size_t frames, int channels, long rate, float quality, size_t aim, size_t lead,
               size_t extra);
  // The loop's frames at which a stream can begin (`aim` among them, unless the encoder used
  // short blocks somewhere in the loop, which shifts its blocks from round to round).
  std::vector<size_t> starts() const;
  // The stream of one period that begins at one of starts(); empty for any other frame.
  std::vector<uint8_t> stream(size_t start) const;
  // That stream decoded (interleaved 16-bit), from the run's decoding: the same packets decode
  // to the same samples.
  std::vector<int16_t> decoded(size_t start) const;

 private:
  struct Packet {
    std::vector<uint8_t> bytes;
    int64_t end;  // the frame of the run at which this packet's output ends
  };
  size_t frames_, from_ = 0;
  std::vector<std::vector<uint8_t>> headers_;
  std::vector<Packet> packets_;
  std::vector<size_t> joins_;  // packets that begin a clean stream
  int channels_ = 2;
  std::vector<int16_t> run_;  // the whole run, decoded
};
