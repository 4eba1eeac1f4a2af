#pragma once
// The crash-report and usage-analytics client. Configured with an application secret and a
// server URL, it captures crashes into a reports folder, and on a later start hands the
// pending reports to a user-confirmation handler and a delegate (both run through the main
// thread dispatcher, the handler first), encodes the confirmed reports with their
// attachments as protobuf messages and POSTs them to "<server>/crashes"; analytics events
// with text properties are POSTed in batches to "<server>/events" once the analytics service
// has started (events tracked before that wait in a bounded queue).
//
// One process-wide instance (shared()); further instances serve tests. Thread-safe.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CrashClientSender.h"
#include "CrashClientTypes.h"

class CrashClient {
 public:
  typedef std::function<void(std::function<void()>)> Dispatcher;
  typedef std::function<bool(const std::vector<CrashClientReport>&)> ConfirmationHandler;

  static constexpr size_t kMaxQueuedEvents = 1000;

  CrashClient();
  ~CrashClient();
  CrashClient(const CrashClient&) = delete;
  CrashClient& operator=(const CrashClient&) = delete;

  // Made on first use, kept for the life of the process.
  static CrashClient& shared();

  bool isConfigured() const;
  void configure(const std::string& appSecret);
  std::string appSecret() const;

  // Base URL of the service; false (and no change) unless it is http or https. Empty turns
  // sending off: confirmed reports are then dropped and events are not sent.
  bool setServerUrl(const std::string& url);
  std::string serverUrl() const;
  // Where crashes are written and pending reports are read.
  void setReportsFolder(const std::string& folder);
  std::string reportsFolder() const;

  // Runs a task on the application's main thread, later. Without one, tasks run at once on
  // the caller's thread.
  void setMainThreadDispatcher(Dispatcher dispatcher);
  // Borrowed; must outlive the client's use of it.
  void setDelegate(CrashClientDelegate* delegate);
  void setUserConfirmationHandler(ConfirmationHandler handler);
  // Called by the confirmation handler with the user's answer.
  void notifyUserConfirmation(CrashClientUserConfirmation answer);

  // Installs crash capture and schedules the pending reports; false when not configured
  // or the reports folder cannot be made.
  bool startCrashService();
  bool crashServiceStarted() const { return fCrashStarted.load(); }
  // Starts sending events, the queued ones first; false when not configured.
  bool startAnalyticsService();
  bool analyticsServiceStarted() const { return fAnalyticsStarted.load(); }

  void setUserId(const std::string& userId);
  std::string userId() const;
  void setCountryCode(const std::string& countryCode);
  std::string countryCode() const;

  void trackEvent(const std::string& name);
  void trackEvent(const std::string& name, const CrashClientProperties& properties);
  // Events waiting to be sent.
  size_t queuedEventCount() const;

  // Writes a report as a crash would and ends the process with SIGTRAP.
  [[noreturn]] void generateTestCrash();

  // Waits until everything handed to the transport has been sent or has failed.
  bool flush(int timeoutMs);
  long lastHttpStatus() const { return fSender.lastStatus(); }

  // Encodings of the wire messages.
  static std::string encodeReport(const CrashClientReport& report, const std::vector<CrashClientAttachment>& attachments,
                                  const std::string& userId, const std::string& countryCode);
  struct Event {
    std::string name;
    int64_t timeMs = 0;
    CrashClientProperties properties;
  };
  static std::string encodeEvents(const std::vector<Event>& events, const std::string& userId,
                                  const std::string& countryCode);

 private:
  void processPendingReports(const std::vector<CrashClientReport>& reports);
  void sendQueuedEvents();
  std::string reportPath(const CrashClientReport& report) const;

  mutable std::mutex fMutex;
  std::string fSecret;
  bool fConfigured = false;
  std::string fServerUrl;
  std::string fReportsFolder;
  std::string fUserId;
  std::string fCountryCode;
  Dispatcher fDispatcher;
  CrashClientDelegate* fDelegate = nullptr;
  ConfirmationHandler fHandler;
  int fAnswer = -1;  // -1: not told; else a CrashClientUserConfirmation
  std::vector<Event> fEvents;
  std::atomic<bool> fCrashStarted{false};
  std::atomic<bool> fAnalyticsStarted{false};
  CrashClientSender fSender;
};
