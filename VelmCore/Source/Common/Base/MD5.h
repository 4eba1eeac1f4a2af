#pragma once
// MD5 message digests (RFC 1321). A context belongs to one caller; the functions are
// reentrant.
#include <stddef.h>
#include <stdint.h>

#include "VelmCore/VelmCoreExport.h"

// The working context: the four state words, the message length in bits as two 32-bit
// words (low first), and the input not yet compressed.
typedef struct _MD5 {
  uint32_t state[4];
  uint32_t count[2];
  unsigned char buffer[64];
} _MD5;

enum { kMD5DigestLength = 16 };

VELM_EXTERN_C_BEGIN

// Clears the length and loads the standard initial state.
VELM_EXPORT void MD5Open(_MD5* context);
// Adds length bytes to the message.
VELM_EXPORT void MD5Digest(_MD5* context, const unsigned char* bytes, uint32_t length);
// Pads, appends the bit length, writes the 16-byte digest and zeroes the whole context.
VELM_EXPORT void MD5Close(_MD5* context, unsigned char digest[16]);
// The compression step over one 64-byte block.
VELM_EXPORT void MD5Transform(uint32_t state[4], const unsigned char block[64]);

VELM_EXTERN_C_END
