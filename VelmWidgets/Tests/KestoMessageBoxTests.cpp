// The message box: window and icon, bold text and the widened informative text, buttons that
// keep the box open, the do-not-show-again check box, the modal static forms, centring on
// show and the hide report.
#include "KestoMessageBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

#include "KestoFont.h"
#include "WidgetsTestApp.h"

namespace {

// Each test calls VelmWidgetsTest::App() before it builds any widget, so the boxes, timers and
// modal loops below have an application to run in.
class KestoMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

// Runs the steps, one per 20 ms, on the modal message box once it shows; a box still open
// after 10 s is closed so that exec() always returns.
class ModalDriver : public QObject {
 public:
  // Both timers start as soon as the driver is built, so it must be made before exec() or a static
  // form is called and must live until that call returns; the steps run in order, at most one per
  // 20 ms tick.
  explicit ModalDriver(std::vector<std::function<void(KestoMessageBox*)>> steps) : fSteps(std::move(steps)) {
    connect(&fPoll, &QTimer::timeout, this, [this]() { poll(); });
    fPoll.start(20);
    fDeadline.setSingleShot(true);
    connect(&fDeadline, &QTimer::timeout, this, [this]() {
      // Only a KestoMessageBox that is still the active modal widget is closed, through the
      // QMessageBox base done() with -1; timedOut lets a test tell a stuck box from a real answer.
      if (auto* box = qobject_cast<KestoMessageBox*>(QApplication::activeModalWidget())) {
        timedOut = true;
        box->QMessageBox::done(-1);
      }
    });
    fDeadline.start(10000);
  }
  bool timedOut = false;

 private:
  void poll() {
    auto* box = qobject_cast<KestoMessageBox*>(QApplication::activeModalWidget());
    // Ticks pass without effect until a visible box is the active modal widget, so no step runs
    // before exec() has shown it; each later step sees what the previous one did after at least
    // one pass of the event loop, and once every step has run the ticks do nothing.
    if (box == nullptr || !box->isVisible() || fNext >= fSteps.size()) return;
    fSteps[fNext++](box);
  }
  std::vector<std::function<void(KestoMessageBox*)>> fSteps;
  size_t fNext = 0;
  QTimer fPoll;
  QTimer fDeadline;
};

// Receiver of a button's clicked() by SLOT() name.
class Receiver : public QObject {
  Q_OBJECT

 public:
  // Counts hit() calls; the class needs Q_OBJECT and the moc include at the end of the file for
  // SLOT("hit()") to connect by name.
  int calls = 0;

