// mediaarchive: lists, extracts and packs the media archives (RAR 2.0).
//
//   mediaarchive list ARCHIVE
//   mediaarchive extract ARCHIVE ENTRY -o FILE|- [--overwrite] [--password-file FILE]
//   mediaarchive extract ARCHIVE -o DIR [--overwrite] [--password-file FILE]
//   mediaarchive pack ARCHIVE [--store] [--solid] [--encrypt] [--password-file FILE] NAME=PATH ...
//
// A password comes from --password-file FILE or the environment variable
// VELLMAR_ARCHIVE_PASSWORD, never from the command line. Every file is written through a
// temporary file renamed into place, so a failed write leaves nothing behind, and existing files
// are kept unless --overwrite is given. The exit status table is in the usage text.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/ArchiveFormat.h"
#include "archive/ArchivePacker.h"
#include "archive/Crc32.h"
#include "archive/MediaArchive.h"
#include "tools/common/PosixFiles.h"

namespace fs = std::filesystem;

namespace {

// Exit status.
constexpr int kOk = 0, kDataProblem = 1, kIoProblem = 2;

// Returns the status for wrong usage, so a command that meets a bad argument can end with a single
// return of this call.
int usage() {
  std::fprintf(stderr,
               "usage: mediaarchive list ARCHIVE\n"
               "       mediaarchive extract ARCHIVE ENTRY -o FILE|- [--overwrite] [--password-file FILE]\n"
               "       mediaarchive extract ARCHIVE -o DIR [--overwrite] [--password-file FILE]\n"
               "       mediaarchive pack ARCHIVE [--store] [--solid] [--encrypt] [--password-file FILE] NAME=PATH ...\n"
               "The password comes from --password-file (which implies --encrypt when packing) or\n"
               "VELLMAR_ARCHIVE_PASSWORD. Existing files are kept unless --overwrite is given.\n"
               "Exit status: 0 success; 1 the archive is not one or is damaged, or an entry is missing,\n"
               "damaged, refused or kept; 2 wrong usage, or a file cannot be read or written.\n");
  return kIoProblem;
}

// The default argument is evaluated at every call, so errno is read at that moment. Code that
// makes further system calls before building its message has to save errno and pass it in, as
// writeInto does.
std::string errText(int e = errno) { return std::strerror(e); }

// A name as it may be shown: control characters and bytes that are not text escaped.
std::string shown(const std::string& s) {
  std::string o;
  // Read as unsigned char, so bytes from 0x80 up compare as large values and pass unchanged, which
  // keeps UTF-8 names readable. With a signed char they would be negative and fall under the 0x20
  // test. A line feed comes out as \x0A.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      o += b;
    } else {
      o += char(c);
    }
  }
  return o;
}

void say(const std::string& msg) { std::fprintf(stderr, "mediaarchive: %s\n", msg.c_str()); }

// Opens a path for reading only if it is a regular file; -1 with the message in *why otherwise.
int openRegular(const std::string& path, std::string* why, struct stat* st = nullptr) {
  std::string reason;
  const int fd = toolfiles::OpenRegular(path.c_str(), &reason, st);
  if (fd < 0) *why = "cannot read " + shown(path) + ": " + reason;
  return fd;
}

// Reads until read() returns 0. The expected size only reserves memory, so a file that grew or
// shrank since it was measured is still read to its real end. On failure errno still holds the
// cause, and callers build their message from it before closing fd.
bool readAll(int fd, std::vector<uint8_t>& out, size_t expect) {
  out.clear();
  out.reserve(expect);
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), buf, buf + n);
  }
}

