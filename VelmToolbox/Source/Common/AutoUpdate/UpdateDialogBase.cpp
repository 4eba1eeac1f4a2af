/*
 * Shared helpers of the update dialogs: their window flags, link opening through the widget
 * utilities and the logo.
 */
#include "UpdateDialogBase.h"

#include <QLabel>
#include <QPixmap>

#include "VelmWidgetUtils.h"

namespace {

constexpr int kLogoSize = 128;

}  // namespace

UpdateDialogBase::UpdateDialogBase(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

UpdateDialogBase::~UpdateDialogBase() = default;

bool UpdateDialogBase::openLink(const QString& link) { return VelmWidgetsOpenWebLink(link); }

void UpdateDialogBase::setLogo(QLabel* label) {
  const QImage icon = VelmWidgetsGetAppIconAsImage(kLogoSize, -1);
  // With no icon the label keeps whatever pixmap the form gave it; either way its content is
  // stretched to the label's size, so the 128-pixel icon scales.
  if (!icon.isNull()) label->setPixmap(QPixmap::fromImage(icon));
  label->setScaledContents(true);
}

void UpdateDialogBase::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
