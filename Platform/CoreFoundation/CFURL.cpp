#include "CFURL.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CFRef.h"
#include "CFRuntime.h"
#include "CFStringObject.h"

namespace {

// ---- Character classes (RFC 3986) ----

bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}
bool IsUnreserved(unsigned char c) {
  return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool IsSubDelim(unsigned char c) { return c != 0 && std::strchr("!$&'()*+,;=", c) != nullptr; }
bool IsGenDelim(unsigned char c) { return c != 0 && std::strchr(":/?#[]@", c) != nullptr; }
bool IsPChar(unsigned char c) { return IsUnreserved(c) || IsSubDelim(c) || c == ':' || c == '@'; }
// Characters that may stand in a URL string without an escape ('%' introduces one).
bool IsLegalInURL(uint32_t c) { return c < 0x80 && (IsUnreserved(c) || IsSubDelim(c) || IsGenDelim(c) || c == '%'); }

const char kHexDigits[] = "0123456789ABCDEF";

void AppendEscape(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

// Replaces every "%XX" of text (already validated) by its byte.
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

// Escapes the bytes of a POSIX path (or path piece) for a URL path. Slashes stay when
// keepSlash is set; a ':' before the first '/' is escaped when escapeFirstColon is set
// (a relative path must not read as a scheme).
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

// The string's characters as ASCII; nullopt when one is not.
std::optional<std::string> AsciiOf(std::u16string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char16_t c : chars) {
    if (c >= 0x80) return std::nullopt;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// ---- Parsing ----

struct Span {
  size_t pos = 0;
  size_t len = 0;
  bool present = false;
};

// The components of a URL string (RFC 3986), as spans of the text.
struct URLParts {
  Span scheme, authority, user, password, host, port, path, query, fragment;

  // False when text is not a valid URL or relative reference.
  bool Parse(std::string_view text) {
    size_t i = 0;
    // Scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    if (!text.empty() && IsAlpha(text[0])) {
      size_t j = 1;
      while (j < text.size() && (IsAlpha(text[j]) || IsDigit(text[j]) || text[j] == '+' || text[j] == '-' ||
                                 text[j] == '.'))
        ++j;
      if (j < text.size() && text[j] == ':') {
        scheme = {0, j, true};
        i = j + 1;
      }
    }
    if (text.substr(i, 2) == "//") {
      const size_t start = i + 2;
      size_t end = start;
      while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#') ++end;
      authority = {start, end - start, true};
      if (!ParseAuthority(text, start, end)) return false;
      i = end;
    }
    size_t pathEnd = i;
    while (pathEnd < text.size() && text[pathEnd] != '?' && text[pathEnd] != '#') ++pathEnd;
    path = {i, pathEnd - i, true};
    if (!Valid(text, path, "/")) return false;
    if (!scheme.present && !authority.present) {
      // A relative path's first segment holds no ':' (it would read as a scheme).
      std::string_view p = text.substr(path.pos, path.len);
      const size_t colon = p.find(':');
      if (colon != std::string_view::npos && colon < p.find('/')) return false;
    }
    i = pathEnd;
    if (i < text.size() && text[i] == '?') {
      size_t end = i + 1;
      while (end < text.size() && text[end] != '#') ++end;
      query = {i + 1, end - i - 1, true};
      if (!Valid(text, query, "/?")) return false;
      i = end;
    }
    if (i < text.size() && text[i] == '#') {
      fragment = {i + 1, text.size() - i - 1, true};
      if (!Valid(text, fragment, "/?")) return false;
    }
    return true;
  }

 private:
  // Every character of span is a pchar, one of extra, or a complete escape.
  static bool Valid(std::string_view text, Span span, const char* extra, bool pchar = true) {
    for (size_t k = span.pos; k < span.pos + span.len; ++k) {
      const auto c = static_cast<unsigned char>(text[k]);
      if (c == '%') {
        if (k + 2 >= span.pos + span.len || !IsHex(text[k + 1]) || !IsHex(text[k + 2])) return false;
        k += 2;
      } else if (c == 0 || (!(pchar ? IsPChar(c) : (IsUnreserved(c) || IsSubDelim(c))) &&
                            std::strchr(extra, c) == nullptr)) {
        return false;
      }
    }
    return true;
  }

  bool ParseAuthority(std::string_view text, size_t start, size_t end) {
    size_t hostStart = start;
    const size_t at = text.substr(start, end - start).rfind('@');
    if (at != std::string_view::npos) {
      const size_t userEnd = start + at;
      const size_t colon = text.substr(start, at).find(':');
      if (colon != std::string_view::npos) {
        user = {start, colon, true};
        password = {start + colon + 1, userEnd - start - colon - 1, true};
      } else {
        user = {start, userEnd - start, true};
      }
      if (!Valid(text, {start, userEnd - start, true}, ":", false)) return false;
      hostStart = userEnd + 1;
    }
    size_t hostEnd = end;
    if (hostStart < end && text[hostStart] == '[') {
      const size_t close = text.substr(hostStart, end - hostStart).find(']');
      if (close == std::string_view::npos) return false;
      hostEnd = hostStart + close + 1;
      if (!Valid(text, {hostStart + 1, close - 1, true}, ":", false)) return false;
    } else {
      const size_t colon = text.substr(hostStart, end - hostStart).rfind(':');
      if (colon != std::string_view::npos) hostEnd = hostStart + colon;
      if (!Valid(text, {hostStart, hostEnd - hostStart, true}, "", false)) return false;
    }
    host = {hostStart, hostEnd - hostStart, true};
    if (hostEnd < end) {
      if (text[hostEnd] != ':') return false;
      port = {hostEnd + 1, end - hostEnd - 1, true};
      for (size_t k = port.pos; k < end; ++k)
        if (!IsDigit(text[k])) return false;
    }
    return true;
  }
};

// The pieces of a URL to put together again (RFC 3986, 5.3).
struct URLPieces {
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;

  std::string Compose() const {
    std::string out;
    if (scheme) out += *scheme + ":";
    if (authority) out += "//" + *authority;
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
  }
};

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(std::string_view input) {
  std::string out;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const size_t next = input.find('/', 1);
      const size_t n = next == std::string_view::npos ? input.size() : next;
      out.append(input.substr(0, n));
      input.remove_prefix(n);
    }
  }
  return out;
}

