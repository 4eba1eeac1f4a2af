#pragma once
// A row of the Updates section: the product's icon and name, the line "Update Available"
// with the new version and a "What's New" link that unfolds the release notes, and one
// button that updates the product and then shows the progress. When the installer of the
// manager itself starts, the application quits so that it can be replaced.
//
// Holds one reference on its catalogue entry. The notes are rendered as Markdown without
// raw HTML, following no link and loading no image; they are read when first shown and
// kept, read again only when their text has changed (VelmPeerText bounds what is read).
// Qt's reader runs off the window's thread (VelmNotesReader): the viewer takes the document
// it builds when it came within the reader's deadline and layout bound, and shows the plain
// text meanwhile, and for good when it did not. Plain text is added a step of lines per turn
// of the event loop, a line longer than a step cut into display lines that copy as the one
// line they are (AMNotesView), so that no opening holds the window.
// A row whose list item was deleted (a rebuild) waits for its own deletion and takes no
// more updates.
// Threads: GUI thread, the steps too, and the notes' reader's callback; the install
// manager's signals arrive queued. The
// entry's record (a merge may replace it on a pool thread) is read through the catalogue's
// productRecord.
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "AMInstallRowDriver.h"
#include "AMListRow.h"
#include "KestoTextEdit.h"
#include "VelmNotesReader.h"
#include "VelmCore/CBaseCore.h"

class AMProduct;
class Ui_AMUpdateEntry;

class QMimeData;

// The release notes' viewer: the line of a block whose format holds kLineGoesOn goes on in
// the next block, so that copying a selection gives the line as sent, with no line break
// where a line too long to lay out at once was cut. Read, never typed in, the notes are
// drawn as a field under the pointer is (its panel, the bright text) from their first paint,
// the pointer over them or not: they do not wait for an enter event, which a window manager
// may deliver late or never. GUI thread.
class AMNotesView : public KestoTextEdit {
 public:
  static constexpr int kLineGoesOn = QTextFormat::UserProperty + 1;

  explicit AMNotesView(QWidget* parent = nullptr);

  // The frame's option in the highlighted state while enabled, its text brush that state's.
  void initStyleOption(QStyleOptionFrame* option) const override;

 protected:
  QMimeData* createMimeDataFromSelection() const override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The palette's text in the highlighted state's colour (the disabled one while disabled).
  void keepTextColor();
};

class AMUpdateEntry : public QWidget {
  Q_OBJECT

 public:
  static const QString kWhatsNewLink;  // "#whatsnew"
  // What one turn of the event loop adds of plain-text notes at most (UTF-16 units): Qt
  // builds the blocks and lays them out at once, its cost growing with the lines a block
  // makes and with what the characters are (a line of alternating scripts costs a hundred
  // times a line of letters). A step ends at a line end; a longer line goes on in the next
  // block, cut where a line may break. The first step is kFirstNotesStep; a step that took
  // longer than kNotesStepTime halves the next, one that took under a quarter of it doubles it.
  static constexpr qsizetype kNotesStep = 4096;
  static constexpr qsizetype kFirstNotesStep = 128;
  static constexpr qsizetype kLeastNotesStep = 64;
  static constexpr int kNotesStepTime = 20;  // ms
  // Notes are read as Markdown only up to this length (UTF-16 units, nesting flattened):
  // Qt lays out at once all it reads, as many lines as the text may make.
  static constexpr qsizetype kLongestMarkdown = 8 * 1024;

  AMUpdateEntry(AMProduct* entry, AMListRow::Item* item, QWidget* parent = nullptr);
  ~AMUpdateEntry() override;

  // Shows the message under the update line; an empty text hides it.
  void setMessage(const QString& text);
  // The button and message for the install manager's state of the entry.
  void updateState();
  // Name, icon and notes again.
  void update();
  // Shows the notes when hidden (nothing for empty notes), hides them when shown.
  void toggleChangeText();

  AMProduct* entry() const { return fEntry.get(); }
  QListWidgetItem* listItem() const { return fItem.get(); }
  bool installing() const { return fDriver.installing(); }
  // Notes still being read as Markdown, or plain text still reaching the document, a step
  // per turn of the event loop.
  bool notesPending() const { return fNotesFill.isActive() || fReader.reading(); }

 signals:
  void installed(AMProduct* product);

 public slots:
  void onButton();
  void onInstallProgress(AMProduct* product);
  void onUpdateLabelLink(const QString& link);
  void onInstallerLaunched(AMProduct* product);

 private:
  void showNotes();
  // Adds the next step of the pending notes: at most fStep units and a line end.
  void fillNotes();
  // The viewer shows the document read as Markdown in place of the plain text.
  void showRendered(std::unique_ptr<QTextDocument> rendered);
  // The viewer shows the plain-text document again, the rendered one freed.
  void showPlain();
  // The notes, then the row, take their size hints; with fit the item does too.
  void fitChanges(bool fitItem);

  AMListRow::ItemRef fItem;  // a row whose item has gone shows nothing more
  QString fNotes;            // the notes the document holds, once read
  bool fNotesRead = false;
  QString fPending;  // plain-text notes being added, from fPendingAt on
  qsizetype fPendingAt = 0;
  qsizetype fStep = kFirstNotesStep;  // of the next step
  QTimer fNotesFill;
  QTextDocument* fPlainNotes = nullptr;     // the viewer's own, its child
  QTextDocument* fRenderedNotes = nullptr;  // the viewer's child while it shows it
  VelmNotesReader fReader;
  CoreRef<AMProduct> fEntry;
  std::unique_ptr<Ui_AMUpdateEntry> fUi;
  AMInstallRowDriver fDriver;
};
