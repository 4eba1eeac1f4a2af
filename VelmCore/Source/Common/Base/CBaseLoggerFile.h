#pragma once
// The logger that appends every finished line to a text file, flushed line by line. At
// start-up a file larger than 5,000,000 bytes is emptied first, and so it is while the
// process runs, before a line: the file never holds more than twice that (a line longer than
// that goes to standard error). A line is written whole or not at all: a line the file cannot
// take (a full disk) is cut off the file again and goes to standard error instead, after one
// line there that names the file and the reason; a later line that the file takes again goes
// back to it, after a line in the file and one on standard error that say so.
#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <vector>

#include "CBaseLogger.h"
#include "CBaseStreamFile.h"

class CBaseLoggerFile : public CBaseLogger {
 public:
  CBaseLoggerFile();
  ~CBaseLoggerFile() override;

  void SetPath(CFURLRef url);

  // Writes the line's UTF-8 bytes (no terminator added) straight to the file: the
  // stream is unbuffered, so every line is flushed as it is written.
  void Log(CFStringRef line) override;
  // Opens the file for appending ("a"), emptied in place above the size limit. A failure is
  // answered, after a line on standard error that names the file and the reason.
  int Startup() override;
  // From now on the lines go to standard error and Startup opens nothing: the log manager's
  // fallback for a file that cannot be opened, once it has said why.
  void WriteToStandardError() {
    fToStandardError = true;
    fFailing = true;
  }
  void Shutdown() override;

  // Writes a line already encoded by AppendUTF8, as Log does: the log manager's path for
  // lines it builds as UTF-8 itself.
  void LogUTF8(const char* bytes, size_t length);

  // Appends text as UTF-8 to out, the encoding of every file line: a lone surrogate
  // becomes "?". scratch holds the characters of a string that does not expose them.
  static void AppendUTF8(std::string& out, CFStringRef text, std::vector<UniChar>& scratch);
  static void AppendUTF8(std::string& out, const UniChar* units, size_t length);
  // The same into out, which has room for 3 bytes per unit; the number of bytes written.
  static size_t EncodeUTF8(const UniChar* units, size_t length, char* out);

  static constexpr SInt64 kSizeLimit = 5000000;

 private:
  CoreRef<CBaseStreamFile> fStream;
  CFRef<CFURLRef> fPath;
  std::string fBuffer;               // reused for the UTF-8 bytes of each line
  std::vector<UniChar> fUnits;       // reused when a line's units are not stored flat
  bool fOpened = false;              // the file is open
  bool fToStandardError = false;     // no file: every line goes to standard error
  bool fFailing = false;             // the last line went to standard error

  // Writes the line to standard error; the first of a run of such lines is preceded by a
  // line that names the file and err's text.
  void FallBack(const char* bytes, size_t length, int err);
  // Appends the bytes whole, or leaves the file as it was: 0, or errno.
  int WriteWhole(const char* bytes, size_t length);
};
