// The release notes' viewer as it is drawn: its field and bright text from the first paint
// after the notes open, whether the window is active and the pointer over the notes or not.
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "AMUpdateEntry.h"
#include "KestoColorPalette.h"
#include "ListsTestSupport.h"

using namespace ListsTest;

namespace {

class AMNotesViewTest : public ListTest {};

TEST_F(AMNotesViewTest, NotesAreDrawnInTheirFieldFromTheFirstPaintActiveWindowOrNot) {
  const AMCloudTest::ProgramStyle style;
  Product sovenn = MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5"));
  sovenn.updateText = QStringLiteral("Faster **previews**\n\nFixes");
  LoadCatalogue({sovenn});
  const CoreRef<AMProduct> entry = CatalogueEntry(QStringLiteral("Velm Sovenn"), 2024);
  ASSERT_TRUE(entry);

  const QColor field = KestoColorPalette::color(KestoPalette::Highlighted, KestoPalette::LineEditBackgroundNone);
  const QColor text = KestoColorPalette::color(KestoPalette::Highlighted, KestoPalette::LineEditText);
  const QColor window = KestoColorPalette::color(KestoPalette::Normal, KestoPalette::WindowBackground);
  const QColor dim = KestoColorPalette::color(KestoPalette::Normal, KestoPalette::LineEditText);
  ASSERT_NE(field.rgb(), window.rgb());
  ASSERT_GT(text.lightness(), dim.lightness() + 32);

  QWidget rows;
  auto* layout = new QVBoxLayout(&rows);
  auto* row = new AMUpdateEntry(entry.get(), nullptr, &rows);
  layout->addWidget(row);
  layout->addStretch();
  rows.resize(600, 450);
  rows.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rows));
  // Another window is the active one.
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(rows.isActiveWindow());

  auto* notes = row->findChild<AMNotesView*>(QStringLiteral("mChanges"));
  ASSERT_NE(notes, nullptr);
  // The field below the text, and the text's brightest pixels.
  const auto drawn = [&]() -> ::testing::AssertionResult {
    const QImage image = notes->grab().toImage();
    const int height = image.height() / static_cast<int>(image.devicePixelRatio());
    const QPoint below(image.width() / 2, image.height() - 8);
    if (height < 40) return ::testing::AssertionFailure() << "notes " << height << " high";
    if (!ShowsColor(image, below.x(), below.y(), field)) return ShowsColor(image, below.x(), below.y(), field);
    const QRect lines(0, 0, image.width(), image.height() / 2);
    if (!AreaHasRgb(image, lines, text, 24))
      return ::testing::AssertionFailure() << "no text in " << text.name().toStdString();
    return ::testing::AssertionSuccess();
  };

  row->toggleChangeText();  // as "What's New" does
  ASSERT_TRUE(notes->isVisible());
  EXPECT_TRUE(drawn()) << "opened in an inactive window";

  rows.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rows));
  EXPECT_TRUE(drawn()) << "the window active";

  // The pointer passes over the notes and leaves them.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(notes, &enter);
  EXPECT_TRUE(drawn()) << "the pointer over them";
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(notes, &leave);
  EXPECT_TRUE(drawn()) << "the pointer gone";

  // Closed and opened again, in an inactive window.
  row->toggleChangeText();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  row->toggleChangeText();
  EXPECT_TRUE(drawn()) << "opened again";
}

}  // namespace
