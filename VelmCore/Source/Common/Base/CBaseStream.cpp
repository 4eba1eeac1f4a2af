/*
 * Builds CBaseStream's shared operations on a kind's primitives: ReadChar, ReadChunk, WriteChunk,
 * GetPos, SetPos and SwapsBytes. Integers and UTF-16 units are byte-swapped when SwapsBytes says
 * so. Blocks are a UInt64 length followed by the bytes, property lists travel as blocks, and dates
 * as a version word followed by fields. CopyBytesAt and the calls built on it seek away and use
 * PositionKeeper to move back. The positioning operations report unsupported here, so only kinds
 * that replace them can copy pieces of themselves.
 */
#include "CBaseStream.h"

#include <CoreFoundation/CFRef.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "CBaseStreamMemory.h"
#include "VelmCore/VelmUtilsPropertyList.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

// Reverses the byte order through the unsigned type of the same width; for example, UInt16 0x1234
// becomes 0x3412.
template <class T>
T Swapped(T value) {
  using U = std::make_unsigned_t<T>;
  const U bits = static_cast<U>(value);
  if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(bits));
  if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(bits));
  if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(bits));
}

// Restores a stream's position when it goes out of scope.
class PositionKeeper {
 public:
  // saved is the position to return to, taken from GetPos before seeking.
  PositionKeeper(CBaseStream& stream, UInt64 saved) : fStream(stream), fSaved(saved) {}
  ~PositionKeeper() {
    // The destructor restores on every early return and ignores the status.
    if (!fRestored) fStream.SetPos(fSaved);
  }
  // Moves back now and answers the status.
  VelmErrorStatus Restore() {
    // Marks the position as restored so the destructor does not seek a second time.
    fRestored = true;
    return fStream.SetPos(fSaved);
  }
  // Copying is deleted so that only one keeper restores a given position.
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;

 private:
  CBaseStream& fStream;
  UInt64 fSaved;
  bool fRestored = false;
};

}  // namespace

// ----- operations a kind may replace

