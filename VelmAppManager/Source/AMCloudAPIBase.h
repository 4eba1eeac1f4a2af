#pragma once
// The cloud session client's jobs: one network call each, run once on Qt's global thread
// pool, which deletes the job after run. Every job owns a progress object whose cancel
// flag aborts its transfer, holds a reference to the REST client for its whole life, and
// ends its run by telling the owner it is done; its completion function runs on the pool
// thread just before that. As it is deleted, once its members, its progress and its client
// reference have gone, it tells the owner it has gone.
#include <QRunnable>
#include <QString>

#include <functional>

#include "VelmAppMgrAPI.h"
#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmProgress.h"

class AMCloudAPI;

class AMCloudAPIBase : public QRunnable {
 public:
  AMCloudAPIBase(AMCloudAPI* owner, VelmAppMgrAPI* client, int jobId);
  ~AMCloudAPIBase() override;

  AMCloudAPIBase(const AMCloudAPIBase&) = delete;
  AMCloudAPIBase& operator=(const AMCloudAPIBase&) = delete;

  void run() override = 0;

  __VelmProgress* progress() const { return fProgress; }
  int jobId() const { return fJobId; }

 protected:
  // Removes the job from the owner's list; the last thing run does.
  void finish();

  AMCloudAPI* fOwner;
  CoreRef<VelmAppMgrAPI> fClient;  // one reference, released with the job
  __VelmProgress* fProgress;
  int fJobId;
};

// Signs in with e-mail and password; stores the reply's session (or none) in the owner.
class AMSessionLogin : public AMCloudAPIBase {
 public:
  typedef std::function<void(int status, const VelmAppMgrAPI::t_LoginResponse& reply)> Completion;

  AMSessionLogin(AMCloudAPI* owner, VelmAppMgrAPI* client, int jobId, const QString& email,
                 const QString& password, Completion completion);
  void run() override;

 private:
  QString fEmail;
  QString fPassword;
  Completion fCompletion;
};

// Signs a session out.
class AMSessionLogout : public AMCloudAPIBase {
 public:
  typedef std::function<void(int status, int httpStatus)> Completion;

  AMSessionLogout(AMCloudAPI* owner, VelmAppMgrAPI* client, int jobId, const QString& session,
                  Completion completion);
  void run() override;

 private:
  QString fSession;
  Completion fCompletion;
};

// Fetches the catalogue; a reply of HTTP 401 asks the owner for a new sign-in first.
class AMGetProductsAPI : public AMCloudAPIBase {
 public:
  typedef std::function<void(int status, const VelmAppMgrAPI::t_ProductsResponse& reply)> Completion;

  AMGetProductsAPI(AMCloudAPI* owner, VelmAppMgrAPI* client, int jobId, const QString& session,
                   const QString& language, Completion completion);
  void run() override;

 private:
  QString fSession;
  QString fLanguage;
  Completion fCompletion;
};
