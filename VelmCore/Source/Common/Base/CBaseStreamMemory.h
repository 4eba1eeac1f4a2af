#pragma once
// A stream over a growable block of memory (CoreFoundation data, shared, not copied).
// Writes overwrite under the cursor and append past the end; moving a writable stream
// beyond its end fills the gap with zeros. Data that is not mutable can only be read.
#include <CoreFoundation/CFRef.h>

#include "CBaseStream.h"

class CBaseStreamMemory : public CBaseStream {
 public:
  explicit CBaseStreamMemory(CFDataRef data = nullptr);

  // Puts the cursor at 0, making empty data first when there is none: 0.
  VelmErrorStatus Open() override;
  // Releases the data.
  void Close() override;
  VelmErrorStatus ReadChunk(void* buffer, bool readFully, UInt64& count) override;
  VelmErrorStatus WriteChunk(const void* buffer, UInt64& count) override;
  // The byte under the cursor; 1007 at the end.
  VelmErrorStatus ReadChar(char& out) override;
  VelmErrorStatus GetPos(UInt64& pos) override;
  VelmErrorStatus SetPos(UInt64 pos) override;
  VelmErrorStatus GetLength(UInt64& length) override;
  VelmErrorStatus Skip(UInt64 count) override;
  VelmErrorStatus CreateCopy(CBaseStream*& out) override;
  bool IsEOF() override;
  // Parses the block's bytes in place; the cursor passes them only when they parse.
  VelmErrorStatus readPropertyListCopy(CFOptionFlags options, CFPropertyListRef& out) override;
  VelmErrorStatus CheckReadCount(UInt64 count) override;

  // Replaces the data (retained).
  void SetData(CFDataRef data);
  CFDataRef GetData() const { return fData.get(); }
  const UInt8* GetBytePtr() const;

 private:
  UInt64 Length() const;
  // The data when it may be written, else null.
  CFMutableDataRef Writable() const;

  CFRef<CFDataRef> fData;
  UInt64 fPosition = 0;
};
