#pragma once
// A web browser that a test chooses (it records the addresses it is asked to open and takes
// them or not), and what the box that tells a page's address showed.
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "VelmWidgetUtils.h"

namespace VelmWidgetsTest {

// The stand-in browser while it lives; the desktop's own afterwards.
class WebBrowserStandIn {
 public:
  explicit WebBrowserStandIn(bool opens) {
    VelmWidgetsSetWebBrowser([this, opens](const QUrl& url) {
      asked.append(url);
      return opens;
    });
  }
  ~WebBrowserStandIn() { VelmWidgetsSetWebBrowser({}); }
  WebBrowserStandIn(const WebBrowserStandIn&) = delete;
  WebBrowserStandIn& operator=(const WebBrowserStandIn&) = delete;

  QList<QUrl> asked;
};

// A message box seen while an action ran: its title, its text, the informative line (the
// address) and how that line takes the mouse and the keyboard, its buttons' texts and its
// centre.
struct SeenBox {
  bool shown = false;
  QString title, text, address;
  QStringList buttons;
  Qt::TextInteractionFlags flags;
  Qt::TextFormat format = Qt::AutoText;
  QPoint centre;
};

// Runs the action; a message box it opens is read and closed with OK from inside its own
// loop.
inline SeenBox ReadBoxWhile(const std::function<void()>& action) {
  SeenBox seen;
  QTimer reader;
  reader.setInterval(10);
  QObject::connect(&reader, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.centre = box->geometry().center();
    for (const QAbstractButton* button : box->buttons()) seen.buttons << button->text();
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      seen.address = label->text();
      seen.flags = label->textInteractionFlags();
      seen.format = label->textFormat();
    }
    box->button(QMessageBox::Ok)->click();
  });
  reader.start();
  action();
  reader.stop();
  return seen;
}

}  // namespace VelmWidgetsTest
