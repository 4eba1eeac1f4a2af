/*
 * Implements CFURL as an immutable object holding the URL's ASCII text, the component spans parsed
 * from that text, a CFString of the text, and a base URL kept only for relative references.
 * Accessors slice spans out of the text; scheme and authority questions walk up the chain of
 * bases. Path edits splice a new path into the original text and reparse it through Create,
 * keeping the base. File-system paths are escaped into file URLs and decoded back only for local
 * file URLs. Bookmarks store a fixed prefix plus the absolute URL string and check that the file
 * exists both when made and when resolved.
 */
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
#include "CFURLObject.h"

using cf::url::AsciiOf;
using cf::url::ByteEncoding;
using cf::url::ByteEncodingOf;
using cf::url::CodePointsOf;
using cf::url::ComponentSpan;
using cf::url::DecodeBytes;
using cf::url::EscapePathBytes;
using cf::url::LastComponent;
using cf::url::RemoveDotSegments;
using cf::url::ReplaceEscapes;
using cf::url::Span;
using cf::url::URLParts;
using cf::url::URLPieces;

namespace {

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  // Starts at PATH_MAX and doubles the buffer on ERANGE; any other error, or passing the size cap,
  // yields an empty string, which callers treat as having no directory.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

struct __CFURL : cf::Object {
  // text must be valid (parts parsed from it).
  __CFURL(std::string urlText, const URLParts& urlParts, CFURLRef baseURL)
      : cf::Object(cf::kTypeURL),
        text(std::move(urlText)),
        parts(urlParts),
        string(CFRef<CFStringRef>::Adopt(cf::CreateStringFromUTF8(text))),
        base(baseURL) {}

  // A URL of text, or NULL when text is not one. A base is kept only for a relative
  // reference.
  static CFURLRef Create(std::string text, CFURLRef baseURL) {
    URLParts parts;
    // Text that does not parse yields NULL.
    if (!parts.Parse(text)) return nullptr;
    // A URL with its own scheme never keeps a base, while a scheme-less reference such as
    // "//host/p" does.
    if (parts.scheme.present) baseURL = nullptr;
    return new __CFURL(std::move(text), parts, baseURL);
  }

  // A file URL of a POSIX path given as bytes. A relative path is made against baseURL,
  // or the current directory when there is none.
  static CFURLRef CreateFile(std::string_view pathBytes, bool isDirectory, CFURLRef baseURL) {
    // An empty path or an embedded NUL yields NULL.
    if (pathBytes.empty() || pathBytes.find('\0') != std::string_view::npos) return nullptr;
    std::string path(pathBytes);
    if (isDirectory) {
      // Directories gain a trailing slash; files lose trailing slashes down to a lone "/", so
      // "/tmp//" becomes "/tmp".
      if (path.back() != '/') path.push_back('/');
    } else {
      while (path.size() > 1 && path.back() == '/') path.pop_back();
    }
    if (path[0] == '/') return Create("file://" + EscapePathBytes(path, true, false), nullptr);
    CFRef<CFURLRef> cwd;
    if (baseURL == nullptr) {
      const std::string dir = CurrentDirectory();
      // dir is absolute, so this inner call returns at the absolute case without recursing
      // further. cwd keeps that URL alive only until Create has taken it as the base; if getcwd
      // fails the reference is left without a base.
      if (!dir.empty()) cwd.reset(CreateFile(dir, true, nullptr));
      baseURL = cwd.get();
    }
    // Passes true as the last argument because a relative reference has neither scheme nor
    // authority before its path, the case PathIsBare describes.
    return Create(EscapePathBytes(path, true, true), baseURL);
  }

