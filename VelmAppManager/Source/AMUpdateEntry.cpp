#include "AMUpdateEntry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QListWidgetItem>
#include <QLocale>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

#include "AMInstallMgr.h"
#include "AMListRow.h"
#include "AMProduct.h"
#include "AMProductModel.h"
#include "KestoFont.h"
#include "KestoLineEditStyling.h"
#include "KestoStyleTheme.h"
#include <QImage>

#include "VelmPeerText.h"
#include "VelmTheme.h"
#include "ui_AMUpdateEntry.h"

namespace {

// A document that loads no resource: images and style sheets named by the notes stay out.
// An image gets an empty one of its own, since Qt opens the path an image names itself when
// the document gives it none (a device or a FIFO there would hold its reader for good).
class NotesDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int type, const QUrl&) override {
    if (type != QTextDocument::ImageResource) return QVariant();
    QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    return none;
  }
};

// A document for notes read as Markdown, wrapped as the viewer wraps its text (the reader
// times its layout).
QTextDocument* NewRenderedNotes() {
  auto* document = new NotesDocument;
  QTextOption wrapped = document->defaultTextOption();
  wrapped.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // a QTextEdit's
  document->setDefaultTextOption(wrapped);
  return document;
}

constexpr QTextDocument::MarkdownFeatures kNotesMarkdown =
    QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);

// Whether a document's block ends at text[at] (as QTextCursor::insertText makes blocks).
bool endsBlock(const QString& text, qsizetype at) {
  const QChar c = text.at(at);
  if (c == u'\r') return at + 1 == text.size() || text.at(at + 1) != u'\n';
  return c == u'\n' || c == QChar::ParagraphSeparator;
}

// Where a line longer than the step from `from` is cut: the last place within the step where
// a line may break (past its half), else the last boundary of drawn characters.
qsizetype cutLine(const QString& text, qsizetype from, qsizetype step) {
  const QString window = text.mid(from, step + 1);  // the next unit decides a break before it
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, window);
  lines.setPosition(step);
  qsizetype at = lines.isAtBoundary() ? step : lines.toPreviousBoundary();
  if (at >= step / 2) return at;
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, window);
  characters.setPosition(step);
  at = characters.isAtBoundary() ? step : characters.toPreviousBoundary();
  return at > 0 ? at : step;
}

}  // namespace

AMNotesView::AMNotesView(QWidget* parent) : KestoTextEdit(parent) { keepTextColor(); }

void AMNotesView::initStyleOption(QStyleOptionFrame* option) const {
  KestoTextEdit::initStyleOption(option);
  const bool enabled = (option->state & QStyle::State_Enabled) != 0;
  if (enabled) option->state |= QStyle::State_MouseOver;
  option->palette.setBrush(QPalette::Text, KestoLineEditStyling::textBrush(true, !enabled));
}

// The field's own handlers colour the text by the pointer; the notes keep their colour.
void AMNotesView::changeEvent(QEvent* event) {
  KestoTextEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) keepTextColor();
}

void AMNotesView::enterEvent(QEnterEvent* event) {
  KestoTextEdit::enterEvent(event);
  keepTextColor();
}

void AMNotesView::leaveEvent(QEvent* event) {
  KestoTextEdit::leaveEvent(event);
  keepTextColor();
}

void AMNotesView::keepTextColor() {
  setPalette(KestoLineEditStyling::paletteWithTextBrush(palette(), true, !isEnabled()));
}

// Plain text alone when a selected line was cut (the notes shown as plain text), else Qt's own.
QMimeData* AMNotesView::createMimeDataFromSelection() const {
  const QTextCursor selection = textCursor();
  const QTextBlock first = document()->findBlock(selection.selectionStart());
  const int last = document()->findBlock(selection.selectionEnd()).blockNumber();
  bool cut = false;
  for (QTextBlock block = first; block.isValid() && block.blockNumber() < last && !cut; block = block.next())
    cut = block.blockFormat().boolProperty(kLineGoesOn);
  if (!cut) return KestoTextEdit::createMimeDataFromSelection();
  QString text;
  for (QTextBlock block = first; block.isValid() && block.blockNumber() <= last; block = block.next()) {
    if (block != first && !block.previous().blockFormat().boolProperty(kLineGoesOn)) text += u'\n';
    const int from = std::max(0, selection.selectionStart() - block.position());
    const int to = std::min(block.length() - 1, selection.selectionEnd() - block.position());
    text += block.text().mid(from, to - from);
  }
  text.replace(QChar(QChar::LineSeparator), u'\n').replace(QChar(QChar::Nbsp), u' ');
  auto data = std::make_unique<QMimeData>();
  data->setText(text);
  return data.release();  // the caller's
}

const QString AMUpdateEntry::kWhatsNewLink = QStringLiteral("#whatsnew");

