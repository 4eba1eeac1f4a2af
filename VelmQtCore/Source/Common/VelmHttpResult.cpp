#include "VelmHttpResult.h"

#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include "VelmCore/VelmLog.h"
#include "VelmQtStringUtils.h"

bool VelmHttpResult::success() const { return error == 0 && httpCode == 200; }

QString VelmHttpResult::toString() const {
  return QStringLiteral("Code: %1 Error: %2 Msg: %3").arg(QString::number(httpCode), QString::number(error), message);
}

void VelmHttpResult::log(LogLevelType level, const QString& prefix) const {
  if (success()) return;
  // The message is the server's: escaped, so that the entry stays one line.
  const QString text = prefix + QStringLiteral(" - ") +
                       QStringLiteral("Code: %1 Error: %2 Msg: %3")
                           .arg(QString::number(httpCode), QString::number(error),
                                QString::fromUtf8(VelmQtStringUtils::logText(message)));
  const auto string = CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(text));
  // The text is an argument, never the format: it holds what a server sent.
  if (string) VelmLogWithParams(level, CFSTR("Syncing"), 0, CFSTR("%@"), string.get());
}
