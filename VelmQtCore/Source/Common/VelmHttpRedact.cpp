/*
 * Replaces secret values in log text and keeps its shape. Header blocks are split into lines, and
 * each line's name is tested with VelmHttpIsSecretName. Request and status lines, like body text,
 * go through two regular-expression passes: first over JSON members, then over form fields of the
 * text the first pass produced.
 */
#include "VelmHttpRedact.h"

#include <QRegularExpression>
#include <QStringList>

const QString kVelmHttpRedacted = QStringLiteral("<redacted>");

namespace {

// Name fragments that mark a secret, compared without case and ignoring '-' and '_'.
const char* const kSecretFragments[] = {"authorization", "cookie", "token", "session", "passw",
                                        "secret", "apikey", "credential"};
// Short names that are secrets only as a whole ("auth" but not "author").
const char* const kSecretNames[] = {"auth", "pass", "pwd"};

// "Authorization: Bearer abc" keeps "Bearer"; "Cookie: a=b" keeps nothing.
const char* const kSchemeHeaders[] = {"authorization", "proxyauthorization"};

// Lower-cased with '-' and '_' dropped, so "X-Api_Key" becomes "xapikey" and matches the "apikey"
// fragment.
QString Squeeze(const QString& name) {
  QString squeezed = name.toLower();
  squeezed.remove(QLatin1Char('-'));
  squeezed.remove(QLatin1Char('_'));
  return squeezed;
}

QString RedactHeaderLine(const QString& line) {
  const qsizetype colon = line.indexOf(QLatin1Char(':'));
  // A colon at index 0 (a line starting with ':') is handled like a line with no colon.
  if (colon <= 0) {
    // A request line ("GET /path?token=... HTTP/1.1") or a status line.
    return VelmHttpRedactBody(line);
  }
  const QString name = line.left(colon);
  if (name.contains(QLatin1Char(' '))) return VelmHttpRedactBody(line);
  // A line with a harmless name comes back unchanged; a redacted line is rebuilt as the name, ": "
  // and the new value.
  if (!VelmHttpIsSecretName(name)) return line;
  const QString squeezed = Squeeze(name);
  for (const char* schemeHeader : kSchemeHeaders) {
    if (squeezed == QLatin1String(schemeHeader)) {
      // The value is trimmed first. A value with no inner space, such as "Authorization: abc",
      // falls through to full redaction below.
      const QString value = line.mid(colon + 1).trimmed();
      const qsizetype space = value.indexOf(QLatin1Char(' '));
      if (space > 0) return name + QStringLiteral(": ") + value.left(space) + QLatin1Char(' ') + kVelmHttpRedacted;
    }
  }
  return name + QStringLiteral(": ") + kVelmHttpRedacted;
}

}  // namespace

bool VelmHttpIsSecretName(const QString& name) {
  const QString squeezed = Squeeze(name);
  // Fragments match anywhere in the squeezed name ("Set-Cookie" becomes "setcookie"), and short
  // names match only exactly, so "X-Auth" squeezes to "xauth" and is not a secret.
  for (const char* fragment : kSecretFragments) {
    if (squeezed.contains(QLatin1String(fragment))) return true;
  }
  for (const char* secretName : kSecretNames) {
    if (squeezed == QLatin1String(secretName)) return true;
  }
  return false;
}

QString VelmHttpRedactHeaderLines(const QString& lines) {
  QString result;
  result.reserve(lines.size());
  qsizetype start = 0;
  while (start < lines.size()) {
    qsizetype end = lines.indexOf(QLatin1Char('\n'), start);
    const qsizetype next = end < 0 ? lines.size() : end + 1;
    if (end < 0) end = lines.size();
    qsizetype contentEnd = end;
    // Each line's end is cut off before redaction and copied back unchanged: "A: b\r\nCookie: x"
    // gives "A: b\r\nCookie: <redacted>", and a last line without '\n' gets no end added.
    if (contentEnd > start && lines.at(contentEnd - 1) == QLatin1Char('\r')) --contentEnd;
    result += RedactHeaderLine(lines.mid(start, contentEnd - start));
    result += lines.mid(contentEnd, next - contentEnd);
    start = next;
  }
  return result;
}

QString VelmHttpRedactBody(const QString& text) {
  // JSON members: "name" : "value" or "name" : bare-value.
  static const QRegularExpression jsonMember(
      QLatin1String(R"re(("([^"\\]{1,64})"\s*:\s*)("(?:[^"\\]|\\.)*"|[^\s,}\]"]+))re"));
  // Form fields: name=value, after the start, '?', '&', ';' or a blank.
  static const QRegularExpression formField(QLatin1String(R"re((^|[?&;\s])([A-Za-z0-9_.\-]{1,64})=([^&;\s]*))re"));

  QString result;
  qsizetype last = 0;
  for (auto it = jsonMember.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Only the value span (group 3) is rewritten, and a quoted value keeps its quotes:
    // {"token":"abc","n":1} becomes {"token":"<redacted>","n":1}.
    if (!VelmHttpIsSecretName(m.captured(2))) continue;
    result += QStringView(text).mid(last, m.capturedStart(3) - last);
    result += m.captured(3).startsWith(QLatin1Char('"')) ? QLatin1Char('"') + kVelmHttpRedacted + QLatin1Char('"')
                                                          : kVelmHttpRedacted;
    last = m.capturedEnd(3);
  }
  result += QStringView(text).mid(last);

  QString out;
  last = 0;
  // The delimiter caught by group 1 is copied along with the text before the value, so
  // "a=1&password=xyz" becomes "a=1&password=<redacted>".
  for (auto it = formField.globalMatch(result); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Empty values, as in "token=&a=1", are left as they are.
    if (!VelmHttpIsSecretName(m.captured(2)) || m.capturedLength(3) == 0) continue;
    out += QStringView(result).mid(last, m.capturedStart(3) - last);
    out += kVelmHttpRedacted;
    last = m.capturedEnd(3);
  }
  out += QStringView(result).mid(last);
  return out;
}
