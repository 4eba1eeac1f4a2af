#include "CBaseLoggerFile.h"

#include <sys/stat.h>

#include <climits>

CBaseLoggerFile::CBaseLoggerFile() : fStream(new CBaseStreamFile(nullptr, CFSTR("a"))) {}

CBaseLoggerFile::~CBaseLoggerFile() { fStream->Release(); }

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
  fStream->SetMode(size > kSizeLimit ? CFSTR("w") : CFSTR("a"));
  return fStream->Open();
}

void CBaseLoggerFile::Log(CFStringRef line) {
  if (line == nullptr) return;
  // One pass from UTF-16 to UTF-8; a lone surrogate becomes "?".
  const CFIndex length = CFStringGetLength(line);
  const UniChar* units = CFStringGetCharactersPtr(line);
  if (units == nullptr) {
    fUnits.resize(static_cast<size_t>(length));
    CFStringGetCharacters(line, CFRangeMake(0, length), fUnits.data());
    units = fUnits.data();
  }
  fBuffer.resize(static_cast<size_t>(length) * 3);
  char* out = fBuffer.data();
  for (CFIndex i = 0; i < length; ++i) {
    UInt32 c = units[i];
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c < 0xE000) {
      *out++ = '?';
    } else if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  UInt64 count = static_cast<UInt64>(out - fBuffer.data());
  fStream->WriteChunk(fBuffer.data(), count);
  fStream->Flush();
}

void CBaseLoggerFile::Shutdown() { fStream->Close(); }
