// Escapes: percent escapes of URL strings and paths, in bytes of a text encoding.
#include <string>
#include <vector>

#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFURLObject.h"

namespace cf::url {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Writes '%' and two upper-case hex digits, high nibble first, so byte 0xE9 gives "%E9".
void AppendEscape(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

// Code points of a string (lone surrogates kept as themselves).
std::u32string CodePoints(std::u16string_view chars) {
  std::u32string out;
  for (size_t i = 0; i < chars.size();) {
    size_t units = 1;
    out.push_back(cf::CodePointAt(chars, i, &units));
    i += units;
  }
  return out;
}

// The bytes of one code point in encoding; false when it has none there.
bool EncodeCodePoint(char32_t c, ByteEncoding encoding, std::string& out) {
  if (encoding == ByteEncoding::kASCII || encoding == ByteEncoding::kLatin1) {
    // ASCII holds only code points below 0x80 and Latin-1 those below 0x100, each written as one
    // byte of the same value; é (U+E9) gives 0xE9 in Latin-1 but fails in ASCII.
    if (c >= (encoding == ByteEncoding::kASCII ? 0x80u : 0x100u)) return false;
    out.push_back(static_cast<char>(c));
    return true;
  }
  if (cf::IsSurrogate(c)) return false;
  cf::AppendUTF8(out, c);
  return true;
}

}  // namespace

// Only a '%' followed by two hex digits is decoded; otherwise the '%' is copied as it stands, so
// "%4" stays "%4" while "a%41" gives "aA".
std::string DecodeBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// firstSegment starts as escapeFirstColon and the first '/' clears it, so "a:b/c:d" becomes
// "a%3Ab/c:d". A slash falls through to AppendEscape ("%2F") only when keepSlash is false, and
// every non-pchar byte, non-ASCII ones included, is escaped.
std::string EscapePathBytes(std::string_view bytes, bool keepSlash, bool escapeFirstColon) {
  std::string out;
  out.reserve(bytes.size());
  bool firstSegment = escapeFirstColon;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/') {
      firstSegment = false;
      if (keepSlash) {
        out.push_back('/');
        continue;
      }
    } else if (IsPChar(c) && !(c == ':' && firstSegment)) {
      out.push_back(ch);
      continue;
    }
    AppendEscape(out, c);
  }
  return out;
}

// Any unit at or above 0x80 makes the whole result nullopt; empty input gives an empty string.
std::optional<std::string> AsciiOf(std::u16string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char16_t c : chars) {
    if (c >= 0x80) return std::nullopt;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// Only these three encodings are mapped; each public function below answers kUnsupported with
// NULL.
ByteEncoding ByteEncodingOf(CFStringEncoding encoding) {
  switch (encoding) {
    case kCFStringEncodingUTF8:
      return ByteEncoding::kUTF8;
    case kCFStringEncodingISOLatin1:
      return ByteEncoding::kLatin1;
    case kCFStringEncodingASCII:
      return ByteEncoding::kASCII;
    default:
      return ByteEncoding::kUnsupported;
  }
}

std::optional<std::u16string> ReplaceEscapes(std::u16string_view text, const std::u32string& leaveEscaped,
                                             ByteEncoding encoding) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out.push_back(text[i++]);
      continue;
    }
    // A run of escapes: its bytes, and where each began.
    std::string bytes;
    std::vector<size_t> starts;
    // Consecutive escapes are gathered first so that a UTF-8 character spread over several escapes
    // decodes as one; one malformed or non-ASCII escape in the run fails the whole call.
    while (i < text.size() && text[i] == '%') {
      if (i + 2 >= text.size() || text[i + 1] >= 0x80 || text[i + 2] >= 0x80 || !IsHex(text[i + 1]) ||
          !IsHex(text[i + 2]))
        return std::nullopt;
      bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      starts.push_back(i);
      i += 3;
    }
    size_t k = 0;
    while (k < bytes.size()) {
      const auto lead = static_cast<unsigned char>(bytes[k]);
      size_t n = 1;
      char32_t c = lead;
      // In UTF-8 the lead byte alone fixes the length at 2, 3 or 4 bytes, and the decoder's ok
      // flag decides whether they form a character: "%C3%A9" has lead 0xC3, so n is 2 and gives é.
      // Latin-1 maps each byte to the code point of the same value.
      if (encoding == ByteEncoding::kUTF8 && lead >= 0x80) {
        n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (k + n > bytes.size()) return std::nullopt;
        bool ok = false;
        std::u16string decoded = cf::UTF8ToUTF16(std::string_view(bytes).substr(k, n), &ok);
        if (!ok) return std::nullopt;
        c = CodePoints(decoded)[0];
      } else if (encoding == ByteEncoding::kASCII && lead >= 0x80) {
        return std::nullopt;
      }
      // A kept character is copied as its original escapes: its n escapes lie back to back, 3
      // characters each, from starts[k], so their hex case is preserved.
      if (leaveEscaped.find(c) != std::u32string::npos) {
        out.append(text.substr(starts[k], 3 * n));
      } else {
        cf::AppendUTF16(out, c);
      }
      k += n;
    }
  }
  return out;
}

