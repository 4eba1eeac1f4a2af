#pragma once
// The core's sequential byte stream behind the handle __VelmStream. Kinds give the raw
// chunk operations; this base gives typed values in the stream's byte order, blocks,
// property lists, strings, dates and lines on top of them. One thread uses a stream at a
// time.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdarg>
#include <cstddef>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmDate.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmStream.h"

class VELM_EXPORT CBaseStream : public CBaseCore {
 public:
  // Largest count read from a stream that cannot say what remains (a socket).
  static constexpr UInt64 kMaxBlockSize = UInt64{256} << 20;
  // Longest line ReadLine stores before giving up.
  static constexpr size_t kMaxLineLength = size_t{1} << 20;

  CBaseStream() = default;
  ~CBaseStream() override = default;

  virtual VelmErrorStatus Open() = 0;
  virtual void Close() = 0;
  // count: bytes wanted in, bytes delivered out. With readFully a read that delivers fewer
  // bytes than wanted fails (1007 at the end of a file or memory block).
  virtual VelmErrorStatus ReadChunk(void* buffer, bool readFully, UInt64& count) = 0;
  // count: bytes to write in, bytes written out.
  virtual VelmErrorStatus WriteChunk(const void* buffer, UInt64& count) = 0;
  virtual VelmErrorStatus ReadChar(char& out) = 0;
  virtual VelmErrorStatus WriteString(CFStringRef string);
  virtual VelmErrorStatus WriteStringParams(CFStringRef format, ...);
  virtual VelmErrorStatus ReadLine(char*& buffer, size_t& capacity);
  virtual VelmErrorStatus GetPos(UInt64& pos);
  virtual VelmErrorStatus SetPos(UInt64 pos);
  virtual VelmErrorStatus GetLength(UInt64& length);
  virtual VelmErrorStatus Skip(UInt64 count);
  virtual VelmErrorStatus SetBuffer(CFDataRef data);
  virtual VelmErrorStatus SetCaching(bool caching);
  virtual VelmErrorStatus CreateCopy(CBaseStream*& out);
  virtual bool IsEOF() = 0;
  virtual VelmErrorStatus readPropertyListCopy(CFOptionFlags options, CFPropertyListRef& out);
  // 0 when count bytes may be read from here on, 1006 when they cannot be there. Checked
  // before anything is allocated for a count that came from the stream itself.
  virtual VelmErrorStatus CheckReadCount(UInt64 count);

  void SetByteOrder(SInt32 order) { fByteOrder = order; }
  SInt32 GetByteOrder() const { return fByteOrder; }
  void SetReadOnly(bool readOnly) { fReadOnly = readOnly; }
  bool GetReadOnly() const { return fReadOnly; }

  VelmErrorStatus WriteStringParamsV(CFStringRef format, va_list arguments);

  VelmErrorStatus ReadInt16(SInt16& out) { return ReadInteger(out); }
  VelmErrorStatus ReadUInt16(UInt16& out) { return ReadInteger(out); }
  VelmErrorStatus ReadInt32(SInt32& out) { return ReadInteger(out); }
  VelmErrorStatus ReadUInt32(UInt32& out) { return ReadInteger(out); }
  VelmErrorStatus ReadInt64(SInt64& out) { return ReadInteger(out); }
  VelmErrorStatus ReadUInt64(UInt64& out) { return ReadInteger(out); }
  VelmErrorStatus WriteInt16(SInt16 value) { return WriteInteger(value); }
  VelmErrorStatus WriteUInt16(UInt16 value) { return WriteInteger(value); }
  VelmErrorStatus WriteInt32(SInt32 value) { return WriteInteger(value); }
  VelmErrorStatus WriteUInt32(UInt32 value) { return WriteInteger(value); }
  VelmErrorStatus WriteInt64(SInt64 value) { return WriteInteger(value); }
  VelmErrorStatus WriteUInt64(UInt64 value) { return WriteInteger(value); }
  VelmErrorStatus ReadFloat32(Float32& out);
  VelmErrorStatus WriteFloat32(Float32 value);

  // count bytes as new data (one reference); nothing is handed out unless all came.
  VelmErrorStatus ReadDataCopy(UInt64 count, CFDataRef& out);
  VelmErrorStatus ReadBlockCopy(CFDataRef& out);
  VelmErrorStatus WriteBlock(CFDataRef data);
  VelmErrorStatus writePropertyList(CFPropertyListRef plist, CFPropertyListFormat format);
  VelmErrorStatus WriteUnicodeStringWithLen(CFStringRef string);
  VelmErrorStatus ReadUnicodeStringWithLenCopy(CFStringRef& out);
  VelmErrorStatus WriteDate(__VelmDate* date);
  VelmErrorStatus ReadDateCopy(__VelmDate*& out);
  VelmErrorStatus WritePad(UInt64 count);
  VelmErrorStatus CreateSubStream(UInt64 pos, UInt64 count, CBaseStream*& out);
  VelmErrorStatus CreateCFData(UInt64 pos, UInt64 count, CFDataRef& out);

 protected:
  bool SwapsBytes() const { return fByteOrder == kVelmStreamByteOrderBigEndian; }
  // Reads exactly count bytes; a short read answers 1007.
  VelmErrorStatus ReadWhole(void* buffer, UInt64 count);

 private:
  template <class T>
  VelmErrorStatus ReadInteger(T& out);
  template <class T>
  VelmErrorStatus WriteInteger(T value);
  // The bytes at pos, as read with readFully; the position is restored.
  VelmErrorStatus CopyBytesAt(UInt64 pos, UInt64 count, CFDataRef& out);

  SInt32 fByteOrder = kVelmStreamByteOrderNative;
  bool fReadOnly = false;
};
