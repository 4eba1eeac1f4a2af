#pragma once
// The core's hash and checksum entry points: MD5 digests, the fast key hash and CRC-32.
#include <CoreFoundation/CoreFoundation.h>

#include <stddef.h>
#include <stdint.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"

VELM_EXTERN_C_BEGIN

// The 16-byte MD5 digest of the data's bytes; 1005 for null data or a null digest.
VELM_EXPORT VelmErrorStatus VelmUtilsCalculateMD5(CFDataRef data, unsigned char outDigest[16]);
// The 16-byte MD5 digest of a raw buffer of any length; 1005 for a null buffer with a
// non-zero length or a null digest.
VELM_EXPORT VelmErrorStatus VelmUtilsCalculateMD5Std(const void* bytes, size_t length, unsigned char outDigest[16]);

// GenHash: lookup3's big-endian hash with seed 0, the same on every processor.
VELM_EXPORT uint32_t VelmUtilsFastHash(const void* key, size_t length);

// velm_crc32: continues crc over the bytes (start with 0).
VELM_EXPORT uint32_t VelmUtilsCRC32Std(uint32_t crc, const void* bytes, size_t length);
// The CRC of the string's UTF-8 bytes (no terminator), continuing from crc. A null or
// empty string gives 0, not crc.
VELM_EXPORT uint32_t VelmUtilsCRC32(uint32_t crc, CFStringRef string);

VELM_EXTERN_C_END
