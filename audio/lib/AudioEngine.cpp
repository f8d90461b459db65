#include "audio/lib/AudioEngine.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "audio/lib/StbVorbisConfig.h"
#define STB_VORBIS_HEADER_ONLY 1
#include <stb_vorbis.h>

namespace audio {

namespace {
constexpr size_t kChunkFrames = 1024;
// Every allocation of a stream's decoder comes from one block of this size: damaged headers
// that ask for more fail to open instead of taking memory, and nothing leaks on any path.
// Streams of 44.1 kHz stereo need about a quarter of it.
constexpr size_t kDecoderMemory = 1 << 20;
// Guards the mixer against callbacks that keep adding work at the same sample.
constexpr int kMaxSettleRounds = 64;
// How many packets a new stream decodes to check its claimed length, at most.
constexpr int kLengthCheckPackets = 16;
uint32_t readLe32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The decoder trusts the lengths inside the comment header (the second packet): a negative or
// oversized one makes it write outside its memory or loop for billions of steps. So the
// packet is put together from the Ogg pages here first, and its lengths must lie inside it.
bool commentHeaderIsSound(const uint8_t* data, size_t size) {
  std::vector<uint8_t> packet;
  int complete = 0;
  size_t pos = 0;
  while (complete < 2) {
    if (size - pos < 27 || std::memcmp(data + pos, "OggS", 4) != 0) return false;
    const size_t segments = data[pos + 26];
    if (size - pos - 27 < segments) return false;
    size_t body = pos + 27 + segments;
    for (size_t i = 0; i < segments && complete < 2; ++i) {
      const size_t lace = data[pos + 27 + i];
      if (size - body < lace) return false;
      if (complete == 1) packet.insert(packet.end(), data + body, data + body + lace);
      body += lace;
      if (lace < 255) ++complete;
    }
    pos = body;  // the next page
  }
  const size_t n = packet.size();
  if (n < 7 + 4 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) return false;
  size_t off = 7;
  const uint32_t vendor = readLe32(packet.data() + off);
  off += 4;
  if (vendor > n - off) return false;
  off += vendor;
  if (n - off < 4) return false;
  const uint32_t count = readLe32(packet.data() + off);
  off += 4;
  if (count > (n - off) / 4) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (n - off < 4) return false;
    const uint32_t length = readLe32(packet.data() + off);
    off += 4;
    if (length > n - off) return false;
    off += length;
  }
  return off < n;  // the framing byte follows
}

// The length a stream claims is the granule position of its last page: nothing else in the
// stream backs it. When the first packets already decode more samples than that, the claim is
// false (a damaged or edited last page), and a looping pass of a few samples would make the
// mixer start the decoder again and again. Decodes at most kLengthCheckPackets packets from
// where the decoder stands.
bool firstPacketsFit(stb_vorbis* v, uint64_t claimed) {
  uint64_t decoded = 0;
  for (int packet = 0; packet < kLengthCheckPackets && decoded <= claimed; ++packet) {
    int channels = 0;
    float** output = nullptr;
    const int n = stb_vorbis_get_frame_float(v, &channels, &output);
    if (n <= 0) break;  // the end, or data that does not decode: the mixer ends there
    decoded += static_cast<uint64_t>(n);
  }
  return decoded <= claimed;
}

}  // namespace

struct AudioEngine::Stream {
  std::vector<char> memory;
  stb_vorbis* vorbis = nullptr;
  uint32_t channels = 0;
  uint64_t lengthFrames = 0;
  uint64_t frame = 0;   // decoded frames of the current pass
  bool playing = false;
  bool looping = false;
  bool exhausted = false;  // the decoder gave no more frames before the reported length
  bool endSynced = false;  // the end syncs of this pass have run
  uint64_t passStart = 0;  // the engine's output frame where this pass began
  std::vector<Sync> syncs;

