#pragma once
// Abstract progress dialog driven by the progress manager: texts, range, value and cancel,
// plus the "cancelled" state that it announces with progressCanceled().
#include <QDialog>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoProgressBaseDlg : public QDialog {
  Q_OBJECT

 public:
  // Dialog, title, customised, close button.
  static const Qt::WindowFlags DEFAULT_WINDOW_FLAGS;
  // The same without the close button.
  static const Qt::WindowFlags NO_TITLE_BAR_BUTTONS_WINDOW_FLAGS;

  KestoProgressBaseDlg(QWidget* parent, Qt::WindowFlags flags);
  ~KestoProgressBaseDlg() override;

  // Stores the flag; true also emits progressCanceled(), every time.
  void setCanceled(bool canceled);
  bool canceled() const;

  virtual void startProgress() = 0;
  virtual void endProgress() = 0;
  virtual void setOperationText(const QString& text) = 0;
  virtual void setStageText(const QString& text) = 0;
  virtual void setRange(int minimum, int maximum) = 0;
  virtual void setValue(int value) = 0;
  virtual void setCancelEnabled(bool enabled) = 0;

 signals:
  void progressCanceled();

 private:
  bool fCanceled = false;
};
