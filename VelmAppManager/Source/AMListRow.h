#pragma once
// Small pieces the list rows share: the product icon drawn at the label's size and the
// screen's device pixel ratio, the name in the larger font, and opening catalogue
// addresses (web addresses only). GUI thread only.
#include <QFont>
#include <QImage>
#include <QListWidgetItem>
#include <QString>

#include <memory>

class QLabel;
class KestoToolButton;
class QWidget;

namespace AMListRow {

// A section list's item whose row can tell that it is gone. A list deletes its items at
// once but their rows later (a rebuild, a row leaving its list), so a row's queued update
// may arrive after its item went.
class Item : public QListWidgetItem {
 public:
  Item() = default;
  ~Item() override = default;

 private:
  friend class ItemRef;
  const std::shared_ptr<const char> fAlive = std::make_shared<const char>(0);
};

// A row's reference to its list item, or to none (a row made alone).
class ItemRef {
 public:
  explicit ItemRef(Item* item) : fItem(item), fAlive(item ? item->fAlive : nullptr) {}

  // The item, or null once it has been deleted.
  QListWidgetItem* get() const { return gone() ? nullptr : fItem; }
  // The row had an item and the list has deleted it: the row is on its way out.
  bool gone() const { return fItem && fAlive.expired(); }

 private:
  Item* fItem;
  std::weak_ptr<const char> fAlive;
};

// The least height of a row, as the forms give it.
constexpr int kRowMinimumHeight = 60;

// Scales the icon to the label's size times its device pixel ratio (sides rounded, aspect
// kept, smooth) and shows it as a pixmap of that ratio; nothing for a null icon or a label
// without a size.
void showIcon(QLabel* label, const QImage& icon);
// The product name as one line of plain text in KestoFont::fontPlus(): each drawn character
// cut to its bound, no character that breaks or rearranges a line.
void showName(QLabel* label, const QString& name);
// The font of the message under a row's name: the style's small size, in italics.
QFont messageFont();
// A message under the row's name: a non-empty plain text in small italics, shown; an empty one
// hides the label. The label and then the row take their size hints as minimum sizes
// (the row at least kRowMinimumHeight).
void showMessage(QWidget* row, QLabel* label, const QString& text);
// A tooltip that shows text as it is, markup included (escaped rich text: a tooltip has no
// text format of its own); empty for empty.
QString plainToolTip(const QString& text);
// Gives the row its least height and its list item the row's size, so that the list keeps
// room for all of the row (a message under its button included); nothing for a null item.
void fitItem(QWidget* row, QListWidgetItem* item);
// Makes the button the rows' settings button: an on/off icon button of the toolkit's
// Settings image, tinted in every mode and state, not checkable, with the tooltip.
void setUpSettingsButton(KestoToolButton* button, const QString& toolTip);
// Opens an http or https address with the desktop's handler or, where none takes it, shows
// the address in a box over the active window (VelmWidgetsOpenWebPage); anything else is
// logged and left alone. True when it was handed on.
bool openWebAddress(const QString& address);

}  // namespace AMListRow
