/*
 * Runs one catalogue request on the worker thread, using the anonymous auth value and the mapped
 * language, then signals the reply's HTTP code.
 */
#include "UpdateCheckerThread.h"

#include "VelmCore/VelmErrorStatus.h"

const char UpdateCheckerThread::kAnonymousAuth[] = "5c0e9a7d41f28b63e07d9a1c4b6f3e28";

UpdateCheckerThread::UpdateCheckerThread(const QString& baseURL, const QString& language, QObject* parent)
    : QThread(parent), fBaseURL(baseURL), fLanguage(language) {}

UpdateCheckerThread::~UpdateCheckerThread() { wait(); }

QString UpdateCheckerThread::requestLanguage(const QString& language) {
  // Checked first, so "ZH-TW" also maps to "zh-CN".
  if (language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive)) return QStringLiteral("zh-CN");
  if (language.isEmpty()) return QStringLiteral("en");
  return language;
}

void UpdateCheckerThread::run() {
  {
    // The client goes out of scope before done is emitted.
    const CoreRef<VelmAppMgrAPI> api = CoreRef<VelmAppMgrAPI>::Adopt(new VelmAppMgrAPI());
    api->setBaseURL(fBaseURL);
    api->appendTrailingSlash = true;

    VelmAppMgrAPI::t_ProductsData request;
    request.auth = QLatin1String(kAnonymousAuth);
    request.language = requestLanguage(fLanguage);
    // Cleared first, so a failed request leaves an empty catalogue.
    fResponse = VelmAppMgrAPI::t_ProductsResponse();
    fStatus = api->products(request, nullptr, fResponse);
    VELM_TRAIL(fStatus);
  }

  emit done(fResponse.httpCode);
}
