/*
 * Exposes the stream classes through flat C functions. The creators pick a file, memory or socket
 * implementation, and every other call checks its pointers and forwards to the CBaseStream method.
 * A null stream or null out-pointer is recorded through VELM_TRAIL as kVelmErrBadParameter and
 * returned. Signed counts and positions from C callers are refused when negative before they are
 * converted to the unsigned values the methods take. The typed integer and float calls are
 * generated in pairs by one macro.
 */
#include "VelmStream.h"

#include <cstdarg>

#include "Base/CBaseStream.h"
#include "Base/CBaseStreamFile.h"
#include "Base/CBaseStreamMemory.h"
#include "Base/CBaseStreamSocket.h"

// Expands to a bare if with a return, so it is used as a whole statement at the top of a function
// body.
#define VELM_CHECK_STREAM(stream) \
  if ((stream) == nullptr) return VELM_TRAIL(kVelmErrBadParameter)

// Checks the stream and the out-pointer together, for calls that store a result through out.
#define VELM_CHECK_OUT(stream, out) \
  if ((stream) == nullptr || (out) == nullptr) return VELM_TRAIL(kVelmErrBadParameter)

__VelmStream* VelmStreamCreateForFile(CFURLRef url, CFStringRef mode) { return new CBaseStreamFile(url, mode); }

__VelmStream* VelmStreamCreateForData(CFDataRef data) { return new CBaseStreamMemory(data); }

__VelmStream* VelmStreamCreateForSocket(__VelmSocket* socket) { return new CBaseStreamSocket(socket); }

int VelmStreamRetain(__VelmStream* stream) { return stream ? stream->AddRef() : 0; }

int VelmStreamRelease(__VelmStream* stream) { return stream ? stream->Release() : 0; }

VelmErrorStatus VelmStreamOpen(__VelmStream* stream) {
  VELM_CHECK_STREAM(stream);
  return stream->Open();
}

VelmErrorStatus VelmStreamClose(__VelmStream* stream) {
  // The result of Close is not looked at, so this reports success even for a null stream.
  if (stream) stream->Close();
  return kVelmNoErr;
}

void VelmStreamSetByteOrder(__VelmStream* stream, SInt32 order) {
  if (stream) stream->SetByteOrder(order);
}

// A null stream reports order 0, the value of kVelmStreamByteOrderNative.
SInt32 VelmStreamGetByteOrder(__VelmStream* stream) { return stream ? stream->GetByteOrder() : 0; }

void VelmStreamSetReadOnly(__VelmStream* stream, bool readOnly) {
  if (stream) stream->SetReadOnly(readOnly);
}

// A null stream reads as not read-only.
bool VelmStreamGetReadOnly(__VelmStream* stream) { return stream && stream->GetReadOnly(); }

VelmErrorStatus VelmStreamRead(__VelmStream* stream, void* buffer, SInt64 count, SInt64* outCount) {
  VELM_CHECK_STREAM(stream);
  // A negative count is refused before the cast to UInt64, where -1 would become
  // 18446744073709551615.
  if (count < 0 || (buffer == nullptr && count != 0)) return VELM_TRAIL(kVelmErrBadParameter);
  UInt64 delivered = static_cast<UInt64>(count);
  // The true argument asks for a full read. delivered goes in as the wanted count and is then read
  // back as the count delivered, and outCount is written only on success.
  const VelmErrorStatus status = stream->ReadChunk(buffer, true, delivered);
  if (status == kVelmNoErr && outCount != nullptr) *outCount = static_cast<SInt64>(delivered);
  return status;
}

VelmErrorStatus VelmStreamWrite(__VelmStream* stream, const void* buffer, SInt64 count) {
  VELM_CHECK_STREAM(stream);
  if (count < 0 || (buffer == nullptr && count != 0)) return VELM_TRAIL(kVelmErrBadParameter);
  UInt64 written = static_cast<UInt64>(count);
  // The count is handed in but nothing about it is reported back to the caller; only the status
  // is.
  return stream->WriteChunk(buffer, written);
}