// The index just past the last component of path, and the start of that component,
// trailing slashes ignored.
struct ComponentSpan {
  size_t start = 0;
  size_t end = 0;
};
ComponentSpan LastComponent(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const size_t slash = path.substr(0, end).rfind('/');
  return {slash == std::string_view::npos ? 0 : slash + 1, end};
}

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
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

enum class ByteEncoding { kUTF8, kLatin1, kASCII, kUnsupported };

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

// The bytes of one code point in encoding; false when it has none there.
bool EncodeCodePoint(char32_t c, ByteEncoding encoding, std::string& out) {
  if (encoding == ByteEncoding::kASCII || encoding == ByteEncoding::kLatin1) {
    if (c >= (encoding == ByteEncoding::kASCII ? 0x80u : 0x100u)) return false;
    out.push_back(static_cast<char>(c));
    return true;
  }
  if (cf::IsSurrogate(c)) return false;
  cf::AppendUTF8(out, c);
  return true;
}

// Decodes the percent escapes of text; characters of leaveEscaped keep their escapes.
// nullopt on an invalid escape or bytes that are no text in encoding.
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

}  // namespace

struct __CFURL : cf::Object {
  // text must be valid (parts parsed from it).
  __CFURL(std::string urlText, const URLParts& urlParts, CFURLRef baseURL)
      : cf::Object(cf::kTypeURL),
        text(std::move(urlText)),
        parts(urlParts),
        string(cf::CreateStringFromUTF8(text)),
        base(baseURL != nullptr ? static_cast<CFURLRef>(CFRetain(baseURL)) : nullptr) {}
  ~__CFURL() override {
    CFRelease(string);
    if (base != nullptr) CFRelease(base);
  }

