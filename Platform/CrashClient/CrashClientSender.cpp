/*
 * Runs one worker thread per sender, which takes jobs from fQueue in order and POSTs each one with
 * a fresh libcurl handle. enqueue and the destructor signal fWake. run signals fIdle once the
 * queue drains, which is what flush waits for. The worker builds the body, calling makeBody when
 * it is set. It skips the POST for an empty body, deletes removeOnSuccess after a 2xx answer and
 * records the status. curl_global_init runs once per process, when the first sender is built.
 */
#include "CrashClientSender.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace {

// OpenSSL is started as the program loads, before libcurl or anything else starts it, and
// without its exit clean-up, which exit() would run while a finished thread's OpenSSL
// thread-exit handler may still take the locks it frees. What OpenSSL keeps stays reachable
// from its static storage until the process ends.
[[maybe_unused]] const bool kOpenSslWithoutExitCleanUp = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

std::once_flag sCurlOnce;

// Takes the whole response body unread; returning the full size keeps libcurl from treating the
// transfer as failed.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

CrashClientSender::CrashClientSender() {
  std::call_once(sCurlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  fThread = std::thread(&CrashClientSender::run, this);
}

CrashClientSender::~CrashClientSender() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fStop = true;
    // Queued jobs are dropped unsent; join then waits for a POST in progress, bounded by the curl
    // timeouts.
    fQueue.clear();
  }
  fWake.notify_all();
  fThread.join();
}

bool CrashClientSender::isAcceptedUrl(const std::string& url) {
  return (StartsWithNoCase(url, "http://") && url.size() > 7) || (StartsWithNoCase(url, "https://") && url.size() > 8);
}

bool CrashClientSender::enqueue(Job job) {
  if (!isAcceptedUrl(job.url)) return false;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    if (fStop) return false;
    fQueue.push_back(std::move(job));
  }
  fWake.notify_one();
  return true;
}

bool CrashClientSender::flush(int timeoutMs) {
  std::unique_lock<std::mutex> lock(fMutex);
  // Returns true at once when nothing is queued or running.
  return fIdle.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return fQueue.empty() && !fBusy; });
}

long CrashClientSender::lastStatus() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fLastStatus;
}

void CrashClientSender::run() {
  std::unique_lock<std::mutex> lock(fMutex);
  for (;;) {
    fWake.wait(lock, [this] { return fStop || !fQueue.empty(); });
    if (fStop) break;
    Job job = std::move(fQueue.front());
    fQueue.pop_front();
    fBusy = true;
    // Unlocked while the body is built and posted, so enqueue, flush and lastStatus do not wait on
    // the network.
    lock.unlock();
    const std::string body = job.makeBody ? job.makeBody() : job.body;
    // An empty body is never posted; its status 0 neither counts as success nor changes
    // fLastStatus.
    const long status = body.empty() ? 0 : post(job, body);
    // Any non-2xx status keeps the file, so it stays pending.
    if (status >= 200 && status < 300 && !job.removeOnSuccess.empty()) unlink(job.removeOnSuccess.c_str());
    lock.lock();
    if (!body.empty()) fLastStatus = status;
    fBusy = false;
    // flush waiters wake only when the queue has drained, not after each job.
    if (fQueue.empty()) fIdle.notify_all();
  }
  fBusy = false;
  fIdle.notify_all();
}

long CrashClientSender::post(const Job& job, const std::string& body) const {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return 0;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-protobuf");
  if (!job.secret.empty()) headers = curl_slist_append(headers, ("X-App-Secret: " + job.secret).c_str());
  // An empty Expect header stops libcurl from sending "Expect: 100-continue" and waiting for the
  // reply.
  headers = curl_slist_append(headers, "Expect:");
  // Close-on-exec from the start: no program this process starts holds the connection.
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION,
                   +[](void*, curlsocktype, curl_sockaddr* address) -> curl_socket_t {
                     return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
                   });
  curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for timeouts on this worker thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // 10 s to connect, 60 s for the whole transfer.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 60000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Trust comes from the system store unless CURL_CA_BUNDLE names a bundle.
  if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle != nullptr && *bundle != '\0') {
    curl_easy_setopt(curl, CURLOPT_CAINFO, bundle);
  }
  long status = 0;
  // status stays 0 when the transfer fails before any HTTP answer.
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return status;
}