// Defines VelmStreamRead<Name> and VelmStreamWrite<Name> for one type. The read needs both the
// stream and the out-pointer and fills *out through the method, while the write needs only the
// stream. VELM_TYPED(Int16, SInt16) yields VelmStreamReadInt16 calling ReadInt16.
#define VELM_TYPED(Name, Type)                                                  \
  VelmErrorStatus VelmStreamRead##Name(__VelmStream* stream, Type* out) {       \
    VELM_CHECK_OUT(stream, out);                                                \
    return stream->Read##Name(*out);                                            \
  }                                                                             \
  VelmErrorStatus VelmStreamWrite##Name(__VelmStream* stream, Type value) {     \
    VELM_CHECK_STREAM(stream);                                                  \
    return stream->Write##Name(value);                                          \
  }

VELM_TYPED(Int16, SInt16)
VELM_TYPED(UInt16, UInt16)
VELM_TYPED(Int32, SInt32)
VELM_TYPED(UInt32, UInt32)
VELM_TYPED(Int64, SInt64)
VELM_TYPED(UInt64, UInt64)
VELM_TYPED(Float32, Float32)

#undef VELM_TYPED

VelmErrorStatus VelmStreamReadDataCopy(__VelmStream* stream, UInt64 count, CFDataRef* out) {
  VELM_CHECK_OUT(stream, out);
  // *out is passed on for the method to fill with the new data.
  return stream->ReadDataCopy(count, *out);
}

VelmErrorStatus VelmStreamReadBlockCopy(__VelmStream* stream, CFDataRef* out) {
  VELM_CHECK_OUT(stream, out);
  // The method's status goes through VELM_TRY; reaching the next line returns kVelmNoErr.
  VELM_TRY(stream->ReadBlockCopy(*out));
  return kVelmNoErr;
}

VelmErrorStatus VelmStreamWriteBlock(__VelmStream* stream, CFDataRef data) {
  VELM_CHECK_STREAM(stream);
  VELM_TRY(stream->WriteBlock(data));
  return kVelmNoErr;
}

VelmErrorStatus VelmStreamWritePropertyList(__VelmStream* stream, CFPropertyListRef plist,
                                            CFPropertyListFormat format) {
  VELM_CHECK_STREAM(stream);
  return stream->writePropertyList(plist, format);
}

VelmErrorStatus VelmStreamReadPropertyListCopy(__VelmStream* stream, CFOptionFlags options, CFPropertyListRef* out) {
  VELM_CHECK_OUT(stream, out);
  // options are handed on to the property-list reader unchanged.
  return stream->readPropertyListCopy(options, *out);
}

VelmErrorStatus VelmStreamWriteString(__VelmStream* stream, CFStringRef string) {
  VELM_CHECK_STREAM(stream);
  return stream->WriteString(string);
}

VelmErrorStatus VelmStreamWriteStringParams(__VelmStream* stream, CFStringRef format, ...) {
  VELM_CHECK_STREAM(stream);
  va_list arguments;
  va_start(arguments, format);
  // The variable arguments are handed on as a va_list, which must be ended here after the call.
  const VelmErrorStatus status = stream->WriteStringParamsV(format, arguments);
  va_end(arguments);
  return status;
}