  // A URL of text, or NULL when text is not one. A base is kept only for a relative
  // reference.
  static CFURLRef Create(std::string text, CFURLRef baseURL) {
    URLParts parts;
    if (!parts.Parse(text)) return nullptr;
    if (parts.scheme.present) baseURL = nullptr;
    return new __CFURL(std::move(text), parts, baseURL);
  }

  // A file URL of a POSIX path given as bytes. A relative path is made against baseURL,
  // or the current directory when there is none.
  static CFURLRef CreateFile(std::string_view pathBytes, bool isDirectory, CFURLRef baseURL) {
    if (pathBytes.empty() || pathBytes.find('\0') != std::string_view::npos) return nullptr;
    std::string path(pathBytes);
    if (isDirectory) {
      if (path.back() != '/') path.push_back('/');
    } else {
      while (path.size() > 1 && path.back() == '/') path.pop_back();
    }
    if (path[0] == '/') return Create("file://" + EscapePathBytes(path, true, false), nullptr);
    CFRef<CFURLRef> cwd;
    if (baseURL == nullptr) {
      const std::string dir = CurrentDirectory();
      if (!dir.empty()) cwd.reset(CreateFile(dir, true, nullptr));
      baseURL = cwd.get();
    }
    return Create(EscapePathBytes(path, true, true), baseURL);
  }

  bool Equal(const cf::Object& other) const override {
    const auto& url = static_cast<const __CFURL&>(other);
    if (text != url.text) return false;
    if (base == nullptr || url.base == nullptr) return base == url.base;
    return CFEqual(base, url.base);
  }
  CFHashCode Hash() const override { return cf::HashChars(cf::Chars(string)); }
  CFStringRef CopyDescription() const override { return static_cast<CFStringRef>(CFRetain(string)); }

  std::string_view Part(Span span) const { return std::string_view(text).substr(span.pos, span.len); }
  std::string_view Path() const { return Part(parts.path); }
  const __CFURL* Base() const { return static_cast<const __CFURL*>(base); }

  // The URL that answers for the scheme and authority: this one, or its base for a
  // relative reference without its own.
  const __CFURL* AuthorityOwner() const {
    const __CFURL* url = this;
    while (!url->parts.scheme.present && !url->parts.authority.present && url->base != nullptr) url = url->Base();
    return url;
  }
  std::optional<std::string> Scheme() const {
    const __CFURL* url = this;
    while (!url->parts.scheme.present && url->base != nullptr) url = url->Base();
    if (!url->parts.scheme.present) return std::nullopt;
    return std::string(url->Part(url->parts.scheme));
  }

  bool CanBeDecomposed() const {
    if (!parts.scheme.present) return base == nullptr || Base()->CanBeDecomposed();
    return parts.authority.present || Path().starts_with("/");
  }

  // A file URL of this machine: the scheme is "file" (or none) and the host empty or
  // "localhost".
  bool IsLocalFile() const {
    std::optional<std::string> scheme = Scheme();
    if (scheme) {
      for (char& c : *scheme) c = static_cast<char>(c | 0x20);
      if (*scheme != "file") return false;
    }
    const __CFURL* owner = AuthorityOwner();
    const std::string_view authority = owner->Part(owner->parts.authority);
    return authority.empty() || (authority.size() == 9 && strncasecmp(authority.data(), "localhost", 9) == 0);
  }

  // The decoded path bytes, a trailing slash dropped except for "/"; nullopt when the
  // URL names no local file.
  std::optional<std::string> FileSystemBytes() const {
    if (!IsLocalFile() || Path().empty()) return std::nullopt;
    std::string bytes = DecodeBytes(Path());
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
    return bytes;
  }