// An archive's bytes for reading: mapped from the file where the system can (no zero-filled
// buffer and no copy; the pages come straight from the file cache), read into memory otherwise.
class ArchiveBytes {
 public:
  ArchiveBytes() = default;
  // The destructor unmaps the pages, so a copy would unmap the same range a second time.
  ArchiveBytes(const ArchiveBytes&) = delete;
  ArchiveBytes& operator=(const ArchiveBytes&) = delete;
  ~ArchiveBytes() {
    if (map_) munmap(map_, size_);
  }
  bool load(const std::string& path, std::string* why) {
    int fd = openRegular(path, why, &st_);
    if (fd < 0) return false;
    // mmap refuses a length of zero, so an empty file goes straight to readAll and ends as an
    // empty view, which isArchive then rejects by its size.
    if (st_.st_size > 0) {
      void* m = mmap(nullptr, size_t(st_.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (m != MAP_FAILED) {
        // The mapping stays valid after the descriptor is closed. From here on map_ being set is
        // what tells view() and the destructor that the bytes are mapped and not in copy_.
        map_ = m;
        size_ = size_t(st_.st_size);
        ::close(fd);
        return true;
      }
    }
    bool ok = readAll(fd, copy_, size_t(st_.st_size));
    if (!ok) *why = "cannot read " + shown(path) + ": " + errText();
    ::close(fd);
    return ok;
  }
  // The view only borrows the bytes, so this object has to outlive the view and whatever still
  // points into it.
  ArchiveView view() const {
    return map_ ? ArchiveView{static_cast<const uint8_t*>(map_), size_} : ArchiveView{copy_.data(), copy_.size()};
  }
  // Describes the file as it was opened. writeInto compares its device and inode with those of a
  // target to recognise the archive under any path.
  const struct stat& stat() const { return st_; }

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  std::vector<uint8_t> copy_;
  struct stat st_ = {};
};

// Little-endian and put together byte by byte, so the address needs no alignment: the bytes 34 12
// give 0x1234.
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened to uint32_t before its shift. As a plain int, a top byte of 0x80 or more
// shifted by 24 would run into the sign bit.
uint32_t rd32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Walks the block headers the way a reader does and says what is wrong with them: an archive
// that ends inside a header or inside an entry's data, a header whose checksum does not match,
// or one that holds no entry and no end block. Empty when the structure is sound.
std::string structureProblem(const ArchiveView& v) {
  using namespace archivefmt;
  const uint8_t* d = v.data;
  const size_t n = v.size;
  char msg[200];
  // The 7 is the length of the marker that isArchive has already matched; the main header follows
  // it directly. This test has to come before any field of that header is read.
  if (n < 7 + kMainHeaderSize) return "the archive ends early, inside its main header";
  const uint16_t mainSize = rd16(d + 7 + 5);
  if (mainSize < kMainHeaderSize) return "the main header is damaged";
  if (7 + size_t(mainSize) > n) return "the archive ends early, inside its main header";
  // The stored value is the low 16 bits of a CRC-32 over the header without its own two checksum
  // bytes. It may cover just the fixed part or the whole header with its extra bytes, and either
  // match is accepted.
  if ((crc32::of(d + 9, kMainHeaderSize - 2) & 0xFFFF) != rd16(d + 7) &&
      (crc32::of(d + 9, mainSize - 2) & 0xFFFF) != rd16(d + 7))
    return "the main header fails its checksum";
  size_t pos = 7 + mainSize;
  int files = 0;
  while (pos < n) {
    if (n - pos < 7) {
      std::snprintf(msg, sizeof msg, "the archive ends early, inside the header at offset %zu", pos);
      return msg;
    }
    const uint8_t* p = d + pos;
    const uint8_t type = p[2];
    const uint16_t flags = rd16(p + 3), size = rd16(p + 5);
    // These minimums protect the reads further down: the block's data size at bytes 7 to 10, and
    // the fixed fields of a file header. A size below 7 is also refused because the walk advances
    // by it, and a size of 0 would keep it at the same offset for ever.
    if (size < 7 || ((flags & kFlagLongBlock) && size < 11) || (type == kTypeFile && size < kFileHeaderSize)) {
      std::snprintf(msg, sizeof msg, "the header at offset %zu is damaged", pos);
      return msg;
    }
    // Written as a subtraction because pos is below n here, so it cannot wrap, while a sum of pos
    // and a size could.
    if (n - pos < size) {
      std::snprintf(msg, sizeof msg, "the archive ends early, inside the header at offset %zu", pos);
      return msg;
    }
    const uint16_t crc = rd16(p);
    if (type == kTypeFile) {
      const uint16_t nameSize = rd16(p + 26);
      // The name length comes from the archive, so it is capped at the header's own size. Without
      // the cap a false length would carry the checksum past the header, and perhaps past the end
      // of the file.
      const size_t fixed = std::min<size_t>(size, kFileHeaderSize + size_t(nameSize));
      if ((crc32::of(p + 2, size - 2u) & 0xFFFF) != crc && (crc32::of(p + 2, fixed - 2) & 0xFFFF) != crc) {
        std::snprintf(msg, sizeof msg, "the header at offset %zu fails its checksum", pos);
        return msg;
      }
      ++files;
    } else if (type == kTypeEnd) {
      if ((crc32::of(p + 2, size - 2u) & 0xFFFF) != crc) {
        std::snprintf(msg, sizeof msg, "the end block at offset %zu fails its checksum", pos);
        return msg;
      }
      // The end block finishes the walk, so bytes after it are not looked at, and an archive
      // holding only an end block counts as sound.
      return std::string();
    }
    // Computed in 64 bits, so adding a 32-bit data size cannot wrap even where size_t has 32 bits.
    // A header of 50 bytes at offset 20 with 1000 bytes of data puts the next one at 1070.
    uint64_t next = uint64_t(pos) + size;
    if (flags & kFlagLongBlock) next += rd32(p + 7);
    // Equal to n is fine: the last block then ends exactly with the file, and the loop stops.
    if (next > n) {
      if (type == kTypeFile) {
        const size_t nameSize = std::min<size_t>(rd16(p + 26), size - kFileHeaderSize);
        std::string name(reinterpret_cast<const char*>(p + kFileHeaderSize), nameSize);
        return "the archive ends early, inside the data of " + shown(name);
      }
      std::snprintf(msg, sizeof msg, "the archive ends early, inside the block at offset %zu", pos);
      return msg;
    }
    pos = size_t(next);
  }
  // Reached only when the blocks ran out without an end block. That alone is accepted as long as
  // at least one entry was seen.
  if (files == 0) return "the archive ends early: no entry and no end block";
  return std::string();
}

bool isArchive(const ArchiveView& v) {
  // The size is tested first, so a short or empty file is turned down before memcmp would read
  // seven bytes from it.
  return v.size >= 7 &&
         (std::memcmp(v.data, archivefmt::kMarker, 7) == 0 || std::memcmp(v.data, archivefmt::kAltMarker, 7) == 0);
}

// The password from a file (trailing line breaks dropped) or the environment; empty if none.
bool loadPassword(const std::string& file, std::string& password) {
  password.clear();
  // A password file takes precedence; the environment is consulted only when no file was named.
  if (!file.empty()) {
    std::string why;
    int fd = openRegular(file, &why);
    std::vector<uint8_t> bytes;
    if (fd < 0) {
      say(why + " (password file)");
      return false;
    }
    // 256 is just the initial reservation, not a limit on the length.
    bool ok = readAll(fd, bytes, 256);
    ::close(fd);
    if (!ok) {
      say("cannot read the password file " + shown(file) + ": " + errText());
      return false;
    }
    password.assign(bytes.begin(), bytes.end());
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    // cmdExtract hands the password on as a C string, which would end at the first NUL, so a
    // shorter password than the one in the file would be tried.
    if (password.find('\0') != std::string::npos) {
      say("the password file " + shown(file) + " holds a NUL byte; a password cannot contain one");
      return false;
    }
  } else if (const char* env = std::getenv("VELLMAR_ARCHIVE_PASSWORD")) {
    // Taken exactly as it stands; only the file form loses trailing line breaks. Having no
    // password at all is still a success, and the caller decides whether one is needed.
    password = env;
  }
  return true;
}

// A folder opened for writing below it without following links.
struct Dir {
  // -1 means nothing is open. The descriptor belongs to this object, so it is filled in place or
  // through a reference; a copy would close it twice.
  int fd = -1;
  ~Dir() {
    if (fd >= 0) ::close(fd);
  }
};

// The parts of an entry's name (split at '\' and '/'), or a reason why it cannot be written
// as named on this system.
bool nameParts(const std::string& name, std::vector<std::string>& parts, std::string* why) {
  parts.clear();
  size_t start = 0;
  for (;;) {
    size_t pos = name.find_first_of("\\/", start);
    std::string part = name.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
    // An empty part comes from a leading, trailing or doubled separator, so absolute names fail
    // here, and so do names that climb with "..". An empty name gives one empty part and fails
    // too, which is why a successful call leaves at least one part for cmdExtract to take the last
    // of.
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) {
      *why = "unsafe name";
      return false;
    }
    for (unsigned char c : part)
      if (c < 0x20 || c == 0x7F) {
        *why = "control character in the name";
        return false;
      }
    // NAME_MAX limits a single part in bytes; the length of the whole name is checked after the
    // loop.
    if (part.size() > NAME_MAX) {
      *why = "name longer than this system allows";
      return false;
    }
    parts.push_back(part);
    if (pos == std::string::npos) break;
    // Continues after the separator, so music\sea/a.ogg is split into music, sea and a.ogg.
    start = pos + 1;
  }
  if (name.size() > PATH_MAX / 2) {
    *why = "name longer than this system allows";
    return false;
  }
  return true;
}

// Opens (creating where missing) the folders of `parts` below `base`, refusing links.
bool openFolders(int base, const std::vector<std::string>& parts, size_t count, Dir& out, std::string* why) {
  // Works on a duplicate, because each step closes the folder it leaves, and base has to stay open
  // for the next entry. With a count of 0 the duplicate itself is the result.
  int fd = ::dup(base);
  for (size_t i = 0; i < count; ++i) {
    // EEXIST is no failure yet: the openat below decides whether what is there is a real folder.
    if (mkdirat(fd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
      *why = "cannot create folder " + shown(parts[i]) + ": " + errText();
      ::close(fd);
      return false;
    }
    // Each part is opened relative to the folder already held, so O_NOFOLLOW covers every level
    // and not just the last part of a long path. Folders made before a failure stay in place.
    int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      *why = (errno == ELOOP || errno == ENOTDIR) ? "a link or a file is in the way at " + shown(parts[i])
                                                   : "cannot open folder " + shown(parts[i]) + ": " + errText();
      ::close(fd);
      return false;
    }
    ::close(fd);
    fd = next;
  }
  out.fd = fd;
  return true;
}

// Writes `data` as `leaf` in folder `dir` through a temporary file renamed into place. An
// existing file is kept (false, *kept set) unless overwrite; the archive itself is never
// written over. Nothing is left behind on failure.
bool writeInto(int dir, const std::string& leaf, const std::vector<uint8_t>& data, bool overwrite,
               const struct stat& archive, bool* kept, std::string* why) {
  *kept = false;
  struct stat st;
  // Looks at the name itself, not at what a link points to. If nothing is found, the checks are
  // skipped and the file is simply created.
  if (fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // Device and inode identify the file, so a hard link to the archive is recognised as well.
    // This comes before the overwrite test because --overwrite must not lift it.
    if (st.st_dev == archive.st_dev && st.st_ino == archive.st_ino) {
      *why = "would overwrite the archive being read";
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      *why = "a folder is in the way";
      return false;
    }
    // Devices, pipes and sockets are kept even with --overwrite. A link passes this test, and the
    // rename then replaces the link and leaves its target alone.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      *why = "not a regular file, kept";
      *kept = true;
      return false;
    }
    if (!overwrite) {
      *kept = true;
      *why = "exists, kept (--overwrite replaces it)";
      return false;
    }
  }
  static unsigned counter = 0;
  char tmp[64];
  int fd = -1;
  // The counter gives each attempt a new name, such as .mediaarchive-4242-0.tmp and then
  // .mediaarchive-4242-1.tmp. Only a name already taken is worth another try; any other error
  // would just repeat.
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    std::snprintf(tmp, sizeof tmp, ".mediaarchive-%ld-%u.tmp", long(getpid()), counter++);
    // O_EXCL guarantees a new file, so nobody else's is opened or cut short. It is made in the
    // target's own folder because a rename cannot cross file systems.
    fd = openat(dir, tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = "cannot write: " + errText();
    return false;
  }
  bool ok = toolfiles::WriteAll(fd, data.data(), data.size());
  // Saved now, since close and unlinkat may change errno before the message is built.
  int e = errno;
  // Some write errors show only at close, so it has to succeed before the rename. Testing ok last
  // means the descriptor is closed in either case while the earlier error is the one reported.
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && renameat(dir, tmp, dir, leaf.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlinkat(dir, tmp, 0);
    *why = "cannot write: " + errText(e);
  }
  return ok;
}

