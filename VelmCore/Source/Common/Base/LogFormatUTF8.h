#pragma once
// The log manager's quick way from a CoreFoundation format to the UTF-8 bytes of a file
// line, without a string in between, for the formats most lines use.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Answer of LogFormatUTF8 for a format it leaves to the general formatter.
constexpr size_t kLogFormatNotPlain = SIZE_MAX;

// Writes to out (room for capacity bytes) the UTF-8 bytes of the text that
// CFStringCreateWithFormatAndArguments makes of format and arguments, encoded as a file
// logger encodes a line, and answers their number. That is done when the format has only
// the plain conversions %d %i %u (also with l or ll), %s of valid UTF-8, %@ of a string
// or null, and %%, its pieces meet at whole characters and the text fits; any other
// format answers kLogFormatNotPlain. arguments is read through a copy, so the caller can
// hand it to the general formatter next.
size_t LogFormatUTF8(char* out, size_t capacity, CFStringRef format, va_list arguments);