  // This URL resolved against its base (RFC 3986, 5.2.2).
  CFURLRef CopyAbsolute() const {
    if (base == nullptr) return static_cast<CFURLRef>(CFRetain(this));
    CFRef<CFURLRef> absoluteBase = CFRef<CFURLRef>::Adopt(Base()->CopyAbsolute());
    if (!absoluteBase) return nullptr;
    const auto* b = static_cast<const __CFURL*>(absoluteBase.get());
    auto piece = [](const __CFURL* url, Span span) -> std::optional<std::string> {
      if (!span.present) return std::nullopt;
      return std::string(url->Part(span));
    };
    URLPieces target;
    target.scheme = piece(b, b->parts.scheme);
    if (parts.authority.present) {
      target.authority = piece(this, parts.authority);
      target.path = RemoveDotSegments(Path());
      target.query = piece(this, parts.query);
    } else {
      target.authority = piece(b, b->parts.authority);
      if (Path().empty()) {
        target.path = b->Path();
        target.query = parts.query.present ? piece(this, parts.query) : piece(b, b->parts.query);
      } else {
        if (Path().starts_with("/")) {
          target.path = RemoveDotSegments(Path());
        } else {
          std::string merged;
          if (b->parts.authority.present && b->Path().empty()) {
            merged = "/" + std::string(Path());
          } else {
            const size_t slash = b->Path().rfind('/');
            merged = std::string(slash == std::string_view::npos ? std::string_view() : b->Path().substr(0, slash + 1));
            merged += Path();
          }
          target.path = RemoveDotSegments(merged);
        }
        target.query = piece(this, parts.query);
      }
    }
    target.fragment = piece(this, parts.fragment);
    return Create(target.Compose(), nullptr);
  }

  // A copy with another path; scheme, authority, query, fragment and base kept. NULL
  // for a URL without a hierarchical path ("mailto:...").
  CFURLRef CopyWithPath(std::string_view newPath) const {
    if (!CanBeDecomposed()) return nullptr;
    std::string out = text.substr(0, parts.path.pos);
    out += newPath;
    out += text.substr(parts.path.pos + parts.path.len);
    return Create(std::move(out), base);
  }

  // A ':' in the first segment of a path must be escaped when nothing precedes it.
  bool PathIsBare() const { return !parts.scheme.present && !parts.authority.present; }

  CFURLRef CopyAppendingComponent(CFStringRef component, bool isDirectory) const {
    std::string path(Path());
    if (path.empty() && parts.authority.present) path = "/";
    if (!path.empty() && path.back() != '/') path.push_back('/');
    std::string piece = cf::ToUTF8(component);
    if (path.ends_with('/')) {
      while (piece.starts_with('/')) piece.erase(0, 1);
    }
    path += EscapePathBytes(piece, true, path.empty() && PathIsBare());
    if (isDirectory && !path.empty() && path.back() != '/') path.push_back('/');
    if (path.empty()) return nullptr;
    return CopyWithPath(path);
  }

  CFURLRef CopyDeletingLastComponent() const {
    const std::string_view path = Path();
    if (path.empty()) return PathIsBare() ? CopyWithPath("../") : static_cast<CFURLRef>(CFRetain(this));
    const ComponentSpan last = LastComponent(path);
    if (last.end == 0) return static_cast<CFURLRef>(CFRetain(this));  // "/" stays "/"
    const std::string_view name = path.substr(last.start, last.end - last.start);
    if (name == "." || name == "..") return CopyWithPath(std::string(path.substr(0, last.end)) + "/../");
    if (last.start == 0) return CopyWithPath("./");
    return CopyWithPath(path.substr(0, last.start));
  }

  // The span of the extension's dot in the last component, or npos.
  size_t ExtensionDot() const {
    const ComponentSpan last = LastComponent(Path());
    const std::string_view name = Path().substr(last.start, last.end - last.start);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    return last.start + dot;
  }

