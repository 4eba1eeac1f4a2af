#include "AMInstallReason.h"

#include <cerrno>
#include <cstring>

namespace {

struct SystemErrorText {
  int sysError;
  const char* text;
};

const SystemErrorText kSystemErrors[] = {
    {ENOSPC, QT_TRANSLATE_NOOP("AMInstallReason", "the disk is full")},
    {EDQUOT, QT_TRANSLATE_NOOP("AMInstallReason", "the disk quota is used up")},
    {EROFS, QT_TRANSLATE_NOOP("AMInstallReason", "the file system is read-only")},
    {EACCES, QT_TRANSLATE_NOOP("AMInstallReason", "permission denied")},
    {EPERM, QT_TRANSLATE_NOOP("AMInstallReason", "permission denied")},
    {EFBIG, QT_TRANSLATE_NOOP("AMInstallReason", "the file is larger than the system allows")},
};

const char* const kJoined = QT_TRANSLATE_NOOP("AMInstallReason", "%1: %2");

QString Text(const char* text, bool translated) {
  return translated ? AMInstallReason::tr(text) : QString::fromLatin1(text);
}

}  // namespace

QString AMInstallReason::systemErrorWords(int sysError, bool translated) {
  for (const SystemErrorText& known : kSystemErrors) {
    if (known.sysError == sysError) return Text(known.text, translated);
  }
  return QString::fromLocal8Bit(std::strerror(sysError));
}

QString AMInstallReason::words(bool translated) const {
  QString sentence;
  if (fText) {
    sentence = Text(fText, translated);
    for (const QString& argument : fArguments) sentence = sentence.arg(argument);
  }
  if (fSysError == 0) return sentence;
  const QString system = systemErrorWords(fSysError, translated);
  return sentence.isEmpty() ? system : Text(kJoined, translated).arg(sentence, system);
}
