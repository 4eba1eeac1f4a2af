/*
 * Declares the C interface to immutable and mutable UTF-16 strings. It covers creating strings
 * from bytes, characters, formats and other strings, and reading them back as characters or bytes.
 * It also covers comparison and search driven by a bitmask of compare flags, and in-place edits
 * that accept only the mutable reference. The byte conversions built on DecodeBytes and
 * EncodeChars accept only UTF-8, the UTF-16 and UTF-32 forms, ASCII, ISO Latin 1, Windows Latin 1
 * and Mac Roman; any other encoding value makes them fail. One flag mask steers both comparison
 * and search.
 */
#pragma once
// Strings stored as UTF-16: every index and length is in UTF-16 units.
#include "CFBase.h"

CF_EXTERN_C_BEGIN

typedef UInt32 CFStringEncoding;

// Encoding identifiers are plain numbers handed to the conversion functions.
// kCFStringEncodingUnicode and kCFStringEncodingUTF16 share one value, so either selects the
// host-order UTF-16 form that reads and writes a byte-order mark. NextStepLatin, NonLossyASCII and
// InvalidId have no conversion behind them: creation from bytes returns NULL and sizing returns
// kCFNotFound.
enum : CFStringEncoding {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingWindowsLatin1 = 0x0500,
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingNextStepLatin = 0x0B01,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF8 = 0x08000100,
  kCFStringEncodingNonLossyASCII = 0x0BFF,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingUTF16BE = 0x10000100,
  kCFStringEncodingUTF16LE = 0x14000100,
  kCFStringEncodingUTF32 = 0x0c000100,
  kCFStringEncodingUTF32BE = 0x18000100,
  kCFStringEncodingUTF32LE = 0x1c000100,
  kCFStringEncodingInvalidId = 0xffffffffU
};

typedef CFOptionFlags CFStringCompareFlags;
// Each flag is its own bit, and flags combine by OR. Case, diacritic and width insensitivity and
// Nonliteral make comparison and search work on folded text. Numerically compares digit runs by
// value, and ForcedOrdering breaks ties by literal order. Backwards and Anchored affect search
// only, and Localized is not read by the comparison code.
enum : CFStringCompareFlags {
  kCFCompareCaseInsensitive = 1,
  kCFCompareBackwards = 4,
  kCFCompareAnchored = 8,
  kCFCompareNonliteral = 16,
  kCFCompareLocalized = 32,
  kCFCompareNumerically = 64,
  kCFCompareDiacriticInsensitive = 128,
  kCFCompareWidthInsensitive = 256,
  kCFCompareForcedOrdering = 512
};

typedef enum : CFIndex {
  kCFStringNormalizationFormD = 0,
  kCFStringNormalizationFormKD = 1,
  kCFStringNormalizationFormC = 2,
  kCFStringNormalizationFormKC = 3
} CFStringNormalizationForm;

CF_EXPORT CFTypeID CFStringGetTypeID(void);

// Immortal constant string for a literal; the same literal gives the same object.
CF_EXPORT CFStringRef __CFStringMakeConstantString(const char* cStr);
// Each expansion is its own lambda holding a function-local static, so a use site builds its
// string once, on first evaluation, under the language's thread-safe static initialisation.
// Pasting empty literals around cStr means only a string literal compiles as the argument.
#define CFSTR(cStr) \
  ([]() -> CFStringRef { static const CFStringRef s = __CFStringMakeConstantString("" cStr ""); return s; }())

// Creation. Invalid bytes for the encoding give NULL.
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
// With isExternalRepresentation set, a leading byte-order mark is consumed. For UTF-8 it is
// dropped. For the host-order UTF-16 and UTF-32 forms it picks the byte order, which otherwise
// defaults to big-endian. A negative numBytes, or NULL bytes with a positive count, gives NULL.
CF_EXPORT CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                              CFStringEncoding encoding, Boolean isExternalRepresentation);
CF_EXPORT CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars);
CF_EXPORT CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range);
CF_EXPORT CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);
CF_EXPORT CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                               CFStringRef format, ...);
CF_EXPORT CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc, CFDictionaryRef formatOptions,
                                                           CFStringRef format, va_list arguments);
CF_EXPORT CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CF_EXPORT CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString);
// For the host-order UTF-16 and UTF-32 forms the bytes start with a byte-order mark. A character
// the encoding cannot hold becomes lossByte, written as a whole code unit in the Unicode forms.
// With lossByte 0, any such character makes the result NULL, as does an unsupported encoding.
CF_EXPORT CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString,
                                                         CFStringEncoding encoding, UInt8 lossByte);
// NULL data gives NULL; otherwise the bytes go through CFStringCreateWithBytes as an external
// representation.
CF_EXPORT CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data,
                                                               CFStringEncoding encoding);
// Splits at every occurrence of the separator, keeping empty pieces.
CF_EXPORT CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef theString,
                                                            CFStringRef separatorString);
