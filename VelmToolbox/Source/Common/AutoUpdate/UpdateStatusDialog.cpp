/*
 * Shows the caller's message with the application logo; OK accepts.
 */
#include "UpdateStatusDialog.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "ui_UpdateStatusDialog.h"

UpdateStatusDialog::UpdateStatusDialog(const QString& message, QWidget* parent)
    : UpdateDialogBase(parent), fUi(std::make_unique<Ui_UpdateStatusDialog>()) {
  fUi->setupUi(this);
  setLogo(fUi->mLogoImage);
  fUi->mMessasge->setText(message);
  connect(fUi->mOKButton, &QPushButton::clicked, this, &QDialog::accept);
}

UpdateStatusDialog::~UpdateStatusDialog() = default;

bool UpdateStatusDialog::event(QEvent* event) {
  // Tool-tip events never reach the base class: the tip appears only when one is set and Alt is
  // held at the moment of the event, and otherwise any tip on screen is hidden.
  if (event->type() != QEvent::ToolTip) return UpdateDialogBase::event(event);
  const QHelpEvent* help = static_cast<const QHelpEvent*>(event);
  if (!toolTip().isEmpty() && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) {
    QToolTip::showText(help->globalPos(), toolTip(), this);
  } else {
    QToolTip::hideText();
  }
  return true;
}
