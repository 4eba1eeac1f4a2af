#include "KestoProgressSpinner.h"

#include <QMovie>

#include "ui_KestoProgressSpinner.h"
#include "VelmQtSysInfo.h"

namespace {

constexpr Qt::WindowFlags kSpinnerFlagsWindows = Qt::WindowFlags::fromInt(0x809);  // popup, frameless
constexpr Qt::WindowFlags kSpinnerFlags = Qt::WindowFlags::fromInt(0x803);         // dialog, frameless
constexpr double kSpinnerOpacity = 0.5;

}  // namespace

KestoProgressSpinner::KestoProgressSpinner(QWidget* parent)
    : KestoProgressBaseDlg(parent, VelmQtSysInfo::isWinPlatform() ? kSpinnerFlagsWindows : kSpinnerFlags),
      fUi(std::make_unique<Ui_KestoProgressSpinner>()) {
  fUi->setupUi(this);
  if (VelmQtSysInfo::isWinPlatform()) setWindowModality(Qt::ApplicationModal);
  if (VelmQtSysInfo::windowOpacitySupported()) setAttribute(Qt::WA_TranslucentBackground);
  setWindowOpacity(kSpinnerOpacity);
  fMovie = new QMovie(":/VelmWidgets/KestoProgressSpinner", QByteArray(), this);
  fUi->movieWidget->setMovie(fMovie);
  connect(fMovie, &QMovie::frameChanged, this, &KestoProgressSpinner::movieFrameChanged);
}

KestoProgressSpinner::~KestoProgressSpinner() {
  // The label must not paint a movie that is going away.
  fUi->movieWidget->setMovie(nullptr);
  delete fMovie;
}

void KestoProgressSpinner::startProgress() {
  setWindowOpacity(0.0);
  show();
  centerSpinner();
  setWindowOpacity(kSpinnerOpacity);
  fMovie->start();
}

void KestoProgressSpinner::endProgress() { fMovie->stop(); }

void KestoProgressSpinner::setOperationText(const QString&) {}

void KestoProgressSpinner::setStageText(const QString&) {}

void KestoProgressSpinner::setRange(int, int) {}

void KestoProgressSpinner::setValue(int) {}

void KestoProgressSpinner::setCancelEnabled(bool) {}

QMovie* KestoProgressSpinner::movie() const { return fMovie; }

void KestoProgressSpinner::reject() {}

void KestoProgressSpinner::movieFrameChanged(int) { centerSpinner(); }

void KestoProgressSpinner::centerSpinner() {
  QWidget* parent = parentWidget();
  if (parent == nullptr) return;
  // The parent's top-left in global coordinates, plus half the difference in size.
  const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
  move(origin.x() + (parent->width() - width()) / 2, origin.y() + (parent->height() - height()) / 2);
}
