/*
 * Keeps one process-wide crash and event reporter whose settings are all read and written under
 * fMutex. configure and a reports folder must be set before startCrashService. That call installs
 * capture and hands pending reports to processPendingReports, on the main-thread dispatcher when
 * one is set. processPendingReports asks the confirmation handler and the delegate before it
 * deletes each report's file or queues it on fSender. Events are queued by trackEvent, up to a
 * cap, and sent in batches once startAnalyticsService has run. encodeReport and encodeEvents build
 * protobuf-c messages whose string fields point into the caller's strings.
 */
#include "CrashClient.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "CrashClientCapture.h"
#include "CrashClient/CrashClientReport.pb-c.h"

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// protobuf-c keeps char* fields; these point into std::strings that outlive the packing.
char* Chars(const std::string& text) { return const_cast<char*>(text.c_str()); }

// The buffer is sized to the packed size first and then filled in place, so the pack writes
// exactly out.size() bytes.
std::string Pack(const ProtobufCMessage* message) {
  std::string out(protobuf_c_message_get_packed_size(message), '\0');
  protobuf_c_message_pack(message, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// Trailing slashes are dropped from base so that a base ending in "//" joined with "/crashes"
// still has a single slash before the path.
std::string JoinUrl(const std::string& base, const char* path) {
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + path;
}

}  // namespace

CrashClient::CrashClient() = default;
CrashClient::~CrashClient() = default;

CrashClient& CrashClient::shared() {
  // The instance is allocated once and never deleted, so no destructor runs for it at exit.
  static CrashClient* const client = new CrashClient();
  return *client;
}

bool CrashClient::isConfigured() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fConfigured;
}

void CrashClient::configure(const std::string& appSecret) {
  std::lock_guard<std::mutex> lock(fMutex);
  fSecret = appSecret;
  fConfigured = true;
}

std::string CrashClient::appSecret() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fSecret;
}

bool CrashClient::setServerUrl(const std::string& url) {
  // An empty URL is always accepted and clears the server. A non-empty one that isAcceptedUrl
  // rejects leaves the previous value in place.
  if (!url.empty() && !CrashClientSender::isAcceptedUrl(url)) return false;
  std::lock_guard<std::mutex> lock(fMutex);
  fServerUrl = url;
  return true;
}

std::string CrashClient::serverUrl() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fServerUrl;
}

void CrashClient::setReportsFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(fMutex);
  fReportsFolder = folder;
}

std::string CrashClient::reportsFolder() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fReportsFolder;
}

void CrashClient::setMainThreadDispatcher(Dispatcher dispatcher) {
  std::lock_guard<std::mutex> lock(fMutex);
  fDispatcher = std::move(dispatcher);
}

void CrashClient::setDelegate(CrashClientDelegate* delegate) {
  std::lock_guard<std::mutex> lock(fMutex);
  fDelegate = delegate;
}

void CrashClient::setUserConfirmationHandler(ConfirmationHandler handler) {
  std::lock_guard<std::mutex> lock(fMutex);
  fHandler = std::move(handler);
}

void CrashClient::notifyUserConfirmation(CrashClientUserConfirmation answer) {
  std::lock_guard<std::mutex> lock(fMutex);
  // Stored as an int so that -1, set by processPendingReports, can mean that no answer has been
  // given yet.
  fAnswer = static_cast<int>(answer);
}

void CrashClient::setUserId(const std::string& userId) {
  std::lock_guard<std::mutex> lock(fMutex);
  fUserId = userId;
}

std::string CrashClient::userId() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fUserId;
}

void CrashClient::setCountryCode(const std::string& countryCode) {
  std::lock_guard<std::mutex> lock(fMutex);
  fCountryCode = countryCode;
}

std::string CrashClient::countryCode() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fCountryCode;
}

// The settings are copied under the lock, and capture is installed with the lock released. Fails
// without doing anything when configure has not run or no folder is set.
bool CrashClient::startCrashService() {
  std::string folder;
  Dispatcher dispatcher;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fConfigured || fReportsFolder.empty()) return false;
    folder = fReportsFolder;
    dispatcher = fDispatcher;
  }
  if (!CrashClientCaptureInstall(folder)) return false;
  fCrashStarted.store(true);
  std::vector<CrashClientReport> reports = CrashClientCaptureReadPending(folder);
  if (reports.empty()) return true;
  // The reports are moved into the task, so it owns them even when the dispatcher runs it later.
  auto task = [this, reports = std::move(reports)]() { processPendingReports(reports); };
  if (dispatcher) dispatcher(std::move(task));
  else task();
  return true;
}

