#pragma once
// Shared pieces of the HTTP client tests: a log capture and TLS certificates made once
// per test process.
#include <CoreFoundation/CoreFoundation.h>

#include <QString>
#include <QUrl>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "TestHttpServer.h"
#include "TestRoot.h"
#include "VelmLog.h"

namespace VelmHttpTest {

// Installs a client logger for its lifetime and keeps every line it receives.
class LogCapture {
 public:
  LogCapture() {
    fLogger = VelmLoggerCreate();
    VelmLoggerProcs procs{&LogCapture::OnLine, nullptr, nullptr};
    VelmLoggerSetProcs(fLogger, &procs, this);
    VelmLogAddLogger(fLogger);
  }
  ~LogCapture() {
    VelmLogRemoveLogger(fLogger);
    VelmLoggerRelease(fLogger);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fLines;
  }
  std::string All() {
    std::string all;
    for (const std::string& line : Lines()) all += line;
    return all;
  }

 private:
  static void OnLine(void* refcon, CFStringRef line) {
    auto* self = static_cast<LogCapture*>(refcon);
    const CFIndex length = CFStringGetLength(line);
    std::u16string text(static_cast<size_t>(length), u'\0');
    CFStringGetCharacters(line, CFRangeMake(0, length), reinterpret_cast<UniChar*>(text.data()));
    std::lock_guard<std::mutex> lock(self->fMutex);
    self->fLines.push_back(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString());
  }

  CBaseLogger* fLogger = nullptr;
  std::mutex fMutex;
  std::vector<std::string> fLines;
};

// The test CA and certificates, made on first use in the test root.
inline const VelmTest::TestCertificates& Certificates() {
  static const VelmTest::TestCertificates certs =
      VelmTest::HttpTestServer::MakeCertificates(VelmTest::TestRoot() + "/certs");
  return certs;
}

// Sets or clears CURL_CA_BUNDLE for its lifetime.
class ScopedCaBundle {
 public:
  explicit ScopedCaBundle(const std::string& path) {
    if (const char* old = std::getenv("CURL_CA_BUNDLE")) fOld = old, fHadOld = true;
    if (path.empty())
      unsetenv("CURL_CA_BUNDLE");
    else
      setenv("CURL_CA_BUNDLE", path.c_str(), 1);
  }
  ~ScopedCaBundle() {
    if (fHadOld)
      setenv("CURL_CA_BUNDLE", fOld.c_str(), 1);
    else
      unsetenv("CURL_CA_BUNDLE");
  }
  ScopedCaBundle(const ScopedCaBundle&) = delete;
  ScopedCaBundle& operator=(const ScopedCaBundle&) = delete;

 private:
  std::string fOld;
  bool fHadOld = false;
};

inline QUrl Url(const VelmTest::HttpTestServer& server, const char* path) {
  return QUrl(QString::fromStdString(server.Url(path)));
}

}  // namespace VelmHttpTest
