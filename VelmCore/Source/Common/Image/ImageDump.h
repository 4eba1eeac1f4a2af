#pragma once
// Raw dump files of records and tiles: "<prefix>-<tail>" (or the tail alone) in a folder,
// written whole through a temporary file in that folder and a rename, so that an existing
// file or link of that name is replaced, never followed or half written.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdio>
#include <functional>

#include "VelmCore/VelmErrorStatus.h"

// The dump's file name; null (1005, logged) when the prefix is not one name part: it holds
// "/" or a NUL, or is "." or "..".
CFStringRef ImageDumpCopyFileName(CFStringRef prefix, const char* tail);

// Writes the file through write, which fills the open temporary file and answers its status;
// nothing is left behind on failure.
VelmErrorStatus ImageDumpWriteFile(CFURLRef folder, CFStringRef fileName, const std::function<VelmErrorStatus(FILE*)>& write);

// The folder of a dump: the folder at path, or without a path "+raw" in the home folder,
// made with mode 0700 when missing. Null when it cannot be had.
CFURLRef ImageDumpCopyFolder(CFStringRef path);

// UTF-8 prefix and folder path as strings (null stays null): false (1005, logged) when
// either is not UTF-8.
bool ImageDumpStringsFromUTF8(const char* prefix, const char* path, CFRef<CFStringRef>& prefixOut,
                              CFRef<CFStringRef>& pathOut);
