#pragma once
// Private: the URL families' shared pieces: character classes, the parsed parts of a URL
// string (CFURLParse.cpp) and percent escapes (CFURLEscape.cpp).
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "CFString.h"
#include "CFURL.h"

namespace cf::url {

// ---- Character classes (RFC 3986) ----

inline bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
inline bool IsUnreserved(unsigned char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
inline bool IsSubDelim(unsigned char c) { return c != 0 && std::strchr("!$&'()*+,;=", c) != nullptr; }
inline bool IsGenDelim(unsigned char c) { return c != 0 && std::strchr(":/?#[]@", c) != nullptr; }
inline bool IsPChar(unsigned char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@'; }
// Characters that may stand in a URL string without an escape ('%' introduces one).
inline bool IsLegalInURL(uint32_t c) {
  return c < 0x80 && (IsUnreserved(c) || IsSubDelim(c) || IsGenDelim(c) || c == '%');
}

// ---- Parsing (CFURLParse.cpp) ----

struct Span {
  size_t pos = 0;
  size_t len = 0;
  bool present = false;
};

// The components of a URL string (RFC 3986), as spans of the text.
struct URLParts {
  Span scheme, authority, user, password, host, port, path, query, fragment;

  // False when text is not a valid URL or relative reference.
  bool Parse(std::string_view text);

 private:
  // Every character of span is a pchar, one of extra, or a complete escape.
  static bool Valid(std::string_view text, Span span, const char* extra, bool pchar = true);
  bool ParseAuthority(std::string_view text, size_t start, size_t end);
};

// The pieces of a URL to put together again (RFC 3986, 5.3).
struct URLPieces {
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;

  std::string Compose() const;
};

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(std::string_view input);

// The index just past the last component of path, and the start of that component,
// trailing slashes ignored.
struct ComponentSpan {
  size_t start = 0;
  size_t end = 0;
};
ComponentSpan LastComponent(std::string_view path);

// ---- Escapes (CFURLEscape.cpp) ----

// Replaces every "%XX" of text (already validated) by its byte.
std::string DecodeBytes(std::string_view text);
// Escapes the bytes of a POSIX path (or path piece) for a URL path. Slashes stay when
// keepSlash is set; a ':' before the first '/' is escaped when escapeFirstColon is set
// (a relative path must not read as a scheme).
std::string EscapePathBytes(std::string_view bytes, bool keepSlash, bool escapeFirstColon);
// The string's characters as ASCII; nullopt when one is not.
std::optional<std::string> AsciiOf(std::u16string_view chars);
// Code points of a string (lone surrogates kept as themselves); none for NULL.
std::u32string CodePointsOf(CFStringRef str);

enum class ByteEncoding { kUTF8, kLatin1, kASCII, kUnsupported };
ByteEncoding ByteEncodingOf(CFStringEncoding encoding);

// Decodes the percent escapes of text; characters of leaveEscaped keep their escapes.
// nullopt on an invalid escape or bytes that are no text in encoding.
std::optional<std::u16string> ReplaceEscapes(std::u16string_view text, const std::u32string& leaveEscaped,
                                             ByteEncoding encoding);

}  // namespace cf::url
