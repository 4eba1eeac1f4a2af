/*
 * Builds test archives with minizip and zlib, among them one whose central directory misstates an
 * entry's size and CRC. Reads any archive back into a map keyed by entry name. Also supplies
 * CoreFoundation string and URL wrappers and file-system checks. Entries carry a made-by value and
 * external attributes, so the suites can check how host systems are handled, and ReadZip reports
 * both back.
 */
#pragma once
// Test helpers of the zip suites: archives written and read with minizip directly, so
// the classes under test are checked against the library itself.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZipTest {

// In the made-by field the high byte is the host system (3 is Unix) and the low byte the spec
// version 20: (3 << 8) | 20 is 788. The DOS value leaves the high byte 0.
constexpr uLong kMadeByUnix = (3u << 8) | 20;
constexpr uLong kMadeByDos = 20;

// An entry to write. It is made by DOS with no attributes unless these are set.
struct Entry {
  std::string name;
  std::string data;
  uLong madeBy = kMadeByDos;
  uLong externalAttributes = 0;
};

// An external attribute field carrying a Unix mode (upper 16 bits).
inline uLong UnixMode(mode_t mode) { return static_cast<uLong>(mode) << 16; }

// Creates path afresh and writes each entry deflated. Once ok turns false, the && skips the
// minizip calls for every later entry, and the result is false.
inline bool WriteZip(const std::string& path, const std::vector<Entry>& entries, const char* comment = nullptr) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const Entry& entry : entries) {
    zip_fileinfo info{};
    // A fixed timestamp, so every run writes the same entry headers.
    info.tmz_date = {0, 0, 12, 1, 4, 2021};
    info.external_fa = entry.externalAttributes;
    // -MAX_WBITS asks for raw deflate, as zip stores it. entry.madeBy goes into the
    // version-made-by field, and 0x800 sets the flag that marks names as UTF-8.
    ok = ok &&
         zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                 entry.madeBy, 0x800, 0) == ZIP_OK &&
         zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose is evaluated before ok, so the archive is closed even when an entry failed.
  return zipClose(zip, comment) == ZIP_OK && ok;
}

// Raw deflate with no zlib header, at best compression. The output is sized by deflateBound, so
// one Z_FINISH call completes the stream.
inline std::string Deflate(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// One entry whose central directory declares declaredSize and crc whatever data inflates
// to: the raw deflate stream is written as given.
inline bool WriteLyingZip(const std::string& path, const std::string& name, const std::string& data,
                          uLong declaredSize, uLong crc) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  zip_fileinfo info{};
  const std::string deflated = Deflate(data);
  // The final 1 opens the entry raw: the bytes written are stored as its compressed data.
  // zipCloseFileInZipRaw then records declaredSize and crc instead of computing them.
  bool ok = zipOpenNewFileInZip2(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, 1) == ZIP_OK &&
            zipWriteInFileInZip(zip, deflated.data(), static_cast<unsigned>(deflated.size())) == ZIP_OK &&
            zipCloseFileInZipRaw(zip, declaredSize, crc) == ZIP_OK;
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// zlib's CRC-32 of data, for passing to WriteLyingZip as the declared crc.
inline uLong Crc(const std::string& data) {
  return crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}

// What ReadZip recovers of an entry; madeBy holds the version-made-by field.
struct ReadEntry {
  std::string data;
  uLong madeBy = 0;
  uLong externalAttributes = 0;
};

// Every entry of an archive by name, read with minizip; empty when it cannot be read.
inline std::map<std::string, ReadEntry> ReadZip(const std::string& path, std::string* comment = nullptr) {
  std::map<std::string, ReadEntry> entries;
  unzFile unz = unzOpen64(path.c_str());
  if (unz == nullptr) return entries;
  // The global comment is copied into a 1024-byte buffer, so a longer one is cut; no comment gives
  // an empty string.
  if (comment) {
    char buffer[1024] = {};
    const int got = unzGetGlobalComment(unz, buffer, sizeof buffer);
    *comment = got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
  }
  for (int status = unzGoToFirstFile(unz); status == UNZ_OK; status = unzGoToNextFile(unz)) {
    unz_file_info64 info;
    char name[1024] = {};
    // Names up to 1023 bytes; the buffer's last byte stays zero as the terminator.
    unzGetCurrentFileInfo64(unz, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
    // Entries are keyed by name, so a name seen twice shares one ReadEntry, and the second entry's
    // data is appended to the first's.
    ReadEntry& entry = entries[name];
    entry.madeBy = info.version;
    entry.externalAttributes = info.external_fa;
    unzOpenCurrentFile(unz);
    char buffer[4096];
    // Reading stops when unzReadCurrentFile returns 0 at the end or a negative error. Data read
    // before an error is kept.
    for (int got; (got = unzReadCurrentFile(unz, buffer, sizeof buffer)) > 0;) entry.data.append(buffer, got);
    unzCloseCurrentFile(unz);
  }
  unzClose(unz);
  return entries;
}

// Adopts the created string, so the CFRef releases it.
inline CFRef<CFStringRef> Str(const std::string& text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

inline CFRef<CFURLRef> URL(const std::string& path, bool isDirectory = false) {
  return CFRef<CFURLRef>::Adopt(CFURLCreateWithFileSystemPath(nullptr, Str(path), kCFURLPOSIXPathStyle, isDirectory));
}

inline bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target does
  // not.
  return ::lstat(path.c_str(), &st) == 0;
}

// The names in a folder, sorted; hidden ones included.
inline std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list.
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ZipTest
