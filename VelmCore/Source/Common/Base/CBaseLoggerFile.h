#pragma once
// The logger that appends every finished line to a text file, flushed line by line. At
// start-up a file larger than 5,000,000 bytes is emptied first.
#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <vector>

#include "CBaseLogger.h"
#include "CBaseStreamFile.h"

class VELM_EXPORT CBaseLoggerFile : public CBaseLogger {
 public:
  CBaseLoggerFile();
  ~CBaseLoggerFile() override;

  void SetPath(CFURLRef url);

  // Writes the line's UTF-8 bytes (no terminator added) and flushes.
  void Log(CFStringRef line) override;
  // Opens the file: emptied ("w") above the size limit, else appended to ("a").
  int Startup() override;
  void Shutdown() override;

  static constexpr SInt64 kSizeLimit = 5000000;

 private:
  CBaseStreamFile* fStream;
  CFRef<CFURLRef> fPath;
  std::string fBuffer;               // reused for the UTF-8 bytes of each line
  std::vector<UniChar> fUnits;       // reused when a line's units are not stored flat
};