  ~Stream() {
    if (vorbis) stb_vorbis_close(vorbis);  // releases nothing: the memory block is ours
  }
  uint32_t bytesPerFrame() const { return channels * 2; }
  bool atEnd() const { return exhausted || frame >= lengthFrames; }
  bool rewind() {
    frame = 0;
    exhausted = false;
    endSynced = false;
    for (Sync& s : syncs) s.firedThisPass = false;
    return stb_vorbis_seek_start(vorbis) != 0;
  }
};

static void setError(int* error, int code) {
  if (error) *error = code;
}

AudioEngine::AudioEngine(uint32_t rate) : rate_(rate) {
  accumulator_.resize(kChunkFrames * kOutputChannels);
  decoded_.resize(kChunkFrames * STB_VORBIS_MAX_CHANNELS);
}

AudioEngine::~AudioEngine() { freeAll(); }

AudioEngine::Stream* AudioEngine::find(uint32_t handle) {
  auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : it->second.get();
}

uint32_t AudioEngine::createStream(const uint8_t* data, size_t size, uint32_t flags, int* error) {
  (void)flags;  // looping is chosen when the stream is played
  if (!data || size == 0) {
    setError(error, kErrorIllegalParam);
    return 0;
  }
  if (size > static_cast<size_t>(INT_MAX)) {
    setError(error, kErrorFileFormat);
    return 0;
  }
  if (!commentHeaderIsSound(data, size)) {
    setError(error, kErrorFileFormat);
    return 0;
  }
  auto stream = std::make_unique<Stream>();
  stream->memory.resize(kDecoderMemory);
  stb_vorbis_alloc block;
  block.alloc_buffer = stream->memory.data();
  block.alloc_buffer_length_in_bytes = static_cast<int>(stream->memory.size());
  int vorbisError = 0;
  stb_vorbis* v = stb_vorbis_open_memory(data, static_cast<int>(size), &vorbisError, &block);
  if (!v) {
    setError(error, kErrorFileFormat);
    return 0;
  }
  stream->vorbis = v;
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  if (info.channels < 1 || info.channels > 2 || info.sample_rate != rate_) {
    setError(error, kErrorFileFormat);
    return 0;
  }
  stream->channels = static_cast<uint32_t>(info.channels);
  const unsigned int samples = stb_vorbis_stream_length_in_samples(v);
  // The length lookup moves the decoder; start again from the first sample.
  if (samples == 0 || !stb_vorbis_seek_start(v)) {
    setError(error, kErrorFileFormat);
    return 0;
  }
  stream->lengthFrames = samples;
  if (!firstPacketsFit(v, samples) || !stb_vorbis_seek_start(v)) {
    setError(error, kErrorFileFormat);
    return 0;
  }

  std::lock_guard<std::recursive_mutex> guard(lock_);
  uint32_t handle = nextHandle_;
  while (handle == 0 || streams_.count(handle)) ++handle;
  nextHandle_ = handle + 1;
  streams_.emplace(handle, std::move(stream));
  setError(error, kErrorOk);
  return handle;
}

uint64_t AudioEngine::streamLength(uint32_t stream, int* error) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Stream* s = find(stream);
  if (!s) {
    setError(error, kErrorHandle);
    return UINT64_MAX;
  }
  setError(error, kErrorOk);
  return s->lengthFrames * s->bytesPerFrame();
}

uint64_t AudioEngine::streamPosition(uint32_t stream, int* error) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Stream* s = find(stream);
  if (!s) {
    setError(error, kErrorHandle);
    return UINT64_MAX;
  }
  setError(error, kErrorOk);
  return s->frame * s->bytesPerFrame();
}

bool AudioEngine::isPlaying(uint32_t stream) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Stream* s = find(stream);
  return s && s->playing;
}

bool AudioEngine::anyPlaying() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (const auto& entry : streams_)
    if (entry.second->playing) return true;
  return false;
}

