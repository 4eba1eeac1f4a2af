#include "AMEulaDlg.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "ui_AMEulaDlg.h"
#include "VelmCore/VelmLog.h"

AMEulaDlg::AMEulaDlg() : QDialog(nullptr), fUi(std::make_unique<Ui_AMEulaDlg>()) {
  fUi->setupUi(this);
  connect(fUi->mAccept, &QAbstractButton::clicked, this, &QDialog::accept);
  connect(fUi->mDecline, &QAbstractButton::clicked, this, &QDialog::reject);
  fUi->mTextEdit->setHtml(QString::fromUtf8(getEULA()));
  // The text is for reading: focus starts on Accept, so the text edit's focus underline stays off it.
  fUi->mAccept->setFocus();
}

AMEulaDlg::~AMEulaDlg() = default;

bool AMEulaDlg::run() { return exec() == QDialog::Accepted; }

void AMEulaDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Over the middle of the screen, at the size it shows with, as the sign-in and the main
  // window that follow it.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  move(QPoint(std::max(room.left(), room.center().x() - width() / 2),
              std::max(room.top(), room.center().y() - height() / 2)));
}

QByteArray AMEulaDlg::getEULA() {
  QFile file(QStringLiteral(":/EULA.html"));
  if (!file.open(QIODevice::ReadOnly)) {
    VelmLogUTF8("The agreement text is missing.\n");
    return QByteArray();
  }
  return file.readAll();
}
