#pragma once
// Drives the modal dialogs of the self-update engine from a test: every 10 ms it looks at
// the active modal dialog; each new one is recorded (class, title, tool tip, texts of its
// labels and buttons, which buttons are hidden) and handed to the next scripted action.
// When the script runs out, dialogs are rejected, so a test never hangs on one.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

#include "VelmQuitEvent.h"

namespace VelmToolboxTest {

struct SeenDialog {
  QString className;
  QString title;
  QString toolTip;
  QMap<QString, QString> texts;  // object name -> text of labels and buttons
  QStringList hidden;            // object names of hidden buttons
};

class DialogDriver : public QObject {
 public:
  using Action = std::function<void(QDialog*)>;

  DialogDriver() {
    fTimer.setInterval(10);
    QObject::connect(&fTimer, &QTimer::timeout, this, [this] { poll(); });
    fTimer.start();
  }

  static Action Click(const char* button) {
    return [button](QDialog* dialog) {
      if (QAbstractButton* b = dialog->findChild<QAbstractButton*>(QLatin1String(button))) b->click();
    };
  }
  static Action Reject() {
    return [](QDialog* dialog) { dialog->reject(); };
  }
  // Leaves the dialog to end by itself.
  static Action Wait() {
    return [](QDialog*) {};
  }

  void push(Action action) { fActions.push_back(std::move(action)); }
  const std::vector<SeenDialog>& seen() const { return fSeen; }
  QStringList classes() const {
    QStringList names;
    for (const SeenDialog& s : fSeen) names << s.className;
    return names;
  }

 private:
  void poll() {
    QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog == fHandled.data() || !dialog->isVisible()) return;
    fHandled = dialog;
    SeenDialog seen;
    seen.className = QString::fromLatin1(dialog->metaObject()->className());
    seen.title = dialog->windowTitle();
    seen.toolTip = dialog->toolTip();
    for (QLabel* label : dialog->findChildren<QLabel*>()) seen.texts[label->objectName()] = label->text();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      seen.texts[button->objectName()] = button->text();
      if (button->isHidden()) seen.hidden << button->objectName();
    }
    fSeen.push_back(seen);
    Action action = Reject();
    if (!fActions.empty()) {
      action = std::move(fActions.front());
      fActions.pop_front();
    }
    action(dialog);
  }

  QTimer fTimer;
  QPointer<QDialog> fHandled;
  std::deque<Action> fActions;
  std::vector<SeenDialog> fSeen;
};

// Records the links handed to the default browser (http and https) instead of opening them.
class LinkRecorder : public QObject {
  Q_OBJECT
 public:
  LinkRecorder() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
  }
  ~LinkRecorder() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }
  QList<QUrl> links;

 public slots:
  void openUrl(const QUrl& url) { links << url; }
};

// Counts the quit events posted to the application object.
class QuitEventCounter : public QObject {
 public:
  QuitEventCounter() { qApp->installEventFilter(this); }
  ~QuitEventCounter() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == qApp && event->type() == VelmQuitEvent::kEventType) ++count;
    return false;
  }
};

}  // namespace VelmToolboxTest
