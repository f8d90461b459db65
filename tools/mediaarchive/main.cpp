// mediaarchive: lists, extracts and packs the media archives (RAR 2.0).
//
//   mediaarchive list ARCHIVE
//   mediaarchive extract ARCHIVE ENTRY -o FILE
//   mediaarchive extract ARCHIVE -o DIR
//   mediaarchive pack ARCHIVE [--store] [--solid] [--encrypt] [--password-file FILE] NAME=PATH ...
//
// A password comes from --password-file FILE or the environment variable
// VELLMAR_ARCHIVE_PASSWORD, never from the command line. Exit status: 0 success, 1 an entry is
// missing or fails its check, 2 wrong usage or an input/output error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "archive/ArchivePacker.h"
#include "archive/MediaArchive.h"

namespace fs = std::filesystem;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: mediaarchive list ARCHIVE\n"
               "       mediaarchive extract ARCHIVE ENTRY -o FILE\n"
               "       mediaarchive extract ARCHIVE -o DIR\n"
               "       mediaarchive pack ARCHIVE [--store] [--solid] [--encrypt] [--password-file FILE] NAME=PATH ...\n"
               "The password comes from --password-file or VELLMAR_ARCHIVE_PASSWORD.\n");
  return 2;
}

bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(size_t(size));
    ok = size == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  return ok;
}

// An archive's bytes for reading: mapped from the file where the system can (no zero-filled
// buffer and no copy; the pages come straight from the file cache), read into memory otherwise.
class ArchiveBytes {
 public:
  ArchiveBytes() = default;
  ArchiveBytes(const ArchiveBytes&) = delete;
  ArchiveBytes& operator=(const ArchiveBytes&) = delete;
  ~ArchiveBytes() {
#if defined(__unix__)
    if (map_) munmap(map_, size_);
#endif
  }
  bool load(const std::string& path) {
#if defined(__unix__)
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return false;
    }
    if (st.st_size > 0) {
      void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (m != MAP_FAILED) {
        map_ = m;
        size_ = size_t(st.st_size);
        ::close(fd);
        return true;
      }
    }
    ::close(fd);
#endif
    return readFile(path, copy_);
  }
  ArchiveView view() const {
    return map_ ? ArchiveView{static_cast<const uint8_t*>(map_), size_} : ArchiveView{copy_.data(), copy_.size()};
  }

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  std::vector<uint8_t> copy_;
};

bool writeFile(const fs::path& path, const std::vector<uint8_t>& data) {
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  if (!o) return false;
  o.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return bool(o);
}

// The password from a file (trailing line breaks dropped) or the environment; empty if none.
bool loadPassword(const std::string& file, std::string& password) {
  password.clear();
  if (!file.empty()) {
    std::vector<uint8_t> bytes;
    if (!readFile(file, bytes)) {
      std::fprintf(stderr, "mediaarchive: cannot read the password file %s\n", file.c_str());
      return false;
    }
    password.assign(bytes.begin(), bytes.end());
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  } else if (const char* env = std::getenv("VELLMAR_ARCHIVE_PASSWORD")) {
    password = env;
  }
  return true;
}

// A relative path of the entry's name below dir, or empty for names that would leave it.
fs::path safePath(const fs::path& dir, const std::string& name) {
  fs::path rel;
  size_t start = 0;
  for (;;) {
    size_t pos = name.find_first_of("\\/", start);
    std::string part = name.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) return fs::path();
    rel /= part;
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return dir / rel;
}

int cmdList(int argc, char** argv) {
  if (argc != 1) return usage();
  std::vector<uint8_t> bytes;
  if (!readFile(argv[0], bytes)) {
    std::fprintf(stderr, "mediaarchive: cannot read %s\n", argv[0]);
    return 2;
  }
  ArchiveEntryInfo* list = nullptr;
  int n = listEntries(ArchiveView{bytes.data(), bytes.size()}, &list);
  for (ArchiveEntryInfo* e = list; e; e = e->next) {
    const bool dir = (e->flags & 0x00E0) == 0x00E0;
    std::printf("%s\t%u\t%u\t0x%02X\t%u\t%s\t%08X%s\n", e->name, e->unpackedSize, e->packedSize, e->method,
                e->unpackVersion, (e->flags & 0x0004) ? "encrypted" : "plain", e->fileCrc, dir ? "\tdirectory" : "");
  }
  freeEntryList(list);
  if (n == 0 && (bytes.size() < 7 || (std::memcmp(bytes.data(), "Rar!", 4) != 0 && std::memcmp(bytes.data(), "UniquE!", 7) != 0))) {
    std::fprintf(stderr, "mediaarchive: %s is not an archive\n", argv[0]);
    return 2;
  }
  return 0;
}