  CFURLRef CopyDeletingExtension() const {
    const size_t dot = ExtensionDot();
    if (dot == std::string_view::npos) return static_cast<CFURLRef>(CFRetain(this));
    const ComponentSpan last = LastComponent(Path());
    std::string path(Path());
    path.erase(dot, last.end - dot);
    return CopyWithPath(path);
  }

  CFURLRef CopyAppendingExtension(CFStringRef extension) const {
    const std::string ext = cf::ToUTF8(extension);
    if (ext.empty() || ext.find('/') != std::string::npos) return nullptr;
    const ComponentSpan last = LastComponent(Path());
    if (last.end == last.start) return nullptr;
    std::string path(Path());
    path.insert(last.end, "." + EscapePathBytes(ext, false, false));
    return CopyWithPath(path);
  }

  std::string text;  // ASCII
  URLParts parts;
  CFStringRef string;
  CFURLRef base;
};

namespace {

const __CFURL* AsURL(CFTypeRef ref) { return cf::As<__CFURL>(ref, cf::kTypeURL); }

CFStringRef StringOfBytes(std::string_view bytes) { return cf::CreateStringFromUTF8(bytes); }

std::u32string CodePointsOf(CFStringRef str) { return CodePoints(cf::Chars(str)); }

// A component decoded from its escapes, NULL when absent.
CFStringRef DecodedPart(const __CFURL* url, Span span) {
  if (!span.present) return nullptr;
  return StringOfBytes(DecodeBytes(url->Part(span)));
}

// A query or fragment with every escape decoded except those of leaveEscaped
// (NULL: none decoded).
CFStringRef PartLeavingEscaped(const __CFURL* url, Span span, CFStringRef leaveEscaped) {
  if (url == nullptr || !span.present) return nullptr;
  const std::string_view raw = url->Part(span);
  if (leaveEscaped == nullptr) return StringOfBytes(raw);
  bool ok = false;
  std::optional<std::u16string> decoded =
      ReplaceEscapes(cf::UTF8ToUTF16(raw, &ok), CodePointsOf(leaveEscaped), ByteEncoding::kUTF8);
  return decoded ? cf::CreateString(std::move(*decoded)) : nullptr;
}

}  // namespace

CFTypeID CFURLGetTypeID(void) { return cf::kTypeURL; }

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL) {
  if (cf::AsString(URLString) == nullptr) return nullptr;
  std::optional<std::string> text = AsciiOf(cf::Chars(URLString));
  if (!text) return nullptr;
  return __CFURL::Create(std::move(*text), AsURL(baseURL) != nullptr ? baseURL : nullptr);
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef, const UInt8* URLBytes, CFIndex length, CFStringEncoding encoding,
                              CFURLRef baseURL) {
  if (URLBytes == nullptr || length < 0) return nullptr;
  const ByteEncoding byteEncoding = ByteEncodingOf(encoding);
  if (byteEncoding == ByteEncoding::kUnsupported) return nullptr;
  // Every encoding we take agrees with ASCII there, and a URL is ASCII.
  std::string text(reinterpret_cast<const char*>(URLBytes), static_cast<size_t>(length));
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return nullptr;
  return __CFURL::Create(std::move(text), AsURL(baseURL) != nullptr ? baseURL : nullptr);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
  return CFURLCreateWithFileSystemPathRelativeToBase(allocator, filePath, pathStyle, isDirectory, nullptr);
}

