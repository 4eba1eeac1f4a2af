/*
 * Turns a failed install step into a sentence for a row (translated) or a log line (English) from
 * the same data. A table gives translatable words for a few errno values, and network() picks a
 * text for each HTTP failure cause, with the bound in seconds where one applies. sentence() chains
 * three parts, each joined by the translatable "%1: %2": the reason's own filled text, then its
 * cause's sentence (recursively), then its system error. fill() substitutes in a single pass, so
 * text that comes from an argument is never scanned again.
 */
#include "AMInstallReason.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "VelmQtStringUtils.h"

namespace {

struct SystemErrorText {
  int sysError;
  const char* text;
};

// Searched in order by systemErrorWords, and the first match wins. EACCES and EPERM share their
// words, as do ENOENT and ENOTDIR, so a row cannot tell those pairs apart.
const SystemErrorText kSystemErrors[] = {
    {ENOSPC, QT_TRANSLATE_NOOP("AMInstallReason", "the disk is full")},
    {EDQUOT, QT_TRANSLATE_NOOP("AMInstallReason", "the disk quota is used up")},
    {EROFS, QT_TRANSLATE_NOOP("AMInstallReason", "the file system is read-only")},
    {EACCES, QT_TRANSLATE_NOOP("AMInstallReason", "permission denied")},
    {EPERM, QT_TRANSLATE_NOOP("AMInstallReason", "permission denied")},
    {EFBIG, QT_TRANSLATE_NOOP("AMInstallReason", "the file is larger than the system allows")},
    {ENOENT, QT_TRANSLATE_NOOP("AMInstallReason", "the folder does not exist")},
    {ENOTDIR, QT_TRANSLATE_NOOP("AMInstallReason", "the folder does not exist")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("AMInstallReason", "the file name is too long")},
};

// The joiner is itself translatable, so a language can change the separator or the order of the
// two parts.
const char* const kJoined = QT_TRANSLATE_NOOP("AMInstallReason", "%1: %2");

// Untranslated text is the catalogue's English source, read as Latin-1.
QString Text(const char* text, bool translated) {
  return translated ? AMInstallReason::tr(text) : QString::fromLatin1(text);
}

}  // namespace

QString AMInstallReason::systemErrorWords(int sysError, bool translated) {
  for (const SystemErrorText& known : kSystemErrors) {
    if (known.sysError == sysError) return Text(known.text, translated);
  }
  // The C library's words are English: a row says the number, the log the words.
  if (translated) return tr("the system's error %1").arg(sysError);
  return QString::fromLocal8Bit(std::strerror(sysError));
}

// Scans left to right and appends each argument without rescanning it, so {"a%2", "b"} in "%1: %2"
// gives "a%2: b". "%0", a lone '%' and a number beyond the arguments stay literal.
QString AMInstallReason::fill(const QString& text, const QStringList& arguments) {
  QString filled;
  filled.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('%')) {
      // %1 to %99, as QString::arg reads them.
      qsizetype end = i + 1;
      // With no digit, number stays 0 and fails the range check, so the '%' is copied as is. Only
      // two digits are read: "%123" with twelve or more arguments takes argument 12 and leaves
      // "3".
      int number = 0;
      while (end < text.size() && end < i + 3 && text[end].isDigit()) number = number * 10 + text[end++].digitValue();
      if (number >= 1 && number <= arguments.size()) {
        filled += arguments[number - 1];
        // The loop's ++i then resumes just past the digits. When the number is out of range, the
        // digits are instead copied one by one by later passes.
        i = end - 1;
        continue;
      }
    }
    filled += text[i];
  }
  return filled;
}

// An empty cause leaves the copy's existing cause in place. The cause is held as a shared const
// value, so copies of a reason share one chain.
AMInstallReason AMInstallReason::because(const AMInstallReason& cause) const {
  AMInstallReason reason = *this;
  if (!cause.isEmpty()) reason.fCause = std::make_shared<const AMInstallReason>(cause);
  return reason;
}

AMInstallReason AMInstallReason::stalled(qint64 ms) {
  return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service sent no data for %1 s"),
                         {VelmHttpFailure::seconds(static_cast<int>(ms))});
}

// ms / 1000 floors the time, and the max keeps it at least 1: 1500 bytes in 800 ms reads "1500
// bytes in 1 s".
AMInstallReason AMInstallReason::slow(qint64 bytes, qint64 ms) {
  // In whole seconds: the window as measured passes the one set by a poll's few milliseconds.
  return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service sent only %1 bytes in %2 s"),
                         {QString::number(bytes), QString::number(std::max<qint64>(1, ms / 1000))});
}

