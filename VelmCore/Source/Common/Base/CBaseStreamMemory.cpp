/*
 * Implements the stream over CoreFoundation data with a 64-bit cursor, fPosition. Reads copy from
 * the bytes under the cursor. Writes and positions beyond the end grow the data through
 * CFDataSetLength, and each grow is checked by reading the length back. The data object is shared:
 * Close drops it, and CreateCopy gives a second cursor over the same object.
 */
#include "CBaseStreamMemory.h"

#include <cstdint>
#include <cstring>

#include "VelmCore/VelmUtilsPropertyList.h"

CBaseStreamMemory::CBaseStreamMemory(CFDataRef data) : fData(data) {}

void CBaseStreamMemory::SetData(CFDataRef data) { fData = CFRef<CFDataRef>(data); }

const UInt8* CBaseStreamMemory::GetBytePtr() const { return fData ? CFDataGetBytePtr(fData) : nullptr; }

UInt64 CBaseStreamMemory::Length() const { return fData ? static_cast<UInt64>(CFDataGetLength(fData)) : 0; }

CFMutableDataRef CBaseStreamMemory::Writable() const {
  auto data = const_cast<CFMutableDataRef>(fData.get());
  return (data != nullptr && CFDataGetMutableBytePtr(data) != nullptr) ? data : nullptr;
}

VelmErrorStatus CBaseStreamMemory::Open() {
  // Open keeps data that is already set, so opening again only rewinds the cursor.
  if (!fData) fData.reset(CFDataCreateMutable(nullptr, 0));
  if (!fData) return VELM_TRAIL(kVelmErrOutOfMemory);
  fPosition = 0;
  return kVelmNoErr;
}

void CBaseStreamMemory::Close() {
  fData.reset();
  fPosition = 0;
}

VelmErrorStatus CBaseStreamMemory::ReadChunk(void* buffer, bool readFully, UInt64& count) {
  const UInt64 wanted = count;
  const UInt64 length = Length();
  count = 0;
  // The cursor can only be past the end if SetData installed shorter data.
  if (fPosition > length) return kVelmStreamErrUnsupported;
  // Example: length 10, position 8 and a request for 5 bytes copy 2 bytes, move the cursor to 10
  // and report a count of 2. With readFully the call still fails, but the bytes and the cursor
  // move stay.
  const UInt64 n = wanted < length - fPosition ? wanted : length - fPosition;
  if (n != 0) std::memcpy(buffer, GetBytePtr() + fPosition, n);
  fPosition += n;
  count = n;
  return (readFully && n < wanted) ? kVelmErrCancelled : kVelmNoErr;
}

VelmErrorStatus CBaseStreamMemory::WriteChunk(const void* buffer, UInt64& count) {
  const UInt64 total = count;
  count = 0;
  CFMutableDataRef data = Writable();
  if (data == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  if (total == 0) return kVelmNoErr;
  const UInt64 end = fPosition + total;
  // Both an end that wraps round 64 bits and one larger than a signed CFIndex can hold are refused
  // before anything grows.
  if (end < fPosition || end > static_cast<UInt64>(INTPTR_MAX)) return VELM_TRAIL(kVelmErrOutOfMemory);
  if (end > Length()) {
    CFDataSetLength(data, static_cast<CFIndex>(end));
    // If the length read back differs from end, the grow failed.
    if (Length() != end) return VELM_TRAIL(kVelmErrOutOfMemory);
  }
  // The mutable pointer is fetched after the grow, because growing may move the bytes.
  std::memcpy(CFDataGetMutableBytePtr(data) + fPosition, buffer, total);
  fPosition = end;
  count = total;
  return kVelmNoErr;
}

VelmErrorStatus CBaseStreamMemory::ReadChar(char& out) {
  if (fPosition >= Length()) return kVelmErrCancelled;
  out = static_cast<char>(GetBytePtr()[fPosition++]);
  return kVelmNoErr;
}

VelmErrorStatus CBaseStreamMemory::GetPos(UInt64& pos) {
  pos = fPosition;
  return kVelmNoErr;
}

VelmErrorStatus CBaseStreamMemory::SetPos(UInt64 pos) {
  if (pos <= Length()) {
    fPosition = pos;
    return kVelmNoErr;
  }
  if (GetReadOnly()) return kVelmStreamErrUnsupported;
  CFMutableDataRef data = Writable();
  if (data == nullptr) return VELM_TRAIL(kVelmErrCannotOperate);
  // CFIndex is signed, so positions above INTPTR_MAX cannot become a length.
  if (pos > static_cast<UInt64>(INTPTR_MAX)) return VELM_TRAIL(kVelmErrOutOfMemory);
  // Growing zero-fills.
  CFDataSetLength(data, static_cast<CFIndex>(pos));
  if (Length() != pos) return VELM_TRAIL(kVelmErrOutOfMemory);
  fPosition = pos;
  return kVelmNoErr;
}

VelmErrorStatus CBaseStreamMemory::GetLength(UInt64& length) {
  length = Length();
  return kVelmNoErr;
}

VelmErrorStatus CBaseStreamMemory::Skip(UInt64 count) {
  // A sum that wraps round 64 bits is refused rather than jumping back.
  if (fPosition + count < fPosition) return VELM_TRAIL(kVelmErrBadParameter);
  return SetPos(fPosition + count);
}

bool CBaseStreamMemory::IsEOF() { return fPosition >= Length(); }

VelmErrorStatus CBaseStreamMemory::CheckReadCount(UInt64 count) {
  const UInt64 length = Length();
  const UInt64 remaining = fPosition < length ? length - fPosition : 0;
  return count > remaining ? VELM_TRAIL(kVelmErrCorruptData) : kVelmNoErr;
}

VelmErrorStatus CBaseStreamMemory::CreateCopy(CBaseStream*& out) {
  out = nullptr;
  // The copy shares this stream's data object, so writes through either stream are seen by both.
  // It is opened (cursor 0) and then moved to this cursor.
  CoreRef<CBaseStreamMemory> copy = CoreRef<CBaseStreamMemory>::Adopt(new CBaseStreamMemory(fData.get()));
  if (fData) VELM_TRY(copy->Open());
  copy->SetByteOrder(GetByteOrder());
  VELM_TRY(copy->SetPos(fPosition));
  out = copy.release();
  return kVelmNoErr;
}

VelmErrorStatus CBaseStreamMemory::readPropertyListCopy(CFOptionFlags options, CFPropertyListRef& out) {
  out = nullptr;
  UInt64 length = 0;
  // The eight-byte length, read in the stream's byte order, stays consumed even when the parse
  // fails.
  VELM_TRY(ReadUInt64(length));
  // The count is checked before parsing, so the parser never reads beyond the data.
  VELM_TRY(CheckReadCount(length));
  VELM_TRY(VelmUtilsCreatePropertyList(GetBytePtr() + fPosition, static_cast<CFIndex>(length), options, &out));
  fPosition += length;
  return kVelmNoErr;
}