// Standard output checked at the end: a full disk or a closed pipe is a failure.
int finishStdout(int status) {
  // Output waits in a buffer, so a failed write may surface only at this flush; ferror catches one
  // that happened earlier. Either replaces the status passed in.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    say("cannot write standard output: " + errText());
    return kIoProblem;
  }
  return status;
}

int cmdList(int argc, char** argv) {
  if (argc != 1) return usage();
  ArchiveBytes bytes;
  std::string why;
  if (!bytes.load(argv[0], &why)) {
    say(why);
    return kIoProblem;
  }
  const ArchiveView view = bytes.view();
  if (!isArchive(view)) {
    say(shown(argv[0]) + " is not an archive");
    return kDataProblem;
  }
  ArchiveEntryInfo* list = nullptr;
  listEntries(view, &list);
  for (ArchiveEntryInfo* e = list; e; e = e->next) {
    // A directory has all three bits set. Testing for any of them would be wrong: 0x0020 alone is
    // an ordinary entry.
    const bool dir = (e->flags & 0x00E0) == 0x00E0;
    // The columns are separated by tabs, and shown() escapes a tab inside a name, so a name cannot
    // shift the columns after it.
    std::printf("%s\t%u\t%u\t0x%02X\t%u\t%s\t%08X%s\n", shown(e->name).c_str(), e->unpackedSize, e->packedSize,
                e->method, e->unpackVersion, (e->flags & 0x0004) ? "encrypted" : "plain", e->fileCrc,
                dir ? "\tdirectory" : "");
  }
  freeEntryList(list);
  int status = kOk;
  // Checked after the listing, so a damaged archive still shows the entries that could be read,
  // and then ends with status 1.
  const std::string problem = structureProblem(view);
  if (!problem.empty()) {
    say(shown(argv[0]) + ": " + problem);
    status = kDataProblem;
  }
  return finishStdout(status);
}

