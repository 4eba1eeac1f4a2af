/*
 * Builds the banner from its form with the main font and sets the caption in 10-point italics.
 */
#include "AMContentsBanner.h"

#include "KestoFont.h"
#include "ui_AMContentsBanner.h"

namespace {
constexpr int kCaptionPointSize = 10;
}

AMContentsBanner::AMContentsBanner(const QString& caption, QListWidgetItem* item)
    : fItem(item), fUi(std::make_unique<Ui_AMContentsBanner>()) {
  setProperty("type", QStringLiteral("banner"));
  fUi->setupUi(this);
  KestoFont::setFont(KestoFont::mainFont(), this);
  // Plain text, so markup in a caption is shown as written and not rendered.
  fUi->mCaption->setTextFormat(Qt::PlainText);
  fUi->mCaption->setText(caption);
  QFont font = fUi->mCaption->font();
  font.setPointSize(kCaptionPointSize);
  font.setItalic(true);
  fUi->mCaption->setFont(font);
}

AMContentsBanner::~AMContentsBanner() = default;
