#include "UpdateDialogBase.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

#include "VelmWidgetUtils.h"

namespace {

constexpr int kLogoSize = 128;

}  // namespace

UpdateDialogBase::UpdateDialogBase(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

UpdateDialogBase::~UpdateDialogBase() = default;

bool UpdateDialogBase::openLink(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return false;
  }
  return QDesktopServices::openUrl(url);
}

void UpdateDialogBase::setLogo(QLabel* label) {
  const QImage icon = VelmWidgetsGetAppIconAsImage(kLogoSize, -1);
  if (!icon.isNull()) label->setPixmap(QPixmap::fromImage(icon));
  label->setScaledContents(true);
}

void UpdateDialogBase::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
