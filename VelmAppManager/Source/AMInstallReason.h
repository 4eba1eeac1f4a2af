#pragma once
// Why a step of the install engine failed, in words: a translatable text (context
// "AMInstallReason") with its arguments and, when the system gave one, the error number of
// the failed call (a write, a rename, a start). The row shows it in the user's language,
// the log line in English, beside the failure's code.
//
// A value: copied across threads (under the owner's lock). Holds no lock.
#include <QCoreApplication>
#include <QString>
#include <QStringList>

class AMInstallReason {
  Q_DECLARE_TR_FUNCTIONS(AMInstallReason)

 public:
  AMInstallReason() = default;
  explicit AMInstallReason(const char* text, QStringList arguments = {}, int sysError = 0)
      : fText(text), fArguments(std::move(arguments)), fSysError(sysError) {}
  // The system's error alone.
  static AMInstallReason system(int sysError) { return AMInstallReason(nullptr, {}, sysError); }

  bool isEmpty() const { return fText == nullptr && fSysError == 0; }
  int sysError() const { return fSysError; }
  // The sentence, with the system's error after it ("...: the disk is full").
  QString words(bool translated) const;
  // The words of an errno value: ENOSPC, EROFS, EACCES, EPERM, EDQUOT and EFBIG in the
  // user's language, others as the C library says them.
  static QString systemErrorWords(int sysError, bool translated);

 private:
  const char* fText = nullptr;  // a QT_TRANSLATE_NOOP text, or null
  QStringList fArguments;
  int fSysError = 0;
};
