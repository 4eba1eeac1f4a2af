#pragma once
// Shared pieces of the HTTP client tests: the log capture and TLS certificates made once
// per test process.
#include <CoreFoundation/CoreFoundation.h>

#include <QString>
#include <QUrl>

#include <cstdlib>
#include <string>

#include "LogCapture.h"
#include "TestHttpServer.h"
#include "TestRoot.h"
#include "VelmCore/VelmLog.h"

namespace VelmHttpTest {

using ::LogCapture;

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
