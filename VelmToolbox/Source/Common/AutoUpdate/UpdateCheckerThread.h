#pragma once
// Worker of one update check: fetches the product catalogue from the cloud service with
// its own client and reports the reply's HTTP status through done(int) (0 when the
// request did not complete). The catalogue stays readable through response() after done.
#include <QString>
#include <QThread>

#include "VelmAppMgrAPI.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT UpdateCheckerThread : public QThread {
  Q_OBJECT
 public:
  // The anonymous "auth" value of catalogue requests made without a session.
  static const char kAnonymousAuth[];

  UpdateCheckerThread(const QString& baseURL, const QString& language, QObject* parent = nullptr);
  ~UpdateCheckerThread() override;

  // "zh..." (any case) gives "zh-CN", an empty language "en"; others pass unchanged.
  static QString requestLanguage(const QString& language);

  // Read after done(): the client's status and the catalogue.
  int status() const { return fStatus; }
  const VelmAppMgrAPI::t_ProductsResponse& response() const { return fResponse; }

 signals:
  void done(int httpStatus);

 protected:
  void run() override;

 private:
  QString fBaseURL;
  QString fLanguage;
  int fStatus = 0;
  VelmAppMgrAPI::t_ProductsResponse fResponse;
};
