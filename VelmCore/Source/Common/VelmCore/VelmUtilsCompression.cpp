/*
 * Byte helpers for image data: a run-length coder with signed count headers, zlib compression to
 * and from VelmStream objects, channel scale conversions, alpha adding and removal, pattern
 * compare and fill, and raw memory dumps. The functions share no state, and zlib state lives only
 * within one call.
 */
#include "VelmUtilsCompression.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include <CoreFoundation/CFRef.h>

#include "Base/CBaseCoreFile.h"

namespace {

// Status of any zlib failure; stream errors are passed on unchanged.
constexpr VelmErrorStatus kZlibFailed = static_cast<VelmErrorStatus>(0xFFFFFFFF);
constexpr size_t kDeflateChunk = 64 * 1024;
constexpr size_t kInflateChunk = 16 * 1024;

// Spreads count RGB pixels to RGBA in place with an opaque alpha, from the last pixel
// back so that nothing is overwritten before it is read.
template <class Channel>
void ExpandRGBToRGBA(Channel* p, SInt32 count) {
  // All bits set: 255 for bytes, 65535 for 16-bit channels.
  constexpr Channel kOpaque = static_cast<Channel>(~Channel{0});
  for (SInt32 i = count - 1; i >= 0; --i) {
    const Channel r = p[i * 3], g = p[i * 3 + 1], b = p[i * 3 + 2];
    p[i * 4] = r;
    p[i * 4 + 1] = g;
    p[i * 4 + 2] = b;
    p[i * 4 + 3] = kOpaque;
  }
}

}  // namespace

// A header from 0 to 127 is followed by that many plus one literal bytes; a header from -1 to -127
// is followed by one byte repeated 1 minus header times. AAAB becomes FE 41 00 42. The output can
// be longer than the input by one header byte for each literal stretch. Returns the bytes written,
// or 0 for null buffers or a length below 1.
SInt32 VelmUtilsRLECompress(const UInt8* src, UInt8* dst, SInt32 length) {
  if (src == nullptr || dst == nullptr || length <= 0) return 0;
  SInt32 out = 0;
  SInt32 literalStart = 0, literalCount = 0;
  auto flushLiteral = [&] {
    if (literalCount == 0) return;
    dst[out++] = static_cast<UInt8>(literalCount - 1);
    std::memcpy(dst + out, src + literalStart, static_cast<size_t>(literalCount));
    out += literalCount;
    literalCount = 0;
  };
  SInt32 i = 0;
  while (i < length) {
    SInt32 run = 1;
    while (i + run < length && run < 128 && src[i + run] == src[i]) ++run;
    // Three equal bytes make a run; two make one only at the start of a literal stretch.
    if (run >= 3 || (run == 2 && literalCount == 0)) {
      flushLiteral();
      // A 128-byte run gives -127; -128 is never written.
      dst[out++] = static_cast<UInt8>(1 - run);
      dst[out++] = src[i];
      i += run;
      continue;
    }
    if (literalCount == 0) literalStart = i;
    ++literalCount;
    ++i;
    // One header counts at most 128 literals.
    if (literalCount == 128) flushLiteral();
  }
  flushLiteral();
  return out;
}

// Stops silently, keeping what was already written, when a packet would overrun dst or the input.
void VelmUtilsRLEDecompress(const UInt8* src, SInt32 srcLength, UInt8* dst, SInt32 dstCapacity) {
  if (src == nullptr || dst == nullptr) return;
  SInt32 in = 0, out = 0;
  while (in < srcLength) {
    const SInt32 header = static_cast<SInt8>(src[in++]);
    if (header >= 0) {
      const SInt32 count = header + 1;
      if (out + count > dstCapacity || in + count > srcLength) return;
      std::memcpy(dst + out, src + in, static_cast<size_t>(count));
      in += count;
      out += count;
    } else if (header != -128) {
      const SInt32 count = 1 - header;
      if (out + count > dstCapacity || in >= srcLength) return;
      std::memset(dst + out, src[in++], static_cast<size_t>(count));
      out += count;
    }
  }
}

// Runs zlib deflate at level 1 in one Z_FINISH pass and writes each filled 64 KiB chunk to
// outStream. Answers 0, the stream's error or kZlibFailed.
VelmErrorStatus VelmUtilsLZWCompress(const void* src, UInt32 length, __VelmStream* outStream) {
  if ((src == nullptr && length != 0) || outStream == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  z_stream zs{};
  if (deflateInit(&zs, 1) != Z_OK) return kZlibFailed;
  std::vector<Bytef> buffer(kDeflateChunk);
  zs.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(src));
  zs.avail_in = length;
  VelmErrorStatus status = kZlibFailed;
  for (;;) {
    zs.next_out = buffer.data();
    zs.avail_out = static_cast<uInt>(buffer.size());
    const int result = deflate(&zs, Z_FINISH);
    // Z_BUF_ERROR means no room or no input, not a broken stream, so it does not end the loop by
    // itself.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) break;
    const size_t produced = buffer.size() - zs.avail_out;
    if (produced > 0) {
      status = VelmStreamWrite(outStream, buffer.data(), static_cast<SInt64>(produced));
      if (status != kVelmNoErr) break;
    }
    if (result == Z_STREAM_END) {
      status = kVelmNoErr;
      break;
    }
    // Reset so that a break after a good write reports the zlib failure.
    status = kZlibFailed;
    if (result == Z_BUF_ERROR && produced == 0) break;  // no progress possible
  }
  deflateEnd(&zs);
  return status;
}