CF_EXPORT CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef theArray,
                                                       CFStringRef separatorString);
CF_EXPORT CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef alloc, const char* buffer);

// Access.
CF_EXPORT CFIndex CFStringGetLength(CFStringRef theString);
CF_EXPORT UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);
CF_EXPORT void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer);
CF_EXPORT const UniChar* CFStringGetCharactersPtr(CFStringRef theString);
// Fails (FALSE) when the text and its terminating NUL do not fit in bufferSize bytes.
CF_EXPORT Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                                     CFStringEncoding encoding);
CF_EXPORT const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
// Converts characters of range until the buffer is full; unconvertible characters become
// lossByte (or stop the conversion when lossByte is 0). Returns the characters converted.
CF_EXPORT CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                                   Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                                   CFIndex* usedBufLen);
// Returns an upper bound in bytes for length UTF-16 units: 3 per unit for UTF-8, the unit size for
// the UTF-16 and UTF-32 forms, and 1 for single-byte encodings. For example, 10 units in UTF-8
// give 30. A negative length, an unsupported encoding or a product that would overflow gives
// kCFNotFound.
CF_EXPORT CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Adds one byte for the terminating NUL to the UTF-8 bound; a non-string argument gives
// kCFNotFound.
CF_EXPORT CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string);
// Writes NUL-terminated UTF-8 through CFStringGetCString, so a lone surrogate or a buffer that is
// too small gives FALSE.
CF_EXPORT Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char* buffer, CFIndex maxBufLen);
CF_EXPORT SInt32 CFStringGetIntValue(CFStringRef str);
CF_EXPORT double CFStringGetDoubleValue(CFStringRef str);
// Returns UTF-8.
CF_EXPORT CFStringEncoding CFStringGetSystemEncoding(void);
// Returns ASCII when every unit is below 0x80, otherwise kCFStringEncodingUnicode.
CF_EXPORT CFStringEncoding CFStringGetFastestEncoding(CFStringRef theString);
// Picks ASCII or ISO Latin 1 from the widest unit. Above that, it picks UTF-8 when its byte count
// is at most two bytes per unit, and kCFStringEncodingUnicode otherwise.
CF_EXPORT CFStringEncoding CFStringGetSmallestEncoding(CFStringRef theString);

// Comparison and search.
CF_EXPORT CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                             CFStringCompareFlags compareOptions);
// Only theString1 is cut to rangeToCompare; a range that does not lie inside it makes the whole
// string take part.
CF_EXPORT CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2,
                                                        CFRange rangeToCompare, CFStringCompareFlags compareOptions);
// The locale argument is not read.
CF_EXPORT CFComparisonResult CFStringCompareWithOptionsAndLocale(CFStringRef theString1, CFStringRef theString2,
                                                                 CFRange rangeToCompare,
                                                                 CFStringCompareFlags compareOptions,
                                                                 CFLocaleRef locale);
// Searches the whole string; no match gives location kCFNotFound and length 0.
CF_EXPORT CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions);
// An empty stringToFind or a range outside theString finds nothing. With folding options the
// result is in source units and may differ in length from stringToFind. result may be NULL when
// only success is wanted.
CF_EXPORT Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                          CFStringCompareFlags searchOptions, CFRange* result);
CF_EXPORT CFArrayRef CFStringCreateArrayWithFindResults(CFAllocatorRef alloc, CFStringRef theString,
                                                        CFStringRef stringToFind, CFRange rangeToSearch,
                                                        CFStringCompareFlags compareOptions);
// An empty prefix or suffix gives FALSE, because an empty pattern never matches; without flags the
// match is unit by unit.
CF_EXPORT Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix);
CF_EXPORT Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix);

// Mutation (mutable strings only).
CF_EXPORT void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
CF_EXPORT void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars);
CF_EXPORT void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding);
CF_EXPORT void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format,
                                    ...);
CF_EXPORT void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef formatOptions,
                                                CFStringRef format, va_list arguments);
CF_EXPORT void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr);
CF_EXPORT void CFStringDelete(CFMutableStringRef theString, CFRange range);
CF_EXPORT void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement);
CF_EXPORT void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement);
// Replaces every occurrence in rangeToSearch; returns the number replaced.
CF_EXPORT CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind,
                                         CFStringRef replacementString, CFRange rangeToSearch,
                                         CFStringCompareFlags compareOptions);
CF_EXPORT void CFStringPad(CFMutableStringRef theString, CFStringRef padString, CFIndex length, CFIndex indexIntoPad);
CF_EXPORT void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString);
CF_EXPORT void CFStringTrimWhitespace(CFMutableStringRef theString);
CF_EXPORT void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale);
CF_EXPORT void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale);
CF_EXPORT void CFStringCapitalize(CFMutableStringRef theString, CFLocaleRef locale);
CF_EXPORT void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm);

CF_EXTERN_C_END