 public slots:
  void hit() { ++calls; }
};

// Finds the button box that QMessageBox keeps under the object name "qt_msgbox_buttonbox"; it
// answers null when no child has that name.
QDialogButtonBox* ButtonBox(QMessageBox* box) {
  return box->findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox"));
}

// Covers each of the four constructor forms and checks the settings they share, then the buttons,
// text and check box that each form sets.
TEST_F(KestoMessageBoxTest, EveryFormIsAnApplicationModalFixedDialogWithTheAppIcon) {
  QWidget parent;
  std::vector<std::unique_ptr<KestoMessageBox>> boxes;
  boxes.push_back(std::make_unique<KestoMessageBox>(&parent, QMessageBox::Ok));
  boxes.push_back(std::make_unique<KestoMessageBox>("Title", "Text", &parent));
  boxes.push_back(std::make_unique<KestoMessageBox>("Title", "Text", QMessageBox::Ok | QMessageBox::Cancel));
  boxes.push_back(std::make_unique<KestoMessageBox>("Title", "Text", "More", QMessageBox::Yes, &parent, true));
  // Fixes kDefaultWindowFlags to one value, so that any change to the flags shows up here as well
  // as in the loop below.
  EXPECT_EQ(int(KestoMessageBox::kDefaultWindowFlags), 0x08003103);
  for (const auto& box : boxes) {
    EXPECT_EQ(box->windowFlags(), KestoMessageBox::kDefaultWindowFlags);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    // The box shows no standard icon, yet it still carries a 64 x 64 pixmap.
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->iconPixmap().size(), QSize(64, 64));
    EXPECT_EQ(box->font().pointSize(), KestoFont::fontPlusSize());
  }
  EXPECT_TRUE(boxes[0]->text().isEmpty());
  EXPECT_EQ(boxes[0]->standardButtons(), QMessageBox::Ok);
  EXPECT_EQ(boxes[1]->windowTitle(), "Title");
  // The title-and-text form with only a parent is given no buttons.
  EXPECT_EQ(boxes[1]->standardButtons(), QMessageBox::NoButton);
  EXPECT_EQ(boxes[2]->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(boxes[3]->informativeText(), "More");
  EXPECT_EQ(boxes[3]->standardButtons(), QMessageBox::Yes);
  // Only the form whose last argument is true makes the check box; without it the getter answers
  // null and isDontShowMeThisAgainChecked answers false.
  EXPECT_NE(boxes[3]->dontShowMeAgainCheckBox(), nullptr);
  EXPECT_EQ(boxes[2]->dontShowMeAgainCheckBox(), nullptr);
  EXPECT_FALSE(boxes[2]->isDontShowMeThisAgainChecked());
}

TEST_F(KestoMessageBoxTest, TextIsBoldWithParagraphAndLineTagsOnlyInABoxWithAParent) {
  struct Case {
    const char* text;
    bool parented;
    const char* shown;
    Qt::TextFormat format;
  };
  // For example, "First\n\nSecond line\nthird" with a parent becomes <P> for the blank line and
  // <BR> for the single break, all inside <b> as RichText; without a parent it stays as given, in
  // PlainText. Empty text with a parent stays empty in AutoText, and < and & are escaped before
  // the tags are added.
  const Case cases[] = {
      {"First\n\nSecond line\nthird", true, "<b>First<P>Second line<BR>third</b>", Qt::RichText},
      {"First\n\nSecond line\nthird", false, "First\n\nSecond line\nthird", Qt::PlainText},
      {"", true, "", Qt::AutoText},
      {"Plain", true, "<b>Plain</b>", Qt::RichText},
      // Markup in the text is shown as it is written.
      {"Installing <h1 style='color:red'>Big</h1>\nTom & Jerry", true,
       "<b>Installing &lt;h1 style='color:red'&gt;Big&lt;/h1&gt;<BR>Tom &amp; Jerry</b>", Qt::RichText},
      {"<h1>Big</h1><table width=3000>", false, "<h1>Big</h1><table width=3000>", Qt::PlainText},
  };
  QWidget parent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KestoMessageBox box("Title", c.text, c.parented ? &parent : nullptr);
    EXPECT_EQ(box.text().toStdString(), c.shown);
    EXPECT_EQ(box.textFormat(), c.format);
  }
}

