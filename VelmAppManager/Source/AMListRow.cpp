#include "AMListRow.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidgetItem>
#include <QPixmap>
#include <QTextDocument>

#include <cmath>

#include "KestoFont.h"
#include "KestoToolButton.h"
#include "VelmPeerText.h"
#include "VelmWidgetUtils.h"

namespace AMListRow {

void showIcon(QLabel* label, const QImage& icon) {
  const QSize size = label->size();
  if (icon.isNull() || size.isEmpty()) return;
  const qreal ratio = label->devicePixelRatioF();
  const QSize pixels(static_cast<int>(std::lround(size.width() * ratio)),
                     static_cast<int>(std::lround(size.height() * ratio)));
  QPixmap pixmap = QPixmap::fromImage(icon.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(ratio);
  label->setPixmap(pixmap);
}

void showName(QLabel* label, const QString& name) {
  // One line: a name no catalogue checked (an earlier run's marker) may hold controls.
  QString shown = VelmPeerText::boundClusters(name);
  shown.removeIf([](QChar c) { return VelmPeerText::breaksALine(c.unicode()); });
  label->setTextFormat(Qt::PlainText);
  label->setFont(KestoFont::fontPlus());
  label->setText(shown);
}

QFont messageFont() {
  QFont font = KestoFont::smallFont();
  font.setItalic(true);
  return font;
}

void showMessage(QWidget* row, QLabel* label, const QString& text) {
  if (text.isEmpty()) {
    label->clear();
    label->hide();
  } else {
    label->setFont(messageFont());
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->show();
  }
  QSize rowSize;
  if (label->wordWrap()) {
    // Qt sizes wrapped text for a narrow width of its own choosing (several short lines): the
    // message takes the lines it needs at the row's own width.
    label->setMinimumSize(0, 0);
    rowSize = row->sizeHint();
    if (const QLayout* layout = row->layout(); layout && layout->hasHeightForWidth() && row->width() > 0)
      rowSize.setHeight(layout->totalHeightForWidth(row->width()));
  } else {
    label->resize(label->sizeHint());
    label->setMinimumSize(label->sizeHint());
    rowSize = row->sizeHint();
  }
  // The forms' rows are never lower than 60.
  row->setMinimumSize(rowSize.expandedTo(QSize(0, kRowMinimumHeight)));
}

QString plainToolTip(const QString& text) {
  return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void fitItem(QWidget* row, QListWidgetItem* item) {
  row->resize(row->width(), row->minimumHeight());
  // The width the row needs, not the one it has: the list gives its rows the viewport's width,
  // and a hint of the current width kept them that wide once a scrollbar had narrowed the
  // viewport (their buttons went under it).
  if (item) item->setSizeHint(QSize(row->minimumWidth(), row->height()));
}

void setUpSettingsButton(KestoToolButton* button, const QString& toolTip) {
  constexpr unsigned kTintEveryModeAndState = 0xff000;
  button->initOnOffStyle(VelmWidgetsLoadImage(QStringLiteral(":/VelmWidgets/ToolButtons/Settings.png")),
                         KestoIconPalette::IconTintings(kTintEveryModeAndState));
  button->setCheckable(false);
  button->setToolTip(toolTip);
}

bool openWebAddress(const QString& address) {
  return VelmWidgetsOpenWebPage(address, QApplication::activeWindow(), QString());
}

}  // namespace AMListRow
