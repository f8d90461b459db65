#include "archive/ArchivePacker.h"

#include <set>

#include "archive/ArchiveCipher.h"
#include "archive/ArchiveFormat.h"
#include "archive/Crc32.h"

using namespace archivefmt;

namespace {

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// Appends a block whose header bytes from offset 2 on are `body`, with its header CRC.
void putBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& body) {
  uint32_t crc = crc32::of(body.data(), body.size()) & 0xFFFF;
  put16(out, crc);
  out.insert(out.end(), body.begin(), body.end());
}

struct FileHeader {
  uint16_t flags;
  uint32_t packSize, unpSize, crc, time, attributes;
  uint8_t method;
  const std::string* name;
};

void putFileHeader(std::vector<uint8_t>& out, const FileHeader& h) {
  std::vector<uint8_t> b;
  b.push_back(kTypeFile);
  put16(b, h.flags | kFlagLongBlock);
  put16(b, kFileHeaderSize + uint32_t(h.name->size()));
  put32(b, h.packSize);
  put32(b, h.unpSize);
  b.push_back(2);  // host: Win32
  put32(b, h.crc);
  put32(b, h.time);
  b.push_back(20);  // version needed to unpack
  b.push_back(h.method);
  put16(b, uint32_t(h.name->size()));
  put32(b, h.attributes);
  b.insert(b.end(), h.name->begin(), h.name->end());
  putBlock(out, b);
}

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool packArchive(const std::vector<PackInput>& entries, const PackOptions& opt,
                 std::vector<uint8_t>& out, std::string* error) {
  out.clear();
  if (opt.password.size() > ArchiveCipher::kMaxPassword) return fail(error, "password longer than 254 characters");
  for (const PackInput& e : entries) {
    if (e.name.empty() || e.name.size() > kMaxName) return fail(error, "entry name empty or longer than 259 bytes: " + e.name);
    if (e.name.front() == '\\' || e.name.back() == '\\' || e.name.find('\0') != std::string::npos ||
        e.name.find("\\\\") != std::string::npos)
      return fail(error, "malformed entry name: " + e.name);
    if (e.data.size() > 0xFFFFFFF0u) return fail(error, "entry too large: " + e.name);
  }

  out.insert(out.end(), kMarker, kMarker + 7);
  {
    std::vector<uint8_t> b;
    b.push_back(kTypeMain);
    put16(b, opt.solid ? kMainSolid : 0);
    put16(b, kMainHeaderSize);
    put16(b, 0);
    put32(b, 0);
    putBlock(out, b);
  }

  const bool encrypt = !opt.password.empty();
  ArchiveCipher cipher;
  ArchiveEncoder encoder(opt.encoder);
  bool streamStarted = false;
  std::set<std::string> folders;

  // Folder entries for every level of the names, each before the first file inside it. In a
  // solid archive they all come first: some readers lose the compression stream when a folder
  // entry sits between two of its parts.
  auto announceFolders = [&](const std::string& name) {
    for (size_t pos = name.find('\\'); pos != std::string::npos; pos = name.find('\\', pos + 1)) {
      std::string folder = name.substr(0, pos);
      if (!folders.insert(folder).second) continue;
      putFileHeader(out, FileHeader{kFlagDirectory, 0, 0, 0, opt.dosTime, 0x10, kMethodStore, &folder});
    }
  };
  // Empty files are stored; in a solid archive they too come before the compression stream.
  std::vector<const PackInput*> order;
  const bool chain = opt.solid && !opt.store;
  if (chain) {
    for (const PackInput& e : entries) announceFolders(e.name);
    for (const PackInput& e : entries)
      if (e.data.empty()) order.push_back(&e);
  }
  for (const PackInput& e : entries)
    if (!chain || !e.data.empty()) order.push_back(&e);

  for (const PackInput* ep : order) {
    const PackInput& e = *ep;
    announceFolders(e.name);

    const uint32_t size = uint32_t(e.data.size());
    const uint32_t crc = crc32::of(e.data.data(), e.data.size());
    uint16_t flags = encrypt ? kFlagEncrypted : 0;
    uint8_t method = kMethodStore;
    std::vector<uint8_t> packed;
    if (!opt.store && size > 0) {
      if (!opt.solid) encoder.reset();
      packed = encoder.compress(e.data.data(), e.data.size(), encrypt);
      method = 0x33;
      if (opt.solid) {
        if (streamStarted) flags |= kFlagSolid;
        streamStarted = true;
      } else if (packed.size() >= ((size_t(size) + 15) & ~size_t(15))) {
        method = kMethodStore;  // compression would not pay
      }
    }
    if (method == kMethodStore) {
      packed = e.data;
      if (encrypt)
        while (packed.size() % 16) packed.push_back(0);
    }
    if (encrypt) {
      cipher.setKey(opt.password.data(), opt.password.size());
      cipher.encrypt(packed.data(), packed.size());
    }
    if (packed.size() > 0xFFFFFFFFu) return fail(error, "packed entry too large: " + e.name);
    putFileHeader(out, FileHeader{flags, uint32_t(packed.size()), size, crc, opt.dosTime, 0x20, method, &e.name});
    out.insert(out.end(), packed.begin(), packed.end());
  }

  std::vector<uint8_t> end;
  end.push_back(kTypeEnd);
  put16(end, 0x4000);
  put16(end, 7);
  putBlock(out, end);
  return true;
}