std::string CrashClient::reportPath(const CrashClientReport& report) const {
  std::lock_guard<std::mutex> lock(fMutex);
  // The file a report was read from, and is deleted through, is folder/reportId.crash.
  return fReportsFolder + "/" + report.reportId + ".crash";
}

void CrashClient::processPendingReports(const std::vector<CrashClientReport>& reports) {
  ConfirmationHandler handler;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    handler = fHandler;
    // Clears any earlier answer before the handler runs. The handler is called with the lock
    // released, so it may call notifyUserConfirmation, which takes the lock, without deadlock.
    fAnswer = -1;
  }
  // The handler runs first, so that attachments carry what the user entered.
  const bool decision = handler ? handler(reports) : true;
  CrashClientDelegate* delegate;
  std::string url, secret, userId, countryCode;
  bool send;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // An answer given through notifyUserConfirmation overrides the handler's result. With no
    // answer (-1) the handler's result decides, and with no handler either, reports are sent.
    send = fAnswer >= 0 ? fAnswer == static_cast<int>(CrashClientUserConfirmation::kSend) : decision;
    delegate = fDelegate;
    url = fServerUrl;
    secret = fSecret;
    userId = fUserId;
    countryCode = fCountryCode;
  }
  for (const CrashClientReport& report : reports) {
    const std::string path = reportPath(report);
    // The file is deleted when sending is refused, no server is set, or the delegate declines the
    // report. Those reports are never retried.
    if (!send || url.empty() || (delegate != nullptr && !delegate->shouldProcessErrorReport(report))) {
      unlink(path.c_str());
      continue;
    }
    std::vector<CrashClientAttachment> attachments;
    if (delegate != nullptr) attachments = delegate->attachmentsForErrorReport(report);
    CrashClientSender::Job job;
    job.url = JoinUrl(url, "/crashes");
    job.body = encodeReport(report, attachments, userId, countryCode);
    job.secret = secret;
    // A report that cannot be delivered now stays pending for the next start.
    job.removeOnSuccess = path;
    fSender.enqueue(std::move(job));
  }
}

bool CrashClient::startAnalyticsService() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fConfigured) return false;
  }
  // Needs no server URL to start. sendQueuedEvents then simply keeps the events until one is set
  // and another event is tracked.
  fAnalyticsStarted.store(true);
  sendQueuedEvents();
  return true;
}

void CrashClient::trackEvent(const std::string& name) { trackEvent(name, {}); }

void CrashClient::trackEvent(const std::string& name, const CrashClientProperties& properties) {
  // Events with empty names are dropped. Once kMaxQueuedEvents are queued, the oldest is removed
  // before the new one is added.
  if (name.empty()) return;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fEvents.size() >= kMaxQueuedEvents) fEvents.erase(fEvents.begin());
    fEvents.push_back(Event{name, NowMs(), properties});
  }
  if (fAnalyticsStarted.load()) sendQueuedEvents();
}

size_t CrashClient::queuedEventCount() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fEvents.size();
}

void CrashClient::sendQueuedEvents() {
  CrashClientSender::Job job;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    // With no server or nothing queued no job is made, and the events stay in fEvents.
    if (fServerUrl.empty() || fEvents.empty()) return;
    job.url = JoinUrl(fServerUrl, "/events");
    job.secret = fSecret;
    // The batch is taken when the worker gets to it, so that events tracked meanwhile
    // travel together.
    job.makeBody = [this]() {
      std::vector<Event> events;
      std::string userId, countryCode;
      {
        std::lock_guard<std::mutex> inner(fMutex);
        events.swap(fEvents);
        userId = fUserId;
        countryCode = fCountryCode;
      }
      // Gives an empty string when an earlier job's body already took every queued event.
      return events.empty() ? std::string() : encodeEvents(events, userId, countryCode);
    };
  }
  fSender.enqueue(std::move(job));
}

