#pragma once
// A stream over a file through buffered standard I/O. Created closed; Open opens the
// path with the mode ("b" is added when the mode has none). Releasing an open stream
// closes the file.
#include <CoreFoundation/CFRef.h>

#include <cstdio>

#include "CBaseStream.h"

class CBaseStreamFile : public CBaseStream {
 public:
  CBaseStreamFile(CFURLRef path, CFStringRef mode);
  ~CBaseStreamFile() override;

  // errno when the file cannot be opened.
  VelmErrorStatus Open() override;
  void Close() override;
  // A short read at the end of the file succeeds with the smaller count, or answers 1007
  // with readFully; a read or write error answers its errno.
  VelmErrorStatus ReadChunk(void* buffer, bool readFully, UInt64& count) override;
  VelmErrorStatus WriteChunk(const void* buffer, UInt64& count) override;
  // One byte; 1007 at the end of the file.
  VelmErrorStatus ReadChar(char& out) override;
  VelmErrorStatus GetPos(UInt64& pos) override;
  VelmErrorStatus SetPos(UInt64 pos) override;
  VelmErrorStatus GetLength(UInt64& length) override;
  VelmErrorStatus Skip(UInt64 count) override;
  // Makes I/O unbuffered from now on (also for a later Open); the data is not used.
  VelmErrorStatus SetBuffer(CFDataRef data) override;
  // Advises the kernel: caching on keeps read-ahead and drops what was cached, off turns
  // read-ahead off.
  VelmErrorStatus SetCaching(bool caching) override;
  // A new file stream with the same path and mode, opened and moved to this stream's
  // position when this one is open.
  VelmErrorStatus CreateCopy(CBaseStream*& out) override;
  bool IsEOF() override;
  VelmErrorStatus CheckReadCount(UInt64 count) override;

  void SetPath(CFURLRef path);
  void SetMode(CFStringRef mode);
  void Flush();
  // Cuts (or extends) the open file to length bytes: 0, or errno.
  VelmErrorStatus SetLength(UInt64 length);

 private:
  enum class LastOp { kNone, kRead, kWrite };
  // Standard I/O needs a positioning call between a read and a following write (and the
  // other way round); this puts one in when the direction changes.
  void Switch(LastOp next);

  FILE* fFile = nullptr;
  CFRef<CFURLRef> fPath;
  CFRef<CFStringRef> fMode;
  bool fUnbuffered = false;
  LastOp fLastOp = LastOp::kNone;
};