CFURLRef CFURLCreateWithFileSystemPathRelativeToBase(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                                     Boolean isDirectory, CFURLRef baseURL) {
  if (cf::AsString(filePath) == nullptr || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  bool lossless = true;
  const std::string bytes = cf::UTF16ToUTF8(cf::Chars(filePath), &lossless);
  if (!lossless) return nullptr;
  return __CFURL::CreateFile(bytes, isDirectory, AsURL(baseURL) != nullptr ? baseURL : nullptr);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory) {
  if (buffer == nullptr) return nullptr;
  const auto* chars = reinterpret_cast<const char*>(buffer);
  const size_t length = bufLen < 0 ? std::strlen(chars) : static_cast<size_t>(bufLen);
  return __CFURL::CreateFile(std::string_view(chars, length), isDirectory, nullptr);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen) {
  const __CFURL* u = AsURL(url);
  if (u == nullptr || buffer == nullptr || maxBufLen <= 0) return false;
  CFRef<CFURLRef> absolute(url);
  if (resolveAgainstBase) absolute.reset(u->CopyAbsolute());
  const __CFURL* target = AsURL(absolute.get());
  if (target == nullptr) return false;
  std::optional<std::string> bytes = target->FileSystemBytes();
  if (!bytes || static_cast<CFIndex>(bytes->size()) + 1 > maxBufLen) return false;
  std::memcpy(buffer, bytes->c_str(), bytes->size() + 1);
  return true;
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) {
  const __CFURL* url = AsURL(relativeURL);
  return url == nullptr ? nullptr : url->CopyAbsolute();
}

CFStringRef CFURLGetString(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  return url == nullptr ? nullptr : url->string;
}

CFURLRef CFURLGetBaseURL(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  return url == nullptr ? nullptr : url->base;
}

Boolean CFURLCanBeDecomposed(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  return url != nullptr && url->CanBeDecomposed();
}

CFStringRef CFURLCopyScheme(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return nullptr;
  std::optional<std::string> scheme = url->Scheme();
  return scheme ? StringOfBytes(*scheme) : nullptr;
}

CFStringRef CFURLCopyNetLocation(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return nullptr;
  const __CFURL* owner = url->AuthorityOwner();
  if (!owner->parts.authority.present || owner->parts.authority.len == 0) return nullptr;
  return StringOfBytes(owner->Part(owner->parts.authority));
}

CFStringRef CFURLCopyPath(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr || !url->CanBeDecomposed()) return nullptr;
  return StringOfBytes(url->Path());
}

CFStringRef CFURLCopyStrictPath(CFURLRef anURL, Boolean* isAbsolute) {
  const __CFURL* url = AsURL(anURL);
  if (isAbsolute != nullptr) *isAbsolute = false;
  if (url == nullptr || !url->CanBeDecomposed() || url->Path().empty()) return nullptr;
  std::string_view path = url->Path();
  if (path.starts_with('/')) {
    if (isAbsolute != nullptr) *isAbsolute = true;
    path.remove_prefix(1);
  }
  return StringOfBytes(path);
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  std::optional<std::string> bytes = url->FileSystemBytes();
  return bytes ? StringOfBytes(*bytes) : nullptr;
}

Boolean CFURLHasDirectoryPath(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return false;
  if (url->Path().empty()) return url->base != nullptr && url->PathIsBare() && CFURLHasDirectoryPath(url->base);
  return url->Path().back() == '/';
}

CFStringRef CFURLCopyHostName(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return nullptr;
  const __CFURL* owner = url->AuthorityOwner();
  if (!owner->parts.host.present || owner->parts.host.len == 0) return nullptr;
  std::string_view host = owner->Part(owner->parts.host);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  return StringOfBytes(DecodeBytes(host));
}

SInt32 CFURLGetPortNumber(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return -1;
  const __CFURL* owner = url->AuthorityOwner();
  const std::string_view port = owner->Part(owner->parts.port);
  if (!owner->parts.port.present || port.empty() || port.size() > 9) return -1;
  SInt32 value = 0;
  for (char c : port) value = value * 10 + (c - '0');
  return value;
}

CFStringRef CFURLCopyUserName(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return nullptr;
  const __CFURL* owner = url->AuthorityOwner();
  return DecodedPart(owner, owner->parts.user);
}

CFStringRef CFURLCopyPassword(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return nullptr;
  const __CFURL* owner = url->AuthorityOwner();
  return DecodedPart(owner, owner->parts.password);
}