// Both separators become an underscore and ASCII letters upper case, whatever the locale, so
// music\a.ogg, music/A.OGG and MUSIC_A.OGG all compare equal.
char fold(char c) {
  if (c == '\\' || c == '/') return '_';
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  return c;
}

// The listed entry that extractEntry would take for `name`, if any.
bool findEntry(const ArchiveView& view, const std::string& name, bool* encrypted) {
  ArchiveEntryInfo* list = nullptr;
  listEntries(view, &list);
  bool found = false;
  for (ArchiveEntryInfo* e = list; e && !found; e = e->next) {
    const std::string n = e->name;
    // Equal lengths let one index run through both names. The first match wins, and *encrypted is
    // left untouched when there is none.
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < n.size(); ++i) same = fold(n[i]) == fold(name[i]);
    if (same) {
      found = true;
      *encrypted = (e->flags & 0x0004) != 0;
    }
  }
  freeEntryList(list);
  return found;
}

const char* damagedText(bool encrypted) {
  // A wrong password also ends in a checksum mismatch, so only an entry that is not encrypted can
  // be called damaged outright.
  return encrypted ? describeExtractFailure(ExtractFailure::Checksum) : "damaged (contents fail their checksum)";
}

int cmdExtract(int argc, char** argv) {
  std::string archive, entry, output, passwordFile;
  bool overwrite = false, haveOutput = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // An -o with nothing after it fails this test and falls through to the option check below,
    // which ends in the usage text.
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
      haveOutput = true;
    } else if (a == "--password-file" && i + 1 < argc) {
      passwordFile = argv[++i];
    } else if (a == "--overwrite") {
      overwrite = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else if (archive.empty()) {
      archive = a;
    } else if (entry.empty()) {
      entry = a;
    } else {
      return usage();
    }
  }
  if (archive.empty() || !haveOutput || output.empty()) return usage();
  std::string password;
  if (!loadPassword(passwordFile, password)) return kIoProblem;
  ArchiveBytes bytes;
  std::string why;
  if (!bytes.load(archive, &why)) {
    say(why);
    return kIoProblem;
  }
  const ArchiveView view = bytes.view();
  if (!isArchive(view)) {
    say(shown(archive) + " is not an archive");
    return kDataProblem;
  }
  // A null pointer stands for no password. Otherwise it points into password, which must not
  // change while pw is in use.
  const char* pw = password.empty() ? nullptr : password.c_str();
  int status = kOk;
  const std::string problem = structureProblem(view);
  if (!problem.empty()) {
    say(shown(archive) + ": " + problem);
    // A structural problem is reported but does not stop the extraction: entries that are intact
    // are still written, and the status stays at least 1.
    status = kDataProblem;
  }

  if (!entry.empty()) {
    std::vector<uint8_t> out;
    bool encrypted = false;
    ExtractFailure failure = ExtractFailure::None;
    if (!extractEntry(view, entry.c_str(), pw, out, &failure)) {
      // findEntry does two jobs here: it confirms that the name is listed, and it sets encrypted
      // for the wording of the checksum message below.
      if (failure == ExtractFailure::Missing || !findEntry(view, entry, &encrypted))
        say(shown(entry) + ": " + describeExtractFailure(ExtractFailure::Missing));
      else if (failure == ExtractFailure::Checksum)
        say(shown(entry) + ": " + damagedText(encrypted));
      else
        say(shown(entry) + ": " + describeExtractFailure(failure));
      return kDataProblem;
    }
    if (output == "-") {
      if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);
      return finishStdout(status);
    }
    const fs::path target(output);
    // For out/a.ogg the parent is out and the leaf a.ogg; a bare a.ogg gets "." as its parent. A
    // path ending in a separator has an empty leaf and is refused.
    const std::string leaf = target.filename().string();
    if (leaf.empty() || leaf == "." || leaf == "..") {
      say("cannot write " + shown(output) + ": not a file name");
      return kIoProblem;
    }
    const std::string parent = target.has_parent_path() ? target.parent_path().string() : ".";
    Dir dir;
    dir.fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) {
      say("cannot write " + shown(output) + ": " + errText());
      return kIoProblem;
    }
    bool kept = false;
    if (!writeInto(dir.fd, leaf, out, overwrite, bytes.stat(), &kept, &why)) {
      say(shown(output) + ": " + why);
      // Refusing to write over the archive is recognised by the word "archive" in the message from
      // writeInto, so changing that text changes the exit status.
      return kept || why.find("archive") != std::string::npos ? kDataProblem : kIoProblem;
    }
    return status;
  }

  std::error_code ec;
  // The error is only remembered, since opening the folder is the real test; it is reported if
  // that open fails.
  fs::create_directories(fs::path(output), ec);
  Dir base;
  base.fd = ::open(output.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base.fd < 0) {
    say("cannot write into " + shown(output) + ": " + (ec ? ec.message() : errText()));
    return kIoProblem;
  }
  // Keeps the gravest result, which relies on the exit codes rising with severity: 0, then 1, then
  // 2.
  auto worse = [&status](int s) { status = std::max(status, s); };
  // A refused, damaged or kept entry raises the status and returns true just like a written one,
  // so one bad entry does not cost the others.
  bool walked = extractAllEntries(view, pw, [&](const ArchiveEntryInfo& info, bool ok, const std::vector<uint8_t>& data) {
    std::vector<std::string> parts;
    std::string reason;
    const std::string name = shown(info.name);
    if (!nameParts(info.name, parts, &reason)) {
      say(name + ": " + reason + ", skipped");
      worse(kDataProblem);
      return true;
    }
    const bool isDir = (info.flags & 0x00E0) == 0x00E0;
    Dir folder;
    // A directory needs all of its parts as folders, a file all but the last: music\a.ogg makes
    // music and leaves a.ogg as the leaf. The subtraction cannot wrap because nameParts gave at
    // least one part.
    if (!openFolders(base.fd, parts, isDir ? parts.size() : parts.size() - 1, folder, &reason)) {
      say(name + ": " + reason + ", skipped");
      // The words "in the way" come from openFolders and separate an obstacle, status 1, from a
      // system error, status 2. The two texts have to change together.
      worse(reason.find("in the way") != std::string::npos ? kDataProblem : kIoProblem);
      return true;
    }
    if (isDir) return true;
    if (!ok) {
      say(name + ": " + damagedText((info.flags & 0x0004) != 0));
      worse(kDataProblem);
      return true;
    }
    bool kept = false;
    if (!writeInto(folder.fd, parts.back(), data, overwrite, bytes.stat(), &kept, &reason)) {
      say(name + ": " + reason);
      worse(kept || reason.find("archive") != std::string::npos || reason.find("in the way") != std::string::npos
                ? kDataProblem
                : kIoProblem);
    }
    return true;
  });
  // If structureProblem has already named the damage, a second, vaguer message would add nothing.
  if (!walked && problem.empty()) {
    say(shown(archive) + " is not a readable archive");
    worse(kDataProblem);
  }
  return status;
}

