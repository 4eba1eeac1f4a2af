#pragma once
// Why a step of the install engine failed, in words: a translatable text (context
// "AMInstallReason") with its arguments and, when the system gave one, the error number of
// the failed call (a write, a rename, a start). The row shows it in the user's language,
// the log line in English, beside the failure's code. The arguments fill the text's %1,
// %2, ... in one pass: an argument that holds "%1" (a catalogue name) stays as it is. A
// reason may have a cause, said after it ("the download failed 5 times: the service
// refused the connection").
//
// A value: copied across threads (under the owner's lock). Holds no lock.
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

#include "VelmHttpFailure.h"

class AMInstallReason {
  Q_DECLARE_TR_FUNCTIONS(AMInstallReason)

 public:
  AMInstallReason() = default;
  explicit AMInstallReason(const char* text, QStringList arguments = {}, int sysError = 0)
      : fText(text), fArguments(std::move(arguments)), fSysError(sysError) {}
  // The system's error alone.
  static AMInstallReason system(int sysError) { return AMInstallReason(nullptr, {}, sysError); }
  // Why a transfer or a call to the service failed, in words: refused, reset, no route, a
  // certificate not trusted, for another host, expired or not yet valid (each with what a
  // user can do), a TLS handshake not finished, a malformed reply, the bound that passed;
  // never libcurl's English text. Empty for no failure and for a cancel.
  static AMInstallReason network(const VelmHttpFailure& failure);
  // A download that received nothing for ms and was stopped.
  static AMInstallReason stalled(qint64 ms);
  // A download that received only bytes in ms, under the least rate, and was stopped.
  static AMInstallReason slow(qint64 bytes, qint64 ms);
  // This reason with cause said after it.
  AMInstallReason because(const AMInstallReason& cause) const;
  // text with its %1, %2, ... filled from arguments in one pass.
  static QString fill(const QString& text, const QStringList& arguments);

  bool isEmpty() const { return fText == nullptr && fSysError == 0 && !fCause; }
  int sysError() const { return fSysError; }
  // The sentence, with the system's error after it ("...: the disk is full").
  QString words(bool translated) const;
  // The English sentence for a log line: each argument (a catalogue's name or address, a
  // path) written by VelmQtStringUtils::logText.
  QString logWords() const;
  // The words of an errno value: ENOSPC, EROFS, EACCES, EPERM, EDQUOT, EFBIG, ENOENT,
  // ENOTDIR and ENAMETOOLONG in the user's language; others as the C library says them in the log, by their
  // number on a row.
  static QString systemErrorWords(int sysError, bool translated);

 private:
  QString sentence(bool translated, bool forLog) const;

  const char* fText = nullptr;  // a QT_TRANSLATE_NOOP text, or null
  QStringList fArguments;
  int fSysError = 0;
  std::shared_ptr<const AMInstallReason> fCause;  // never changed once made
};
