// Parsing: the parts of a URL string, dot segments and path components.
#include "CFURLObject.h"

namespace cf::url {

bool URLParts::Parse(std::string_view text) {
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
    // find('/') gives npos when there is no slash, so any colon in a slash-free relative path
    // rejects it.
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
    // The fragment runs to the end of the text, so a second '#' fails validation.
    fragment = {i + 1, text.size() - i - 1, true};
    if (!Valid(text, fragment, "/?")) return false;
  }
  return true;
}

// An escape needs both hex digits inside the span, and NUL is never accepted. With pchar false the
// base set is only unreserved characters and sub-delims, so ':' and '@' count only when extra
// lists them.
bool URLParts::Valid(std::string_view text, Span span, const char* extra, bool pchar) {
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

bool URLParts::ParseAuthority(std::string_view text, size_t start, size_t end) {
  size_t hostStart = start;
  // The last '@' ends the user info and its first ':' splits user from password: "u:p@h:80" gives
  // user "u", password "p", host "h" and port "80". User info is checked without '@', so an
  // earlier '@' fails.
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
  // A bracketed host keeps its brackets in the host span, and only the text between them is
  // checked, with ':' allowed: "[::1]:8080" gives host "[::1]" and port "8080".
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
    // Text after ']' must start with ':'. The port may be empty but may hold only digits.
    if (text[hostEnd] != ':') return false;
    port = {hostEnd + 1, end - hostEnd - 1, true};
    for (size_t k = port.pos; k < end; ++k)
      if (!IsDigit(text[k])) return false;
  }
  return true;
}

std::string URLPieces::Compose() const {
  std::string out;
  if (scheme) out += *scheme + ":";
  if (authority) out += "//" + *authority;
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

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
      // "/.." drops the last segment already in out, together with its slash: "/a/b/../c" leaves
      // "/a" and then appends "/c", giving "/a/c".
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

// Trailing slashes are skipped first, so "/a/b/" gives start 3 and end 4 ("b"), while "/" and ""
// give 0 and 0.
ComponentSpan LastComponent(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const size_t slash = path.substr(0, end).rfind('/');
  return {slash == std::string_view::npos ? 0 : slash + 1, end};
}

}  // namespace cf::url