TEST_F(KestoMessageBoxTest, InformativeTextSitsInAWidenedContainerInTheMainFontSize) {
  KestoMessageBox box("Title", "Text", "Details here", QMessageBox::Ok);
  // The label is found by the object name that QMessageBox gives it.
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  ASSERT_NE(label, nullptr);
  // The label no longer sits directly in the box: it is wrapped in a container of minimum width
  // 350 with no margins, and that container takes its place in the box's layout.
  QWidget* container = label->parentWidget();
  ASSERT_NE(container, &box);
  EXPECT_EQ(container->parentWidget(), &box);
  EXPECT_EQ(container->minimumWidth(), 350);
  EXPECT_EQ(container->font().pointSize(), KestoFont::mainFontSize());
  ASSERT_NE(container->layout(), nullptr);
  EXPECT_EQ(container->layout()->contentsMargins(), QMargins());
  EXPECT_GE(container->layout()->indexOf(label), 0);
  EXPECT_GE(box.layout()->indexOf(container), 0);
  EXPECT_EQ(box.layout()->indexOf(label), -1);

  // Setting it again changes the text and leaves one container, the label in it.
  box.setInformativeText("Other details");
  EXPECT_EQ(label->text(), "Other details");
  ASSERT_NE(label->parentWidget(), &box);
  EXPECT_EQ(label->parentWidget()->minimumWidth(), 350);
  EXPECT_GE(box.layout()->indexOf(label->parentWidget()), 0);
  // Containers are counted as the box's direct children whose minimum width is 350, so a second
  // call that added a new wrapper would show up as 2.
  int containers = 0;
  for (QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    containers += child->minimumWidth() == 350;
  EXPECT_EQ(containers, 1);
  box.show();
  // Once shown, the layout has to honour the container's minimum width.
  EXPECT_GE(label->parentWidget()->width(), 350);
  // The QMessageBox base done() closes the shown box before the text is emptied.
  box.QMessageBox::done(0);

  // Emptied: no container is left behind.
  box.setInformativeText(QString());
  containers = 0;
  for (QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    containers += child->minimumWidth() == 350;
  EXPECT_EQ(containers, 0);
}

TEST_F(KestoMessageBoxTest, CheckBoxSitsInTheButtonRowAndNeverCloses) {
  KestoMessageBox box("Title", "Text", QMessageBox::Ok, nullptr, true);
  QCheckBox* check = box.dontShowMeAgainCheckBox();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->text(), "Don't show me this message again");
  EXPECT_EQ(check->font().pointSize(), KestoFont::mainFontSize());
  QDialogButtonBox* buttons = ButtonBox(&box);
  ASSERT_NE(buttons, nullptr);
  // The check box sits in the button row under ActionRole, next to the real buttons.
  EXPECT_EQ(buttons->buttonRole(check), QDialogButtonBox::ActionRole);
  QSignalSpy states(&box, &KestoMessageBox::dontShowMeAgainStateChanged);
  QSignalSpy clicked(&box, &QMessageBox::buttonClicked);

  bool openAfterToggle = false;
  // The first step toggles the check box; the second, on a later tick, records whether the box
  // survived that toggle and then clicks Ok.
  ModalDriver driver({
      [](KestoMessageBox* shown) { QTest::mouseClick(shown->dontShowMeAgainCheckBox(), Qt::LeftButton); },
      [&](KestoMessageBox* shown) {
        openAfterToggle = shown->isVisible();
        shown->button(QMessageBox::Ok)->click();
      },
  });
  EXPECT_EQ(box.exec(), QMessageBox::Ok);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(openAfterToggle);
  // The toggle is reported once, as Qt::Checked, through the box's own signal.
  ASSERT_EQ(states.count(), 1);
  EXPECT_EQ(states.at(0).at(0).toInt(), int(Qt::Checked));
  EXPECT_EQ(clicked.count(), 1);  // only Ok acted as a button
  EXPECT_TRUE(box.isDontShowMeThisAgainChecked());
}

TEST_F(KestoMessageBoxTest, ButtonThatDoesNotCloseRunsItsSlotAndLeavesTheBoxOpen) {
  KestoMessageBox box("Title", "Text", QMessageBox::Ok);
  Receiver receiver;
  // A false last argument adds a button whose click runs the slot without closing the box; it is
  // placed in the same button box as the standard buttons.
  QPushButton* apply = box.addButton("Apply", QMessageBox::ActionRole, &receiver, SLOT(hit()), false);
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->parentWidget(), ButtonBox(&box));
  QPushButton* help = box.addButton(QMessageBox::Help, &receiver, SLOT(hit()), false);
  ASSERT_NE(help, nullptr);
  // NoButton makes no button, so the call answers null.
  EXPECT_EQ(box.addButton(QMessageBox::NoButton, &receiver, SLOT(hit())), nullptr);

  int stillOpen = 0;
  // Apply and then Help each run hit() and leave the box visible; only Ok, on the third tick, ends
  // exec().
  ModalDriver driver({
      [&](KestoMessageBox*) { QTest::mouseClick(apply, Qt::LeftButton); },
      [&](KestoMessageBox* shown) {
        stillOpen += shown->isVisible();
        help->click();
      },
      [&](KestoMessageBox* shown) {
        stillOpen += shown->isVisible();
        shown->button(QMessageBox::Ok)->click();
      },
  });
  EXPECT_EQ(box.exec(), QMessageBox::Ok);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(stillOpen, 2);
  EXPECT_EQ(receiver.calls, 2);
}

