#include "tools/musicgen/VorbisWriter.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace {

constexpr long kSerial = 0x56454C4D;  // fixed serial: reproducible bytes

void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Runs the encoder over `frames` frames given by `sample(frame, channel)`, handing the three
// header packets and then every audio packet to `take`. False when the encoder cannot be set up.
bool runEncoder(size_t frames, int channels, long rate, float quality, const std::function<float(size_t, int)>& sample,
                const std::function<void(ogg_packet&)>& take) {
  if (channels < 1 || channels > 2) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  take(header);
  take(comment);
  take(code);

  const size_t kBlock = 4096;
  size_t done = 0;
  for (;;) {
    const size_t n = std::min(kBlock, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = sample(done + i, c);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) take(packet);
    }
    if (n == 0) break;
  }
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

// An Ogg stream of the given header packets and audio packets (with the frame at which each
// one's output ends), the last one ending the stream.
std::vector<uint8_t> oggStream(const std::vector<std::vector<uint8_t>>& headers,
                               const std::vector<std::pair<const std::vector<uint8_t>*, int64_t>>& audio) {
  std::vector<uint8_t> out;
  ogg_stream_state os;
  ogg_stream_init(&os, kSerial);
  ogg_page page;
  int64_t number = 0;
  auto put = [&](const std::vector<uint8_t>& bytes, int64_t granule, bool last) {
    ogg_packet p;
    p.packet = const_cast<unsigned char*>(bytes.data());
    p.bytes = static_cast<long>(bytes.size());
    p.b_o_s = number == 0;
    p.e_o_s = last;
    p.granulepos = granule;
    p.packetno = number++;
    ogg_stream_packetin(&os, &p);
  };
  for (const auto& h : headers) put(h, 0, false);
  while (ogg_stream_flush(&os, &page) != 0) appendPage(out, page);  // audio starts on a new page
  for (size_t i = 0; i < audio.size(); ++i) {
    put(*audio[i].first, audio[i].second, i + 1 == audio.size());
    while (ogg_stream_pageout(&os, &page) != 0) appendPage(out, page);
  }
  while (ogg_stream_flush(&os, &page) != 0) appendPage(out, page);
  ogg_stream_clear(&os);
  return out;
}

struct Source {
  const std::vector<uint8_t>* bytes;
  size_t at;
};
size_t readSource(void* to, size_t size, size_t count, void* source) {
  Source* s = static_cast<Source*>(source);
  const size_t n = std::min(size * count, s->bytes->size() - s->at) / size;
  std::memcpy(to, s->bytes->data() + s->at, n * size);
  s->at += n * size;
  return n;
}

}  // namespace

std::vector<uint8_t> encodeVorbis(const float* samples, size_t frames, int channels, long rate, float quality) {
  std::vector<std::vector<uint8_t>> headers;
  std::vector<std::pair<std::vector<uint8_t>, int64_t>> packets;
  const bool ok = runEncoder(
      frames, channels, rate, quality, [&](size_t f, int c) { return samples[f * channels + c]; },
      [&](ogg_packet& p) {
        if (headers.size() < 3)
          headers.emplace_back(p.packet, p.packet + p.bytes);
        else
          packets.push_back({std::vector<uint8_t>(p.packet, p.packet + p.bytes), p.granulepos});
      });
  if (!ok) return {};
  std::vector<std::pair<const std::vector<uint8_t>*, int64_t>> audio;
  for (const auto& [bytes, end] : packets) audio.push_back({&bytes, end});
  return oggStream(headers, audio);
}