void CrashClient::generateTestCrash() {
  // A report is written only when capture is installed. Restoring the default SIGTRAP action makes
  // raise end the process, and _exit follows with 128 + SIGTRAP (133 where SIGTRAP is 5) in case
  // it returns.
  if (CrashClientCaptureInstalled()) CrashClientCaptureWriteReport(SIGTRAP);
  signal(SIGTRAP, SIG_DFL);
  raise(SIGTRAP);
  _exit(128 + SIGTRAP);
}

bool CrashClient::flush(int timeoutMs) { return fSender.flush(timeoutMs); }

std::string CrashClient::encodeReport(const CrashClientReport& report,
                                      const std::vector<CrashClientAttachment>& attachments,
                                      const std::string& userId, const std::string& countryCode) {
  VelmCrashClient__CrashReport message = VELM_CRASH_CLIENT__CRASH_REPORT__INIT;
  // Every char* field, including those in frames, items and pointers, points into strings and
  // vectors that live until Pack returns at the end of this method.
  message.report_id = Chars(report.reportId);
  message.error_time_ms = report.errorTimeMs;
  message.user_id = Chars(userId);
  message.country_code = Chars(countryCode);
  message.signal = report.signal;
  message.exception_type = Chars(report.exceptionType);
  message.process_id = report.processId;

  std::vector<char*> frames, throwFrames;
  for (const std::string& frame : report.backtrace) frames.push_back(Chars(frame));
  for (const std::string& frame : report.throwBacktrace) throwFrames.push_back(Chars(frame));
  message.n_backtrace = frames.size();
  message.backtrace = frames.data();
  message.n_throw_backtrace = throwFrames.size();
  message.throw_backtrace = throwFrames.data();

  // items is sized before any address is taken, so the pointers kept in pointers are not moved by
  // a reallocation.
  std::vector<VelmCrashClient__Attachment> items(attachments.size());
  std::vector<VelmCrashClient__Attachment*> pointers;
  for (size_t i = 0; i < attachments.size(); ++i) {
    VelmCrashClient__Attachment& item = items[i];
    velm_crash_client__attachment__init(&item);
    item.file_name = Chars(attachments[i].fileName);
    item.data.len = attachments[i].data.size();
    item.data.data = reinterpret_cast<uint8_t*>(const_cast<char*>(attachments[i].data.data()));
    item.content_type = Chars(attachments[i].contentType);
    item.text = attachments[i].text;
    pointers.push_back(&item);
  }
  message.n_attachments = pointers.size();
  message.attachments = pointers.data();
  return Pack(&message.base);
}

std::string CrashClient::encodeEvents(const std::vector<Event>& events, const std::string& userId,
                                      const std::string& countryCode) {
  VelmCrashClient__EventBatch batch = VELM_CRASH_CLIENT__EVENT_BATCH__INIT;
  batch.user_id = Chars(userId);
  batch.country_code = Chars(countryCode);
  size_t propertyCount = 0;
  for (const Event& event : events) propertyCount += event.properties.size();
  std::vector<VelmCrashClient__Event> items(events.size());
  std::vector<VelmCrashClient__Event*> itemPointers;
  // Every event's properties sit in one flat array. Each event points at its own slice of
  // propertyPointers, starting at next. For example, events with 2 and 1 properties give
  // propertyCount 3 and the slices [0,2) and [2,3).
  std::vector<VelmCrashClient__Property> properties(propertyCount);
  std::vector<VelmCrashClient__Property*> propertyPointers(propertyCount);
  size_t next = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    VelmCrashClient__Event& item = items[i];
    velm_crash_client__event__init(&item);
    item.name = Chars(events[i].name);
    item.time_ms = events[i].timeMs;
    item.n_properties = events[i].properties.size();
    item.properties = propertyPointers.data() + next;
    for (const auto& [key, value] : events[i].properties) {
      velm_crash_client__property__init(&properties[next]);
      properties[next].key = Chars(key);
      properties[next].value = Chars(value);
      propertyPointers[next] = &properties[next];
      ++next;
    }
    itemPointers.push_back(&item);
  }
  batch.n_events = itemPointers.size();
  batch.events = itemPointers.data();
  return Pack(&batch.base);
}