uint32_t AudioEngine::setSync(uint32_t stream, uint32_t type, uint64_t position, SyncProc proc,
                              void* context, uint32_t user, int* error) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Stream* s = find(stream);
  if (!s) {
    setError(error, kErrorHandle);
    return 0;
  }
  const uint32_t kind = type & ~(kSyncMixTime | kSyncOneTime);
  if (kind != kSyncPosition && kind != kSyncEnd) {
    setError(error, kErrorIllegalType);
    return 0;
  }
  if (!proc) {
    setError(error, kErrorIllegalParam);
    return 0;
  }
  Sync sync;
  sync.handle = nextHandle_++;
  if (sync.handle == 0) sync.handle = nextHandle_++;
  sync.type = type;
  const uint64_t bpf = s->bytesPerFrame();
  sync.frame = position / bpf + (position % bpf ? 1 : 0);
  sync.proc = proc;
  sync.context = context;
  sync.user = user;
  // A position already passed in this pass waits for the next one.
  sync.firedThisPass = kind == kSyncPosition && sync.frame < s->frame;
  s->syncs.push_back(sync);
  setError(error, kErrorOk);
  return sync.handle;
}

bool AudioEngine::play(uint32_t stream, bool flush, uint32_t flags, int* error) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Stream* s = find(stream);
  if (!s) {
    setError(error, kErrorHandle);
    return false;
  }
  if ((flush || s->atEnd()) && !s->rewind()) {
    s->playing = false;
    setError(error, kErrorFileFormat);
    return false;
  }
  s->looping = (flags & kSampleLoop) != 0;
  if (s->frame == 0) s->passStart = clock_;
  s->playing = true;
  setError(error, kErrorOk);
  return true;
}

bool AudioEngine::pause(uint32_t stream, int* error) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Stream* s = find(stream);
  if (!s) {
    setError(error, kErrorHandle);
    return false;
  }
  s->playing = false;
  setError(error, kErrorOk);
  return true;
}

bool AudioEngine::freeStream(uint32_t stream, int* error) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (streams_.erase(stream) == 0) {
    setError(error, kErrorHandle);
    return false;
  }
  setError(error, kErrorOk);
  return true;
}

void AudioEngine::freeAll() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  streams_.clear();
}

size_t AudioEngine::streamCount() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return streams_.size();
}

void AudioEngine::setVolume(uint32_t volume) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  volume_ = std::min<uint32_t>(volume, 100);
}

uint32_t AudioEngine::volume() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return volume_;
}

void AudioEngine::fire(uint32_t stream, uint32_t type, uint32_t data) {
  // Collect first: a callback may add or remove syncs, or free the stream.
  std::vector<Sync> due;
  Stream* s = find(stream);
  if (!s) return;
  const uint32_t kind = type;
  for (auto it = s->syncs.begin(); it != s->syncs.end();) {
    const uint32_t k = it->type & ~(kSyncMixTime | kSyncOneTime);
    bool hit = false;
    if (k == kind) {
      hit = kind == kSyncEnd || (!it->firedThisPass && it->frame == s->frame);
    }
    if (!hit) {
      ++it;
      continue;
    }
    due.push_back(*it);
    if (it->type & kSyncOneTime) {
      it = s->syncs.erase(it);
    } else {
      it->firedThisPass = true;
      ++it;
    }
  }
  for (const Sync& sync : due) sync.proc(sync.context, sync.handle, stream, data, sync.user);
}

bool AudioEngine::held(const Stream& s) const {
  return s.playing && s.looping && s.atEnd() && s.endSynced && clock_ - s.passStart < kChunkFrames;
}

bool AudioEngine::settle(uint32_t handle) {
  for (int round = 0; round < 4; ++round) {
    Stream* s = find(handle);
    if (!s) return false;
    if (!s->playing) return true;
    fire(handle, kSyncPosition, 0);
    s = find(handle);
    if (!s) return false;
    if (!s->playing || !s->atEnd()) return true;
    const bool yieldedNothing = s->frame == 0;
    if (!s->endSynced) {
      s->endSynced = true;
      fire(handle, kSyncEnd, 0);
      s = find(handle);
      if (!s) return false;
      if (!s->playing || !s->atEnd()) return true;  // a callback restarted it
    }
    if (!s->looping || yieldedNothing) {
      s->playing = false;
      return true;
    }
    // A pass shorter than a chunk starts again only a chunk after it began: silence fills
    // the rest, and the decoder restarts at most once per chunk of output.
    if (held(*s)) return true;
    if (!s->rewind()) {
      s->playing = false;
      return true;
    }
    s->passStart = clock_;
    // Round again: position syncs at the loop's first sample fire now.
  }
  return true;
}