CFStringRef CFURLCopyQueryString(CFURLRef anURL, CFStringRef charactersToLeaveEscaped) {
  const __CFURL* url = AsURL(anURL);
  return url == nullptr ? nullptr : PartLeavingEscaped(url, url->parts.query, charactersToLeaveEscaped);
}

CFStringRef CFURLCopyFragment(CFURLRef anURL, CFStringRef charactersToLeaveEscaped) {
  const __CFURL* url = AsURL(anURL);
  return url == nullptr ? nullptr : PartLeavingEscaped(url, url->parts.fragment, charactersToLeaveEscaped);
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return nullptr;
  const std::string_view path = url->Path();
  const ComponentSpan last = LastComponent(path);
  if (last.end == 0 && !path.empty()) return StringOfBytes("/");
  return StringOfBytes(DecodeBytes(path.substr(last.start, last.end - last.start)));
}

CFStringRef CFURLCopyPathExtension(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return nullptr;
  const size_t dot = url->ExtensionDot();
  if (dot == std::string_view::npos) return nullptr;
  const ComponentSpan last = LastComponent(url->Path());
  return StringOfBytes(DecodeBytes(url->Path().substr(dot + 1, last.end - dot - 1)));
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory) {
  const __CFURL* u = AsURL(url);
  if (u == nullptr || cf::AsString(pathComponent) == nullptr) return nullptr;
  return u->CopyAppendingComponent(pathComponent, isDirectory);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
  const __CFURL* u = AsURL(url);
  return u == nullptr ? nullptr : u->CopyDeletingLastComponent();
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef url, CFStringRef extension) {
  const __CFURL* u = AsURL(url);
  if (u == nullptr || cf::AsString(extension) == nullptr) return nullptr;
  return u->CopyAppendingExtension(extension);
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef url) {
  const __CFURL* u = AsURL(url);
  return u == nullptr ? nullptr : u->CopyDeletingExtension();
}

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding) {
  if (cf::AsString(originalString) == nullptr) return nullptr;
  const ByteEncoding byteEncoding = ByteEncodingOf(encoding);
  if (byteEncoding == ByteEncoding::kUnsupported) return nullptr;
  const std::u32string leave = CodePointsOf(charactersToLeaveUnescaped);
  const std::u32string escape = CodePointsOf(legalURLCharactersToBeEscaped);
  std::string out;
  for (char32_t c : CodePoints(cf::Chars(originalString))) {
    const bool keep = leave.find(c) != std::u32string::npos ||
                      (IsLegalInURL(c) && escape.find(c) == std::u32string::npos);
    if (keep) {
      // A lone surrogate is kept as U+FFFD, as in any UTF-8 copy of the string.
      cf::AppendUTF8(out, cf::IsSurrogate(c) ? 0xFFFD : c);
      continue;
    }
    std::string bytes;
    if (!EncodeCodePoint(c, byteEncoding, bytes)) return nullptr;
    for (char b : bytes) AppendEscape(out, static_cast<unsigned char>(b));
  }
  return StringOfBytes(out);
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
  if (charsToLeaveEscaped == nullptr) return cf::CreateString(std::u16string(cf::Chars(origString)));
  const ByteEncoding byteEncoding = ByteEncodingOf(encoding);
  if (byteEncoding == ByteEncoding::kUnsupported) return nullptr;
  std::optional<std::u16string> decoded =
      ReplaceEscapes(cf::Chars(origString), CodePointsOf(charsToLeaveEscaped), byteEncoding);
  return decoded ? cf::CreateString(std::move(*decoded)) : nullptr;
}

// ---- Bookmarks ----
// A bookmark is the magic "VelmBookmark1\n" followed by the item's absolute file URL
// string in UTF-8.

