// The picture widget: the pixmap from a path or a value, painted scaled over the whole
// widget; a null pixmap leaves only the background.
#include "KestoPictureWidget.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "TestRoot.h"
#include "WidgetsTestApp.h"

namespace {

class KestoPictureWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

// 20 x 10: left half red, right half blue.
QPixmap TwoHalves() {
  // The picture is 20 x 10; filling columns 10 to 19 blue leaves columns 0 to 9 red.
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter painter(&image);
  painter.fillRect(10, 0, 10, 10, Qt::blue);
  painter.end();
  return QPixmap::fromImage(image);
}

TEST_F(KestoPictureWidgetTest, PaintsThePixmapScaledToTheWholeWidget) {
  KestoPictureWidget widget;
  EXPECT_TRUE(widget.pixmap().isNull());
  widget.setPixmap(TwoHalves());
  widget.resize(100, 60);
  const QImage shown = widget.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(100, 60));
  struct Probe {
    QPoint at;
    QColor colour;
  };
  // The 20 x 10 picture is stretched to 100 x 60, five widget pixels per source pixel across, so x
  // below 50 is red; for example x 40 maps to source x 8 (red) and x 60 to x 12 (blue). The probes
  // stay away from the seam and the edges.
  const Probe probes[] = {{{2, 2}, Qt::red}, {{40, 57}, Qt::red}, {{60, 2}, Qt::blue}, {{97, 57}, Qt::blue}};
  for (const Probe& p : probes) EXPECT_EQ(shown.pixelColor(p.at), p.colour) << p.at.x() << "," << p.at.y();
}

TEST_F(KestoPictureWidgetTest, NullPixmapPaintsOnlyTheBackground) {
  KestoPictureWidget widget;
  QPalette palette = widget.palette();
  // An uncommon window colour with autoFillBackground set, so each probed pixel must show the
  // background alone.
  palette.setColor(QPalette::Window, QColor(10, 200, 30));
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
  widget.resize(30, 20);
  const QImage shown = widget.grab().toImage();
  for (const QPoint& p : {QPoint(0, 0), QPoint(15, 10), QPoint(29, 19)})
    EXPECT_EQ(shown.pixelColor(p), QColor(10, 200, 30));
}

TEST_F(KestoPictureWidgetTest, LoadsFromAPathAndANameThatDoesNotExistGivesNull) {
  const QString path = QString::fromStdString(VelmTest::TestRoot()) + "/picture.png";
  ASSERT_TRUE(TwoHalves().save(path, "PNG"));
  KestoPictureWidget widget;
  // The file saved above is loaded by path; a path that does not exist then replaces it with a
  // null pixmap.
  widget.setPixmap(path);
  EXPECT_EQ(widget.pixmap().size(), QSize(20, 10));
  widget.setPixmap(path + ".missing.png");
  EXPECT_TRUE(widget.pixmap().isNull());
}

}  // namespace
