// Writes deterministic test data for the packing bench to standard output:
//   pack_data text|smalltext|audio|random MEGABYTES
// text: words of a Zipf-distributed vocabulary of 20000 with punctuation and line breaks;
// smalltext: words drawn evenly from a few dozen, as build files repeat them; audio: 16-bit
// stereo samples of slowly drifting tones with a little noise; random: xorshift bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Must not be zero: xorshift maps zero to itself and would yield nothing else. The fixed seed
// makes each run repeat the same bytes.
uint64_t state = 0x9E3779B97F4A7C15ull;
// Every draw advances the one shared state, so adding, dropping or reordering a call changes all
// the data after it.
uint64_t next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_data text|audio|random MEGABYTES\n");
    return 2;
  }
  const std::string kind = argv[1];
  // Megabytes of 2^20 bytes: 3 gives 3145728.
  const size_t total = size_t(std::atol(argv[2])) << 20;
  std::vector<uint8_t> out;
  out.reserve(1 << 20);
  size_t done = 0;
  auto flush = [&] {
    size_t n = out.size();
    // Cuts the last block to the exact size. A text block may overshoot by part of a word: with
    // 1048576 wanted and 1048580 collected, the last 4 bytes are dropped. As done never passes
    // total, the subtraction cannot wrap.
    if (done + n > total) n = total - done;
    std::fwrite(out.data(), 1, n, stdout);
    done += n;
    out.clear();
  };
  if (kind == "random") {
    while (done < total) {
      // 2^17 values of 8 bytes make a block of 1 MiB.
      for (int i = 0; i < (1 << 17); ++i) {
        uint64_t v = next();
        // Takes the bytes in the machine's own order.
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + 8);
      }
      flush();
    }
  } else if (kind == "text") {
    const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
    std::vector<std::string> vocab;
    for (int i = 0; i < 20000; ++i) {
      std::string w;
      // Lengths run from 2 to 10.
      const int len = 2 + int(next() % 9);
      // Squaring the fraction favours the front of the letter string: a draw of 500 gives 0.25 *
      // 26 = 6.5, so index 6, the letter s.
      for (int k = 0; k < len; ++k) w += letters[std::min<uint64_t>(25, uint64_t(std::pow(double(next() % 1000) / 1000.0, 2.0) * 26))];
      vocab.push_back(w);
    }
    // Zipf: rank r with weight 1/r, sampled through a table of cumulative weights.
    std::vector<double> cum(vocab.size());
    double sum = 0;
    // The running sums start 1, 1.5, 1.833 and keep rising, as the binary search below requires.
    for (size_t r = 0; r < vocab.size(); ++r) cum[r] = (sum += 1.0 / double(r + 1));
    int column = 0;
    while (done < total) {
      while (out.size() < (1 << 20)) {
        const double x = double(next() % 1000000007) / 1000000007.0 * sum;
        // Finds the first rank whose running sum reaches x: 1.2 lies above 1 but not above 1.5, so
        // it picks index 1.
        size_t lo = 0, hi = cum.size() - 1;
        while (lo < hi) {
          size_t mid = (lo + hi) / 2;
          if (cum[mid] < x) lo = mid + 1; else hi = mid;
        }
        const std::string& w = vocab[lo];
        out.insert(out.end(), w.begin(), w.end());
        // Counts the word and its separator, but not a comma or full stop.
        column += int(w.size()) + 1;
        const uint64_t r = next() % 100;
        if (r < 6) out.push_back(',');
        else if (r < 10) out.push_back('.');
        // Tested after the word is out, so a line can run past 72 but no word is split.
        if (column > 72) {
          out.push_back('\n');
          column = 0;
        } else {
          out.push_back(' ');
        }
      }
      flush();
    }
  } else if (kind == "smalltext") {
    const char* words[] = {"set", "add_library", "target_link_libraries", "PRIVATE", "PUBLIC", "if", "endif",
                           "CMAKE_BINARY_DIR", "add_subdirectory", "tools", "tests", "the", "ship", "sails",
                           "over", "a", "calm", "sea", "while", "fish", "and", "shark", "swim", "below",
                           "light", "rays", "${CMAKE_SOURCE_DIR}", "option", "ON", "OFF", "include", "cmake",
                           "project", "VERSION", "LANGUAGES", "CXX", "C", "find_package", "REQUIRED",
                           "foreach", "endforeach", "list", "APPEND", "message", "STATUS", "function",
                           "endfunction", "return", "NOT", "AND", "OR", "EXISTS", "WIN32", "file", "GLOB",
                           "target_compile_options", "vellmar", "archive", "gfx"};
    const size_t count = sizeof words / sizeof words[0];
    while (done < total) {
      while (out.size() < (1 << 20)) {
        const char* w = words[next() % count];
        out.insert(out.end(), w, w + std::strlen(w));
        // About one separator in twelve is a line break.
        out.push_back(next() % 100 < 8 ? '\n' : ' ');
      }
      flush();
    }
  } else if (kind == "audio") {
    double t = 0;
    while (done < total) {
      // 2^18 stereo frames of 4 bytes fill 1 MiB. t carries on from block to block, so the tones
      // have no jump at a boundary.
      for (int i = 0; i < (1 << 18); ++i, t += 1.0) {
        const double drift = std::sin(t * 1e-6);
        // The noise spans -40 to 40. The peak is at most 9000 + 3000 + 40 = 12040, within 16 bits.
        int l = int(9000 * std::sin(t * (0.0123 + 0.002 * drift)) + 3000 * std::sin(t * 0.071) + double(next() % 81) - 40);
        int r = int(8000 * std::sin(t * 0.0131 + 1) + 2000 * std::sin(t * (0.05 + 0.01 * drift)) + double(next() % 81) - 40);
        // Low byte first, left before right; -2 goes out as FE FF.
        out.push_back(uint8_t(l));
        out.push_back(uint8_t(l >> 8));
        out.push_back(uint8_t(r));
        out.push_back(uint8_t(r >> 8));
      }
      flush();
    }
  } else {
    std::fprintf(stderr, "pack_data: unknown kind %s\n", kind.c_str());
    return 2;
  }
  return 0;
}
