/*
 * Answers the crash client's delegate calls: every report is processed, and each one gets two
 * attachments that share a name stem built from the product name and the report's crash time.
 */
#include "CrashManagerDelegate.h"

#include <QDateTime>

#include "CrashReportController.h"

bool CrashManagerDelegate::shouldProcessErrorReport(const CrashClientReport&) { return true; }

std::vector<CrashClientAttachment> CrashManagerDelegate::attachmentsForErrorReport(const CrashClientReport& report) {
  const CrashReportController& controller = CrashReportController::instance();
  // The crash time comes in milliseconds since the epoch and is turned into local time, so both
  // files share this stem and differ only by extension.
  const QString base =
      controller.createFilePathWithoutExtension(QDateTime::fromMSecsSinceEpoch(report.errorTimeMs).toLocalTime());
  const QByteArray log = controller.logFileData();
  const QByteArray info = controller.userInfoData();
  std::vector<CrashClientAttachment> attachments(2);
  attachments[0].fileName = (base + ".log").toStdString();
  attachments[0].data.assign(log.constData(), static_cast<size_t>(log.size()));
  // The log goes out as raw bytes; the information text below is marked as text instead.
  attachments[0].contentType = "application/octet-stream";
  attachments[1].fileName = (base + ".txt").toStdString();
  attachments[1].data = QString::fromUtf8(info).toStdString();
  attachments[1].contentType = "text/plain";
  attachments[1].text = true;
  return attachments;
}