TEST_F(KestoMessageBoxTest, ClosingButtonAddedWithASlotClosesAfterIt) {
  KestoMessageBox box("Title", "Text");
  Receiver receiver;
  auto* go = new QPushButton("Go");
  // With true as the last argument the button still closes the box, but only after hit() has run.
  box.addButton(go, QMessageBox::AcceptRole, &receiver, SLOT(hit()), true);
  ModalDriver driver({[&](KestoMessageBox*) { go->click(); }});
  box.exec();
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(receiver.calls, 1);
  EXPECT_EQ(box.clickedButton(), go);
  EXPECT_FALSE(box.isVisible());
}

TEST_F(KestoMessageBoxTest, TwoButtonFormsMakeTheFirstTheDefaultUnlessItIsNoButton) {
  using TwoButtonForm = int (*)(QWidget*, const QString&, const QString&, QMessageBox::StandardButton,
                                QMessageBox::StandardButton);
  struct Case {
    TwoButtonForm form;
    QMessageBox::StandardButton first;
    QMessageBox::StandardButton second;
  };
  // In the last case the first button is NoButton: only Ok is shown and no button is the default.
  const Case cases[] = {
      {&KestoMessageBox::warning, QMessageBox::Ok, QMessageBox::Cancel},
      {&KestoMessageBox::question, QMessageBox::Yes, QMessageBox::No},
      {&KestoMessageBox::critical, QMessageBox::Retry, QMessageBox::Abort},
      {&KestoMessageBox::warning, QMessageBox::NoButton, QMessageBox::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.first));
    QMessageBox::StandardButtons shownButtons;
    QPushButton* shownDefault = nullptr;
    QPushButton* firstButton = nullptr;
    QString shownTitle;
    ModalDriver driver({[&](KestoMessageBox* shown) {
      shownButtons = shown->standardButtons();
      shownDefault = shown->defaultButton();
      // When the first button is NoButton the expected default is null, so the check on the
      // default matches a box that has none.
      firstButton = c.first == QMessageBox::NoButton ? nullptr : qobject_cast<QPushButton*>(shown->button(c.first));
      shownTitle = shown->windowTitle();
      shown->button(c.second)->click();
    }});
    // Each form answers the clicked button, here always the second, as an int.
    EXPECT_EQ(c.form(nullptr, "Careful", "Text", c.first, c.second), int(c.second));
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(shownTitle, "Careful");
    EXPECT_EQ(shownButtons, QMessageBox::StandardButtons(c.first | c.second));
    EXPECT_EQ(shownDefault, firstButton);
  }
}