namespace {

constexpr char kBookmarkMagic[] = "VelmBookmark1\n";
constexpr size_t kBookmarkMagicLength = sizeof(kBookmarkMagic) - 1;

void SetPOSIXError(CFErrorRef* error, int code) {
  if (error) *error = CFErrorCreate(nullptr, kCFErrorDomainPOSIX, code, nullptr);
}

// The file-system path of a file URL, or an empty string.
std::string FilePathOf(CFURLRef url) {
  if (url == nullptr || CFGetTypeID(url) != CFURLGetTypeID()) return std::string();
  auto scheme = CFRef<CFStringRef>::Adopt(CFURLCopyScheme(url));
  if (!scheme || CFStringCompare(scheme, CFSTR("file"), kCFCompareCaseInsensitive) != kCFCompareEqualTo)
    return std::string();
  std::vector<UInt8> buffer(PATH_MAX * 4);
  if (!CFURLGetFileSystemRepresentation(url, TRUE, buffer.data(), static_cast<CFIndex>(buffer.size())))
    return std::string();
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

}  // namespace

CFDataRef CFURLCreateBookmarkData(CFAllocatorRef allocator, CFURLRef url, CFURLBookmarkCreationOptions, CFArrayRef,
                                  CFURLRef, CFErrorRef* error) {
  if (error) *error = nullptr;
  const std::string path = FilePathOf(url);
  if (path.empty()) {
    SetPOSIXError(error, EINVAL);
    return nullptr;
  }
  if (::access(path.c_str(), F_OK) != 0) {
    SetPOSIXError(error, ENOENT);
    return nullptr;
  }
  auto absolute = CFRef<CFURLRef>::Adopt(CFURLCopyAbsoluteURL(url));
  CFStringRef text = absolute ? CFURLGetString(absolute) : nullptr;
  if (text == nullptr) {
    SetPOSIXError(error, EINVAL);
    return nullptr;
  }
  const CFIndex length = CFStringGetLength(text);
  CFIndex used = 0;
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, FALSE, nullptr, 0, &used);
  std::vector<UInt8> bytes(kBookmarkMagic, kBookmarkMagic + kBookmarkMagicLength);
  bytes.resize(kBookmarkMagicLength + static_cast<size_t>(used));
  CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, FALSE, bytes.data() + kBookmarkMagicLength,
                   used, nullptr);
  return CFDataCreate(allocator, bytes.data(), static_cast<CFIndex>(bytes.size()));
}

CFURLRef CFURLCreateByResolvingBookmarkData(CFAllocatorRef allocator, CFDataRef bookmark,
                                            CFURLBookmarkResolutionOptions, CFURLRef, CFArrayRef, Boolean* isStale,
                                            CFErrorRef* error) {
  if (error) *error = nullptr;
  if (isStale) *isStale = FALSE;
  if (bookmark == nullptr || CFGetTypeID(bookmark) != CFDataGetTypeID() ||
      static_cast<size_t>(CFDataGetLength(bookmark)) <= kBookmarkMagicLength ||
      std::memcmp(CFDataGetBytePtr(bookmark), kBookmarkMagic, kBookmarkMagicLength) != 0) {
    SetPOSIXError(error, EINVAL);
    return nullptr;
  }
  CFURLRef url = CFURLCreateWithBytes(allocator, CFDataGetBytePtr(bookmark) + kBookmarkMagicLength,
                                      CFDataGetLength(bookmark) - static_cast<CFIndex>(kBookmarkMagicLength),
                                      kCFStringEncodingUTF8, nullptr);
  const std::string path = FilePathOf(url);
  if (path.empty() || ::access(path.c_str(), F_OK) != 0) {
    if (url) CFRelease(url);
    SetPOSIXError(error, path.empty() ? EINVAL : ENOENT);
    return nullptr;
  }
  return url;
}

Boolean CFURLStartAccessingSecurityScopedResource(CFURLRef url) { return !FilePathOf(url).empty(); }

void CFURLStopAccessingSecurityScopedResource(CFURLRef) {}
