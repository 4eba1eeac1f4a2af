#pragma once
// Private: the string object.
#include <string>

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
}  // namespace cf
