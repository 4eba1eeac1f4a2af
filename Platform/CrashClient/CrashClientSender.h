#pragma once
// The crash-report client's transport: one worker thread that POSTs queued bodies with
// libcurl, one at a time, in order. Only http and https URLs are accepted; TLS peers are
// verified (system store, or CURL_CA_BUNDLE). A job may name a file that is removed once
// the server has answered 2xx.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CrashClientSender {
 public:
  struct Job {
    std::string url;
    std::string body;
    std::string secret;           // sent as the "X-App-Secret" header
    std::string removeOnSuccess;  // file removed after a 2xx answer
    std::function<std::string()> makeBody;  // when set, builds the body on the worker
  };

  CrashClientSender();
  ~CrashClientSender();  // sends nothing more, waits for the job in progress
  CrashClientSender(const CrashClientSender&) = delete;
  CrashClientSender& operator=(const CrashClientSender&) = delete;

  // False when the URL is not http(s).
  bool enqueue(Job job);
  // Waits until every queued job has finished; false when timeoutMs passed first.
  bool flush(int timeoutMs);
  // HTTP status of the last finished job (0 when it failed to connect).
  long lastStatus() const;

  static bool isAcceptedUrl(const std::string& url);

 private:
  void run();
  long post(const Job& job, const std::string& body) const;

  mutable std::mutex fMutex;
  std::condition_variable fWake;
  std::condition_variable fIdle;
  std::deque<Job> fQueue;
  bool fBusy = false;
  bool fStop = false;
  long fLastStatus = 0;
  std::thread fThread;
};
