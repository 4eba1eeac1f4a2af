#pragma once
// Helpers of the progress tests: a main window with the shared manager as its child, a
// sampler that watches the manager's dialog while the GUI thread is in its modal loop, and
// a watchdog that ends a modal loop that would otherwise never end.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "KestoMainWindow.h"
#include "KestoProgress.h"
#include "KestoProgressMgr.h"
#include "WidgetsTestApp.h"

namespace VelmWidgetsTest {

// What the dialog looked like, sampled every 10 ms from the GUI thread.
struct DialogSamples {
  bool sawDialog = false;
  double maxOpacity = 0.0;
  qint64 firstOpaqueMs = -1;  // since the sampler started
  bool visibleWhenOpaque = false;
  QString operationText;
  QString stageText;
  int barMinimum = -1;
  int barMaximum = -1;
  QImage operationImage;  // the operation label as drawn when it first became opaque
};

class DialogSampler {
 public:
  explicit DialogSampler(KestoProgressMgr* manager) : fManager(manager) {
    fClock.start();
    fTimer.setInterval(10);
    QObject::connect(&fTimer, &QTimer::timeout, [this]() { Sample(); });
    fTimer.start();
  }

  void Sample() {
    auto* dialog = qobject_cast<KestoProgress*>(fManager->currentDialog());
    if (dialog == nullptr) return;
    samples.sawDialog = true;
    samples.maxOpacity = std::max(samples.maxOpacity, dialog->windowOpacity());
    if (dialog->windowOpacity() > 0.99 && samples.firstOpaqueMs < 0) {
      samples.firstOpaqueMs = fClock.elapsed();
      samples.visibleWhenOpaque = dialog->isVisible();
      auto* operation = dialog->findChild<QLabel*>("labelOperation");
      samples.operationText = operation->text();
      samples.stageText = dialog->findChild<QLabel*>("labelStage")->text();
      samples.barMinimum = dialog->findChild<QProgressBar*>("progressBar")->minimum();
      samples.barMaximum = dialog->findChild<QProgressBar*>("progressBar")->maximum();
      samples.operationImage = operation->grab().toImage();
    }
  }

  DialogSamples samples;

 private:
  KestoProgressMgr* fManager;
  QElapsedTimer fClock;
  QTimer fTimer;
};

// Ends the manager's modal loop after the limit, so that a fault fails the test instead of
// hanging it.
class ModalWatchdog {
 public:
  ModalWatchdog(KestoProgressMgr* manager, int limitMs) {
    fTimer.setSingleShot(true);
    QObject::connect(&fTimer, &QTimer::timeout, [this, manager]() {
      fired = true;
      if (KestoProgressBaseDlg* dialog = manager->currentDialog()) dialog->done(-99);
    });
    fTimer.start(limitMs);
  }
  bool fired = false;

 private:
  QTimer fTimer;
};

// Clicks the current dialog's Cancel button after a delay.
inline void ClickCancelAfter(KestoProgressMgr* manager, int delayMs, QObject* context) {
  QTimer::singleShot(delayMs, context, [manager]() {
    if (KestoProgressBaseDlg* dialog = manager->currentDialog())
      dialog->findChild<QPushButton*>("buttonCancel")->click();
  });
}

// Colours in an image: 1 when nothing was drawn on the background.
inline int DistinctColourCount(const QImage& image) {
  QList<QRgb> seen;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!seen.contains(image.pixel(x, y))) seen.append(image.pixel(x, y));
  return int(seen.size());
}

// A main window that owns the shared manager; both go away with the fixture.
class ProgressFixtureBase {
 protected:
  void MakeWindow() {
    App();
    fWindow = std::make_unique<KestoMainWindow>();
    fManager = KestoProgressMgr::sharedInstance();
  }
  void DropWindow() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    fWindow.reset();
  }

  std::unique_ptr<KestoMainWindow> fWindow;
  KestoProgressMgr* fManager = nullptr;
};

}  // namespace VelmWidgetsTest