  bool Equal(const cf::Object& other) const override {
    const auto& url = static_cast<const __CFURL&>(other);
    // Equal URLs need identical text and equal bases, compared recursively; Hash uses only the
    // text, which agrees with this.
    if (text != url.text) return false;
    if (base == nullptr || url.base == nullptr) return base == url.base;
    return CFEqual(base, url.base);
  }
  CFHashCode Hash() const override { return cf::HashChars(cf::Chars(string)); }
  CFStringRef CopyDescription() const override { return CFRef<CFStringRef>(string).release(); }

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
      // Lower-cases by setting bit 0x20, enough to compare against "file". A URL with no scheme
      // anywhere counts as a file URL.
      for (char& c : *scheme) c = static_cast<char>(c | 0x20);
      if (*scheme != "file") return false;
    }
    const __CFURL* owner = AuthorityOwner();
    const std::string_view authority = owner->Part(owner->parts.authority);
    // The authority is compared whole, so "user@localhost" or "localhost:80" is not local.
    return authority.empty() || (authority.size() == 9 && strncasecmp(authority.data(), "localhost", 9) == 0);
  }

  // The decoded path bytes, a trailing slash dropped except for "/"; nullopt when the
  // URL names no local file.
  std::optional<std::string> FileSystemBytes() const {
    if (!IsLocalFile() || Path().empty()) return std::nullopt;
    std::string bytes = DecodeBytes(Path());
    // Rejects a path whose decoding holds a NUL, such as one from "%00".
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
    return bytes;
  }

  // This URL resolved against its base (RFC 3986, 5.2.2).
  CFURLRef CopyAbsolute() const {
    // Without a base the URL is already absolute, and a retained copy of itself is returned.
    if (base == nullptr) return CFRef<CFURLRef>(this).release();
    // The base is resolved first, so every piece below reads from an absolute URL. A URL with its
    // own scheme never has a base, so the scheme always comes from b.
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
        // An empty path takes the base's path, and the base's query unless this reference has one.
        target.path = b->Path();
        target.query = parts.query.present ? piece(this, parts.query) : piece(b, b->parts.query);
      } else {
        if (Path().starts_with("/")) {
          target.path = RemoveDotSegments(Path());
        } else {
          std::string merged;
          if (b->parts.authority.present && b->Path().empty()) {
            merged.assign(1, '/');
            merged += Path();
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
    // The fragment always comes from this reference, never from the base.
    target.fragment = piece(this, parts.fragment);
    // The composed text is parsed again, so NULL comes back if it does not parse.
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
    if (path.empty() && parts.authority.present) path.assign(1, '/');
    if (!path.empty() && path.back() != '/') path.push_back('/');
    std::string piece = cf::ToUTF8(component);
    if (path.ends_with('/')) {
      while (piece.starts_with('/')) piece.erase(0, 1);
    }
    path += EscapePathBytes(piece, true, path.empty() && PathIsBare());
    if (isDirectory && !path.empty() && path.back() != '/') path.push_back('/');
    // Only an empty component on an empty bare path leaves nothing, which yields NULL.
    if (path.empty()) return nullptr;
    return CopyWithPath(path);
  }

  CFURLRef CopyDeletingLastComponent() const {
    const std::string_view path = Path();
    // An empty bare path becomes "../"; an empty path after an authority is returned as it is.
    if (path.empty()) return PathIsBare() ? CopyWithPath("../") : CFRef<CFURLRef>(this).release();
    const ComponentSpan last = LastComponent(path);
    if (last.end == 0) return CFRef<CFURLRef>(this).release();  // "/" stays "/"
    const std::string_view name = path.substr(last.start, last.end - last.start);
    // "." and ".." cannot be removed textually, so "/../" is appended after them instead.
    if (name == "." || name == "..") return CopyWithPath(std::string(path.substr(0, last.end)) + "/../");
    // A single relative component becomes "./".
    if (last.start == 0) return CopyWithPath("./");
    // Keeps the path up to where the last component starts, so the slash before it stays.
    return CopyWithPath(path.substr(0, last.start));
  }

  // The span of the extension's dot in the last component, or npos.
  size_t ExtensionDot() const {
    const ComponentSpan last = LastComponent(Path());
    const std::string_view name = Path().substr(last.start, last.end - last.start);
    const size_t dot = name.rfind('.');
    // No dot, a leading dot (".profile") or a trailing dot ("a.") means no extension. The value
    // returned indexes into the whole path, not the component.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    return last.start + dot;
  }

  CFURLRef CopyDeletingExtension() const {
    const size_t dot = ExtensionDot();
    if (dot == std::string_view::npos) return CFRef<CFURLRef>(this).release();
    const ComponentSpan last = LastComponent(Path());
    std::string path(Path());
    // Erases only to the end of the component, so anything after it in the path stays.
    path.erase(dot, last.end - dot);
    return CopyWithPath(path);
  }

  CFURLRef CopyAppendingExtension(CFStringRef extension) const {
    const std::string ext = cf::ToUTF8(extension);
    // An empty extension or one holding "/" yields NULL, as does a path without a last component.
    if (ext.empty() || ext.find('/') != std::string::npos) return nullptr;
    const ComponentSpan last = LastComponent(Path());
    if (last.end == last.start) return nullptr;
    std::string path(Path());
    std::string dotted(1, '.');
    dotted += EscapePathBytes(ext, false, false);
    // Inserted at the end of the component, so it lands before any text that follows the
    // component.
    path.insert(last.end, dotted);
    return CopyWithPath(path);
  }

  std::string text;  // ASCII
  // Spans into text; text and parts must always change together, which is why edits go back
  // through Create.
  URLParts parts;
  const CFRef<CFStringRef> string;
  // Absent for an absolute URL.
  const CFRef<CFURLRef> base;  // null for an absolute URL
};

namespace {

const __CFURL* AsURL(CFTypeRef ref) { return cf::As<__CFURL>(ref, cf::kTypeURL); }

CFStringRef StringOfBytes(std::string_view bytes) { return cf::CreateStringFromUTF8(bytes); }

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
  // With no set given the raw text is returned unchanged. With a set, every escape is decoded
  // except those of its characters, so an empty set decodes all; NULL when decoding fails.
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
  // Non-ASCII text yields NULL. A base that is not a URL is ignored.
  if (!text) return nullptr;
  return __CFURL::Create(std::move(*text), AsURL(baseURL) != nullptr ? baseURL : nullptr);
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef, const UInt8* URLBytes, CFIndex length, CFStringEncoding encoding,
                              CFURLRef baseURL) {
  if (URLBytes == nullptr || length < 0) return nullptr;
  if (ByteEncodingOf(encoding) == ByteEncoding::kUnsupported) return nullptr;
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
  // Only the POSIX style is handled, and a path that does not convert to UTF-8 without loss yields
  // NULL.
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
  // A negative length means the buffer is NUL-terminated. A relative path is made against the
  // current directory, never a base.
  const size_t length = bufLen < 0 ? std::strlen(chars) : static_cast<size_t>(bufLen);
  return __CFURL::CreateFile(std::string_view(chars, length), isDirectory, nullptr);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen) {
  const __CFURL* u = AsURL(url);
  if (u == nullptr || buffer == nullptr || maxBufLen <= 0) return false;
  // Holds its own reference, replaced by the resolved copy when resolving is asked for.
  CFRef<CFURLRef> absolute(url);
  if (resolveAgainstBase) absolute.reset(u->CopyAbsolute());
  const __CFURL* target = AsURL(absolute.get());
  if (target == nullptr) return false;
  std::optional<std::string> bytes = target->FileSystemBytes();
  // The path and its terminator must fit: a 5-byte path needs maxBufLen of at least 6. Nothing is
  // written on failure.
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
  // Returned without an added reference; it lives as long as the URL.
  return url == nullptr ? nullptr : url->string.get();
}

CFURLRef CFURLGetBaseURL(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  return url == nullptr ? nullptr : url->base.get();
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
  // An empty authority gives NULL; otherwise it comes back undecoded.
  if (!owner->parts.authority.present || owner->parts.authority.len == 0) return nullptr;
  return StringOfBytes(owner->Part(owner->parts.authority));
}

CFStringRef CFURLCopyPath(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr || !url->CanBeDecomposed()) return nullptr;
  // The path comes back still escaped.
  return StringOfBytes(url->Path());
}