AMInstallReason AMInstallReason::network(const VelmHttpFailure& failure) {
  using F = VelmHttpFailure;
  // Computed once, but only the four timeout texts use it.
  const QString seconds = F::seconds(failure.boundMs);
  switch (failure.cause) {
    // These give an empty reason, so because() will not attach it and sentence() yields an empty
    // string.
    case F::kNone:
    case F::kCancelled:
      return AMInstallReason();
    case F::kHostNotFound:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service's host name could not be resolved"));
    case F::kRefused:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service refused the connection"));
    case F::kNoRoute:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "there is no route to the service"));
    case F::kReset:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the connection to the service was reset"));
    case F::kClosed:
      return AMInstallReason(
          QT_TRANSLATE_NOOP("AMInstallReason", "the service closed the connection without a reply"));
    case F::kCutOff:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason",
                                               "the service closed the connection before the whole reply had come"));
    case F::kConnectTimeout:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "no connection to the service within %1 s"),
                             {seconds});
    case F::kHandshakeTimeout:
      return AMInstallReason(
          QT_TRANSLATE_NOOP("AMInstallReason", "the secure connection (TLS handshake) did not finish within %1 s"),
          {seconds});
    // What to do about each is the user's; the administrator's remedy is in the log.
    case F::kUntrusted:
      return AMInstallReason(QT_TRANSLATE_NOOP(
          "AMInstallReason",
          "the service's certificate is not trusted (ask your administrator to trust the authority that issued it)"));
    case F::kNameMismatch:
      return AMInstallReason(QT_TRANSLATE_NOOP(
          "AMInstallReason",
          "the service's certificate is for another host name (check the service's address, or ask its "
          "administrator)"));
    case F::kExpired:
      return AMInstallReason(QT_TRANSLATE_NOOP(
          "AMInstallReason", "the service's certificate has expired (check this computer's date and time)"));
    case F::kNotYetValid:
      return AMInstallReason(QT_TRANSLATE_NOOP(
          "AMInstallReason", "the service's certificate is not yet valid (check this computer's date and time)"));
    case F::kTrustUnreadable:
      return AMInstallReason(QT_TRANSLATE_NOOP(
          "AMInstallReason", "the certificates to trust that were set for this computer could not be read"));
    case F::kMalformed:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service sent a malformed reply"));
    case F::kHeadersTooLarge:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service's reply headers were too large"));
    case F::kHandshakeFailed:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the secure connection (TLS handshake) failed"));
    case F::kFirstByteTimeout:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service did not answer within %1 s"), {seconds});
    case F::kTotalTimeout:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the service's reply did not end within %1 s"),
                             {seconds});
    case F::kTooLarge:
      return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the reply was larger than allowed"));
    // kOther leaves the switch for the generic text, which shows only the failure's numeric code.
    case F::kOther:
      break;
  }
  // libcurl's own text is English: the log has it.
  return AMInstallReason(QT_TRANSLATE_NOOP("AMInstallReason", "the transfer failed (error %1)"),
                         {QString::number(failure.code)});
}

QString AMInstallReason::words(bool translated) const { return sentence(translated, false); }

// The log always takes the untranslated text, whatever the row's language.
QString AMInstallReason::logWords() const { return sentence(false, true); }

// Order is own text, then cause, then own system error. For example, "the download failed %1
// times" with {"5"}, cause "refused" and ENOSPC gives "the download failed 5 times: the service
// refused the connection: the disk is full".
QString AMInstallReason::sentence(bool translated, bool forLog) const {
  QString sentence;
  if (fText) {
    QStringList arguments = fArguments;
    if (forLog) {
      // Only the arguments pass through logText; the catalogue text itself is left unchanged.
      for (QString& argument : arguments) argument = QString::fromUtf8(VelmQtStringUtils::logText(argument));
    }
    sentence = fill(Text(fText, translated), arguments);
  }
  if (fCause) {
    const QString cause = fCause->sentence(translated, forLog);
    // A reason with no text of its own, such as one from system() with a cause, says the cause
    // alone, with no leading separator.
    sentence = sentence.isEmpty() ? cause : fill(Text(kJoined, translated), {sentence, cause});
  }
  // A zero means no system error was recorded, so nothing is appended.
  if (fSysError == 0) return sentence;
  const QString system = systemErrorWords(fSysError, translated);
  return sentence.isEmpty() ? system : fill(Text(kJoined, translated), {sentence, system});
}