std::u32string CodePointsOf(CFStringRef str) { return CodePoints(cf::Chars(str)); }

}  // namespace cf::url

using cf::url::ByteEncoding;
using cf::url::CodePointsOf;

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding) {
  if (cf::AsString(originalString) == nullptr) return nullptr;
  const ByteEncoding byteEncoding = cf::url::ByteEncodingOf(encoding);
  if (byteEncoding == ByteEncoding::kUnsupported) return nullptr;
  const std::u32string leave = CodePointsOf(charactersToLeaveUnescaped);
  const std::u32string escape = CodePointsOf(legalURLCharactersToBeEscaped);
  std::string out;
  for (char32_t c : cf::url::CodePoints(cf::Chars(originalString))) {
    // The leave set wins over the escape set. A character escaped here has its bytes in the
    // encoding escaped: a space gives "%20", and é gives "%C3%A9" in UTF-8 or "%E9" in Latin-1. A
    // character with no bytes in the encoding makes the whole result NULL.
    const bool keep = leave.find(c) != std::u32string::npos ||
                      (cf::url::IsLegalInURL(c) && escape.find(c) == std::u32string::npos);
    if (keep) {
      // A lone surrogate is kept as U+FFFD, as in any UTF-8 copy of the string.
      cf::AppendUTF8(out, cf::IsSurrogate(c) ? 0xFFFD : c);
      continue;
    }
    std::string bytes;
    if (!cf::url::EncodeCodePoint(c, byteEncoding, bytes)) return nullptr;
    for (char b : bytes) cf::url::AppendEscape(out, static_cast<unsigned char>(b));
  }
  return cf::CreateStringFromUTF8(out);
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped) {
  return CFURLCreateStringByReplacingPercentEscapesUsingEncoding(allocator, originalString, charactersToLeaveEscaped,
                                                                 kCFStringEncodingUTF8);
}

CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef, CFStringRef origString,
                                                                    CFStringRef charsToLeaveEscaped,
                                                                    CFStringEncoding encoding) {
  if (cf::AsString(origString) == nullptr) return nullptr;
  // A NULL leave set returns an unchanged copy with nothing decoded; an empty leave set is not
  // NULL and so decodes every escape.
  if (charsToLeaveEscaped == nullptr) return cf::CreateString(std::u16string(cf::Chars(origString)));
  const ByteEncoding byteEncoding = cf::url::ByteEncodingOf(encoding);
  if (byteEncoding == ByteEncoding::kUnsupported) return nullptr;
  std::optional<std::u16string> decoded =
      cf::url::ReplaceEscapes(cf::Chars(origString), CodePointsOf(charsToLeaveEscaped), byteEncoding);
  // Failure gives NULL, never a partly decoded string.
  return decoded ? cf::CreateString(std::move(*decoded)) : nullptr;
}