VelmErrorStatus VelmStreamReadLine(__VelmStream* stream, char** buffer, size_t* capacity) {
  // All three pointers are required, because *buffer and *capacity are passed on so the reader can
  // hand back a grown buffer.
  if (stream == nullptr || buffer == nullptr || capacity == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return stream->ReadLine(*buffer, *capacity);
}

VelmErrorStatus VelmStreamWriteUnicodeStringWithLen(__VelmStream* stream, CFStringRef string) {
  VELM_CHECK_STREAM(stream);
  return stream->WriteUnicodeStringWithLen(string);
}

VelmErrorStatus VelmStreamReadUnicodeStringWithLenCopy(__VelmStream* stream, CFStringRef* out) {
  VELM_CHECK_OUT(stream, out);
  return stream->ReadUnicodeStringWithLenCopy(*out);
}

VelmErrorStatus VelmStreamWriteDate(__VelmStream* stream, __VelmDate* date) {
  VELM_CHECK_STREAM(stream);
  return stream->WriteDate(date);
}

VelmErrorStatus VelmStreamReadDateCopy(__VelmStream* stream, __VelmDate** out) {
  VELM_CHECK_OUT(stream, out);
  return stream->ReadDateCopy(*out);
}

VelmErrorStatus VelmStreamWritePad(__VelmStream* stream, UInt64 count) {
  VELM_CHECK_STREAM(stream);
  return stream->WritePad(count);
}

// Unlike VelmStreamGetPos, *out is written only on success. The unsigned position is cast to
// SInt64, so a position above the SInt64 range would read as negative.
VelmErrorStatus VelmStreamGetPos2(__VelmStream* stream, SInt64* out) {
  VELM_CHECK_OUT(stream, out);
  UInt64 pos = 0;
  const VelmErrorStatus status = stream->GetPos(pos);
  if (status == kVelmNoErr) *out = static_cast<SInt64>(pos);
  return status;
}

VelmErrorStatus VelmStreamSetPos2(__VelmStream* stream, SInt64 pos) {
  VELM_CHECK_STREAM(stream);
  // A negative position is refused before the cast to UInt64.
  if (pos < 0) return VELM_TRAIL(kVelmErrBadParameter);
  return stream->SetPos(static_cast<UInt64>(pos));
}

VelmErrorStatus VelmStreamGetPos(__VelmStream* stream, UInt64* out) {
  VELM_CHECK_OUT(stream, out);
  UInt64 pos = 0;
  // *out is written whatever the status; it holds 0 unless the method stored a position.
  const VelmErrorStatus status = stream->GetPos(pos);
  *out = pos;
  return status;
}

VelmErrorStatus VelmStreamSetPos(__VelmStream* stream, UInt64 pos) {
  VELM_CHECK_STREAM(stream);
  return stream->SetPos(pos);
}

VelmErrorStatus VelmStreamGetLength2(__VelmStream* stream, UInt64* out) {
  VELM_CHECK_OUT(stream, out);
  // Unlike VelmStreamGetLength, *out goes straight to the method, so on failure it holds whatever
  // the method left there.
  return stream->GetLength(*out);
}

VelmErrorStatus VelmStreamGetLength(__VelmStream* stream, UInt64* out) {
  VELM_CHECK_OUT(stream, out);
  UInt64 length = 0;
  const VelmErrorStatus status = stream->GetLength(length);
  *out = length;
  return status;
}

VelmErrorStatus VelmStreamSkip(__VelmStream* stream, UInt64 count) {
  VELM_CHECK_STREAM(stream);
  return stream->Skip(count);
}

// Identical to VelmStreamSkip, including its null check.
VelmErrorStatus VelmStreamSkip2(__VelmStream* stream, UInt64 count) { return VelmStreamSkip(stream, count); }

VelmErrorStatus VelmStreamSetBuffer(__VelmStream* stream, CFDataRef data) {
  VELM_CHECK_STREAM(stream);
  return stream->SetBuffer(data);
}

VelmErrorStatus VelmStreamSetCaching(__VelmStream* stream, bool caching) {
  VELM_CHECK_STREAM(stream);
  return stream->SetCaching(caching);
}

VelmErrorStatus VelmStreamCreateCopy(__VelmStream* stream, __VelmStream** out) {
  VELM_CHECK_OUT(stream, out);
  VELM_TRY(stream->CreateCopy(*out));
  return kVelmNoErr;
}

CFDataRef VelmStreamGetData(__VelmStream* stream) {
  // Only memory streams carry data; dynamic_cast gives null for other kinds and for a null stream.
  auto* memory = dynamic_cast<CBaseStreamMemory*>(stream);
  return memory ? memory->GetData() : nullptr;
}

// A null stream counts as being at the end.
bool VelmStreamIsEOF(__VelmStream* stream) { return stream == nullptr || stream->IsEOF(); }

VelmErrorStatus VelmStreamCreateSubStream(__VelmStream* stream, UInt64 pos, UInt64 count, __VelmStream** out) {
  VELM_CHECK_OUT(stream, out);
  // pos and count are passed on unchecked here; range handling is up to the method.
  return stream->CreateSubStream(pos, count, *out);
}

VelmErrorStatus VelmStreamCreateCFData(__VelmStream* stream, UInt64 pos, UInt64 count, CFDataRef* out) {
  VELM_CHECK_OUT(stream, out);
  return stream->CreateCFData(pos, count, *out);
}
