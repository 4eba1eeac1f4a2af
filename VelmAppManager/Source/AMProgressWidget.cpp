#include "AMProgressWidget.h"

#include <QHBoxLayout>
#include <QPalette>

#include "KestoFont.h"
#include "KestoLabel.h"
#include "KestoStyleTheme.h"

AMProgressWidget::AMProgressWidget(QWidget* parent) : QWidget(parent) {
  const KestoStyleTheme& theme = KestoStyleTheme::instance();
  QPalette colours = palette();
  colours.setBrush(QPalette::All, foregroundRole(), theme.windowTextColor(QPalette::Normal));
  colours.setBrush(QPalette::All, backgroundRole(), theme.windowBackgroundColor(QPalette::Normal));
  setPalette(colours);
  setAutoFillBackground(true);

  setFont(KestoFont::mainFont());
  fLabel = new KestoLabel(this);
  fLabel->setText(tr("Loading..."));
  fLabel->setAlignment(Qt::AlignCenter);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(fLabel);

  if (parent) fLabel->setMinimumSize(parent->size());
  fLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  show();
}

void AMProgressWidget::setMessage(const QString& text) { fLabel->setText(text); }

QString AMProgressWidget::message() const { return fLabel->text(); }
