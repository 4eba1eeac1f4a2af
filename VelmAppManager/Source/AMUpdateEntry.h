#pragma once
// A row of the Updates section: the product's icon and name, the line "Update Available"
// with the new version and a "What's New" link that unfolds the release notes, and one
// button that updates the product and then shows the progress. When the installer of the
// manager itself starts, the application quits so that it can be replaced.
//
// Holds one reference on its catalogue entry. The notes are rendered as Markdown without
// raw HTML, following no link and loading no image; they are read when first shown and
// kept, read again only when their text has changed (VelmPeerText bounds what is read).
// A row whose list item was deleted (a rebuild) waits for its own deletion and takes no
// more updates.
// Threads: GUI thread; the install manager's signals arrive queued. The entry's record
// (a merge may replace it on a pool thread) is read through the catalogue's productRecord.
#include <QString>
#include <QWidget>

#include <memory>

#include "AMInstallRowDriver.h"
#include "AMListRow.h"
#include "VelmCore/CBaseCore.h"

class AMProduct;
class Ui_AMUpdateEntry;

class AMUpdateEntry : public QWidget {
  Q_OBJECT

 public:
  static const QString kWhatsNewLink;  // "#whatsnew"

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

 signals:
  void installed(AMProduct* product);

 public slots:
  void onButton();
  void onInstallProgress(AMProduct* product);
  void onUpdateLabelLink(const QString& link);
  void onInstallerLaunched(AMProduct* product);

 private:
  void showNotes();
  // The notes, then the row, take their size hints; with fit the item does too.
  void fitChanges(bool fitItem);

  AMListRow::ItemRef fItem;  // a row whose item has gone shows nothing more
  QString fNotes;            // the notes the document holds, once read
  bool fNotesRead = false;
  CoreRef<AMProduct> fEntry;
  std::unique_ptr<Ui_AMUpdateEntry> fUi;
  AMInstallRowDriver fDriver;
};
