/*
 * Builds a mobile row from its generated form, shows the entry's name and icon, and makes two
 * underlined links that open the record's iOS and Android store addresses. The icon is looked up
 * in the shared catalogue model by the record's name and the entry's year, and each click reads
 * the record again, so a merged record's newer addresses are used.
 */
#include "AMMobileEntry.h"

#include "AMListRow.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "KestoFont.h"
#include "ui_AMMobileEntry.h"

AMMobileEntry::AMMobileEntry(AMProduct* entry, AMListRow::Item* item)
    : fItem(item), fEntry(entry), fUi(std::make_unique<Ui_AMMobileEntry>()) {
  fUi->setupUi(this);
  KestoFont::setFont(KestoFont::mainFont(), this);
  update();
  AMListRow::showName(fUi->mTitle, entry->productRecord().name);

  QFont linkFont = KestoFont::extraSmallFont();
  linkFont.setUnderline(true);
  const QString arrow = QStringLiteral("  \u2794");
  fUi->mTopLink->setText(tr("Get for iOS/iPadOS") + arrow);
  fUi->mBottomLink->setText(tr("Get for Android") + arrow);
  for (KestoLabel* link : {fUi->mTopLink, fUi->mBottomLink}) {
    // Plain text, so that a translated label and the arrow are shown as they are and never read as
    // rich text.
    link->setTextFormat(Qt::PlainText);
    link->setFont(linkFont);
  }
  connect(fUi->mTopLink, &KestoLabel::clicked, this, &AMMobileEntry::onTopLink);
  connect(fUi->mBottomLink, &KestoLabel::clicked, this, &AMMobileEntry::onBottomLink);
}

AMMobileEntry::~AMMobileEntry() = default;

void AMMobileEntry::update() {
  // Once the row's list item has gone, the icon is left as it is.
  if (fItem.gone()) return;
  AMProductModel* catalogue = AMProductModel::sharedInstance();
  AMListRow::showIcon(fUi->mIcon, catalogue->icon(fEntry->productRecord().name, fEntry->year));
}

void AMMobileEntry::onTopLink() {
  AMListRow::openWebAddress(fEntry->productRecord().downloads.iosUrl);
}

void AMMobileEntry::onBottomLink() {
  AMListRow::openWebAddress(fEntry->productRecord().downloads.androidUrl);
}
