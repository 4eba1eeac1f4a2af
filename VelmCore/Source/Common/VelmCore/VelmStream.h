#pragma once
// Flat interface of the core's byte streams over files, memory and sockets: fixed-width
// integers in a per-stream byte order, raw floats, u64-length blocks, property-list
// blocks, UTF-8 text, UTF-16 strings with a length, dates and lines.
//
// Statuses are those of the layer below (errno values for files, socket errors for
// sockets), -1 (0xFFFFFFFF) for an operation the stream kind does not support or a read
// beyond the end of memory, 1007 when a read that must be whole meets the end of data,
// 1006 when a count read from the stream cannot be right, 1005 for bad arguments and 1002
// when memory runs out. A null stream gives 1005.
#include <CoreFoundation/CoreFoundation.h>

#include <stddef.h>

#include "VelmCoreExport.h"
#include "VelmDate.h"
#include "VelmErrorStatus.h"
#include "VelmSocket.h"

class CBaseStream;
typedef CBaseStream __VelmStream;

enum : SInt32 {
  kVelmStreamByteOrderNative = 0,        // little-endian on this processor
  kVelmStreamByteOrderBigEndian = 1,     // multi-byte integers are byte-swapped
  kVelmStreamByteOrderLittleEndian = 2
};

enum : VelmErrorStatus {
  kVelmStreamErrUnsupported = -1  // 0xFFFFFFFF
};

VELM_EXTERN_C_BEGIN

// A new closed file stream for a file URL and a standard I/O mode ("rb", "wb", "r+b"...).
VELM_EXPORT __VelmStream* VelmStreamCreateForFile(CFURLRef url, CFStringRef mode);
// A new memory stream over the data (retained, not copied; may be null).
VELM_EXPORT __VelmStream* VelmStreamCreateForData(CFDataRef data);
// A new stream over a socket (retained).
VELM_EXPORT __VelmStream* VelmStreamCreateForSocket(__VelmSocket* socket);
VELM_EXPORT int VelmStreamRetain(__VelmStream* stream);
// Releasing the last reference of an open file stream closes the file.
VELM_EXPORT int VelmStreamRelease(__VelmStream* stream);

VELM_EXPORT VelmErrorStatus VelmStreamOpen(__VelmStream* stream);
// Always 0. Closing a memory stream releases its data.
VELM_EXPORT VelmErrorStatus VelmStreamClose(__VelmStream* stream);
VELM_EXPORT void VelmStreamSetByteOrder(__VelmStream* stream, SInt32 order);
VELM_EXPORT SInt32 VelmStreamGetByteOrder(__VelmStream* stream);
VELM_EXPORT void VelmStreamSetReadOnly(__VelmStream* stream, bool readOnly);
VELM_EXPORT bool VelmStreamGetReadOnly(__VelmStream* stream);

// Reads exactly count bytes (fewer at the end of a file or memory block: 1007). outCount
// (may be null) receives the bytes delivered, only on success.
VELM_EXPORT VelmErrorStatus VelmStreamRead(__VelmStream* stream, void* buffer, SInt64 count, SInt64* outCount);
VELM_EXPORT VelmErrorStatus VelmStreamWrite(__VelmStream* stream, const void* buffer, SInt64 count);

// Integers in the stream's byte order; a read that meets the end of data answers 1007.
VELM_EXPORT VelmErrorStatus VelmStreamReadInt16(__VelmStream* stream, SInt16* out);
VELM_EXPORT VelmErrorStatus VelmStreamReadUInt16(__VelmStream* stream, UInt16* out);
VELM_EXPORT VelmErrorStatus VelmStreamReadInt32(__VelmStream* stream, SInt32* out);
VELM_EXPORT VelmErrorStatus VelmStreamReadUInt32(__VelmStream* stream, UInt32* out);
VELM_EXPORT VelmErrorStatus VelmStreamReadInt64(__VelmStream* stream, SInt64* out);
VELM_EXPORT VelmErrorStatus VelmStreamReadUInt64(__VelmStream* stream, UInt64* out);
VELM_EXPORT VelmErrorStatus VelmStreamWriteInt16(__VelmStream* stream, SInt16 value);
VELM_EXPORT VelmErrorStatus VelmStreamWriteUInt16(__VelmStream* stream, UInt16 value);
VELM_EXPORT VelmErrorStatus VelmStreamWriteInt32(__VelmStream* stream, SInt32 value);
VELM_EXPORT VelmErrorStatus VelmStreamWriteUInt32(__VelmStream* stream, UInt32 value);
VELM_EXPORT VelmErrorStatus VelmStreamWriteInt64(__VelmStream* stream, SInt64 value);
VELM_EXPORT VelmErrorStatus VelmStreamWriteUInt64(__VelmStream* stream, UInt64 value);
// Four bytes in memory order whatever the byte order.
VELM_EXPORT VelmErrorStatus VelmStreamReadFloat32(__VelmStream* stream, Float32* out);
VELM_EXPORT VelmErrorStatus VelmStreamWriteFloat32(__VelmStream* stream, Float32 value);