CFStringRef CFURLCopyStrictPath(CFURLRef anURL, Boolean* isAbsolute) {
  const __CFURL* url = AsURL(anURL);
  // *isAbsolute is cleared first, so it is false on every NULL return.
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
  // Uses this URL's own path without resolving against its base.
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
  // The brackets of an IPv6 literal are removed before decoding.
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  return StringOfBytes(DecodeBytes(host));
}

SInt32 CFURLGetPortNumber(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return -1;
  const __CFURL* owner = url->AuthorityOwner();
  const std::string_view port = owner->Part(owner->parts.port);
  // A missing or empty port, or one longer than nine characters, gives -1.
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
  // A path whose last component ends at 0 is reported as "/".
  if (last.end == 0 && !path.empty()) return StringOfBytes("/");
  return StringOfBytes(DecodeBytes(path.substr(last.start, last.end - last.start)));
}

CFStringRef CFURLCopyPathExtension(CFURLRef anURL) {
  const __CFURL* url = AsURL(anURL);
  if (url == nullptr) return nullptr;
  const size_t dot = url->ExtensionDot();
  if (dot == std::string_view::npos) return nullptr;
  const ComponentSpan last = LastComponent(url->Path());
  // The extension runs from after the dot to the end of the last component and is decoded.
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

// ---- Bookmarks ----
// A bookmark is the magic "VelmBookmark1\n" followed by the item's absolute file URL
// string in UTF-8.

namespace {

constexpr char kBookmarkMagic[] = "VelmBookmark1\n";
// Excludes the terminating NUL, so no NUL is written to or expected in a bookmark.
constexpr size_t kBookmarkMagicLength = sizeof(kBookmarkMagic) - 1;

void SetPOSIXError(CFErrorRef* error, int code) {
  // Only when the caller passed a slot; the caller owns the created error.
  if (error) *error = CFErrorCreate(nullptr, kCFErrorDomainPOSIX, code, nullptr);
}

// The file-system path of a file URL, or an empty string.
std::string FilePathOf(CFURLRef url) {
  // The empty string is the only failure signal, so callers cannot tell its causes apart.
  if (url == nullptr || CFGetTypeID(url) != CFURLGetTypeID()) return std::string();
  // The scheme lookup walks the bases, so a relative reference counts when its base is a file URL.
  auto scheme = CFRef<CFStringRef>::Adopt(CFURLCopyScheme(url));
  if (!scheme || CFStringCompare(scheme, CFSTR("file"), kCFCompareCaseInsensitive) != kCFCompareEqualTo)
    return std::string();
  std::vector<UInt8> buffer(PATH_MAX * 4);
  // Resolves against the base before taking the path.
  if (!CFURLGetFileSystemRepresentation(url, TRUE, buffer.data(), static_cast<CFIndex>(buffer.size())))
    return std::string();
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

}  // namespace

CFDataRef CFURLCreateBookmarkData(CFAllocatorRef allocator, CFURLRef url, CFURLBookmarkCreationOptions, CFArrayRef,
                                  CFURLRef, CFErrorRef* error) {
  // Creation options, resource properties and the relative URL are not used.
  if (error) *error = nullptr;
  const std::string path = FilePathOf(url);
  if (path.empty()) {
    SetPOSIXError(error, EINVAL);
    return nullptr;
  }
  // Only the item's existence is checked.
  if (::access(path.c_str(), F_OK) != 0) {
    SetPOSIXError(error, ENOENT);
    return nullptr;
  }
  // The absolute form is stored, so resolving needs no base.
  auto absolute = CFRef<CFURLRef>::Adopt(CFURLCopyAbsoluteURL(url));
  CFStringRef text = absolute ? CFURLGetString(absolute) : nullptr;
  if (text == nullptr) {
    SetPOSIXError(error, EINVAL);
    return nullptr;
  }
  const CFIndex length = CFStringGetLength(text);
  CFIndex used = 0;
  // The first call only measures the UTF-8 length; the second fills the bytes after the prefix.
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
  // Stale is never reported.
  if (isStale) *isStale = FALSE;
  // The data must be longer than the prefix, so at least one URL byte follows it.
  if (bookmark == nullptr || CFGetTypeID(bookmark) != CFDataGetTypeID() ||
      static_cast<size_t>(CFDataGetLength(bookmark)) <= kBookmarkMagicLength ||
      std::memcmp(CFDataGetBytePtr(bookmark), kBookmarkMagic, kBookmarkMagicLength) != 0) {
    SetPOSIXError(error, EINVAL);
    return nullptr;
  }
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(
      CFURLCreateWithBytes(allocator, CFDataGetBytePtr(bookmark) + kBookmarkMagicLength,
                           CFDataGetLength(bookmark) - static_cast<CFIndex>(kBookmarkMagicLength),
                           kCFStringEncodingUTF8, nullptr));
  const std::string path = FilePathOf(url);
  // A file that no longer exists reports ENOENT.
  if (path.empty() || ::access(path.c_str(), F_OK) != 0) {
    SetPOSIXError(error, path.empty() ? EINVAL : ENOENT);
    return nullptr;
  }
  return url.release();
}

// True exactly when the URL yields a file-system path; nothing else is granted or recorded.
Boolean CFURLStartAccessingSecurityScopedResource(CFURLRef url) { return !FilePathOf(url).empty(); }

void CFURLStopAccessingSecurityScopedResource(CFURLRef) {}
