#pragma once
// The progress manager's dialog: an operation label, a progress bar, a stage label and a
// Cancel button. Cancelling only raises the flag; the dialog never closes itself. While it
// has the focus, the application's shortcuts are held off, except those of the actions
// added to it (QWidget::addAction), which act as in their own window.
#include <QList>

#include <memory>

#include "KestoProgressBaseDlg.h"

class Ui_KestoProgress;

class VELM_EXPORT KestoProgress : public KestoProgressBaseDlg {
  Q_OBJECT

 public:
  explicit KestoProgress(QWidget* parent);
  ~KestoProgress() override;

  void startProgress() override;
  void endProgress() override;
  void setOperationText(const QString& text) override;
  void setStageText(const QString& text) override;
  // (0, 0) shows a busy bar.
  void setRange(int minimum, int maximum) override;
  void setValue(int value) override;
  void setCancelEnabled(bool enabled) override;
  // Shows or hides Cancel; the title bar keeps its close button only while it is shown.
  virtual void setCancelVisible(bool visible);

  // Qt key codes whose press cancels.
  void setCancelKeys(const QList<int>& keys);

 public slots:
  // Cancels when Cancel is visible and enabled; never closes the dialog.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::unique_ptr<Ui_KestoProgress> fUi;
  QList<int> fCancelKeys;
};
