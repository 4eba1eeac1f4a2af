#include "AMSignInDlg.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QScreen>
#include <QUrl>

#include "AMCloudAPI.h"
#include "AMInstallReason.h"
#include "AMSettings.h"
#include "EmailValidator.h"
#include "KestoFont.h"
#include "ui_AMSignInDlg.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmWidgetUtils.h"

namespace {

constexpr int kHttpOK = 200;
constexpr int kSignInUnauthorized = 401;
constexpr int kHttpNotFound = 404;
constexpr int kCouldNotConnect = VelmAppMgrAPI::kErrHostNotFound;  // 1105
constexpr int kLoginRejected = VelmAppMgrAPI::kErrUnauthorized;    // 1089

void LogServerCode(int httpStatus) { VelmLogUTF8("Login Error - Server return code  %d.\n", httpStatus); }

}  // namespace

struct AMSignInDlg::Relay {
  QMutex lock;
  AMSignInDlg* dialog = nullptr;  // under lock
};

const char AMSignInDlg::kTroubleURL[] = "https://support.zaduzorozorez.com/hc/articles/trouble-signing-in";
const char AMSignInDlg::kAnalyticsURL[] = QT_TRANSLATE_NOOP("AMSignInDlg", "https://www.zaduzorozorez.com/go/analytics");

AMSignInDlg::AMSignInDlg(AMCloudAPI* client, QWidget* parent)
    : QDialog(parent), fClient(client), fUi(std::make_unique<Ui_AMSignInDlg>()), fRelay(std::make_shared<Relay>()) {
  fRelay->dialog = this;
  fUi->setupUi(this);

  fUi->helpImproveCB->setChecked(true);
  QFont titleFont = KestoFont(2 * KestoFont::largeFontPlusSize());
  titleFont.setWeight(QFont::Light);
  fUi->signInLabel->setFont(titleFont);
  fUi->signInButton->setFont(KestoFont::largeFont());
  fUi->quitButton->setFont(KestoFont::largeFont());
  fUi->emailField->setValidator(new EmailValidator(this));
  fUi->signInButton->setEnabled(false);
  fUi->errorText->setText(QString());
  fUi->noInternetLabel->hide();

  connect(fUi->emailField, &QLineEdit::editingFinished, this, &AMSignInDlg::emailDidEndEditing);
  connect(fUi->emailField, &QLineEdit::textEdited, this, &AMSignInDlg::emailTextDidChange);
  connect(fUi->passwordField, &QLineEdit::textEdited, this, &AMSignInDlg::passwordTextDidChange);
  connect(fUi->passwordField, &QLineEdit::returnPressed, this, &AMSignInDlg::signin);
  connect(fUi->troubleLink, &KestoLabel::clicked, this, &AMSignInDlg::troubleClicked);
  connect(fUi->signInButton, &QPushButton::clicked, this, &AMSignInDlg::signin);
  connect(fUi->quitButton, &QPushButton::clicked, this, &AMSignInDlg::quitClicked);
  connect(fUi->helpImprove, &KestoLabel::clicked, this, &AMSignInDlg::helpImproveClicked);
  connect(this, &AMSignInDlg::loginDoneSignal, this, &AMSignInDlg::onLoginDoneSignal, Qt::QueuedConnection);
}