int cmdExtract(int argc, char** argv) {
  std::string archive, entry, output, passwordFile;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--password-file" && i + 1 < argc) {
      passwordFile = argv[++i];
    } else if (archive.empty()) {
      archive = a;
    } else if (entry.empty()) {
      entry = a;
    } else {
      return usage();
    }
  }
  if (archive.empty() || output.empty()) return usage();
  std::string password;
  if (!loadPassword(passwordFile, password)) return 2;
  ArchiveBytes bytes;
  if (!bytes.load(archive)) {
    std::fprintf(stderr, "mediaarchive: cannot read %s\n", archive.c_str());
    return 2;
  }
  const ArchiveView view = bytes.view();
  const char* pw = password.empty() ? nullptr : password.c_str();

  if (!entry.empty()) {
    std::vector<uint8_t> out;
    ExtractFailure why = ExtractFailure::None;
    if (!extractEntry(view, entry.c_str(), pw, out, &why)) {
      std::fprintf(stderr, "mediaarchive: %s: %s\n", entry.c_str(), describeExtractFailure(why));
      return 1;
    }
    if (!writeFile(output, out)) {
      std::fprintf(stderr, "mediaarchive: cannot write %s\n", output.c_str());
      return 2;
    }
    return 0;
  }

  int status = 0;
  const fs::path dir(output);
  std::error_code ec;
  fs::create_directories(dir, ec);
  bool walked = extractAllEntries(view, pw, [&](const ArchiveEntryInfo& info, bool ok, const std::vector<uint8_t>& data) {
    fs::path target = safePath(dir, info.name);
    if (target.empty()) {
      std::fprintf(stderr, "mediaarchive: %s: unsafe name, skipped\n", info.name);
      status = status ? status : 1;
      return true;
    }
    if ((info.flags & 0x00E0) == 0x00E0) {
      fs::create_directories(target, ec);
      return true;
    }
    if (!ok) {
      std::fprintf(stderr, "mediaarchive: %s: damaged (or wrong password)\n", info.name);
      status = status ? status : 1;
      return true;
    }
    fs::create_directories(target.parent_path(), ec);
    if (!writeFile(target, data)) {
      std::fprintf(stderr, "mediaarchive: cannot write %s\n", target.string().c_str());
      status = 2;
    }
    return true;
  });
  if (!walked) {
    std::fprintf(stderr, "mediaarchive: %s is not a readable archive\n", archive.c_str());
    return status ? status : 1;
  }
  return status;
}

int cmdPack(int argc, char** argv) {
  std::string archive, passwordFile;
  PackOptions opt;
  bool encrypt = false;
  std::vector<PackInput> inputs;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--store") {
      opt.store = true;
    } else if (a == "--solid") {
      opt.solid = true;
    } else if (a == "--encrypt") {
      encrypt = true;
    } else if (a == "--password-file" && i + 1 < argc) {
      passwordFile = argv[++i];
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      return usage();
    } else if (archive.empty()) {
      archive = a;
    } else {
      size_t eq = a.find('=');
      if (eq == std::string::npos || eq == 0) return usage();
      PackInput in;
      in.name = a.substr(0, eq);
      std::string path = a.substr(eq + 1);
      if (!readFile(path, in.data)) {
        std::fprintf(stderr, "mediaarchive: cannot read %s\n", path.c_str());
        return 2;
      }
      inputs.push_back(std::move(in));
    }
  }
  if (archive.empty()) return usage();
  if (encrypt) {
    if (!loadPassword(passwordFile, opt.password)) return 2;
    if (opt.password.empty()) {
      std::fprintf(stderr, "mediaarchive: --encrypt needs a password (--password-file or VELLMAR_ARCHIVE_PASSWORD)\n");
      return 2;
    }
  }
  std::vector<uint8_t> out;
  std::string error;
  if (!packArchive(inputs, opt, out, &error)) {
    std::fprintf(stderr, "mediaarchive: %s\n", error.c_str());
    return 2;
  }
  if (!writeFile(archive, out)) {
    std::fprintf(stderr, "mediaarchive: cannot write %s\n", archive.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "list") return cmdList(argc - 2, argv + 2);
  if (cmd == "extract") return cmdExtract(argc - 2, argv + 2);
  if (cmd == "pack") return cmdPack(argc - 2, argv + 2);
  return usage();
}
