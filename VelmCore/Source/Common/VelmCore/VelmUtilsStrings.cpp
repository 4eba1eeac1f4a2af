/*
 * Converts CoreFoundation strings into malloc'd UTF-8 and UTF-16 buffers, and wraps
 * CFStringFindWithOptions for searches that can ignore case. The anonymous Find helper turns every
 * search result into a start index or -1. SearchFlags adds case-insensitivity on top of the
 * direction and anchoring flags that each public search passes in. The standard-string conversion
 * reuses the UTF-8 copy and then frees it, so both follow the same loss and null rules.
 */
#include "VelmUtilsStrings.h"

#include <CoreFoundation/CFRef.h>

#include <cstdlib>
#include <cstring>

namespace {

// Written in place of any unit UTF-8 cannot encode, so conversion carries on past it instead of
// stopping there.
constexpr UInt8 kLossByte = '*';

CFStringCompareFlags SearchFlags(bool caseSensitive, CFStringCompareFlags extra) {
  const CFStringCompareFlags caseFlag = caseSensitive ? CFStringCompareFlags(0) : kCFCompareCaseInsensitive;
  return caseFlag | extra;
}

// Returns the start of the first match in the direction the flags choose, or -1 for a null
// argument or no match; the search always covers the whole string.
CFIndex Find(CFStringRef string, CFStringRef text, CFStringCompareFlags flags) {
  if (string == nullptr || text == nullptr) {
    return -1;
  }
  CFRange found = CFRangeMake(kCFNotFound, 0);
  if (!CFStringFindWithOptions(string, text, CFRangeMake(0, CFStringGetLength(string)), flags, &found)) {
    return -1;
  }
  return found.location;
}

}  // namespace

char* VelmUtilsGetUTF8StringCopy(CFStringRef string) {
  if (string == nullptr) {
    return nullptr;
  }
  // Converted in rounds: a small first buffer takes what fits in 5 bytes; then the
  // buffer grows by three bytes per remaining unit (enough for any unit) plus one.
  const CFIndex length = CFStringGetLength(string);
  // Six bytes: five for text and one always kept for the closing NUL, which room never counts.
  size_t capacity = 6;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  if (buffer == nullptr) {
    return nullptr;
  }
  size_t used = 0;
  CFIndex done = 0;
  CFIndex room = 5;
  while (done < length) {
    CFIndex written = 0;
    const CFIndex converted = CFStringGetBytes(string, CFRangeMake(done, length - done), kCFStringEncodingUTF8,
                                               kLossByte, false, reinterpret_cast<UInt8*>(buffer + used), room,
                                               &written);
    done += converted;
    used += size_t(written);
    if (done >= length) {
      break;
    }
    // Four bytes hold the longest UTF-8 sequence for one character (a surrogate pair), so no
    // progress with less room only means the next character did not fit and the buffer must grow.
    if (converted == 0 && room >= 4) {
      break;  // no progress although any character fits: give up rather than loop
    }
    // Example: "aaaa€" fills the first 5 bytes with four units, and the euro sign needs 3, so grow
    // = 1*3+1 = 4, capacity becomes 10 and room 10-4-1 = 5, which is enough for the last round.
    const size_t grow = size_t(length - done) * 3 + 1;
    char* larger = static_cast<char*>(std::realloc(buffer, capacity + grow));
    if (larger == nullptr) {
      std::free(buffer);
      return nullptr;
    }
    buffer = larger;
    capacity += grow;
    room = CFIndex(capacity - used - 1);
  }
  // An empty string skips the loop and yields a one-byte buffer holding only the NUL, not null.
  buffer[used] = '\0';
  return buffer;
}

// A U+0000 character ends the copied text, because the result is built from a C string; a null
// string and a failed conversion both give an empty result.
std::string VelmUtilsCFStringToStdString(CFStringRef string) {
  char* text = VelmUtilsGetUTF8StringCopy(string);
  if (text == nullptr) {
    return std::string();
  }
  std::string result(text);
  std::free(text);
  return result;
}

UniChar* VelmUtilsGetUniCharStringCopy(CFStringRef string) {
  if (string == nullptr) {
    return nullptr;
  }
  const CFIndex length = CFStringGetLength(string);
  UniChar* units = static_cast<UniChar*>(std::malloc((size_t(length) + 2) * sizeof(UniChar)));
  if (units == nullptr) {
    return nullptr;
  }
  CFStringGetCharacters(string, CFRangeMake(0, length), units);
  // VelmUtilsGetUniCharStringLength stops at the first zero unit, so a string containing U+0000
  // reports a shorter length than CFStringGetLength.
  units[length] = 0;
  units[length + 1] = 0;
  return units;
}

CFIndex VelmUtilsGetUniCharStringLength(const UniChar* units) {
  if (units == nullptr) {
    return 0;
  }
  CFIndex n = 0;
  while (units[n] != 0) {
    ++n;
  }
  return n;
}

bool VelmUtilsCFStringEndsWith(CFStringRef string, CFStringRef suffix, bool caseSensitive) {
  if (string == nullptr || suffix == nullptr || CFStringGetLength(suffix) > CFStringGetLength(string)) {
    return false;
  }
  // An empty suffix counts as a match without any search.
  if (CFStringGetLength(suffix) == 0) {
    return true;
  }
  // Searching backwards and anchored only matches text that ends exactly at the end of string.
  return Find(string, suffix, SearchFlags(caseSensitive, kCFCompareBackwards | kCFCompareAnchored)) >= 0;
}

CFIndex VelmUtilsCFStringIndexOf(CFStringRef string, CFStringRef text, bool caseSensitive) {
  return Find(string, text, SearchFlags(caseSensitive, 0));
}

CFIndex VelmUtilsCFStringLastIndexOf(CFStringRef string, CFStringRef text, bool caseSensitive) {
  return Find(string, text, SearchFlags(caseSensitive, kCFCompareBackwards));
}

bool VelmUtilsCFStringContains(CFStringRef string, CFStringRef text, bool caseSensitive) {
  return VelmUtilsCFStringIndexOf(string, text, caseSensitive) >= 0;
}

bool VelmUtilsCFStringContainsString(CFStringRef string, CFStringRef text) {
  return VelmUtilsCFStringContains(string, text, false);
}

void VelmUtilsCFStringChop(CFMutableStringRef string, CFIndex n) {
  if (string == nullptr || n <= 0) {
    return;
  }
  const CFIndex length = CFStringGetLength(string);
  // The count is clamped: chopping 5 from "abc" removes 3 and leaves an empty string.
  const CFIndex removed = n < length ? n : length;
  CFStringDelete(string, CFRangeMake(length - removed, removed));
}

CFStringRef VelmUtilsCreatePrecomposedStringWithCanonicalMapping(CFStringRef string) {
  if (string == nullptr) {
    return nullptr;
  }
  // The caller owns the returned copy; the result is null when the copy cannot be made.
  CFMutableStringRef composed = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, string);
  if (composed != nullptr) {
    CFStringNormalize(composed, kCFStringNormalizationFormC);
  }
  return composed;
}