// Success needs the end of the zlib stream. A full dst, input used up first, or no progress gives
// kZlibFailed; a read error is passed on.
VelmErrorStatus VelmUtilsLZWDecompress(__VelmStream* inStream, UInt32 compressedLength, void* dst,
                                       UInt32 dstCapacity) {
  if (inStream == nullptr || (dst == nullptr && dstCapacity != 0)) return VELM_TRAIL(kVelmErrBadParameter);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return kZlibFailed;
  std::vector<Bytef> buffer(kInflateChunk);
  zs.next_out = static_cast<Bytef*>(dst);
  zs.avail_out = dstCapacity;
  UInt32 remaining = compressedLength;
  VelmErrorStatus status = kZlibFailed;
  for (;;) {
    if (zs.avail_in == 0 && remaining > 0) {
      const UInt32 want = remaining < buffer.size() ? remaining : static_cast<UInt32>(buffer.size());
      SInt64 got = 0;
      const VelmErrorStatus read = VelmStreamRead(inStream, buffer.data(), want, &got);
      if (read != kVelmNoErr) {
        status = read;
        break;
      }
      zs.next_in = buffer.data();
      // A short read leaves the rest for later passes.
      zs.avail_in = static_cast<uInt>(got);
      remaining -= static_cast<UInt32>(got);
    }
    const uInt before = zs.avail_in + zs.avail_out;
    // Z_FINISH is used only once every compressed byte has been read.
    const int result = inflate(&zs, remaining > 0 ? Z_SYNC_FLUSH : Z_FINISH);
    if (result == Z_STREAM_END) {
      status = kVelmNoErr;
      break;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) break;
    // Stuck: the output is full, or the input is used up without the stream's end.
    if (zs.avail_out == 0 || (remaining == 0 && zs.avail_in == 0) || zs.avail_in + zs.avail_out == before) break;
  }
  inflateEnd(&zs);
  return status;
}

// 32768 gives 255 and 16384 gives 127; larger inputs are clamped to 255.
UInt32 VelmUtilsConvertChannel16To8(UInt32 value) {
  const UInt32 converted = (value * 65535u) >> 23;
  return converted < 255 ? converted : 255;
}

// 255 gives 32768 and 1 gives 129.
UInt32 VelmUtilsConvertChannel8To16(UInt32 value) { return ((value * 32896u + 128u) >> 8) & 0xFFFF; }

// Halves, rounding up: 65535 gives 32768 and 3 gives 2.
UInt32 VelmUtilsConvertChannelFFFFto8000(UInt32 value) { return ((value << 15) + 32768u) >> 16; }

// 32768 gives 65535 and 16384 gives 32767; larger inputs are clamped.
UInt32 VelmUtilsConvertChannel8000toFFFF(UInt32 value) {
  const UInt32 converted = (value * 65535u) >> 15;
  return converted < 65535 ? converted : 65535;
}

