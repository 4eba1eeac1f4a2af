#pragma once
// Private: the string object and the string families' shared operations.
#include <stdarg.h>

#include <atomic>

#include <string>
#include <string_view>
#include <vector>

#include "CFRuntime.h"
#include "CFString.h"

// The hash of the text is taken once and kept (a collection hashes a key at every insert and
// look-up): any thread may store it, as all store the same value. Every change to a mutable
// string's text goes through cf::AsMutableString, which drops the kept hash first.
struct __CFString : cf::Object {
  __CFString(std::u16string text, bool mutableString)
      : cf::Object(cf::kTypeString), chars(std::move(text)), isMutable(mutableString) {}

  // Strings whose kept hashes differ are unequal without reading their text.
  bool Equal(const cf::Object& other) const override {
    const auto& o = static_cast<const __CFString&>(other);
    if (chars.size() != o.chars.size()) return false;
    const CFHashCode mine = hash.load(std::memory_order_relaxed);
    const CFHashCode theirs = o.hash.load(std::memory_order_relaxed);
    if (mine != kNoHash && theirs != kNoHash && mine != theirs) return false;
    return chars == o.chars;
  }
  CFHashCode Hash() const override {
    CFHashCode kept = hash.load(std::memory_order_relaxed);
    if (kept == kNoHash) {
      kept = cf::HashChars(chars);
      if (kept == kNoHash) kept = 1;  // 0 stands for "not taken yet"
      hash.store(kept, std::memory_order_relaxed);
    }
    return kept;
  }
  void DropHash() { hash.store(kNoHash, std::memory_order_relaxed); }
  CFStringRef CopyDescription() const override;

  std::u16string chars;
  const bool isMutable;
  // For constant strings: the literal, when it is plain ASCII.
  const char* asciiLiteral = nullptr;

 private:
  static constexpr CFHashCode kNoHash = 0;
  mutable std::atomic<CFHashCode> hash{kNoHash};
};

namespace cf {
inline const __CFString* AsString(CFTypeRef ref) { return As<__CFString>(ref, kTypeString); }
// The string when it is mutable, else nullptr; its kept hash is dropped, as the caller may
// change its text.
inline __CFString* AsMutableString(CFTypeRef ref) {
  __CFString* str = AsMutable<__CFString>(ref, kTypeString);
  if (str == nullptr || !str->isMutable) return nullptr;
  str->DropHash();
  return str;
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
