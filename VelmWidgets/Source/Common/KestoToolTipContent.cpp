#include "KestoToolTipContent.h"

#include <QFileInfo>
#include <QMovie>
#include <QTextDocument>
#include <QWidget>

#include "KestoStyleTheme.h"
#include "VelmWidgetUtils.h"
#include "ui_KestoToolTipContent.h"

const char* const kToolTipHTML =
    "<div>\n\t<div>\n\t%1\n\t</div>\n\n\t<div align=\"right\">\n\t\t<a style=\"color: %2\" href=\"%3\" "
    "align=right>%4</a>\n\t</div>\n\t<br>\n</div>";

KestoToolTipContent::KestoToolTipContent(QWidget* parent)
    : QObject(parent), fUi(std::make_unique<Ui::KestoToolTipContent>()) {
  fUi->setupUi(parent);
  fUi->mContentLabel->setOpenExternalLinks(false);
  // Qt's label asks for focus whenever its texts or flags change; the tooltip never takes it.
  fUi->mContentLabel->setFocusPolicy(Qt::NoFocus);
  connect(fUi->mContentLabel, &QLabel::linkActivated, this,
          [](const QString& link) { (void)VelmWidgetsOpenWebLink(link); });
}

KestoToolTipContent::~KestoToolTipContent() = default;

void KestoToolTipContent::setToolTip(const QString& imagePath, const QString& title, const QString& detailed,
                                     const QString& link) {
  const QString text = Qt::mightBeRichText(detailed) ? detailed : detailed.toHtmlEscaped();
  const QString color = KestoStyleTheme::instance().windowTextColor(QPalette::Normal).name(QColor::HexRgb);
  // One pass: a "%" in any of the texts is never taken for a marker.
  fUi->mContentLabel->setText(
      QString::fromLatin1(kToolTipHTML).arg(text, color, link.toHtmlEscaped(), tr("Learn how").toHtmlEscaped()));
  fUi->mContentLabel->setFocusPolicy(Qt::NoFocus);
  fUi->mTitleLabel->setText(title);
  setToolTipImage(imagePath);
}

void KestoToolTipContent::setToolTipImage(const QString& imagePath) {
  const QString suffix = QFileInfo(imagePath).suffix();
  QString file = imagePath;
  if (!suffix.isEmpty()) file.replace(QLatin1Char('.') + suffix, QStringLiteral("@2x.") + suffix);
  if (fMovie != nullptr && fMovie->fileName() == file) return;
  auto movie = std::make_unique<QMovie>(file);
  fUi->mMovieLabel->setMovie(movie.get());
  fMovie = std::move(movie);
  fMovie->start();
}