size_t AudioEngine::framesToNextEvent(const Stream& s) const {
  if (held(s)) return static_cast<size_t>(s.passStart + kChunkFrames - clock_);
  uint64_t next = s.lengthFrames > s.frame ? s.lengthFrames - s.frame : 0;
  for (const Sync& sync : s.syncs) {
    if ((sync.type & ~(kSyncMixTime | kSyncOneTime)) != kSyncPosition || sync.firedThisPass) continue;
    if (sync.frame > s.frame) next = std::min(next, sync.frame - s.frame);
  }
  return static_cast<size_t>(std::min<uint64_t>(next, SIZE_MAX));
}

void AudioEngine::mix(int16_t* out, size_t frames) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::vector<uint32_t> handles;
  size_t done = 0;
  while (done < frames) {
    const size_t chunk = std::min(kChunkFrames, frames - done);
    std::fill(accumulator_.begin(), accumulator_.begin() + chunk * kOutputChannels, 0);
    size_t pos = 0;
    int idleRounds = 0;
    while (pos < chunk) {
      // Settle every playing stream, also those that a callback started meanwhile.
      handles.clear();
      for (int round = 0; round < 1024; ++round) {
        bool settledOne = false;
        for (auto& entry : streams_) {
          if (!entry.second->playing ||
              std::find(handles.begin(), handles.end(), entry.first) != handles.end())
            continue;
          const uint32_t h = entry.first;
          handles.push_back(h);
          settle(h);  // may change streams_: walk the map again
          settledOne = true;
          break;
        }
        if (!settledOne) break;
      }

      size_t segment = chunk - pos;
      for (auto& entry : streams_)
        if (entry.second->playing) segment = std::min(segment, framesToNextEvent(*entry.second));
      if (segment == 0) {
        if (++idleRounds < kMaxSettleRounds) continue;
        segment = chunk - pos;
      }
      idleRounds = 0;

      for (auto& entry : streams_) {
        Stream& s = *entry.second;
        if (!s.playing || s.atEnd()) continue;
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>(segment, s.lengthFrames - s.frame));
        int32_t* acc = accumulator_.data() + pos * kOutputChannels;
        size_t got = 0;
        while (got < want) {
          const int n = stb_vorbis_get_samples_short_interleaved(
              s.vorbis, static_cast<int>(s.channels), decoded_.data(),
              static_cast<int>((want - got) * s.channels));
          if (n <= 0) {
            s.exhausted = true;
            break;
          }
          const int16_t* d = decoded_.data();
          int32_t* a = acc + got * kOutputChannels;
          if (s.channels == 2) {
            for (int i = 0; i < 2 * n; ++i) a[i] += d[i];
          } else {
            for (int i = 0; i < n; ++i) {
              a[2 * i] += d[i];
              a[2 * i + 1] += d[i];
            }
          }
          got += static_cast<size_t>(n);
        }
        s.frame += got;
      }
      pos += segment;
      clock_ += segment;
    }

    const int32_t gain = static_cast<int32_t>((volume_ * 65536u + 50u) / 100u);
    int16_t* o = out + done * kOutputChannels;
    for (size_t i = 0; i < chunk * kOutputChannels; ++i) {
      int64_t v = (static_cast<int64_t>(accumulator_[i]) * gain) >> 16;
      v = std::max<int64_t>(-32768, std::min<int64_t>(32767, v));
      o[i] = static_cast<int16_t>(v);
    }
    done += chunk;
  }
}

}  // namespace audio
