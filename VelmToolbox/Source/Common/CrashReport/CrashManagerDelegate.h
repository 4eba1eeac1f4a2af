#pragma once
// The client's crash delegate: processes every pending report and attaches the product's
// log and the user and system information text.
#include "CrashClient/CrashClientTypes.h"

class CrashManagerDelegate : public CrashClientDelegate {
 public:
  bool shouldProcessErrorReport(const CrashClientReport& report) override;
  std::vector<CrashClientAttachment> attachmentsForErrorReport(const CrashClientReport& report) override;
};
