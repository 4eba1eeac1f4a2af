#pragma once
// Values the crash-report and analytics client hands to and takes from its users.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One crash found on disk from an earlier run of the process.
struct CrashClientReport {
  std::string reportId;          // file stem of the pending report
  int64_t errorTimeMs = 0;       // Unix time of the crash, milliseconds
  int signal = 0;                // 0: uncaught exception ended the process
  int processId = 0;
  std::string exceptionType;     // last exception thrown on the crashing thread, when known
  std::vector<std::string> backtrace;
  std::vector<std::string> throwBacktrace;
};

struct CrashClientAttachment {
  std::string fileName;
  std::string data;
  std::string contentType;
  bool text = false;  // a text attachment (UTF-8); otherwise binary
};

// The user's answer to sending the pending reports.
enum class CrashClientUserConfirmation { kDontSend = 0, kSend = 1 };

// Asked per pending report, after the user-confirmation handler has returned.
class CrashClientDelegate {
 public:
  virtual ~CrashClientDelegate() = default;
  virtual bool shouldProcessErrorReport(const CrashClientReport& report) = 0;
  virtual std::vector<CrashClientAttachment> attachmentsForErrorReport(const CrashClientReport& report) = 0;
};

typedef std::vector<std::pair<std::string, std::string>> CrashClientProperties;
