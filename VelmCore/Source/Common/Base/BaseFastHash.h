#pragma once
// Bob Jenkins' lookup3 hash family, with the published signatures and results, and the
// core's fast key hash built on its big-endian variant.
#include <stddef.h>
#include <stdint.h>

#include "VelmCore/VelmCoreExport.h"

VELM_EXTERN_C_BEGIN

// Over arrays of 32-bit words. hashword2 takes the seeds in *pc and *pb and hands back
// two 32-bit hashes there (c the better one).
VELM_EXPORT uint32_t hashword(const uint32_t* k, size_t length, uint32_t initval);
VELM_EXPORT void hashword2(const uint32_t* k, size_t length, uint32_t* pc, uint32_t* pb);

// Over bytes, read as little-endian words whatever the processor.
VELM_EXPORT uint32_t hashlittle(const void* key, size_t length, uint32_t initval);
VELM_EXPORT void hashlittle2(const void* key, size_t length, uint32_t* pc, uint32_t* pb);

// Over bytes, read as big-endian words whatever the processor.
VELM_EXPORT uint32_t hashbig(const void* key, size_t length, uint32_t initval);

// hashbig(key, length, 0): the same value on every processor.
VELM_EXPORT uint32_t GenHash(const void* key, size_t length);

VELM_EXTERN_C_END