// count bytes as new data (one reference in *out).
VELM_EXPORT VelmErrorStatus VelmStreamReadDataCopy(__VelmStream* stream, UInt64 count, CFDataRef* out);
// A u64 length, then that many bytes. An empty block leaves *out as it was.
VELM_EXPORT VelmErrorStatus VelmStreamReadBlockCopy(__VelmStream* stream, CFDataRef* out);
VELM_EXPORT VelmErrorStatus VelmStreamWriteBlock(__VelmStream* stream, CFDataRef data);
// A block holding the property list serialised as XML (100) or binary (200).
VELM_EXPORT VelmErrorStatus VelmStreamWritePropertyList(__VelmStream* stream, CFPropertyListRef plist,
                                                        CFPropertyListFormat format);
VELM_EXPORT VelmErrorStatus VelmStreamReadPropertyListCopy(__VelmStream* stream, CFOptionFlags options,
                                                           CFPropertyListRef* out);

// UTF-8 text without length or terminator.
VELM_EXPORT VelmErrorStatus VelmStreamWriteString(__VelmStream* stream, CFStringRef string);
// CoreFoundation formatting ("%@" allowed), then WriteString.
VELM_EXPORT VelmErrorStatus VelmStreamWriteStringParams(__VelmStream* stream, CFStringRef format, ...);
// Reads one line ending in CR LF into a malloc'ed buffer that grows by doubling (both
// handed back); the last CR becomes the NUL. Capacity 0 returns 0 at once. A line longer
// than 1 MiB answers 1006.
VELM_EXPORT VelmErrorStatus VelmStreamReadLine(__VelmStream* stream, char** buffer, size_t* capacity);
// A u32 count of UTF-16 units, then the units as u16 values.
VELM_EXPORT VelmErrorStatus VelmStreamWriteUnicodeStringWithLen(__VelmStream* stream, CFStringRef string);
VELM_EXPORT VelmErrorStatus VelmStreamReadUnicodeStringWithLenCopy(__VelmStream* stream, CFStringRef* out);
// Version 2: eight Int32 components and a UInt16 flag. Reads versions 1 and 2.
VELM_EXPORT VelmErrorStatus VelmStreamWriteDate(__VelmStream* stream, __VelmDate* date);
VELM_EXPORT VelmErrorStatus VelmStreamReadDateCopy(__VelmStream* stream, __VelmDate** out);
// count zero bytes.
VELM_EXPORT VelmErrorStatus VelmStreamWritePad(__VelmStream* stream, UInt64 count);

VELM_EXPORT VelmErrorStatus VelmStreamGetPos2(__VelmStream* stream, SInt64* out);
VELM_EXPORT VelmErrorStatus VelmStreamSetPos2(__VelmStream* stream, SInt64 pos);
VELM_EXPORT VelmErrorStatus VelmStreamGetPos(__VelmStream* stream, UInt64* out);
VELM_EXPORT VelmErrorStatus VelmStreamSetPos(__VelmStream* stream, UInt64 pos);
VELM_EXPORT VelmErrorStatus VelmStreamGetLength2(__VelmStream* stream, UInt64* out);
// *out is written whatever the status (0 when the length is unknown).
VELM_EXPORT VelmErrorStatus VelmStreamGetLength(__VelmStream* stream, UInt64* out);
VELM_EXPORT VelmErrorStatus VelmStreamSkip(__VelmStream* stream, UInt64 count);
VELM_EXPORT VelmErrorStatus VelmStreamSkip2(__VelmStream* stream, UInt64 count);
// File streams: unbuffered I/O (the data is not used); caching and read-ahead hints.
VELM_EXPORT VelmErrorStatus VelmStreamSetBuffer(__VelmStream* stream, CFDataRef data);
VELM_EXPORT VelmErrorStatus VelmStreamSetCaching(__VelmStream* stream, bool caching);
// A new stream of the same kind over the same file or data, at the same position.
VELM_EXPORT VelmErrorStatus VelmStreamCreateCopy(__VelmStream* stream, __VelmStream** out);
// The data of a memory stream (borrowed); null for other kinds.
VELM_EXPORT CFDataRef VelmStreamGetData(__VelmStream* stream);
VELM_EXPORT bool VelmStreamIsEOF(__VelmStream* stream);
// count bytes at pos, as a new memory stream or new data; the position is restored.
VELM_EXPORT VelmErrorStatus VelmStreamCreateSubStream(__VelmStream* stream, UInt64 pos, UInt64 count,
                                                      __VelmStream** out);
VELM_EXPORT VelmErrorStatus VelmStreamCreateCFData(__VelmStream* stream, UInt64 pos, UInt64 count, CFDataRef* out);

VELM_EXTERN_C_END
