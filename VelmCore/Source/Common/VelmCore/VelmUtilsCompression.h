#pragma once
// Byte-buffer helpers of the VelmUtils family: PackBits run-length coding, a zlib
// deflate/inflate pair over streams, conversions between 8-bit and the core's 16-bit
// channel scale (0 to 32768), adding and removing alpha, repeating patterns, and a debug
// dump of a pixel buffer to a raw file.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmStream.h"

VELM_EXTERN_C_BEGIN

// Encodes length (at least 1) bytes; dst holds at least length + length / 128 + 1 bytes.
// Returns the encoded length.
VELM_EXPORT SInt32 VelmUtilsRLECompress(const UInt8* src, UInt8* dst, SInt32 length);
// Decodes runs while source bytes remain; stops silently at the first run that would
// not fit in dstCapacity or whose data the source does not hold.
VELM_EXPORT void VelmUtilsRLEDecompress(const UInt8* src, SInt32 srcLength, UInt8* dst, SInt32 dstCapacity);

// Writes src as one zlib stream (level 1) to outStream.
VELM_EXPORT VelmErrorStatus VelmUtilsLZWCompress(const void* src, UInt32 length, __VelmStream* outStream);
// Inflates at most compressedLength bytes of inStream into dst; 0xFFFFFFFF unless the
// whole stream fits.
VELM_EXPORT VelmErrorStatus VelmUtilsLZWDecompress(__VelmStream* inStream, UInt32 compressedLength, void* dst,
                                                   UInt32 dstCapacity);

VELM_EXPORT UInt32 VelmUtilsConvertChannel16To8(UInt32 value);
VELM_EXPORT UInt32 VelmUtilsConvertChannel8To16(UInt32 value);
VELM_EXPORT UInt32 VelmUtilsConvertChannelFFFFto8000(UInt32 value);
VELM_EXPORT UInt32 VelmUtilsConvertChannel8000toFFFF(UInt32 value);

// Expands pixelCount three-channel pixels in place to four channels with an opaque alpha.
VELM_EXPORT VelmErrorStatus VelmUtilsAddTransparency(void* buffer, SInt32 pixelCount, SInt32 channels,
                                                     SInt32 bytesPerChannel);
// Composites 8-bit pixels (alpha in the fourth byte) over white into three-channel pixels.
VELM_EXPORT VelmErrorStatus VelmUtilsRemoveTransparency(const void* src, void* dst, SInt32 pixelCount,
                                                        SInt32 srcBytesPerPixel, SInt32 dstChannels);

VELM_EXPORT bool VelmUtilsMemComparePattern(const void* pattern, SInt32 patternLength, const void* buffer,
                                            SInt32 bufferLength);
VELM_EXPORT VelmErrorStatus VelmUtilsMemFillPattern(const void* pattern, SInt32 patternLength, void* buffer,
                                                    SInt32 bufferLength);

// Writes "<prefix>-<GRAY|RGB|CMYK><w>x<h>x<bits>bit.raw" into folder; failures are silent.
VELM_EXPORT void VelmUtilsDumpMemoryAsImage(const void* bytes, SInt32 width, SInt32 height, SInt32 bitsPerChannel,
                                            SInt32 channels, CFStringRef prefix, CFURLRef folder);
VELM_EXPORT void VelmUtilsDumpMemoryAsImageUTF8(const void* bytes, SInt32 width, SInt32 height,
                                                SInt32 bitsPerChannel, SInt32 channels, const char* prefix,
                                                const char* folderPath);

VELM_EXTERN_C_END