TEST_F(KestoMessageBoxTest, ButtonSetFormsSetTheDefaultAndAnswerThePressedButton) {
  QPushButton* shownDefault = nullptr;
  QAbstractButton* no = nullptr;
  ModalDriver driver({[&](KestoMessageBox* shown) {
    shownDefault = shown->defaultButton();
    no = shown->button(QMessageBox::No);
    shown->button(QMessageBox::Yes)->click();
  }});
  // With Yes | No and No as the default, clicking Yes still answers Yes.
  EXPECT_EQ(KestoMessageBox::question(nullptr, "Q", "Sure?", QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
            QMessageBox::Yes);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(shownDefault, no);

  // A new driver is needed, since the first one's only step has run; warning with only a title and
  // text shows an Ok button.
  ModalDriver again({[](KestoMessageBox* shown) { shown->button(QMessageBox::Ok)->click(); }});
  EXPECT_EQ(KestoMessageBox::warning(nullptr, "W", "Text"), QMessageBox::Ok);
  EXPECT_FALSE(again.timedOut);
}

// A row of a list asks, and the row is deleted while its question is open: the box belongs
// to the row's window and stays for the answer. A box whose window goes answers NoButton.
TEST_F(KestoMessageBoxTest, StaticFormsOutliveTheAskingWidget) {
  QWidget window;
  auto* row = new QWidget(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QPointer<QWidget> askingRow(row);
  QWidget* owner = nullptr;
  bool stayedOpen = false;
  // The first step records the box's parent and schedules the row's deletion; the second runs on a
  // later tick, after that deletion, so askingRow is null by then.
  ModalDriver driver({[&](KestoMessageBox* shown) {
                        owner = shown->parentWidget();
                        row->deleteLater();
                      },
                      [&](KestoMessageBox* shown) {
                        stayedOpen = askingRow.isNull() && shown->isVisible();
                        shown->button(QMessageBox::Ok)->click();
                      }});
  EXPECT_EQ(KestoMessageBox::question(row, "Confirm Cancel", "Sure?", QMessageBox::Ok, QMessageBox::Cancel),
            int(QMessageBox::Ok));
  EXPECT_FALSE(driver.timedOut);
  // The box was parented to the row's window, not to the row, which is why the row's deletion
  // leaves it open.
  EXPECT_EQ(owner, &window);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(window.findChildren<KestoMessageBox*>().isEmpty()) << "the box outlived its answer";

  // Here the asking widget is its own window, so deleting it takes the box with it and the call
  // answers NoButton.
  auto* doomed = new QWidget();
  doomed->show();
  ModalDriver deleting({[&](KestoMessageBox*) { doomed->deleteLater(); }});
  EXPECT_EQ(KestoMessageBox::warning(doomed, "W", "Text", QMessageBox::Ok, QMessageBox::Cancel),
            int(QMessageBox::NoButton));
  EXPECT_FALSE(deleting.timedOut);
}

TEST_F(KestoMessageBoxTest, ShowCentresOnTheVisibleParentElseOnTheScreen) {
  QWidget parent;
  parent.setGeometry(120, 90, 600, 400);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  {
    KestoMessageBox box("Title", "Text", QMessageBox::Ok, &parent);
    box.show();
    // The parent is 600 x 400, so (300, 200) is its centre; a box 200 x 100 in size would sit at
    // that point minus (100, 50).
    const QPoint centre = parent.mapToGlobal(QPoint(300, 200));
    EXPECT_EQ(box.pos(), centre - QPoint(box.width() / 2, box.height() / 2));
    box.QMessageBox::done(0);
  }
  parent.hide();
  {
    KestoMessageBox box("Title", "Text", QMessageBox::Ok, &parent);
    box.show();
    // With the parent hidden, the box centres on the primary screen's available area instead.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_EQ(box.pos(), centre - QPoint(box.width() / 2, box.height() / 2));
    box.QMessageBox::done(0);
  }
}

TEST_F(KestoMessageBoxTest, HidingReportsTheResult) {
  KestoMessageBox box("Title", "Text", QMessageBox::Ok | QMessageBox::Cancel);
  // aboutToHide carries the result; clicking Cancel makes exec() answer Cancel and sends one
  // report with Cancel.
  QSignalSpy hides(&box, &KestoMessageBox::aboutToHide);
  ModalDriver driver({[](KestoMessageBox* shown) { shown->button(QMessageBox::Cancel)->click(); }});
  EXPECT_EQ(box.exec(), QMessageBox::Cancel);
  ASSERT_EQ(hides.count(), 1);
  EXPECT_EQ(hides.at(0).at(0).toInt(), int(QMessageBox::Cancel));
}

}  // namespace

#include "KestoMessageBoxTests.moc"
