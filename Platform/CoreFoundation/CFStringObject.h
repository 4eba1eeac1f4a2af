#pragma once
// Private: the string object and the string families' shared operations.
#include <stdarg.h>

#include <string>
#include <string_view>
#include <vector>

#include "CFRuntime.h"
#include "CFString.h"

struct __CFString : cf::Object {
  __CFString(std::u16string text, bool mutableString)
      : cf::Object(cf::kTypeString), chars(std::move(text)), isMutable(mutableString) {}

  bool Equal(const cf::Object& other) const override {
    return chars == static_cast<const __CFString&>(other).chars;
  }
  CFHashCode Hash() const override { return cf::HashChars(chars); }
  CFStringRef CopyDescription() const override;

  std::u16string chars;
  const bool isMutable;
  // For constant strings: the literal, when it is plain ASCII.
  const char* asciiLiteral = nullptr;
};

namespace cf {
inline const __CFString* AsString(CFTypeRef ref) { return As<__CFString>(ref, kTypeString); }
// The string when it is mutable, else nullptr.
inline __CFString* AsMutableString(CFTypeRef ref) {
  __CFString* str = AsMutable<__CFString>(ref, kTypeString);
  return (str != nullptr && str->isMutable) ? str : nullptr;
}

// UTF-8 with every invalid sequence replaced by U+FFFD (text from C strings in formats).
std::u16string LossyUTF8ToUTF16(std::string_view text);

// Encodings (CFStringEncoding.cpp).
// Decodes bytes; false when they are not valid in the encoding or it is not supported.
bool DecodeBytes(std::string_view bytes, CFStringEncoding encoding, bool isExternalRepresentation,
                 std::u16string* out);
// Encodes characters until buffer (when not NULL) is full; see CFStringGetBytes.
CFIndex EncodeChars(std::u16string_view chars, CFStringEncoding encoding, UInt8 lossByte,
                    bool isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen);

// Comparison and search (CFStringCompare.cpp).
CFComparisonResult CompareChars(std::u16string_view a, std::u16string_view b, CFStringCompareFlags options);
// Looks for pattern inside range of text; the result is in text's indices.
bool FindChars(std::u16string_view text, std::u16string_view pattern, CFRange range, CFStringCompareFlags options,
               CFRange* result);
// Every match of pattern inside range, in search order (from the end with
// kCFCompareBackwards); matches do not overlap. kCFCompareAnchored keeps the first only.
std::vector<CFRange> FindAllChars(std::u16string_view text, std::u16string_view pattern, CFRange range,
                                  CFStringCompareFlags options);

// Formatting (CFStringFormat.cpp): appends the formatted text to out.
void AppendFormat(std::u16string& out, std::u16string_view format, va_list arguments);
}  // namespace cf