// An input file read piece by piece while it is packed.
class FileReader : public PackReader {
 public:
  // Takes over the descriptor, which the destructor closes.
  FileReader(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileReader() override { ::close(fd_); }
  // Returns the number of bytes read, which may be fewer than n, 0 at the end of the file, or -1
  // with the reason in *why.
  long long read(uint8_t* dst, size_t n, std::string* why) override {
    for (;;) {
      ssize_t r = ::read(fd_, dst, n);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) *why = "cannot read " + shown(path_) + ": " + errText();
      return r;
    }
  }
  bool rewind(std::string* why) override {
    if (lseek(fd_, 0, SEEK_SET) == 0) return true;
    *why = "cannot read " + shown(path_) + " again: " + errText();
    return false;
  }

 private:
  int fd_;
  std::string path_;
};

// The archive being written: a temporary file beside its final place.
class FileOutput : public PackOutput {
 public:
  // Only borrows the descriptor: cmdPack closes it itself so that it can see an error at close.
  explicit FileOutput(int fd) : fd_(fd) {}
  bool write(const uint8_t* d, size_t n) override {
    if (!toolfiles::WriteAll(fd_, d, n)) return fail();
    size_ += n;
    return true;
  }
  // pwrite leaves the file position alone, so the next write() still appends. size_ is not raised,
  // so this is for patching bytes already written.
  bool writeAt(uint64_t off, const uint8_t* d, size_t n) override {
    while (n > 0) {
      ssize_t w = pwrite(fd_, d, n, off_t(off));
      if (w < 0 && errno == EINTR) continue;
      // Zero bytes written counts as a failure too, or the loop could go on without progress.
      if (w <= 0) return fail();
      d += w;
      n -= size_t(w);
      off += uint64_t(w);
    }
    return true;
  }
  bool truncate(uint64_t size) override {
    // ftruncate does not move the file position. After cutting 1000 bytes to 400, the next write
    // would land at 1000 and leave zeros between, so the position is moved to the new end.
    if (ftruncate(fd_, off_t(size)) != 0 || lseek(fd_, off_t(size), SEEK_SET) < 0) return fail();
    size_ = size;
    return true;
  }
  uint64_t size() const override { return size_; }
  std::string error() const override { return "cannot write the archive: " + errText(errno_); }

