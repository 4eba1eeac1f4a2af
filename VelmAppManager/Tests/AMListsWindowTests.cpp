// The three lists in a real window on an X server (Xvfb), fed by the mock service through
// the install engine: the sections list beside the contents list, each section shown and
// taken from the X server as a picture (saved for people to look at) and checked.
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "AMContentsListController.h"
#include "AMContentsListWidget.h"
#include "AMInstallEngineTestSupport.h"
#include "AMSectionsListWidget.h"
#include "HighDpiChildTestSupport.h"
#include "KestoStyle.h"
#include "ListsTestSupport.h"
#include "XvfbServer.h"

using namespace ListsTest;

namespace {

constexpr char kChildMarker[] = "VELM_LISTS_XVFB_CHILD";

// Runs the tests matching the filter again in a child on the display, without a session
// bus (the lists need none); true when they passed.
// The X keyboard library hands strndup a length past the end of a terminated string, which
// the sanitizer's strict string checks report; the child runs without them.
bool RunOnDisplay(const std::string& display, const char* filter) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":strict_string_checks=0";
  return VelmWidgetsTest::RunSelfWithEnvironment({std::string(kChildMarker) + "=1", "DISPLAY=" + display,
                                                  "QT_QPA_PLATFORM=xcb", "QT_ACCESSIBILITY=0",
                                                  "DBUS_SESSION_BUS_ADDRESS=disabled:", asanOptions},
                                                 filter);
}

// Where the pictures go: $VELM_SCREENSHOT_DIR, else the test root.
QString PictureFolder() {
  const QString chosen = qEnvironmentVariable("VELM_SCREENSHOT_DIR");
  const QString folder = chosen.isEmpty() ? QString::fromStdString(VelmTest::TestRoot()) + QStringLiteral("/screenshots")
                                          : chosen;
  QDir().mkpath(folder);
  return folder;
}

class AMListsWindowTest : public AMInstallTest::InstallEngineTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kChildMarker)) return;  // the parent only starts the X server
    ThemedApp();
    // The child process is this test's alone: the application's own style, as the program has.
    QApplication::setStyle(new KestoStyle());
    AMInstallTest::InstallEngineTest::SetUp();
  }
  void TearDown() override {
    if (!std::getenv(kChildMarker)) return;
    fController.reset();
    fWindow.reset();
    FlushDeletes();
    AMInstallTest::InstallEngineTest::TearDown();
    AMInstalledModel::sharedInstance()->clear();
    ResetCatalogue();
  }

  std::unique_ptr<QWidget> fWindow;
  std::unique_ptr<AMContentsListController> fController;
};

TEST_F(AMListsWindowTest, ThreeSectionsInARealWindowFromTheMock) {
  if (!std::getenv(kChildMarker)) {
    VelmTest::XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    EXPECT_TRUE(RunOnDisplay(server.display(), "AMListsWindowTest.ThreeSectionsInARealWindowFromTheMock"));
    return;
  }
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

  // The mock's catalogue; one product installed, with a newer build published.
  ASSERT_TRUE(LoadCatalogue(MainCatalogue()));
  AMProduct* quorvane = Product("Velm Quorvane 2024");
  ASSERT_NE(quorvane, nullptr);
  ASSERT_EQ(Install(quorvane), AMInstallMgr::kInstallDone);
  ASSERT_TRUE(Mock()->Publish("Velm Quorvane 2024"));
  ASSERT_TRUE(FetchCatalogue(false));

  fWindow = std::make_unique<QWidget>();
  fWindow->setWindowTitle(QStringLiteral("Velm lists"));
  auto* layout = new QHBoxLayout(fWindow.get());
  auto* sections = new AMSectionsListWidget(fWindow.get());
  sections->setFixedWidth(160);
  auto* contents = new AMContentsListWidget(fWindow.get());
  layout->addWidget(sections);
  layout->addWidget(contents);
  fController = std::make_unique<AMContentsListController>(contents);
  QObject::connect(sections, &AMSectionsListWidget::sectionChanged, fController.get(),
                   &AMContentsListController::setSection);
  sections->refreshModel();
  fWindow->resize(720, 520);
  fWindow->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));

  const struct {
    int section;
    const char* picture;
    const char* firstRow;  // the name the first row shows
  } shots[] = {{1, "lists-installed.png", "Velm Quorvane 2024"},
               {2, "lists-available.png", "Velm Lumatrix 2024"},
               {3, "lists-updates.png", "Velm Quorvane 2024"}};
  QImage previous;
  for (const auto& shot : shots) {
    sections->setSection(shot.section);
    // The rows are laid out and painted by the event loop: wait for the first row's name.
    QWidget* first = nullptr;
    QLabel* name = nullptr;
    for (int tries = 0; tries < 200; ++tries) {
      QTest::qWait(50);
      first = contents->count() > 0 ? contents->itemWidget(contents->item(0)) : nullptr;
      name = first ? first->findChild<QLabel*>(QStringLiteral("mNameLabel")) : nullptr;
      if (name && name->text() == QString::fromLatin1(shot.firstRow)) break;
    }
    ASSERT_GT(contents->count(), 0) << shot.picture;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QString::fromLatin1(shot.firstRow)) << shot.picture;

    // The picture comes from the X server; the first row's icon is on the screen where the
    // row puts it once the server has the painted frame.
    auto* icon = first->findChild<QLabel*>(QStringLiteral("mIcon"));
    ASSERT_NE(icon, nullptr);
    const QPoint iconCenter = icon->mapTo(fWindow.get(), QPoint(16, 16));
    const QImage drawn = icon->pixmap().toImage();
    ASSERT_FALSE(drawn.isNull()) << shot.picture;
    const QColor expected = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
    QImage picture;
    QColor seen;
    auto distance = [&] {
      return std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green()) +
             std::abs(seen.blue() - expected.blue());
    };
    for (int tries = 0; tries < 100; ++tries) {
      picture = fWindow->screen()->grabWindow(fWindow->winId()).toImage();
      if (!picture.isNull()) seen = picture.pixelColor(iconCenter);
      if (!picture.isNull() && distance() <= 12) break;
      QTest::qWait(50);
    }
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), fWindow->size() * fWindow->devicePixelRatioF());
    EXPECT_TRUE(picture.save(PictureFolder() + QLatin1Char('/') + QString::fromLatin1(shot.picture)));
    EXPECT_LE(distance(), 12) << shot.picture << " " << seen.name().toStdString() << " "
                              << expected.name().toStdString();
    // Each section looks different from the one before.
    if (!previous.isNull()) {
      EXPECT_NE(picture, previous) << shot.picture;
    }
    previous = picture;
  }
}

}  // namespace
