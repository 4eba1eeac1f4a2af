#pragma once
// Flat interface of the zip reader: a handle is a CUnZipArchive. Statuses are those of
// CUnZipArchive; a null handle answers -102.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"

class CUnZipArchive;
typedef CUnZipArchive __VelmUnzip;

VELM_EXTERN_C_BEGIN

// A new reader with count 1 and no archive open.
VELM_EXPORT __VelmUnzip* VelmUnzipCreate(void);
VELM_EXPORT int VelmUnzipRetain(__VelmUnzip* unzip);
VELM_EXPORT int VelmUnzipRelease(__VelmUnzip* unzip);

// 0 when the archive opened, -1 otherwise.
VELM_EXPORT int VelmUnzipOpen(__VelmUnzip* unzip, CFURLRef url);
VELM_EXPORT int VelmUnzipSetFirstFileCurrent(__VelmUnzip* unzip);
VELM_EXPORT int VelmUnzipSetNextFileCurrent(__VelmUnzip* unzip);
VELM_EXPORT int VelmUnzipSetFileCurrent(__VelmUnzip* unzip, CFStringRef name);
// Owned by the caller; null before the first successful move.
VELM_EXPORT CFStringRef VelmUnzipGetCurrentFileNameCopy(__VelmUnzip* unzip);
VELM_EXPORT int VelmUnzipCurrentFileUncompressedSize(__VelmUnzip* unzip, UInt64* size);
VELM_EXPORT int VelmUnzipExtractCurrentFile(__VelmUnzip* unzip, CFURLRef url);
// Reads up to size bytes (at most 2^31 - 1 at a time) of the current entry: 0 with
// bytesRead set (0 at the end of the entry), or -1.
VELM_EXPORT int VelmUnzipReadCurrentFile(__VelmUnzip* unzip, void* buffer, UInt64 size, UInt64* bytesRead);

VELM_EXTERN_C_END