// Works in place, so buffer needs room for pixelCount four-channel pixels. Other layouts answer
// kVelmErrNotSupported untraced, and no pixels answer 0.
VelmErrorStatus VelmUtilsAddTransparency(void* buffer, SInt32 pixelCount, SInt32 channels, SInt32 bytesPerChannel) {
  if (buffer == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (channels != 3 || (bytesPerChannel != 1 && bytesPerChannel != 2)) return kVelmErrNotSupported;
  if (pixelCount <= 0) return kVelmNoErr;
  if (bytesPerChannel == 1) {
    ExpandRGBToRGBA(static_cast<UInt8*>(buffer), pixelCount);
  } else {
    ExpandRGBToRGBA(static_cast<UInt16*>(buffer), pixelCount);
  }
  return kVelmNoErr;
}

// Blends onto white into packed 8-bit RGB, as c times a plus 255 times (1 minus a), where a is
// alpha/255 taken from the fourth byte, then rounded. Alpha 0 gives white, and alpha 128 over 0
// gives 127.
VelmErrorStatus VelmUtilsRemoveTransparency(const void* src, void* dst, SInt32 pixelCount, SInt32 srcBytesPerPixel,
                                            SInt32 dstChannels) {
  if (src == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (dst == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  if (dstChannels != 3) return VELM_TRAIL(kVelmErrBadParameter);
  const auto* in = static_cast<const UInt8*>(src);
  auto* out = static_cast<UInt8*>(dst);
  for (SInt32 i = 0; i < pixelCount; ++i, in += srcBytesPerPixel, out += 3) {
    const UInt8 alpha = in[3];
    if (alpha == 255) {
      std::memcpy(out, in, 3);
      continue;
    }
    const float f = static_cast<float>(alpha) * 0.003921569f;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<UInt8>(static_cast<int>(in[c] * f + (1.0f - f) * 255.0f + 0.5f));
  }
  return kVelmNoErr;
}

// A length that is not a multiple of patternLength is false. A length of 0, or a negative
// multiple, is true without reading buffer.
bool VelmUtilsMemComparePattern(const void* pattern, SInt32 patternLength, const void* buffer, SInt32 bufferLength) {
  if (pattern == nullptr || patternLength <= 0) {
    VELM_TRAIL(kVelmErrBadParameter);
    return false;
  }
  if (bufferLength % patternLength != 0) return false;
  if (bufferLength <= 0) return true;
  if (buffer == nullptr) return false;
  const auto* bytes = static_cast<const UInt8*>(buffer);
  for (SInt32 at = 0; at < bufferLength; at += patternLength) {
    if (std::memcmp(bytes + at, pattern, static_cast<size_t>(patternLength)) != 0) return false;
  }
  return true;
}

// A 2-byte pattern fills a 6-byte buffer with three copies; a bufferLength of 0 accepts a null
// buffer.
VelmErrorStatus VelmUtilsMemFillPattern(const void* pattern, SInt32 patternLength, void* buffer, SInt32 bufferLength) {
  if (pattern == nullptr || patternLength <= 0 || bufferLength % patternLength != 0)
    return VELM_TRAIL(kVelmErrBadParameter);
  if (bufferLength > 0 && buffer == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  auto* bytes = static_cast<UInt8*>(buffer);
  for (SInt32 at = 0; at < bufferLength; at += patternLength)
    std::memcpy(bytes + at, pattern, static_cast<size_t>(patternLength));
  return kVelmNoErr;
}

// With prefix p, 3 channels and 10x20 pixels at 8 bits, the file is p-RGB10x20x8bit.raw; only 1, 3
// and 4 channels add a tag. An existing file of that name is deleted first.
void VelmUtilsDumpMemoryAsImage(const void* bytes, SInt32 width, SInt32 height, SInt32 bitsPerChannel,
                                SInt32 channels, CFStringRef prefix, CFURLRef folder) {
  if (bytes == nullptr || folder == nullptr || width < 0 || height < 0 || bitsPerChannel < 0 || channels < 0) return;
  auto name = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutable(kCFAllocatorDefault, 0));
  if (prefix) {
    CFStringAppend(name, prefix);
    CFStringAppend(name, CFSTR("-"));
  }
  if (channels == 1) CFStringAppend(name, CFSTR("GRAY"));
  if (channels == 3) CFStringAppend(name, CFSTR("RGB"));
  if (channels == 4) CFStringAppend(name, CFSTR("CMYK"));
  CFStringAppendFormat(name, nullptr, CFSTR("%dx%dx%dbit.raw"), static_cast<int>(width), static_cast<int>(height),
                       static_cast<int>(bitsPerChannel));
  auto url = CFRef<CFURLRef>::Adopt(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder, name, false));
  if (!url) return;
  if (CBaseCoreFile::PathExists(url)) CBaseCoreFile::DeleteFile(url);
  // Row bytes are rounded down before multiplying by the height: 10 pixels of three 8-bit channels
  // make 30 bytes a row, 600 for 20 rows.
  const long long size = (static_cast<long long>(bitsPerChannel) * width * channels / 8) * height;
  // The bytes are wrapped, not copied, so they must stay valid until the write returns.
  auto data = CFRef<CFDataRef>::Adopt(CFDataCreateWithBytesNoCopy(
      kCFAllocatorDefault, static_cast<const UInt8*>(bytes), static_cast<CFIndex>(size), kCFAllocatorNull));
  if (data) CBaseCoreFile::WriteFileContents(data, url);
}

// A null prefix means no prefix; a null or unconvertible folder path dumps nothing.
void VelmUtilsDumpMemoryAsImageUTF8(const void* bytes, SInt32 width, SInt32 height, SInt32 bitsPerChannel,
                                    SInt32 channels, const char* prefix, const char* folderPath) {
  if (folderPath == nullptr) return;
  auto prefixText = CFRef<CFStringRef>::Adopt(
      prefix ? CFStringCreateWithCString(kCFAllocatorDefault, prefix, kCFStringEncodingUTF8) : nullptr);
  auto folderText =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(kCFAllocatorDefault, folderPath, kCFStringEncodingUTF8));
  if (!folderText) return;
  auto folder = CFRef<CFURLRef>::Adopt(
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, folderText, kCFURLPOSIXPathStyle, true));
  VelmUtilsDumpMemoryAsImage(bytes, width, height, bitsPerChannel, channels, prefixText, folder);
}
