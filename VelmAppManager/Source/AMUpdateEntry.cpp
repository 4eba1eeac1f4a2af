#include "AMUpdateEntry.h"

#include <QCoreApplication>
#include <QListWidgetItem>
#include <QTextDocument>

#include "AMInstallMgr.h"
#include "AMListRow.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "KestoFont.h"
#include "KestoStyleTheme.h"
#include "VelmPeerText.h"
#include "VelmTheme.h"
#include "ui_AMUpdateEntry.h"

namespace {

// A document that loads no resource: images and style sheets named by the notes stay out.
class NotesDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

constexpr QTextDocument::MarkdownFeatures kNotesMarkdown =
    QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);

}  // namespace

const QString AMUpdateEntry::kWhatsNewLink = QStringLiteral("#whatsnew");

AMUpdateEntry::AMUpdateEntry(AMProduct* entry, AMListRow::Item* item, QWidget* parent)
    : QWidget(parent),
      fItem(item),
      fEntry(entry),
      fUi(std::make_unique<Ui_AMUpdateEntry>()),
      fDriver(this, (fUi->setupUi(this), fUi->mButton), tr("Update"), AMInstallRowDriver::Kind::kUpdate,
              [this](const QString& text) { setMessage(text); }) {
  KestoFont::setFont(KestoFont::mainFont(), this);
  fUi->mChanges->setDocument(new NotesDocument(fUi->mChanges));
  fUi->mChanges->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The notes are read, not typed in: focus never lands on them (the button, disabled while
  // its update runs, would hand it over), so their field is never drawn focused.
  fUi->mChanges->setFocusPolicy(Qt::NoFocus);
  const VelmAppMgrAPI::t_Product record = entry->productRecord();
  AMListRow::showIcon(fUi->mIcon, AMProductModel::sharedInstance()->icon(record.name, entry->year));
  AMListRow::showName(fUi->mNameLabel, record.name);
  fUi->mUpdateLabel->setFont(KestoFont::extraSmallFont());
  fUi->mButton->setText(tr("Update"));

  connect(fUi->mButton, &QAbstractButton::clicked, this, &AMUpdateEntry::onButton);
  connect(fUi->mUpdateLabel, &QLabel::linkActivated, this, &AMUpdateEntry::onUpdateLabelLink);
  AMInstallMgr* manager = AMInstallMgr::sharedInstance();
  connect(manager, &AMInstallMgr::progress, this, &AMUpdateEntry::onInstallProgress, Qt::QueuedConnection);
  connect(manager, &AMInstallMgr::installerLaunched, this, &AMUpdateEntry::onInstallerLaunched,
          Qt::QueuedConnection);

  fUi->mMessage->setFont(AMListRow::messageFont());
  fUi->mMessage->setTextFormat(Qt::PlainText);
  setMessage(QString());
  fUi->mChanges->clear();
  fUi->mChanges->hide();
  fitChanges(false);
  setMaximumHeight(sizeHint().height());

  const QColor textColor = KestoStyleTheme::instance().windowTextColor(QPalette::Normal);
  fUi->mUpdateLabel->setTextFormat(Qt::RichText);
  fUi->mUpdateLabel->setText(
      tr("Update Available %1  %2  <a style=\"color: %3\" href=\"#whatsnew\">What's New</a>")
          .arg(record.version.toHtmlEscaped(), QStringLiteral("\u2022"), VelmTheme::toString(textColor)));
  updateState();
}

AMUpdateEntry::~AMUpdateEntry() = default;

void AMUpdateEntry::setMessage(const QString& text) {
  fUi->mMessage->setText(text);
  fUi->mMessage->setVisible(!text.isEmpty());
  fitChanges(true);
}

// Read once for each text of the notes, when first shown: Qt's reader takes time that grows
// faster than the text, so the notes reach it with their nesting flattened and within a
// count of pieces, else they are shown as plain text; drawn characters are cut to their bound.
void AMUpdateEntry::showNotes() {
  const QString notes = fEntry->productRecord().updateText;
  if (fNotesRead && notes == fNotes) return;
  fNotes = notes;
  fNotesRead = true;
  const QString bounded = VelmPeerText::boundClusters(notes);
  const QString markdown = VelmPeerText::flattenedMarkdown(bounded);
  if (VelmPeerText::markdownPieces(markdown) <= VelmPeerText::kMaxMarkdownPieces)
    fUi->mChanges->document()->setMarkdown(markdown, kNotesMarkdown);
  else
    fUi->mChanges->document()->setPlainText(bounded);
}

void AMUpdateEntry::fitChanges(bool fitItem) {
  fUi->mChanges->resize(fUi->mChanges->sizeHint());
  fUi->mChanges->setMinimumSize(fUi->mChanges->sizeHint());
  setMinimumSize(sizeHint());
  if (!fitItem) return;
  setMaximumHeight(sizeHint().height());
  resize(width(), sizeHint().height());
  if (QListWidgetItem* item = fItem.get()) item->setSizeHint(QSize(minimumWidth(), height()));  // as AMListRow::fitItem
}

void AMUpdateEntry::update() {
  if (fItem.gone()) return;
  const QString name = fEntry->productRecord().name;
  AMListRow::showIcon(fUi->mIcon, AMProductModel::sharedInstance()->icon(name, fEntry->year));
  AMListRow::showName(fUi->mNameLabel, name);
  if (fUi->mChanges->isVisibleTo(this)) showNotes();  // nothing when they have not changed
  fitChanges(false);
}

void AMUpdateEntry::onUpdateLabelLink(const QString& link) {
  if (link == kWhatsNewLink) toggleChangeText();
}

void AMUpdateEntry::toggleChangeText() {
  if (fUi->mChanges->isVisibleTo(this)) {
    fUi->mChanges->hide();  // the notes read stay for the next opening
  } else if (!fEntry->productRecord().updateText.isEmpty()) {
    showNotes();
    fUi->mChanges->show();
  }
  fitChanges(true);
}

void AMUpdateEntry::onButton() { fDriver.press(fEntry.get()); }  // the row may be gone once it returns

// The manager's record may carry another catalogue's entry of this product.
void AMUpdateEntry::onInstallProgress(AMProduct* product) {
  if (!fItem.gone() && fEntry->sameProduct(product)) updateState();
}

void AMUpdateEntry::updateState() {
  if (fDriver.update(fEntry.get())) emit installed(fEntry.get());
}

void AMUpdateEntry::onInstallerLaunched(AMProduct* product) {
  if (!fItem.gone() && product && product->isAppManager) QCoreApplication::quit();
}
