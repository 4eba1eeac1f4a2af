#pragma once
// The process's rich-tooltip filter, installed on every tool button: a tooltip event on a
// button with a tooltip image shows that button's panel instead of Qt's tooltip (one panel at
// a time), and a check every 1000 ms removes the panel once the pointer has left both the
// button and the panel. Buttons without a tooltip image keep Qt's tooltip. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include "VelmCore/VelmCoreExport.h"

class KestoToolButton;
class KestoToolTip;

class VELM_EXPORT KestoToolTipFilter : public QObject {
  Q_OBJECT

 public:
  // Made on first use, destroyed at exit.
  static KestoToolTipFilter* sharedInstance();
  ~KestoToolTipFilter() override;

  bool eventFilter(QObject* object, QEvent* event) override;

  // The panel shown now and its button; null when none (or destroyed).
  KestoToolTip* toolTip() const;
  KestoToolButton* toolButton() const;
  bool isChecking() const { return fTimer.isActive(); }

 public slots:
  // Removes the panel unless the pointer is over the panel or the button.
  void onToolTipTimeout();

 private:
  KestoToolTipFilter();
  // Hides the panel and deletes it later; forgets it and its button.
  void dismiss();

  QPointer<KestoToolTip> fToolTip;  // owned while shown, deleted through deleteLater
  QTimer fTimer;
  QRect fToolButtonRect;  // global
  QPointer<KestoToolButton> fToolButton;
};
