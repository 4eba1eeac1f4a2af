#pragma once
// CRC-32 with the reflected polynomial 0xEDB88320, the checksum of zlib, gzip and PNG.
#include <stddef.h>
#include <stdint.h>

#include "VelmCore/VelmCoreExport.h"

VELM_EXTERN_C_BEGIN

// Continues the running value crc over length bytes; start with 0. The value is inverted
// on entry and on exit, so the result equals zlib's crc32(crc, bytes, length). A length of
// 0 returns crc unchanged; null bytes give 0, as in zlib.
VELM_EXPORT uint32_t velm_crc32(uint32_t crc, const unsigned char* bytes, size_t length);

// The standard 256-entry table: entry i is the CRC register after shifting the byte i through.
VELM_EXPORT const uint32_t* velm_crc32_table(void);

VELM_EXTERN_C_END
