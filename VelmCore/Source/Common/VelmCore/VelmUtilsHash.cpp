/*
 * Argument-checking wrappers over the MD5, fast-hash and CRC-32 routines; the CFData and CFString
 * entry points reduce to the raw-buffer forms.
 */
#include "VelmUtilsHash.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Base/BaseFastHash.h"
#include "Base/MD5.h"
#include "VelmUtilsStrings.h"
#include "velm_crc32.h"

VelmErrorStatus VelmUtilsCalculateMD5(CFDataRef data, unsigned char outDigest[16]) {
  const UInt8* bytes = data ? CFDataGetBytePtr(data) : nullptr;
  // Null data leaves bytes null, so it fails here together with a null digest.
  if (bytes == nullptr || outDigest == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return VelmUtilsCalculateMD5Std(bytes, static_cast<size_t>(CFDataGetLength(data)), outDigest);
}

VelmErrorStatus VelmUtilsCalculateMD5Std(const void* bytes, size_t length, unsigned char outDigest[16]) {
  // A null buffer is accepted when length is 0 and yields the digest of empty input.
  if ((bytes == nullptr && length != 0) || outDigest == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  _MD5 context;
  MD5Open(&context);
  const auto* p = static_cast<const unsigned char*>(bytes);
  // MD5Digest counts in 32 bits; larger buffers go in pieces that keep whole blocks.
  constexpr size_t kPiece = size_t{1} << 30;
  while (length > 0) {
    const size_t n = length < kPiece ? length : kPiece;
    MD5Digest(&context, p, static_cast<uint32_t>(n));
    p += n;
    length -= n;
  }
  MD5Close(&context, outDigest);
  return kVelmNoErr;
}

uint32_t VelmUtilsFastHash(const void* key, size_t length) { return GenHash(key, length); }

uint32_t VelmUtilsCRC32Std(uint32_t crc, const void* bytes, size_t length) {
  return velm_crc32(crc, static_cast<const unsigned char*>(bytes), length);
}

uint32_t VelmUtilsCRC32(uint32_t crc, CFStringRef string) {
  if (string == nullptr || CFStringGetLength(string) == 0) return 0;
  // The UTF-8 copy is handed to unique_ptr and freed with std::free on every return below.
  std::unique_ptr<char, decltype(&std::free)> utf8(VelmUtilsGetUTF8StringCopy(string), &std::free);
  // A failed conversion also answers 0 rather than the incoming crc.
  if (!utf8) return 0;
  return velm_crc32(crc, reinterpret_cast<const unsigned char*>(utf8.get()), std::strlen(utf8.get()));
}
