#pragma once
// The modal sign-in dialog: e-mail and password, a Sign in button that starts a log-in job
// of the cloud session client per press (cancelling the previous press's job, whose reply
// no longer counts), the outcome in the error line (a refused service
// URL named with the rule it breaks), and acceptance on the first successful reply. The
// reply reaches the dialog through a queued signal; a reply that arrives after the dialog
// is gone is dropped. It shows centred on its parent's window while that shows, else on
// the screen, titled "Sign In". Its links open their pages in the browser or, where none
// takes them, show their address. GUI thread, but for loginDone.
#include <QDialog>
#include <QString>

#include <memory>

#include "VelmAppMgrAPI.h"

class AMCloudAPI;
class Ui_AMSignInDlg;

class AMSignInDlg : public QDialog {
  Q_OBJECT

 public:
  // Where the trouble link and the analytics label lead.
  static const char kTroubleURL[];
  static const char kAnalyticsURL[];

  AMSignInDlg(AMCloudAPI* client, QWidget* parent);
  ~AMSignInDlg() override;

  // Shows the dialog modally; true when it closed by a successful log-in.
  bool run();

  QString email() const;
  QString password() const;
  QString session() const { return fSession; }
  int userid() const { return fUserId; }
  QString displayName() const { return fDisplayName; }
  // 0, or 1089 after a rejected or unexplained log-in.
  int errorCode() const { return fErrorCode; }

  // Any thread: passes the reply to the dialog's request of that number on to the GUI thread.
  void loginDone(int status, const VelmAppMgrAPI::t_LoginResponse& reply, int request);

 signals:
  void loginDoneSignal(int status, int httpStatus, const QString& session, int userId, const QString& displayName,
                       int refusal, int request, const QString& cause);

 public slots:
  // refusal: VelmAppMgrAPI::t_Refusal. request: the number of the Sign in press it answers;
  // only the latest press's reply counts (0: the latest). cause: why the exchange failed, in
  // the user's language (the service refused, a certificate not trusted, the bound that
  // passed); empty when no exchange failed.
  void onLoginDoneSignal(int status, int httpStatus, const QString& session, int userId,
                         const QString& displayName, int refusal = VelmAppMgrAPI::kNotRefused, int request = 0,
                         const QString& cause = QString());

 private slots:
  void emailDidEndEditing();
  void emailTextDidChange();
  void passwordTextDidChange();
  void signin();
  void troubleClicked();
  void quitClicked();
  void helpImproveClicked();
  void validateCredentials();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Shared with the log-in completions: the dialog while it lives, null after.
  struct Relay;

  // Grows the dialog so that the whole (wrapped) error text shows.
  void fitErrorText();

  AMCloudAPI* fClient;
  std::unique_ptr<Ui_AMSignInDlg> fUi;
  std::shared_ptr<Relay> fRelay;
  int fErrorCode = 0;
  int fRequest = 0;  // number of the latest Sign in press
  int fLoginJob = 0;  // its log-in job (the cloud client's number)
  QString fSession;
  QString fDisplayName;
  int fUserId = 0;
};
