// AMUtils: asking a running product to quit through its local HTTP server.
#include <signal.h>

#include <limits>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <CoreFoundation/CFRef.h>

#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmProduct.h"
#include "VelmQtStringUtils.h"

namespace {

constexpr int kQuitFailed = 1001;

QString QuitText(CFStringRef text) { return VelmQtStringUtils::createQStringFromCFStringRef(text); }

}  // namespace

int AMUtils::getICPPort(const AMProductDB::t_Product& product, unsigned int& pid, unsigned short& port) {
  pid = 0;
  port = 0;
  QString name = product.displayName;
  if (name.contains(QStringLiteral("Vantor"))) name.remove(QStringLiteral(" Vantor"));

  auto products = CFRef<CFArrayRef>::Adopt(VelmProductGetProductsCopy());
  if (!products) return kVelmNoErr;
  const CFIndex count = CFArrayGetCount(products.get());
  for (CFIndex i = 0; i < count; ++i) {
    auto* registered = static_cast<__VelmProduct*>(const_cast<void*>(CFArrayGetValueAtIndex(products.get(), i)));
    if (QuitText(VelmProductGetDisplayName(registered)).compare(name, Qt::CaseInsensitive) != 0) continue;
    if (product.version != 0) {
      bool ok = false;
      const int version = QuitText(VelmProductGetVersion(registered)).toInt(&ok, 10);
      if (!ok || version != product.version) continue;
    }
    UInt32 recordedPid = 0;
    UInt16 recordedPort = 0;
    VelmProductGetIPCPort(registered, &recordedPid, &recordedPort);  // no file: both 0
    pid = recordedPid;
    port = recordedPort;
  }
  return kVelmNoErr;
}

int AMUtils::sendQuitHTTP(const AMProductDB::t_Product& product) {
  unsigned int pid = 0;
  unsigned short port = 0;
  getICPPort(product, pid, port);
  if (pid == 0) return kVelmNoErr;
  return VELM_TRAIL(sendQuitHTTP(static_cast<int>(port)));
}

int AMUtils::sendQuitHTTP(int port) {
  if (port <= 0 || port > 65535) return VELM_TRAIL(kQuitFailed);
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(QStringLiteral("http://localhost:%1/quit").arg(port)));
  request.setTransferTimeout(kQuitTimeoutMs);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  const bool failed = reply->error() != QNetworkReply::NoError;
  delete reply;
  return failed ? kQuitFailed : kVelmNoErr;
}

int AMUtils::sendQuit(qint64 pid) {
  if (pid > 0 && pid <= std::numeric_limits<pid_t>::max()) ::kill(static_cast<pid_t>(pid), SIGTERM);
  return kVelmNoErr;
}
