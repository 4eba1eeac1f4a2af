/*
 * Builds the loading overlay: one centred, word-wrapped label in the theme's window colours,
 * filling its own background. setMessage and message replace and read the label's text.
 */
#include "AMProgressWidget.h"

#include <QHBoxLayout>
#include <QPalette>

#include "KestoFont.h"
#include "KestoLabel.h"
#include "KestoStyleTheme.h"

namespace {
constexpr int kSideMargin = 24;  // pixels each side of a wrapped message
}  // namespace

AMProgressWidget::AMProgressWidget(QWidget* parent) : QWidget(parent) {
  const KestoStyleTheme& theme = KestoStyleTheme::instance();
  QPalette colours = palette();
  // Setting both roles for QPalette::All keeps the Normal theme colours in the active, inactive
  // and disabled groups alike.
  colours.setBrush(QPalette::All, foregroundRole(), theme.windowTextColor(QPalette::Normal));
  colours.setBrush(QPalette::All, backgroundRole(), theme.windowBackgroundColor(QPalette::Normal));
  setPalette(colours);
  setAutoFillBackground(true);

  setFont(KestoFont::mainFont());
  fLabel = new KestoLabel(this);
  fLabel->setText(tr("Loading..."));
  fLabel->setAlignment(Qt::AlignCenter);
  // A long message (a refused service URL with its rule) wraps within the list's width.
  fLabel->setWordWrap(true);
  fLabel->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fLabel);

  // With a parent, the label starts no smaller than that parent.
  if (parent) fLabel->setMinimumSize(parent->size());
  fLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  show();
}

void AMProgressWidget::setMessage(const QString& text) { fLabel->setText(text); }

QString AMProgressWidget::message() const { return fLabel->text(); }