AMSignInDlg::~AMSignInDlg() {
  {
    // Log-in jobs still running hold the relay; from here on they find no dialog.
    QMutexLocker lock(&fRelay->lock);
    fRelay->dialog = nullptr;
  }
  // The fields emit editingFinished when they lose focus as the base class tears them
  // down; this part of the object is gone by then.
  for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

bool AMSignInDlg::run() {
  // The title bar names the dialog; an empty title would show the program's name.
  setWindowTitle(tr("Sign In"));
  return exec() == QDialog::Accepted;
}

QString AMSignInDlg::email() const { return fUi->emailField->text(); }

QString AMSignInDlg::password() const { return fUi->passwordField->text(); }

void AMSignInDlg::loginDone(int status, const VelmAppMgrAPI::t_LoginResponse& reply, int request) {
  emit loginDoneSignal(status, reply.httpCode, reply.session, reply.userId, reply.displayName, reply.refusal, request,
                       AMInstallReason::network(reply.failure).words(true));
}

void AMSignInDlg::onLoginDoneSignal(int status, int httpStatus, const QString& session, int userId,
                                    const QString& displayName, int refusal, int request, const QString& cause) {
  if (request != 0 && request != fRequest) return;  // a later press replaced it
  fLoginJob = 0;
  const auto fit = qScopeGuard([this] { fitErrorText(); });
  if (status == kVelmNoErr && !session.isEmpty()) {
    fErrorCode = kVelmNoErr;
    fSession = session;
    fUserId = userId;
    fDisplayName = displayName;
    accept();
    return;
  }
  if (httpStatus == kHttpNotFound) {
    LogServerCode(httpStatus);
    fUi->errorText->setText(tr("The sign-in service was not found (HTTP 404)."));
  } else if (httpStatus == kSignInUnauthorized) {
    fErrorCode = kLoginRejected;
    fUi->errorText->setText(tr("Password incorrect, please check your user id and password (-7)"));
    LogServerCode(httpStatus);
  } else {
    if (status == kCouldNotConnect) {
      fUi->errorText->setText(tr("Unable to connect to Internet, please check and try again. (-8)"));
    } else if (status == VelmAppMgrAPI::kErrTimedOut) {
      fUi->errorText->setTextFormat(Qt::PlainText);
      fUi->errorText->setText(cause.isEmpty() ? tr("The sign-in service did not answer in time. Please try again.")
                                              : tr("The sign-in failed: %1. Please try again.").arg(cause));
    } else if (httpStatus == 0 && !cause.isEmpty() && refusal == VelmAppMgrAPI::kNotRefused) {
      // No reply: the cause is what the user or an administrator can mend.
      fErrorCode = kLoginRejected;
      fUi->errorText->setTextFormat(Qt::PlainText);
      fUi->errorText->setText(tr("The sign-in failed: %1. Please try again.").arg(cause));
    } else if (refusal == VelmAppMgrAPI::kReplyTooLarge) {
      fErrorCode = kLoginRejected;
      fUi->errorText->setText(
          tr("The sign-in service sent a reply larger than %1 KiB, which was not taken. Please contact support. (-13)")
              .arg(fClient && fClient->client() ? fClient->client()->limits().accountReplyBytes / 1024
                                                : VelmAppMgrAPI::t_Limits().accountReplyBytes / 1024));
    } else if (refusal != VelmAppMgrAPI::kNotRefused || (status != kVelmNoErr && httpStatus == kHttpOK)) {
      // The status succeeded; what came with it could not be used.
      fErrorCode = kLoginRejected;
      fUi->errorText->setText(tr("The sign-in service sent a reply that could not be read. Please contact support. (-13)"));
    } else {
      fErrorCode = kLoginRejected;
      fUi->errorText->setTextFormat(Qt::PlainText);
      fUi->errorText->setText(tr("Unknown return code %1, please contact support. (-13)").arg(httpStatus));
    }
    if (httpStatus != kHttpOK) LogServerCode(httpStatus);
  }
  // Refused, the service URL left the client on the mode's own service: that is why the
  // sign-in failed.
  if (const QString refused = AMCloudAPI::refusedServiceURLShown(); !refused.isEmpty()) {
    fUi->errorText->setTextFormat(Qt::PlainText);
    fUi->errorText->setText(refused);
  }
}

void AMSignInDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Over the middle of the main window while it shows, else of the screen.
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QPoint centre;
  if (owner && owner->isVisible() && !owner->isMinimized()) {
    centre = owner->geometry().center();
  } else if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
    centre = screen->availableGeometry().center();
  } else {
    return;
  }
  move(centre - QPoint(width() / 2, height() / 2));
}

void AMSignInDlg::fitErrorText() {
  // The error line wraps at the dialog's width; the dialog grows until all of it shows.
  QLayout* top = layout();
  if (top == nullptr) return;
  top->activate();
  const int needed = top->hasHeightForWidth() ? top->totalHeightForWidth(width()) : top->totalSizeHint().height();
  if (height() < needed) resize(width(), needed);
}

void AMSignInDlg::emailDidEndEditing() {}

void AMSignInDlg::emailTextDidChange() { validateCredentials(); }

void AMSignInDlg::passwordTextDidChange() { validateCredentials(); }

void AMSignInDlg::validateCredentials() {
  fUi->signInButton->setEnabled(!fUi->emailField->text().isEmpty() && !fUi->passwordField->text().isEmpty());
}

void AMSignInDlg::signin() {
  const QString address = email();
  const QString secret = password();
  // Return in the password field signs in only when the button could.
  if (address.isEmpty() || secret.isEmpty()) return;
  fUi->errorText->setText(QString());

  // A press while an earlier one waits for its reply sends a new request at once.
  if (fLoginJob != 0) fClient->cancelJob(fLoginJob);
  const int request = ++fRequest;
  const std::shared_ptr<Relay> relay = fRelay;
  const int status = fClient->loginAsync(
      address, secret,
      [relay, request](int result, const VelmAppMgrAPI::t_LoginResponse& reply) {
        if (result == kVelmNoErr && !reply.channel.isEmpty()) {
          if (AMSettings* settings = AMSettings::sharedInstance()) settings->setChannel(reply.channel);
        }
        QMutexLocker lock(&relay->lock);
        if (relay->dialog) relay->dialog->loginDone(result, reply, request);
      },
      &fLoginJob);
  VELM_TRAIL(status);
}

// Each link's box, where no browser takes its page, is titled with the link's text.
void AMSignInDlg::troubleClicked() {
  VelmWidgetsOpenWebPage(QString::fromLatin1(kTroubleURL), this, fUi->troubleLink->text());
}

void AMSignInDlg::helpImproveClicked() { VelmWidgetsOpenWebPage(tr(kAnalyticsURL), this, fUi->helpImprove->text()); }

void AMSignInDlg::quitClicked() { reject(); }