AMUpdateEntry::AMUpdateEntry(AMProduct* entry, AMListRow::Item* item, QWidget* parent)
    : QWidget(parent),
      fItem(item),
      fEntry(entry),
      fUi(std::make_unique<Ui_AMUpdateEntry>()),
      fDriver(this, (fUi->setupUi(this), fUi->mButton), tr("Update"), AMInstallRowDriver::Kind::kUpdate,
              [this](const QString& text) { setMessage(text); }) {
  KestoFont::setFont(KestoFont::mainFont(), this);
  fPlainNotes = new NotesDocument(fUi->mChanges);
  fPlainNotes->setUndoRedoEnabled(false);  // read only: steps of the notes keep no undo
  fUi->mChanges->setDocument(fPlainNotes);
  fUi->mChanges->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The notes are read, not typed in: focus never lands on them (the button, disabled while
  // its update runs, would hand it over), so their field is never drawn focused.
  fUi->mChanges->setFocusPolicy(Qt::NoFocus);
  const VelmAppMgrAPI::t_Product record = entry->productRecord();
  AMListRow::showIcon(fUi->mIcon, AMProductModel::sharedInstance()->icon(record.name, entry->year));
  AMListRow::showName(fUi->mNameLabel, record.name);
  fUi->mUpdateLabel->setFont(KestoFont::extraSmallFont());
  fUi->mButton->setText(tr("Update"));

  fNotesFill.setInterval(0);
  connect(&fNotesFill, &QTimer::timeout, this, &AMUpdateEntry::fillNotes);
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

// Read once for each text of the notes, when first shown. Notes within the Markdown bounds
// (their nesting flattened, a count of pieces and a length) go to the reader's thread; what
// it does not bring back at once, and notes past the bounds, are shown as plain text, added
// a step per turn, until the document read takes their place. Drawn characters are cut to
// their bound. Notes the catalogue's reader cut at their bound say so where they stop.
void AMUpdateEntry::showNotes() {
  const VelmAppMgrAPI::t_Product& record = fEntry->productRecord();
  QString notes = record.updateText;
  if (record.updateTextCut) {
    const int bound = VelmAppMgrAPI::catalogueFieldBound(QStringLiteral("update_text"));
    notes += QStringLiteral("\n\n") + tr("These release notes were cut: only their first %1 characters are shown.")
                                            .arg(QLocale().toString(bound));
  }
  if (fNotesRead && notes == fNotes) return;
  fNotes = notes;
  fNotesRead = true;
  fNotesFill.stop();
  fPending.clear();
  fReader.abandon();
  const QString bounded = VelmPeerText::boundClusters(notes);
  const QString markdown = VelmPeerText::flattenedMarkdown(bounded);
  if (markdown.size() <= kLongestMarkdown &&
      VelmPeerText::markdownPieces(markdown) <= VelmPeerText::kMaxMarkdownPieces) {
    // The viewer is as wide as the row at most; hidden, it has no width of its own yet.
    const int width = fUi->mChanges->isVisibleTo(this) ? fUi->mChanges->viewport()->width() : this->width();
    std::unique_ptr<QTextDocument> rendered = fReader.read(
        markdown, kNotesMarkdown, width, &NewRenderedNotes,
        [this](std::unique_ptr<QTextDocument> late) {
          if (late && !fItem.gone()) showRendered(std::move(late));
        });
    if (rendered) {
      showRendered(std::move(rendered));
      return;
    }
  }
  showPlain();
  fPending = bounded;
  fPendingAt = 0;
  fillNotes();
}

void AMUpdateEntry::showRendered(std::unique_ptr<QTextDocument> rendered) {
  fNotesFill.stop();
  fPending.clear();
  QTextDocument* shown = rendered.release();
  shown->setParent(fUi->mChanges);  // the viewer's child
  fUi->mChanges->setDocument(shown);
  delete fRenderedNotes;
  fRenderedNotes = shown;
}

void AMUpdateEntry::showPlain() {
  if (!fRenderedNotes) return;
  fUi->mChanges->setDocument(fPlainNotes);
  delete fRenderedNotes;
  fRenderedNotes = nullptr;
}

void AMUpdateEntry::fillNotes() {
  if (fItem.gone()) {  // a step already due when the list deleted the item
    fNotesFill.stop();
    fPending.clear();
    return;
  }
  QElapsedTimer clock;
  clock.start();
  QTextDocument* document = fPlainNotes;
  if (fPendingAt == 0) {
    document->setPlainText(QString());
    fStep = kFirstNotesStep;
  }
  // Up to the last line end within the step, else the rest when it fits, else a cut line.
  const qsizetype rest = fPending.size() - fPendingAt;
  qsizetype length = std::min(rest, fStep + 1);
  bool cut = false;
  if (length < rest) {
    while (length > 0 && !endsBlock(fPending, fPendingAt + length - 1)) --length;
    if (length == 0) {
      length = cutLine(fPending, fPendingAt, fStep);
      cut = true;
    }
  }
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  cursor.insertText(fPending.mid(fPendingAt, length));
  if (cut) {  // the blocks a line end makes take the format of the block before: only the cut one goes on
    QTextBlockFormat goesOn;
    goesOn.setProperty(AMNotesView::kLineGoesOn, true);
    cursor.mergeBlockFormat(goesOn);
    cursor.insertBlock(QTextBlockFormat());
  }
  cursor.endEditBlock();
  const qint64 took = clock.elapsed();
  if (took > kNotesStepTime) {
    fStep = std::max(kLeastNotesStep, fStep / 2);
  } else if (took < kNotesStepTime / 4) {
    fStep = std::min(kNotesStep, fStep * 2);
  }
  const qsizetype end = fPendingAt + length;
  fPendingAt = end;
  if (end < fPending.size() && !fItem.gone()) {
    fNotesFill.start();
  } else {
    fNotesFill.stop();
    fPending.clear();
  }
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
