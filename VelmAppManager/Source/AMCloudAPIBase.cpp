/*
 * Runs one network call per cloud session job. Each job's constructor takes a new progress object
 * and a reference to the REST client. Its run calls the client with that progress, passes the
 * result to the owner (the new session, or a request to sign in again), calls the completion and
 * ends with finish. Once run returns, the pool deletes the job.
 */
#include "AMCloudAPIBase.h"

#include <QSysInfo>

#include <utility>

#include "AMCloudAPI.h"

AMCloudAPIBase::AMCloudAPIBase(AMCloudAPI* owner, VelmAppMgrAPI* client, int jobId)
    : fOwner(owner), fClient(client), fProgress(VelmProgressCreate()), fJobId(jobId) {
  // Once run returns, the pool deletes the job, so no other code may delete it after it has
  // started.
  setAutoDelete(true);
}

AMCloudAPIBase::~AMCloudAPIBase() {
  // The progress and the client reference are released before jobGone, so that once the owner
  // counts no live jobs, none of them still holds the client.
  VelmProgressRelease(fProgress);
  fClient = CoreRef<VelmAppMgrAPI>();
  fOwner->jobGone();
}

void AMCloudAPIBase::finish() { fOwner->jobDone(0, this); }

AMSessionLogin::AMSessionLogin(AMCloudAPI* owner, VelmAppMgrAPI* client, int jobId, const QString& email,
                               const QString& password, Completion completion)
    : AMCloudAPIBase(owner, client, jobId), fEmail(email), fPassword(password), fCompletion(std::move(completion)) {}

void AMSessionLogin::run() {
  VelmAppMgrAPI::t_LoginData request;
  request.email = fEmail;
  request.password = fPassword;
  request.machineGuid = QString::fromUtf8(QSysInfo::machineUniqueId());
  VelmAppMgrAPI::t_LoginResponse reply;
  const int status = fClient->login(request, fProgress, reply);
  // A failed sign-in leaves no session behind, in memory or stored; one that a newer
  // sign-in replaced leaves the session to that one.
  fOwner->setLoginSession(fJobId, status == 0 && !reply.session.isEmpty() ? reply.session : QString());
  // The completion runs after the session is stored, so it already sees the owner signed in,
  // unless a newer log-in has taken over.
  if (fCompletion) fCompletion(status, reply);
  finish();
}

AMSessionLogout::AMSessionLogout(AMCloudAPI* owner, VelmAppMgrAPI* client, int jobId, const QString& session,
                                 Completion completion)
    : AMCloudAPIBase(owner, client, jobId), fSession(session), fCompletion(std::move(completion)) {}

void AMSessionLogout::run() {
  int httpStatus = 0;
  // httpStatus starts at 0 and is handed to the completion as the client leaves it.
  const int status = fClient->logout({fSession}, fProgress, httpStatus);
  if (fCompletion) fCompletion(status, httpStatus);
  finish();
}

AMGetProductsAPI::AMGetProductsAPI(AMCloudAPI* owner, VelmAppMgrAPI* client, int jobId, const QString& session,
                                   const QString& language, Completion completion)
    : AMCloudAPIBase(owner, client, jobId),
      fSession(session),
      fLanguage(language),
      fCompletion(std::move(completion)) {}

void AMGetProductsAPI::run() {
  VelmAppMgrAPI::t_ProductsData request;
  request.session = fSession;
  request.language = fLanguage;
  VelmAppMgrAPI::t_ProductsResponse reply;
  const int status = fClient->products(request, fProgress, reply);
  // The 401 is checked whatever the status. The job passes its own session, so a session that was
  // signed out or replaced after the job started asks for nothing.
  if (reply.httpCode == 401) fOwner->setNeedsReauthenticate(fSession);
  if (fCompletion) fCompletion(status, reply);
  finish();
}
