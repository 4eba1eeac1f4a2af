#include "CBaseLoggerFile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>

CBaseLoggerFile::CBaseLoggerFile() : fStream(CoreRef<CBaseStreamFile>::Adopt(new CBaseStreamFile(nullptr, CFSTR("a")))) {
  // Unbuffered: each line reaches the file whole in one system call, without a copy
  // through a buffer, so it is flushed when the write returns.
  fStream->SetBuffer(nullptr);
}

CBaseLoggerFile::~CBaseLoggerFile() = default;

void CBaseLoggerFile::SetPath(CFURLRef url) {
  fPath = CFRef<CFURLRef>(url);
  fStream->SetPath(url);
}

int CBaseLoggerFile::Startup() {
  SInt64 size = 0;
  char path[PATH_MAX];
  struct stat st;
  if (fPath && CFURLGetFileSystemRepresentation(fPath, true, reinterpret_cast<UInt8*>(path), sizeof path) &&
      ::stat(path, &st) == 0)
    size = st.st_size;
  if (fToStandardError) return 0;
  // Always appending: every line lands at the file's end, also after the file was emptied or
  // a cut line taken off again (a stream that writes at its own offset would leave a hole of
  // NULs there).
  fStream->SetMode(CFSTR("a"));
  int err = fStream->Open();
  if (err == 0 && size > kSizeLimit) {
    err = fStream->SetLength(0);
    if (err != 0) fStream->Close();
  }
  fOpened = err == 0;
  if (!fOpened) FallBack(nullptr, 0, err);
  return err;
}

void CBaseLoggerFile::FallBack(const char* bytes, size_t length, int err) {
  if (!fFailing) {
    fFailing = true;
    char path[PATH_MAX] = "";
    if (fPath) CFURLGetFileSystemRepresentation(fPath, true, reinterpret_cast<UInt8*>(path), sizeof path);
    std::fprintf(stderr, "The log file %s cannot be written (%s); the log goes to standard error.\n", path,
                 err > 0 ? std::strerror(err) : "unknown error");
  }
  if (length > 0) {
    std::fwrite(bytes, 1, length, stderr);
    std::fflush(stderr);
  }
}

size_t CBaseLoggerFile::EncodeUTF8(const UniChar* units, size_t length, char* out) {
  char* put = out;
  size_t i = 0;
  // Four ASCII units at a time while they last.
  for (; i + 4 <= length; i += 4, put += 4) {
    uint64_t four;
    std::memcpy(&four, units + i, sizeof four);
    if ((four & 0xFF80FF80FF80FF80ULL) != 0) break;
    put[0] = static_cast<char>(units[i]);
    put[1] = static_cast<char>(units[i + 1]);
    put[2] = static_cast<char>(units[i + 2]);
    put[3] = static_cast<char>(units[i + 3]);
  }
  for (; i < length; ++i) {
    UInt32 c = units[i];
    if (c < 0x80) {
      *put++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      *put++ = static_cast<char>(0xF0 | (c >> 18));
      *put++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *put++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *put++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c < 0xE000) {
      *put++ = '?';
    } else if (c < 0x800) {
      *put++ = static_cast<char>(0xC0 | (c >> 6));
      *put++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *put++ = static_cast<char>(0xE0 | (c >> 12));
      *put++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *put++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return static_cast<size_t>(put - out);
}

void CBaseLoggerFile::AppendUTF8(std::string& out, const UniChar* units, size_t length) {
  if (length == 0) return;
  const size_t start = out.size();
  out.resize(start + length * 3);
  out.resize(start + EncodeUTF8(units, length, out.data() + start));
}

void CBaseLoggerFile::AppendUTF8(std::string& out, CFStringRef text, std::vector<UniChar>& scratch) {
  const CFIndex length = text ? CFStringGetLength(text) : 0;
  if (length <= 0) return;
  const UniChar* units = CFStringGetCharactersPtr(text);
  if (units == nullptr) {
    scratch.resize(static_cast<size_t>(length));
    CFStringGetCharacters(text, CFRangeMake(0, length), scratch.data());
    units = scratch.data();
  }
  AppendUTF8(out, units, static_cast<size_t>(length));
}

int CBaseLoggerFile::WriteWhole(const char* bytes, size_t length) {
  UInt64 size = 0;
  if (const int err = fStream->GetLength(size)) return err;
  // The start-up rule, applied while the process runs.
  if (size > static_cast<UInt64>(kSizeLimit) || size + length > 2 * static_cast<UInt64>(kSizeLimit)) {
    if (const int err = fStream->SetLength(0)) return err;
    size = 0;
  }
  UInt64 count = length;
  int err = fStream->WriteChunk(bytes, count);  // unbuffered: nothing is left to flush
  if (err == 0 && count == length) return 0;
  // What reached the file of a line cut short is cut off again.
  if (count > 0) fStream->SetLength(size);
  return err != 0 ? err : EIO;
}

void CBaseLoggerFile::LogUTF8(const char* bytes, size_t length) {
  if (!fOpened) {
    FallBack(bytes, length, 0);
    return;
  }
  if (length > 2 * static_cast<size_t>(kSizeLimit)) {
    FallBack(bytes, length, EFBIG);
    return;
  }
  int err = 0;
  if (fFailing) {
    // Back to the file: the gap is said in it first, in one write with the line, so that the
    // notice is in the file only when the line is too.
    static constexpr char kBack[] = "The log file is written again; the lines before this went to standard error.\n";
    std::string both;
    both.reserve(sizeof kBack - 1 + length);
    both.append(kBack, sizeof kBack - 1).append(bytes, length);
    err = WriteWhole(both.data(), both.size());
  } else {
    err = WriteWhole(bytes, length);
  }
  if (err != 0) {
    FallBack(bytes, length, err);
    return;
  }
  if (fFailing) {
    char path[PATH_MAX] = "";
    if (fPath) CFURLGetFileSystemRepresentation(fPath, true, reinterpret_cast<UInt8*>(path), sizeof path);
    std::fprintf(stderr, "The log file %s is written again.\n", path);
    std::fflush(stderr);
  }
  fFailing = false;
}

void CBaseLoggerFile::Log(CFStringRef line) {
  if (line == nullptr) return;
  fBuffer.clear();
  AppendUTF8(fBuffer, line, fUnits);
  LogUTF8(fBuffer.data(), fBuffer.size());
}

void CBaseLoggerFile::Shutdown() {
  if (fOpened) fStream->Close();
  fOpened = false;
}
