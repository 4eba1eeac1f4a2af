#pragma once
// A widget that paints one pixmap scaled to its whole size. Setting the pixmap does not
// repaint. GUI thread only.
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "VelmCore/VelmCoreExport.h"

class KestoPictureWidget : public QWidget {
  Q_OBJECT

 public:
  explicit KestoPictureWidget(QWidget* parent = nullptr);

  // Loads the image, its "@2x" file when high-DPI images are allowed.
  void setPixmap(const QString& path);
  void setPixmap(const QPixmap& pixmap);
  const QPixmap& pixmap() const { return fPixmap; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap fPixmap;
};
