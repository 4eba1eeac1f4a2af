#pragma once
// The framework's push-button base: the main font, layout by the widget rectangle, and
// mouse events passed through to what lies beneath while the button is disabled.
// GUI thread only.
#include <QPushButton>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoButtonBase : public QPushButton {
  Q_OBJECT

 public:
  explicit KestoButtonBase(QWidget* parent = nullptr);

  // Ampersands in button texts are shown, never taken as mnemonics: sets the text and drops
  // the shortcut QAbstractButton derives from it.
  void setText(const QString& text);

 protected:
  void changeEvent(QEvent* event) override;
};
