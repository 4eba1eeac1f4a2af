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
  const CFIndex length = CFStringGetLength(line);
  CFIndex needed = 0;
  CFStringGetBytes(line, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0, &needed);
  fBuffer.resize(static_cast<size_t>(needed));
  CFIndex used = 0;
  CFStringGetBytes(line, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                   reinterpret_cast<UInt8*>(fBuffer.data()), needed, &used);
  UInt64 count = static_cast<UInt64>(used);
  fStream->WriteChunk(fBuffer.data(), count);
  fStream->Flush();
}

void CBaseLoggerFile::Shutdown() { fStream->Close(); }
