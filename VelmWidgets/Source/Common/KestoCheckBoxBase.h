#pragma once
// The framework's check-box base: layout by the widget rectangle, mouse events passed
// through while disabled, an optional text elided at the right to the space the style gives
// it, and a check-state setter that emits nothing. GUI thread only.
#include <QCheckBox>
#include <QSize>

#include "VelmCore/VelmCoreExport.h"

class KestoCheckBoxBase : public QCheckBox {
  Q_OBJECT
  Q_PROPERTY(bool elideTextEnabled READ isElideTextEnabled WRITE setElideTextEnabled NOTIFY elideTextEnabledChanged)

 public:
  explicit KestoCheckBoxBase(QWidget* parent = nullptr);

  // Sets the state with the check box's signals blocked for the call.
  void setCheckStateAndBlockSignals(Qt::CheckState state);

  bool isElideTextEnabled() const { return fElideTextEnabled; }
  void setElideTextEnabled(bool enabled);

  // The base hint, at least one and a half font heights tall.
  QSize minimumSizeHint() const override;

 signals:
  void elideTextEnabledChanged(bool enabled);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool fElideTextEnabled = false;
};