 private:
  bool fail() {
    // Kept for error(), which is called later, when errno may have changed. EIO is used if the
    // failure left no code.
    errno_ = errno ? errno : EIO;
    return false;
  }
  int fd_;
  uint64_t size_ = 0;
  int errno_ = 0;
};

int cmdPack(int argc, char** argv) {
  std::string archive, passwordFile;
  PackOptions opt;
  bool encrypt = false;
  std::vector<PackInput> inputs;
  std::vector<std::string> entryArgs;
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
      encrypt = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else if (archive.empty()) {
      archive = a;
    } else {
      entryArgs.push_back(a);
    }
  }
  if (archive.empty()) return usage();
  // A lone argument containing "=" is most likely an entry whose archive was forgotten. With
  // entries after it, such a name is accepted as the archive.
  if (entryArgs.empty() && archive.find('=') != std::string::npos) {
    say("no archive named: " + shown(archive) + " is an entry (NAME=PATH); the archive comes first");
    return usage();
  }
  for (const std::string& a : entryArgs) {
    // The first "=" splits, so a path may contain one but an entry name cannot: a=b=c is entry a
    // from the file b=c.
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == a.size()) {
      say("not NAME=PATH: " + shown(a));
      return usage();
    }
    const std::string path = a.substr(eq + 1);
    std::string why;
    struct stat st;
    // Opened only to prove that the input is readable and to get its size, before any output
    // exists. It is closed again so that a long list of inputs does not use up descriptors.
    int fd = openRegular(path, &why, &st);
    if (fd < 0) {
      say(why);
      return kIoProblem;
    }
    ::close(fd);
    PackInput in;
    in.name = a.substr(0, eq);
    in.size = uint64_t(st.st_size);
    // The path is captured by value because this runs after the loop has moved on. Every call
    // opens the file afresh, and the reader owns that descriptor.
    in.open = [path](std::string* why) -> std::unique_ptr<PackReader> {
      int f = openRegular(path, why);
      if (f < 0) return nullptr;
      return std::unique_ptr<PackReader>(new FileReader(f, path));
    };
    inputs.push_back(std::move(in));
  }
  if (encrypt) {
    if (!loadPassword(passwordFile, opt.password)) return kIoProblem;
    if (opt.password.empty()) {
      say("--encrypt needs a password (--password-file or VELLMAR_ARCHIVE_PASSWORD)");
      return kIoProblem;
    }
    if (opt.password.size() > kMaxPackPassword) {
      say("the password is longer than 127 bytes; other readers of the format could not open the archive");
      return kIoProblem;
    }
  }

  const fs::path target(archive);
  const std::string parent = target.has_parent_path() ? target.parent_path().string() : ".";
  const std::string leaf = target.filename().string();
  if (leaf.empty() || leaf == "." || leaf == "..") {
    say("cannot write " + shown(archive) + ": not a file name");
    return kIoProblem;
  }
  struct stat st;
  // A missing file is fine. Anything there that is not a regular file is refused, because the
  // rename at the end would put the archive in its place.
  if (stat(archive.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    say("cannot write " + shown(archive) + ": not a regular file");
    return kIoProblem;
  }
  std::string tmp = parent + "/.mediaarchive-" + std::to_string(long(getpid())) + ".tmp";
  // The name depends only on the process id, and O_EXCL makes a leftover of that name an error
  // rather than something to write into.
  int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    say("cannot write " + shown(archive) + ": " + errText());
    return kIoProblem;
  }
  FileOutput out(fd);
  std::string error;
  bool ok = packArchive(inputs, opt, out, &error);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write the archive: " + errText();
  }
  // The archive appears under its own name only after packing and close have both succeeded; until
  // then a file already there is untouched.
  if (ok && std::rename(tmp.c_str(), archive.c_str()) != 0) {
    ok = false;
    error = "cannot write " + shown(archive) + ": " + errText();
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    say(error);
    // The status is read from the wording: messages from FileReader and FileOutput begin with
    // "cannot " and give 2, others give 1. New read or write errors need the same beginning.
    const bool io = error.compare(0, 7, "cannot ") == 0;
    return io ? kIoProblem : kDataProblem;
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  // Turns exceptions such as a failed allocation into a message and status 2. Destructors have run
  // by then, so descriptors held by objects are closed.
  try {
    if (cmd == "list") return cmdList(argc - 2, argv + 2);
    if (cmd == "extract") return cmdExtract(argc - 2, argv + 2);
    if (cmd == "pack") return cmdPack(argc - 2, argv + 2);
  } catch (const std::exception& e) {
    say(std::string("failed: ") + e.what());
    return kIoProblem;
  }
  return usage();
}