LoopEncoding::LoopEncoding(const float* loop, size_t frames, int channels, long rate, float quality, size_t aim,
                           size_t lead, size_t extra)
    : frames_(frames) {
  // The run fades in over its first half second, so that its start is no onset for the encoder
  // (that part is never used).
  const size_t fade = static_cast<size_t>(rate / 2);
  auto sample = [&](size_t from) {
    return [=](size_t f, int c) {
      const float v = loop[((from + f) % frames) * channels + c];
      return f >= fade ? v : v * static_cast<float>(0.5 - 0.5 * std::cos(3.14159265358979 * f / fade));
    };
  };
  // Where the encoder's long blocks end, counted from where it starts (after a first short
  // block): found by a short run.
  int64_t offset = -1, last = -1;
  runEncoder(fade + 8192, channels, rate, quality, sample(aim), [&](ogg_packet& p) {
    if (offset < 0 && last > 0 && p.granulepos - last == 1024) offset = last % 1024;
    if (p.granulepos > 0) last = p.granulepos;
  });
  if (offset < 0) return;
  const size_t before = static_cast<size_t>(offset) + (lead + 1023) / 1024 * 1024;
  from_ = (aim + frames - before % frames) % frames;
  runEncoder(before + frames + extra, channels, rate, quality, sample(from_), [&](ogg_packet& p) {
    if (headers_.size() < 3)
      headers_.emplace_back(p.packet, p.packet + p.bytes);
    else
      packets_.push_back({std::vector<uint8_t>(p.packet, p.packet + p.bytes), p.granulepos});
  });
  channels_ = channels;
  {
    std::vector<std::pair<const std::vector<uint8_t>*, int64_t>> audio;
    for (const Packet& p : packets_) audio.push_back({&p.bytes, p.end});
    run_ = decodeVorbis(oggStream(headers_, audio));
  }
  // A clean stream runs from packet a to packet b, one period later, where a and the two after
  // it are the same as b and the two after it, all long blocks (1024 frames apart), so that the
  // decoder's first output and what it plays after the end agree.
  std::map<int64_t, size_t> byEnd;
  for (size_t i = 0; i < packets_.size(); ++i) byEnd[packets_[i].end] = i;
  for (size_t a = 1; a + 3 < packets_.size(); ++a) {
    const auto it = byEnd.find(packets_[a].end + static_cast<int64_t>(frames));
    if (it == byEnd.end() || it->second + 3 >= packets_.size()) continue;
    const size_t b = it->second;
    bool same = true;
    for (size_t k = 0; k < 3 && same; ++k)
      same = packets_[a + k].bytes == packets_[b + k].bytes &&
             packets_[a + k].end - packets_[a + k - 1].end == 1024 && packets_[b + k].end - packets_[b + k - 1].end == 1024;
    if (same) joins_.push_back(a);
  }
}

std::vector<size_t> LoopEncoding::starts() const {
  std::vector<size_t> s;
  for (size_t a : joins_) s.push_back((from_ + static_cast<size_t>(packets_[a].end)) % frames_);
  return s;
}

std::vector<uint8_t> LoopEncoding::stream(size_t start) const {
  for (size_t a : joins_) {
    if ((from_ + static_cast<size_t>(packets_[a].end)) % frames_ != start) continue;
    // Packet a gives no output of its own (nothing before it to overlap); the stream's frame 0
    // is where it ends, and packet b ends the period.
    const int64_t origin = packets_[a].end, end = origin + static_cast<int64_t>(frames_);
    std::vector<std::pair<const std::vector<uint8_t>*, int64_t>> audio;
    for (size_t i = a; i < packets_.size() && packets_[i].end <= end; ++i)
      audio.push_back({&packets_[i].bytes, packets_[i].end - origin});
    return oggStream(headers_, audio);
  }
  return {};
}

std::vector<int16_t> LoopEncoding::decoded(size_t start) const {
  for (size_t a : joins_) {
    if ((from_ + static_cast<size_t>(packets_[a].end)) % frames_ != start) continue;
    const size_t origin = static_cast<size_t>(packets_[a].end) * channels_;
    if (origin + frames_ * channels_ > run_.size()) return {};
    return std::vector<int16_t>(run_.begin() + origin, run_.begin() + origin + frames_ * channels_);
  }
  return {};
}

std::vector<int16_t> decodeVorbis(const std::vector<uint8_t>& ogg) {
  Source source{&ogg, 0};
  OggVorbis_File file;
  const ov_callbacks callbacks = {readSource, nullptr, nullptr, nullptr};
  std::vector<int16_t> out;
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return out;
  char buffer[16384];
  int section = 0;
  for (;;) {
    const long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
    if (n < 0) {
      out.clear();
      break;
    }
    if (n == 0) break;
    const size_t at = out.size();
    out.resize(at + n / 2);
    std::memcpy(out.data() + at, buffer, n / 2 * 2);
  }
  ov_clear(&file);
  return out;
}
