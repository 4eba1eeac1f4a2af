#pragma once
// A caption row that groups rows inside a contents list: the caption in small italics.
// Style sheets find it by its "type" property, "banner". GUI thread only.
#include <QString>
#include <QWidget>

#include <memory>

class QListWidgetItem;
class Ui_AMContentsBanner;

class AMContentsBanner : public QWidget {
  Q_OBJECT

 public:
  // item: the list item the banner sits in (not owned).
  AMContentsBanner(const QString& caption, QListWidgetItem* item);
  ~AMContentsBanner() override;

  QListWidgetItem* listItem() const { return fItem; }

 private:
  QListWidgetItem* fItem;
  std::unique_ptr<Ui_AMContentsBanner> fUi;
};
