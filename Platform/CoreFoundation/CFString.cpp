#include "CFString.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "CFStringObject.h"

namespace cf {

std::u16string UTF8ToUTF16(std::string_view text, bool* ok) {
  std::u16string out;
  out.reserve(text.size());
  *ok = true;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    uint32_t c = *p++;
    int extra = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char16_t>(c));
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, c &= 0x07;
    } else {
      *ok = false;
      return {};
    }
    if (end - p < extra) {
      *ok = false;
      return {};
    }
    for (int i = 0; i < extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        *ok = false;
        return {};
      }
      c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra;
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      *ok = false;
      return {};
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string UTF16ToUTF8(std::u16string_view chars, bool* lossless) {
  std::string out;
  out.reserve(chars.size());
  bool clean = true;
  for (size_t i = 0; i < chars.size(); ++i) {
    uint32_t c = chars[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < chars.size() && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
      clean = false;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  if (lossless != nullptr) *lossless = clean;
  return out;
}

CFHashCode HashChars(std::u16string_view chars) {
  // FNV-1a over the UTF-16 units.
  uint64_t h = 1469598103934665603ULL;
  for (char16_t c : chars) {
    h ^= static_cast<uint64_t>(c);
    h *= 1099511628211ULL;
  }
  return static_cast<CFHashCode>(h);
}

CFStringRef CreateString(std::u16string chars) { return new __CFString(std::move(chars), false); }

CFMutableStringRef CreateMutableString(std::u16string chars) { return new __CFString(std::move(chars), true); }

CFStringRef CreateStringFromUTF8(std::string_view text) {
  bool ok = false;
  std::u16string chars = UTF8ToUTF16(text, &ok);
  return ok ? CreateString(std::move(chars)) : nullptr;
}

std::string ToUTF8(CFStringRef str) { return UTF16ToUTF8(Chars(str), nullptr); }

std::u16string_view Chars(CFStringRef str) {
  const __CFString* s = AsString(str);
  return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars);
}

}  // namespace cf

CFStringRef __CFString::CopyDescription() const {
  return static_cast<CFStringRef>(CFRetain(this));
}

CFTypeID CFStringGetTypeID(void) { return cf::kTypeString; }

CFStringRef __CFStringMakeConstantString(const char* cStr) {
  // Interned for the life of the process; the table is reachable from static storage.
  static std::mutex* mutex = new std::mutex;
  static auto* table = new std::unordered_map<std::string, __CFString*>;
  std::lock_guard<std::mutex> lock(*mutex);
  auto found = table->find(cStr);
  if (found != table->end()) return found->second;
  bool ok = false;
  std::u16string chars = cf::UTF8ToUTF16(cStr, &ok);
  auto* str = new __CFString(ok ? std::move(chars) : std::u16string(), false);
  str->immortal = true;
  bool ascii = true;
  for (const char* p = cStr; *p; ++p) ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
  if (ascii) str->asciiLiteral = cStr;
  table->emplace(cStr, str);
  return str;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  if (cStr == nullptr) return nullptr;
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cStr),
                                 static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  if (numChars < 0 || (chars == nullptr && numChars > 0)) return nullptr;
  return cf::CreateString(std::u16string(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars)));
}

CFIndex CFStringGetLength(CFStringRef theString) { return static_cast<CFIndex>(cf::Chars(theString).size()); }

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
  std::u16string_view chars = cf::Chars(theString);
  if (idx < 0 || static_cast<size_t>(idx) >= chars.size()) return 0;
  return chars[static_cast<size_t>(idx)];
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
  std::u16string_view chars = cf::Chars(theString);
  if (buffer == nullptr || range.location < 0 || range.length < 0 ||
      static_cast<size_t>(range.location + range.length) > chars.size())
    return;
  std::memcpy(buffer, chars.data() + range.location, static_cast<size_t>(range.length) * sizeof(UniChar));
}

const UniChar* CFStringGetCharactersPtr(CFStringRef theString) {
  const __CFString* s = cf::AsString(theString);
  // A mutable string's buffer moves as it changes: only immutable strings expose it.
  if (s == nullptr || s->isMutable) return nullptr;
  return reinterpret_cast<const UniChar*>(s->chars.data());
}

const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
  const __CFString* s = cf::AsString(theString);
  if (s == nullptr || s->asciiLiteral == nullptr) return nullptr;
  if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII) return nullptr;
  return s->asciiLiteral;
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString) {
  const __CFString* s = cf::AsString(theString);
  if (s == nullptr) return nullptr;
  if (!s->isMutable) return static_cast<CFStringRef>(CFRetain(s));
  return cf::CreateString(s->chars);
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) { return cf::CreateMutableString({}); }

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString) {
  return cf::CreateMutableString(std::u16string(cf::Chars(theString)));
}

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
  __CFString* s = cf::AsMutableString(theString);
  if (s == nullptr) return;
  // Copy first: appending a string to itself must see the old contents.
  std::u16string tail(cf::Chars(appendedString));
  s->chars += tail;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean) {
  if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) return nullptr;
  std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(numBytes));
  switch (encoding) {
    case kCFStringEncodingASCII:
      for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return nullptr;
      return cf::CreateStringFromUTF8(text);
    case kCFStringEncodingUTF8:
      return cf::CreateStringFromUTF8(text);
    default:
      return nullptr;
  }
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (buffer == nullptr || bufferSize <= 0 || cf::AsString(theString) == nullptr) return false;
  bool lossless = false;
  std::string text = cf::UTF16ToUTF8(cf::Chars(theString), &lossless);
  if (!lossless) return false;
  if (encoding == kCFStringEncodingASCII) {
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
  } else if (encoding != kCFStringEncodingUTF8) {
    return false;
  }
  if (static_cast<CFIndex>(text.size()) + 1 > bufferSize) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}