VelmErrorStatus CBaseStream::WriteString(CFStringRef string) {
  // A null string is refused.
  if (string == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // The UTF-8 copy is released with free when the function returns.
  std::unique_ptr<char, decltype(&std::free)> utf8(VelmUtilsGetUTF8StringCopy(string), &std::free);
  if (!utf8) return VELM_TRAIL(kVelmErrOutOfMemory);
  // Only the bytes are written, with no terminating NUL and no length prefix.
  UInt64 count = std::strlen(utf8.get());
  return WriteChunk(utf8.get(), count);
}

VelmErrorStatus CBaseStream::WriteStringParams(CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The arguments are handed on to the va_list version, which may be called directly by code that
  // already holds a va_list.
  const VelmErrorStatus status = WriteStringParamsV(format, arguments);
  va_end(arguments);
  return status;
}

VelmErrorStatus CBaseStream::WriteStringParamsV(CFStringRef format, va_list arguments) {
  if (format == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  // Expands the format with CFString formatting; Adopt takes over the reference that Create
  // returns.
  CFRef<CFStringRef> text =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithFormatAndArguments(nullptr, nullptr, format, arguments));
  if (!text) return VELM_TRAIL(kVelmErrOutOfMemory);
  return WriteString(text);
}

VelmErrorStatus CBaseStream::ReadLine(char*& buffer, size_t& capacity) {
  // With capacity 0 nothing is read and the result is success.
  if (capacity == 0) return kVelmNoErr;
  // buffer must come from malloc, since growth uses realloc; capacity is updated as it grows.
  if (buffer == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  size_t length = 0;
  for (;;) {
    char c;
    if (VelmErrorStatus err = ReadChar(c)) return err;
    // A line feed after a carriage return ends the line; the carriage return becomes the end.
    if (c == '\n' && length > 0 && buffer[length - 1] == '\r') {
      // Only CRLF ends a line, and a bare LF is stored as a character. For "ab\r\n", 'a', 'b' and
      // '\r' are stored, and then the '\r' becomes the NUL, giving "ab" with no extra slot needed.
      buffer[length - 1] = '\0';
      return kVelmNoErr;
    }
    // The cap is checked before each character is stored, so an endless line fails as corrupt
    // data.
    if (length >= kMaxLineLength) return VELM_TRAIL(kVelmErrCorruptData);
    if (length == capacity) {
      // The buffer doubles when full, so capacity 4 becomes 8.
      char* grown = static_cast<char*>(std::realloc(buffer, capacity * 2));
      if (grown == nullptr) return VELM_TRAIL(kVelmErrOutOfMemory);
      buffer = grown;
      capacity *= 2;
    }
    buffer[length++] = c;
  }
}

// These defaults serve kinds that cannot seek, and CopyBytesAt fails through them.
VelmErrorStatus CBaseStream::GetPos(UInt64&) { return kVelmStreamErrUnsupported; }
VelmErrorStatus CBaseStream::SetPos(UInt64) { return kVelmStreamErrUnsupported; }
VelmErrorStatus CBaseStream::GetLength(UInt64&) { return kVelmStreamErrUnsupported; }
VelmErrorStatus CBaseStream::SetBuffer(CFDataRef) { return kVelmStreamErrUnsupported; }
VelmErrorStatus CBaseStream::SetCaching(bool) { return kVelmStreamErrUnsupported; }
VelmErrorStatus CBaseStream::CreateCopy(CBaseStream*&) { return kVelmErrNotSupported; }

VelmErrorStatus CBaseStream::Skip(UInt64 count) {
  // Characters are discarded one by one, and the loop stops at the first error, after the
  // characters already read.
  for (UInt64 i = 0; i < count; ++i) {
    char c;
    if (VelmErrorStatus err = ReadChar(c)) return err;
  }
  return kVelmNoErr;
}

VelmErrorStatus CBaseStream::CheckReadCount(UInt64 count) {
  // Counts read from the stream are checked against kMaxBlockSize before anything is allocated.
  return count > kMaxBlockSize ? VELM_TRAIL(kVelmErrCorruptData) : kVelmNoErr;
}

VelmErrorStatus CBaseStream::readPropertyListCopy(CFOptionFlags options, CFPropertyListRef& out) {
  out = nullptr;
  CFDataRef raw = nullptr;
  VELM_TRY(ReadBlockCopy(raw));
  CFRef<CFDataRef> bytes = CFRef<CFDataRef>::Adopt(raw);
  // ReadBlockCopy leaves raw null for a zero length.
  if (!bytes) return VELM_TRAIL(kVelmErrReadFailed);  // an empty block holds no property list
  VELM_TRY(VelmUtilsCreatePropertyListFromData(bytes, options, &out));
  return kVelmNoErr;
}

// ----- typed values

VelmErrorStatus CBaseStream::ReadWhole(void* buffer, UInt64 count) {
  UInt64 delivered = count;
  // Reads with readFully; a short count without an error is reported as kVelmErrCancelled.
  if (VelmErrorStatus err = ReadChunk(buffer, true, delivered)) return err;
  return delivered == count ? kVelmNoErr : kVelmErrCancelled;
}

template <class T>
VelmErrorStatus CBaseStream::ReadInteger(T& out) {
  T value;
  // The raw bytes are read first and swapped afterwards.
  if (VelmErrorStatus err = ReadWhole(&value, sizeof value)) return err;
  out = SwapsBytes() ? Swapped(value) : value;
  return kVelmNoErr;
}

template <class T>
VelmErrorStatus CBaseStream::WriteInteger(T value) {
  // The swap happens before writing, so the stream receives the kind's byte order.
  if (SwapsBytes()) value = Swapped(value);
  UInt64 count = sizeof value;
  return WriteChunk(&value, count);
}

// The widths the typed operations of the header use.
template VelmErrorStatus CBaseStream::ReadInteger(SInt16&);
template VelmErrorStatus CBaseStream::ReadInteger(UInt16&);
template VelmErrorStatus CBaseStream::ReadInteger(SInt32&);
template VelmErrorStatus CBaseStream::ReadInteger(UInt32&);
template VelmErrorStatus CBaseStream::ReadInteger(SInt64&);
template VelmErrorStatus CBaseStream::ReadInteger(UInt64&);
template VelmErrorStatus CBaseStream::WriteInteger(SInt16);
template VelmErrorStatus CBaseStream::WriteInteger(UInt16);
template VelmErrorStatus CBaseStream::WriteInteger(SInt32);
template VelmErrorStatus CBaseStream::WriteInteger(UInt32);
template VelmErrorStatus CBaseStream::WriteInteger(SInt64);
template VelmErrorStatus CBaseStream::WriteInteger(UInt64);

VelmErrorStatus CBaseStream::ReadFloat32(Float32& out) { return ReadWhole(&out, sizeof out); }

VelmErrorStatus CBaseStream::WriteFloat32(Float32 value) {
  UInt64 count = sizeof value;
  return WriteChunk(&value, count);
}

// ----- blocks and property lists

VelmErrorStatus CBaseStream::ReadDataCopy(UInt64 count, CFDataRef& out) {
  // The count must fit a CFIndex; a larger one is reported as out of memory.
  if (count > static_cast<UInt64>(INTPTR_MAX)) return VELM_TRAIL(kVelmErrOutOfMemory);
  CFRef<CFMutableDataRef> data = CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(nullptr, 0));
  // CFDataSetLength may not reach the length, so the length is compared afterwards.
  if (data) CFDataSetLength(data, static_cast<CFIndex>(count));
  if (!data || CFDataGetLength(data) != static_cast<CFIndex>(count)) return VELM_TRAIL(kVelmErrOutOfMemory);
  // On a failed read the CFRef frees the data and out is left as it was.
  VELM_TRY(ReadWhole(CFDataGetMutableBytePtr(data), count));
  // release hands the creation reference to the caller.
  out = data.release();
  return kVelmNoErr;
}

VelmErrorStatus CBaseStream::ReadBlockCopy(CFDataRef& out) {
  UInt64 length = 0;
  VELM_TRY(ReadUInt64(length));
  // A zero length succeeds without touching out, so callers set out to null beforehand.
  if (length == 0) return kVelmNoErr;
  // The declared length is checked before allocating, so a huge prefix fails as corrupt data.
  VELM_TRY(CheckReadCount(length));
  VELM_TRY(ReadDataCopy(length, out));
  return kVelmNoErr;
}

VelmErrorStatus CBaseStream::WriteBlock(CFDataRef data) {
  // Null data writes a zero length, which ReadBlockCopy reads back as no data.
  const UInt64 length = data ? static_cast<UInt64>(CFDataGetLength(data)) : 0;
  if (VelmErrorStatus err = WriteUInt64(length)) return err;
  if (length == 0) return kVelmNoErr;
  UInt64 count = length;
  return WriteChunk(CFDataGetBytePtr(data), count);
}

VelmErrorStatus CBaseStream::writePropertyList(CFPropertyListRef plist, CFPropertyListFormat format) {
  CFDataRef raw = nullptr;
  // The property list is serialised in the requested format and then written as one block.
  VELM_TRY(VelmUtilsCreatePropertyListData(plist, format, &raw));
  CFRef<CFDataRef> bytes = CFRef<CFDataRef>::Adopt(raw);
  VELM_TRY(WriteBlock(bytes));
  return kVelmNoErr;
}

// ----- strings and dates

VelmErrorStatus CBaseStream::WriteUnicodeStringWithLen(CFStringRef string) {
  const CFIndex length = string ? CFStringGetLength(string) : 0;
  // The UTF-16 unit count must fit the 32-bit prefix. For example, "hé" writes the prefix 2 and
  // then 4 bytes.
  if (length > static_cast<CFIndex>(UINT32_MAX)) return VELM_TRAIL(kVelmErrBadParameter);
  if (VelmErrorStatus err = WriteUInt32(static_cast<UInt32>(length))) return err;
  if (length == 0) return kVelmNoErr;
  std::vector<UniChar> units(static_cast<size_t>(length));
  CFStringGetCharacters(string, CFRangeMake(0, length), units.data());
  if (SwapsBytes()) {
    for (UniChar& unit : units) unit = Swapped(unit);
  }
  UInt64 count = units.size() * sizeof(UniChar);
  return WriteChunk(units.data(), count);
}

VelmErrorStatus CBaseStream::ReadUnicodeStringWithLenCopy(CFStringRef& out) {
  out = nullptr;
  UInt32 length = 0;
  if (VelmErrorStatus err = ReadUInt32(length)) return err;
  // The byte count is computed in 64 bits, so a length of 0xFFFFFFFF cannot overflow before the
  // check.
  const UInt64 bytes = UInt64{length} * sizeof(UniChar);
  VELM_TRY(CheckReadCount(bytes));
  // A length of 0 gives an empty string, not null.
  std::vector<UniChar> units(length);
  if (length != 0) {
    if (VelmErrorStatus err = ReadWhole(units.data(), bytes)) return err;
    if (SwapsBytes()) {
      for (UniChar& unit : units) unit = Swapped(unit);
    }
  }
  out = CFStringCreateWithCharacters(nullptr, units.data(), static_cast<CFIndex>(length));
  return out != nullptr ? kVelmNoErr : VELM_TRAIL(kVelmErrOutOfMemory);
}

VelmErrorStatus CBaseStream::WriteDate(__VelmDate* date) {
  VelmDateComponents parts{};
  if (VelmErrorStatus err = VelmDateGetComponents(date, &parts)) return err;
  const SInt32 fields[] = {parts.year,   parts.month,  parts.day,      parts.hour,
                           parts.minute, parts.second, parts.reserved, parts.utcOffset};
  // The statuses are ORed, so every write is attempted and any failure makes the result nonzero.
  // Version 2 writes 4 + 8 × 4 + 2 = 38 bytes.
  VelmErrorStatus status = WriteInt32(2);
  for (SInt32 field : fields) status |= WriteInt32(field);
  // Only the low byte of hasTimeZone is kept.
  status |= WriteUInt16(static_cast<UInt16>(parts.hasTimeZone & 0xFF));
  return status;
}

VelmErrorStatus CBaseStream::ReadDateCopy(__VelmDate*& out) {
  out = nullptr;
  SInt32 version = 0;
  if (VelmErrorStatus err = ReadInt32(version)) return err;
  // Any version other than 1 or 2 is corrupt.
  if (version != 1 && version != 2) return VELM_TRAIL(kVelmErrCorruptData);

  SInt32 fields[8] = {};
  UInt16 flag = 0;
  VelmErrorStatus status = kVelmNoErr;
  for (int i = 0; i < 7; ++i) status |= ReadInt32(fields[i]);
  if (version == 2) {
    status |= ReadInt32(fields[7]);
  } else {
    SInt16 eighth = 0;
    status |= ReadInt16(eighth);
    fields[7] = eighth;
  }
  status |= ReadUInt16(flag);
  if (status != kVelmNoErr) return status;

  const VelmDateComponents parts{fields[0], fields[1], fields[2], fields[3], fields[4],
                                 fields[5], fields[6], fields[7], flag != 0 ? 1 : 0};
  return VelmDateCreate(&parts, &out);
}

VelmErrorStatus CBaseStream::WritePad(UInt64 count) {
  static const unsigned char kZeros[4096] = {};
  while (count > 0) {
    // Zeros are written in pieces of at most 4096, so 10000 becomes 4096, 4096 and 1808.
    UInt64 piece = count < sizeof kZeros ? count : sizeof kZeros;
    if (VelmErrorStatus err = WriteChunk(kZeros, piece)) return err;
    // piece is passed by reference, so count drops by what WriteChunk reports.
    count -= piece;
  }
  return kVelmNoErr;
}

// ----- pieces of the stream

VelmErrorStatus CBaseStream::CopyBytesAt(UInt64 pos, UInt64 count, CFDataRef& out) {
  out = nullptr;
  // A count of 0 is refused.
  if (count == 0) return VELM_TRAIL(kVelmErrBadParameter);
  UInt64 saved = 0;
  VELM_TRY(GetPos(saved));
  VELM_TRY(SetPos(pos));
  // The keeper is made only after SetPos succeeds, so a failed seek leaves nothing to restore;
  // every later exit moves back.
  PositionKeeper keeper(*this, saved);
  if (count > static_cast<UInt64>(INTPTR_MAX)) return VELM_TRAIL(kVelmErrOutOfMemory);
  CFRef<CFMutableDataRef> data = CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(nullptr, 0));
  if (data) CFDataSetLength(data, static_cast<CFIndex>(count));
  if (!data || CFDataGetLength(data) != static_cast<CFIndex>(count)) return VELM_TRAIL(kVelmErrOutOfMemory);
  UInt64 delivered = count;
  VELM_TRY(ReadChunk(CFDataGetMutableBytePtr(data), true, delivered));
  VELM_TRY(keeper.Restore());
  // When the kind delivers fewer bytes without an error, the data is cut to that count.
  CFDataSetLength(data, static_cast<CFIndex>(delivered));
  out = data.release();
  return kVelmNoErr;
}

VelmErrorStatus CBaseStream::CreateCFData(UInt64 pos, UInt64 count, CFDataRef& out) {
  // Same result and ownership as CopyBytesAt.
  VELM_TRY(CopyBytesAt(pos, count, out));
  return kVelmNoErr;
}

VelmErrorStatus CBaseStream::CreateSubStream(UInt64 pos, UInt64 count, CBaseStream*& out) {
  out = nullptr;
  CFDataRef raw = nullptr;
  VELM_TRY(CopyBytesAt(pos, count, raw));
  CFRef<CFDataRef> bytes = CFRef<CFDataRef>::Adopt(raw);
  // The sub-stream reads the copied bytes in memory, independent of this stream's position.
  CoreRef<CBaseStreamMemory> sub = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory(bytes));
  // It is opened before being handed out, and release passes its reference to the caller.
  VELM_TRY(sub->Open());
  out = sub.release();
  return kVelmNoErr;
}
