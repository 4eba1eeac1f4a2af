// The Updates section: which rows it lists and in what order, the update line, the
// release notes behind "What's New", the row's form, and the manager's own row quitting
// the application when its installer starts. The section controller is checked here too.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "AMApplication.h"
#include "AMContentsListController.h"
#include "AMContentsListWidget.h"
#include "AMDownloadMgr.h"
#include "AMInstallEngineTestSupport.h"
#include "AMInstallMgr.h"
#include "AMSectionsListWidget.h"
#include "AMUpdateEntry.h"
#include "AMUpdateListModel.h"
#include "AMUpdateMgr.h"
#include "KestoButton.h"
#include "KestoFont.h"
#include "KestoLabel.h"
#include "KestoTextEdit.h"
#include "ListsTestSupport.h"
#include "LogCapture.h"
#include "VelmNotesReader.h"
#include "VelmPeerText.h"
#include "VelmTheme.h"

using namespace ListsTest;

namespace {

Product ManagerProduct() {
  Product manager = MakeProduct(QStringLiteral("Velm Application Manager"), QStringLiteral("18.0.0.999999"));
  manager.sku = AMProduct::kAppManagerSku;
  return manager;
}

class AMUpdateListTest : public ListTest {
 protected:
  // Notes read as Markdown come at once whatever the machine's load, unless a test says
  // otherwise: the reader's bounds are the application's only where a test sets them.
  void SetUp() override {
    ListTest::SetUp();
    VelmNotesReader::setBounds({std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::seconds(60)});
  }
  void TearDown() override {
    ListTest::TearDown();
    VelmNotesReader::setBeforeRead({});
    VelmNotesReader::setBeforeStart({});
    VelmNotesReader::setBounds({});
    EXPECT_TRUE(VelmNotesReader::waitForAll(std::chrono::seconds(60))) << "a read of notes never ended";
  }
  void DropList() override { fController.reset(); }

  // The list and the controller; the Updates section chosen through the sections list.
  std::vector<AMUpdateEntry*> Build() {
    NewList(500, 600);
    fController = std::make_unique<AMContentsListController>(fList.get());
    AMSectionsListWidget sections(nullptr);
    QObject::connect(&sections, &AMSectionsListWidget::sectionChanged, fController.get(),
                     &AMContentsListController::setSection);
    sections.refreshModel();
    sections.setSection(3);
    return Rows<AMUpdateEntry>(*fList);
  }

  // A new list whose one row is Velm Sovenn's with these notes (cut: what the catalogue's
  // reader kept of longer ones); null without it.
  AMUpdateEntry* RowWithNotes(const QString& notes, bool cut = false) {
    AMInstalledModel::sharedInstance()->clear();
    Install(QStringLiteral("Velm Sovenn"), 2024, 1);
    Product sovenn = MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5"));
    sovenn.updateText = notes;
    sovenn.updateTextCut = cut;
    LoadCatalogue({sovenn});
    const auto rows = Build();
    return rows.size() == 1 ? rows[0] : nullptr;
  }

  // RowWithNotes's row, its notes' viewer and their document; all null without the row.
  struct NotesRow {
    AMUpdateEntry* row = nullptr;
    KestoTextEdit* changes = nullptr;
    QTextDocument* document = nullptr;
  };
  NotesRow NotesRowWith(const QString& notes, bool cut = false) {
    NotesRow shown;
    shown.row = RowWithNotes(notes, cut);
    if (!shown.row) return shown;
    shown.changes = shown.row->findChild<KestoTextEdit*>(QStringLiteral("mChanges"));
    shown.document = shown.changes ? shown.changes->document() : nullptr;
    if (!shown.document) shown.row = nullptr;
    return shown;
  }

  // Runs the event loop until the row's notes have all reached the viewer; false at a minute.
  static bool AllNotesArrive(const AMUpdateEntry* row) {
    QElapsedTimer deadline;
    deadline.start();
    while (row->notesPending() && deadline.elapsed() < 60'000) QCoreApplication::processEvents();
    return !row->notesPending();
  }

  // What a copy of all the viewer shows gives.
  static QString CopyAll(KestoTextEdit* changes) {
    changes->selectAll();
    changes->copy();
    return QGuiApplication::clipboard()->text();
  }

  // The list and its rows gone, for the next case.
  void DropRows() {
    fController.reset();
    fList.reset();
    FlushDeletes();
  }

  QStringList RowNames() {
    QStringList names;
    for (AMUpdateEntry* row : Rows<AMUpdateEntry>(*fList)) names << row->entry()->productRecord().name;
    return names;
  }

  std::unique_ptr<AMContentsListController> fController;
  CoreRef<AMUpdateListModel> fModel;  // a model built without the controller
  LogCapture fLog;
};

TEST_F(AMUpdateListTest, ControllerGivesEachSectionItsModelAndIgnoresOthers) {
  Build();
  AMContentsListModel* updates = fController->model(3);
  ASSERT_NE(updates, nullptr);
  EXPECT_EQ(fList->contentsModel(), updates);
  EXPECT_TRUE(updates->modelActive());
  const struct {
    int section;
    int model;  // the section whose model is current afterwards; 0: none
  } cases[] = {{7, 3}, {-1, 3}, {1, 1}, {2, 2}, {2, 2}, {0, 0}, {3, 3}};
  for (const auto& c : cases) {
    fController->setSection(c.section);
    EXPECT_EQ(fList->contentsModel(), fController->model(c.model)) << c.section;
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(fController->model(s)->modelActive(), s == c.model) << c.section;
  }
  EXPECT_EQ(fController->model(0), nullptr);
}

TEST_F(AMUpdateListTest, ListsNewerBuildsInTheInstalledOrderWithTheManagerLast) {
  Install(QStringLiteral("Velm Sovenn"), 2024, 1);
  Install(QStringLiteral("Velm Quorvane"), 2024, 9);  // already at the catalogue's build
  Install(QStringLiteral("Velm Ambrel"), 2024, 1);
  Install(QStringLiteral("Velm Lumatrix"), 2023, 1);  // the catalogue lists another year
  Product noInstaller = MakeProduct(QStringLiteral("Velm Jastrone"), QStringLiteral("18.0.0.5"));
  noInstaller.downloads.macUrl.clear();
  Install(QStringLiteral("Velm Jastrone"), 2024, 1);
  LoadCatalogue({ManagerProduct(), MakeProduct(QStringLiteral("Velm Ambrel"), QStringLiteral("18.0.0.5")),
                 MakeProduct(QStringLiteral("Velm Quorvane"), QStringLiteral("18.0.0.5")),
                 MakeProduct(QStringLiteral("Velm Lumatrix"), QStringLiteral("18.0.0.5")),
                 MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5")), noInstaller});
  Build();
  EXPECT_EQ(RowNames(), QStringList({"Velm Sovenn", "Velm Ambrel", "Velm Application Manager"}));
  for (int i = 0; i < fList->count(); ++i)
    EXPECT_EQ(fList->item(i)->sizeHint().height(), fList->itemWidget(fList->item(i))->height());

  // The installed build catches up: the next installed-model report drops the row.
  ASSERT_TRUE(AMInstalledModel::sharedInstance()->remove(QStringLiteral("Velm Sovenn"), 2024));
  Install(QStringLiteral("Velm Sovenn"), 2024, 5);
  QCoreApplication::processEvents();
  EXPECT_EQ(RowNames(), QStringList({"Velm Ambrel", "Velm Application Manager"}));
}

TEST_F(AMUpdateListTest, ReadsAndFollowsTheModelsItIsGiven) {
  // The shared models stay empty; the list reads a catalogue and an installed-product model
  // of its own.
  auto catalogue = CoreRef<AMProductModel>::Adopt(new AMProductModel());
  catalogue->updateTimer().stop();
  catalogue->loadProducts({MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5")),
                           MakeProduct(QStringLiteral("Velm Ambrel"), QStringLiteral("18.0.0.5"))});
  auto installed = CoreRef<AMInstalledModel>::Adopt(new AMInstalledModel(nullptr, catalogue.get()));
  bool changed = false;
  ASSERT_EQ(installed->addProduct(InstalledRecord(QStringLiteral("Velm Sovenn"), 2024, 1), changed), 0);
  // At the catalogue's build: no row.
  ASSERT_EQ(installed->addProduct(InstalledRecord(QStringLiteral("Velm Ambrel"), 2024, 5), changed), 0);
  NewList(500, 600);
  fModel = CoreRef<AMUpdateListModel>::Adopt(new AMUpdateListModel(fList.get(), catalogue.get(), installed.get()));
  fList->setContentsModel(fModel.get());
  EXPECT_EQ(RowNames(), QStringList({"Velm Sovenn"}));
  EXPECT_TRUE(AMUpdateMgr::createUpdatableList().empty()) << "the shared models";

  // Their reports rebuild the list.
  catalogue->loadProducts({MakeProduct(QStringLiteral("Velm Ambrel"), QStringLiteral("18.0.0.7"))});
  QCoreApplication::processEvents();
  EXPECT_EQ(RowNames(), QStringList({"Velm Sovenn", "Velm Ambrel"}));
  ASSERT_TRUE(installed->remove(QStringLiteral("Velm Sovenn"), 2024));
  QCoreApplication::processEvents();
  EXPECT_EQ(RowNames(), QStringList({"Velm Ambrel"}));
  // The list model holds the models it reads.
  EXPECT_EQ(catalogue->RefCount(), 2);
  EXPECT_EQ(installed->RefCount(), 2);
}

TEST_F(AMUpdateListTest, RowShowsTheUpdateLineInItsForm) {
  Install(QStringLiteral("Velm Sovenn"), 2024, 1);
  Product sovenn = MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5"));
  LoadCatalogue({sovenn});
  CatalogueEntry(QStringLiteral("Velm Sovenn"), 2024)->setIcon(SolidImage(32, Qt::cyan));
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  AMUpdateEntry* row = rows[0];
  EXPECT_EQ(row->objectName(), QStringLiteral("AMUpdateEntry"));
  EXPECT_GE(row->minimumHeight(), 60);
  const QMargins margins = row->layout()->contentsMargins();
  EXPECT_EQ(margins.top(), 12);
  EXPECT_EQ(margins.bottom(), 6);
  auto* icon = row->findChild<KestoLabel*>(QStringLiteral("mIcon"));
  auto* name = row->findChild<KestoLabel*>(QStringLiteral("mNameLabel"));
  auto* line = row->findChild<KestoLabel*>(QStringLiteral("mUpdateLabel"));
  auto* message = row->findChild<KestoLabel*>(QStringLiteral("mMessage"));
  auto* button = row->findChild<KestoButton*>(QStringLiteral("mButton"));
  auto* changes = row->findChild<KestoTextEdit*>(QStringLiteral("mChanges"));
  auto* box = row->findChild<QWidget*>(QStringLiteral("widget_2"));
  ASSERT_TRUE(icon && name && line && message && button && changes && box);
  EXPECT_EQ(box->layout()->contentsMargins(), QMargins(0, 0, 0, 4));
  EXPECT_EQ(icon->minimumSize(), QSize(32, 32));
  EXPECT_EQ(icon->maximumSize(), QSize(32, 32));
  EXPECT_EQ(button->minimumWidth(), 60);
  EXPECT_EQ(button->maximumWidth(), 120);
  EXPECT_EQ(button->text(), QStringLiteral("Update"));
  EXPECT_EQ(name->text(), QStringLiteral("Velm Sovenn"));
  EXPECT_EQ(name->font().pointSize(), KestoFont::fontPlus().pointSize());
  EXPECT_EQ(line->font().pointSize(), KestoFont::extraSmallFont().pointSize());
  EXPECT_TRUE(message->isHidden());
  EXPECT_EQ(message->font().pointSize(), KestoFont::smallFont().pointSize());
  EXPECT_TRUE(message->font().italic());
  EXPECT_TRUE(changes->isHidden());
  EXPECT_TRUE(changes->isReadOnly());
  EXPECT_EQ(changes->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(row->maximumHeight(), row->sizeHint().height());

  const QString colour = VelmTheme::toString(KestoStyleTheme::instance().windowTextColor(QPalette::Normal));
  EXPECT_EQ(line->text(), QStringLiteral("Update Available 18.0.0.5  \u2022  <a style=\"color: ") + colour +
                              QStringLiteral("\" href=\"#whatsnew\">What's New</a>"));
  EXPECT_EQ(line->textFormat(), Qt::RichText);

  fList->show();
  const QImage image = RenderWidget(*row);
  const QPoint center = icon->mapTo(row, QPoint(16, 16));
  EXPECT_TRUE(ShowsColor(image, center.x(), center.y(), QColor(Qt::cyan)));
  // The link is drawn in the theme's text colour.
  const QRect lineArea(line->mapTo(row, QPoint()), line->size());
  EXPECT_TRUE(AreaHasRgb(image, lineArea, KestoStyleTheme::instance().windowTextColor(QPalette::Normal), 48));
}

TEST_F(AMUpdateListTest, VersionTextIsEscapedInTheUpdateLine) {
  Install(QStringLiteral("Velm Sovenn"), 2024, 1);
  LoadCatalogue({MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0<b>x</b>.0.5"))});
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  const QString text = rows[0]->findChild<KestoLabel*>(QStringLiteral("mUpdateLabel"))->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Update Available 18.0&lt;b&gt;x&lt;/b&gt;.0.5  \u2022  <a "))) << text.toStdString();
}

TEST_F(AMUpdateListTest, WhatsNewShowsAndHidesTheNotesAsMarkdown) {
  Install(QStringLiteral("Velm Sovenn"), 2024, 1);
  Install(QStringLiteral("Velm Ambrel"), 2024, 1);
  Product sovenn = MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5"));
  sovenn.updateText = QStringLiteral("Faster **previews**\n\n<img src=\"file:///etc/hosts\"> [site](https://127.0.0.1:9/)");
  Product ambrel = MakeProduct(QStringLiteral("Velm Ambrel"), QStringLiteral("18.0.0.5"));
  LoadCatalogue({sovenn, ambrel});
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 2u);
  AMUpdateEntry* row = rows[0];
  auto* changes = row->findChild<KestoTextEdit*>(QStringLiteral("mChanges"));
  auto* line = row->findChild<KestoLabel*>(QStringLiteral("mUpdateLabel"));
  const int closedHeight = fList->item(0)->sizeHint().height();

  row->onUpdateLabelLink(QStringLiteral("#elsewhere"));
  EXPECT_TRUE(changes->isHidden());
  emit line->linkActivated(QStringLiteral("#whatsnew"));
  EXPECT_FALSE(changes->isHidden());
  const QString shown = changes->document()->toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Faster previews"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("<img src=\"file:///etc/hosts\">")));  // raw HTML stays text
  QTextCursor cursor(changes->document());
  cursor.setPosition(shown.indexOf(QStringLiteral("previews")) + 1);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  EXPECT_GT(fList->item(0)->sizeHint().height(), closedHeight);
  EXPECT_EQ(fList->item(0)->sizeHint().height(), row->height());
  EXPECT_EQ(row->maximumHeight(), row->height());

  row->toggleChangeText();
  EXPECT_TRUE(changes->isHidden());
  EXPECT_EQ(fList->item(0)->sizeHint().height(), closedHeight);
  EXPECT_EQ(changes->document()->toPlainText(), shown) << "kept for the next opening";

  // Empty notes: the first click shows nothing.
  AMUpdateEntry* empty = rows[1];
  auto* emptyChanges = empty->findChild<KestoTextEdit*>(QStringLiteral("mChanges"));
  empty->toggleChangeText();
  EXPECT_TRUE(emptyChanges->isHidden());
  EXPECT_TRUE(emptyChanges->document()->isEmpty());
}

// Notes a service may send within their bound, each of which froze the window for seconds
// in Qt's reader or in drawing: they are read once when first shown (not at each update of
// the row, nor at each opening), with lists and quotes nested no deeper than the bound, no
// drawn character longer than its bound, and too much markup shown as plain text; the
// words stay.
TEST_F(AMUpdateListTest, HostileNotesAreReadOnceShallowAndBounded) {
  const QString mark(QChar(0x0301));
  constexpr qsizetype kLongestMarkdown = AMUpdateEntry::kLongestMarkdown;
  constexpr int kMaxPieces = VelmPeerText::kMaxMarkdownPieces;
  // Words of this length, no markup: one piece.
  const auto Words = [](qsizetype length) { return QString("word ").repeated(length / 5 + 1).left(length - 1) + "x"; };
  const auto Letters = [](const QString& text) {
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
  };
  const struct {
    const char* name;
    QString notes;
    QString shows;  // a piece of the text shown
    bool markdown;  // read as Markdown, else shown as plain text
  } cases[] = {
      {"8,000 nested lists", QString("- ").repeated(8000) + "deep", "deep", true},
      {"quoted lists", QString("> - ").repeated(2000) + "deep", "deep", true},
      {"indented lists", [] {
         QString lines;
         for (int i = 0; i < 150; ++i) lines += QString(2 * i, u' ') + "- step\n";
         return lines;
       }(), "step", true},
      {"a letter under 5,000 marks", "Faster a" + mark.repeated(5000) + " previews", "Faster a" + mark, true},
      {"2,000 code spans", QString("`a` ").repeated(2000), "`a` `a`", false},
      {"1,500 lines", QString("line\n").repeated(1500), "line\nline", false},
      {"9 KiB of Markdown", "Faster **previews** " + QString("word ").repeated(1800), "Faster **previews**", false},
      {"notes", "Faster **previews**\n\n- one\n  - two\n", "Faster previews", true},
      // At the bounds, of length (one piece) and of pieces (short): at them read as
      // Markdown, one unit or piece past them shown as plain text.
      {"8 KiB of one piece", "- " + Words(kLongestMarkdown - 2), Words(kLongestMarkdown - 2), true},
      {"8 KiB and a unit of one piece", "- " + Words(kLongestMarkdown - 1), "- word word", false},
      {"1,000 short pieces", QString("- a\n").repeated(kMaxPieces - 1), "a\na\na", true},
      {"1,001 short pieces", QString("- a\n").repeated(kMaxPieces), "- a\n- a\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [row, changes, plain] = NotesRowWith(c.notes);
    ASSERT_TRUE(row);
    int reads = 0;  // the document read or steps of plain text reaching the viewer
    QObject::connect(changes, &QTextEdit::textChanged, [&reads] { ++reads; });

    row->update();  // updates of a row whose notes are closed read nothing
    EXPECT_EQ(reads, 0);
    row->toggleChangeText();
    EXPECT_FALSE(changes->isHidden());
    const int opened = reads;
    EXPECT_GT(opened, 0);
    for (int i = 0; i < 3; ++i) row->update();
    row->toggleChangeText();
    row->toggleChangeText();
    EXPECT_FALSE(changes->isHidden());
    EXPECT_EQ(reads, opened) << "read again by an update or an opening";
    if (c.markdown) {
      EXPECT_FALSE(row->notesPending()) << "read as Markdown at once";
    }
    ASSERT_TRUE(AllNotesArrive(row));

    const QTextDocument* document = changes->document();
    EXPECT_EQ(document == plain, !c.markdown) << "the viewer's own document holds plain text alone";
    const QString shown = document->toPlainText();
    EXPECT_EQ(Letters(shown), Letters(c.notes)) << "words lost";
    EXPECT_TRUE(shown.contains(c.shows)) << shown.left(80).toStdString();
    int deepest = 0;
    bool formatted = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      const int list = block.textList() ? block.textList()->format().indent() : 0;
      const int quote = block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel);
      deepest = std::max(deepest, list + quote + block.blockFormat().indent());
      formatted = formatted || list > 0 || quote > 0 || block.blockFormat().headingLevel() > 0;
      for (auto it = block.begin(); !it.atEnd(); ++it)
        formatted = formatted || it.fragment().charFormat().fontWeight() == QFont::Bold;
    }
    EXPECT_LE(deepest, VelmPeerText::kMaxMarkdownDepth + 1);
    EXPECT_LE(VelmPeerText::longestCluster(shown), VelmPeerText::kMaxClusterUnits);
    if (!c.markdown) {
      EXPECT_FALSE(formatted) << "shown as plain text";
    } else if (c.notes.contains(u'-')) {
      EXPECT_TRUE(formatted) << "read as Markdown";
    }
    DropRows();
  }
}

// An image the notes name is never opened, here or by Qt behind the document: a FIFO named
// as one would hold the reader for good, and the notes would stay plain text.
TEST_F(AMUpdateListTest, NotesNamingAnImageOpenNoFile) {
  const std::string fifo = VelmTest::TestRoot() + "/notes-image-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto [row, changes, plain] =
      NotesRowWith("Faster **previews**\n\n![a picture](" + QString::fromStdString(fifo) + ")\n");
  ASSERT_TRUE(row);
  row->toggleChangeText();
  ASSERT_TRUE(AllNotesArrive(row));
  const QTextDocument* document = changes->document();
  EXPECT_NE(document, plain) << "the notes stayed plain text: their read was held";
  QTextCursor cursor(const_cast<QTextDocument*>(document));
  cursor.setPosition(document->toPlainText().indexOf(QStringLiteral("previews")) + 1);
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  changes->grab();  // drawn: the image is not opened there either
  DropRows();
}

// Notes too long to read as Markdown reach the viewer a step of lines per turn of the event
// loop, a line longer than a step cut into display lines, so that no turn builds and lays
// out more than a step. All the words arrive, the viewer scrolls to their end, and a copy
// gives the text as it was sent, with no line break where a line was cut.
TEST_F(AMUpdateListTest, LongNotesReachTheViewerInStepsAndCopyAsSent) {
  const QString lineSeparator(QChar(QChar::LineSeparator));
  const struct {
    const char* name;
    QString notes;
  } cases[] = {
      {"32,000 one-letter lines", QString("a\n").repeated(32 * 1024)},
      {"one-letter lines ending CR", QString("a\r").repeated(32 * 1024)},
      {"one-word lines ending CR LF", QString("word\r\n").repeated(10000)},
      {"one 64,000-letter word", QString("a").repeated(64 * 1024)},
      {"64 KiB of words in one line", QString("word ").repeated(13000) + "end"},
      {"ideographs and marks in one line",
       QString(QChar(0x6F22)).repeated(9000) + ("e" + QString(QChar(0x0301)).repeated(31)).repeated(300)},
      {"a long word among lines", QString("line\n").repeated(3000) + QString("b").repeated(9000) + "\nend"},
      {"line separators in one line",
       (QString("a") + lineSeparator).repeated(12000) + "\n" + QString("z\n").repeated(5)},
      // Text from outside, shown and copied as the characters it is.
      {"escapes and overrides", QString("Faster \x1b[31mred\x1b[0m and \u202Eright\n").repeated(1000)},
      {"NUL characters", (QString("a") + QChar(0) + "b\n").repeated(4000)},
      {"HTML", QString("<b>x</b> <img src=\"file:///etc/hosts\"> <a href=\"https://127.0.0.1:9/\">y</a>\n").repeated(400)},
      {"lone surrogates in lines", (QString("a") + QChar(0xD800) + "b" + QChar(0xDC00) + "\n").repeated(4000)},
      {"a line of lone high surrogates", QString(QChar(0xD800)).repeated(9000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [row, changes, document] = NotesRowWith(c.notes);
    ASSERT_TRUE(row);
    int largestStep = 0;
    QObject::connect(document, &QTextDocument::contentsChange,
                     [&largestStep](int, int, int added) { largestStep = std::max(largestStep, added); });

    row->toggleChangeText();
    EXPECT_LE(document->characterCount(), AMUpdateEntry::kNotesStep + 2) << "more than a step at opening";
    ASSERT_TRUE(AllNotesArrive(row));
    EXPECT_LE(largestStep, AMUpdateEntry::kNotesStep + 2);  // a step, and a cut line's block end
    int longestBlock = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
      longestBlock = std::max(longestBlock, block.length());
    EXPECT_LE(longestBlock, AMUpdateEntry::kNotesStep + 1);

    // All of it, and the end in view once scrolled to it.
    QString sent = c.notes;
    sent.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n').replace(lineSeparator, "\n");
    QString joined;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
      joined += block.text();
    EXPECT_EQ(joined.replace(lineSeparator, "\n").remove(u'\n').size(), QString(sent).remove(u'\n').size())
        << "units lost";
    QScrollBar* bar = changes->verticalScrollBar();
    bar->setValue(bar->maximum());
    const QTextBlock shownLast =
        changes->cursorForPosition(QPoint(4, changes->viewport()->height() - 4)).block();
    EXPECT_GE(shownLast.blockNumber(), document->blockCount() - 2);  // the last may be an empty line

    const QString copied = CopyAll(changes);
    EXPECT_TRUE(copied == sent) << copied.size() << " units copied of " << sent.size();
    DropRows();
  }
}

// Notes the catalogue's reader cut at their bound say so where they stop, in the user's
// language; notes that were not cut end as they were sent.
TEST_F(AMUpdateListTest, NotesCutAtTheirBoundSaySoWhereTheyStopInTheUsersLanguage) {
  AMApplication::initializeResources();
  const QString notes = QString("Faster previews.\n").repeated(3855) + "Fix";  // 65,538 units
  QString english;
  for (const char* resource : {static_cast<const char*>(nullptr), ":Localization/VelmAppManager_de"}) {
    QTranslator translator;
    if (resource) {
      ASSERT_TRUE(translator.load(QString::fromLatin1(resource), QString(), QString(), QString()));
      QCoreApplication::installTranslator(&translator);
    }
    const char* const source = "These release notes were cut: only their first %1 characters are shown.";
    const int bound = VelmAppMgrAPI::catalogueFieldBound(QStringLiteral("update_text"));
    const QString said = QCoreApplication::translate("AMUpdateEntry", source).arg(QLocale().toString(bound));
    if (!resource) english = said;
    for (const bool cut : {false, true}) {
      SCOPED_TRACE(std::string(resource ? resource : "English") + (cut ? ", cut" : ", whole"));
      const auto [row, changes, document] = NotesRowWith(notes.left(64 * 1024), cut);
      ASSERT_TRUE(row);
      row->toggleChangeText();
      ASSERT_TRUE(AllNotesArrive(row));
      const QString shown = document->toPlainText();
      EXPECT_TRUE(shown.startsWith(notes.left(64 * 1024)));
      EXPECT_EQ(shown.endsWith(said), cut) << shown.right(200).toStdString();
      EXPECT_EQ(shown.size(), cut ? 64 * 1024 + 2 + said.size() : 64 * 1024);
      DropRows();
    }
    if (resource) {
      EXPECT_NE(said, english) << "not translated";
      QCoreApplication::removeTranslator(&translator);
    }
  }
}

// Between two steps of notes still reaching the viewer: new notes take their place whole,
// nothing of the old ones added after; a rebuild that deletes the row's item leaves the row,
// waiting for its own deletion, adding no more of them.
TEST_F(AMUpdateListTest, NotesArrivingInStepsGiveWayToNewNotesOrARebuild) {
  enum Fault { kNewNotes, kItemGone };
  for (const Fault fault : {kNewNotes, kItemGone}) {
    SCOPED_TRACE(fault == kNewNotes ? "new notes" : "the row's item gone");
    const auto [row, changes, document] = NotesRowWith(QString("old line\n").repeated(6000));
    ASSERT_TRUE(row);
    const QPointer<AMUpdateEntry> left(row);
    row->toggleChangeText();
    ASSERT_TRUE(row->notesPending());
    QCoreApplication::processEvents();
    const QString shown = document->toPlainText();

    if (fault == kNewNotes) {
      VelmAppMgrAPI::t_Product record = row->entry()->productRecord();
      record.updateText = QStringLiteral("Second *notes*");
      row->entry()->setProductRecord(record);
      row->update();
      EXPECT_FALSE(row->notesPending());
    } else {
      fList->clear();
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(left) << "deleted before its deferred deletion";
    EXPECT_FALSE(left->notesPending());
    EXPECT_EQ(changes->document()->toPlainText(), fault == kNewNotes ? QStringLiteral("Second notes") : shown);
    DropRows();
  }
}

// Notes whose read's thread the system does not start (a stack it refuses) end at once as not
// read in time: the plain text stays, and nothing is left for Exit to wait for.
TEST_F(AMUpdateListTest, NotesWhoseThreadCannotStartStayPlainAtOnce) {
  using namespace std::chrono_literals;
  VelmNotesReader::setBounds({0ms, 600s, 60s});
  VelmNotesReader::setBeforeStart([](QThread& thread) { thread.setStackSize(1); });
  const QString notes = QStringLiteral("Faster **previews**\n\n- one\n- two");
  const auto [row, changes, plain] = NotesRowWith(notes);
  ASSERT_TRUE(row);
  row->toggleChangeText();
  VelmNotesReader::setBeforeStart({});
  // Far within the read's deadline: it ended because its thread never ran.
  EXPECT_TRUE(AMInstallTest::WaitUntil([&] { return !row->notesPending(); }, 60'000));
  EXPECT_EQ(changes->document(), plain);
  EXPECT_EQ(changes->document()->toPlainText(), notes);
  EXPECT_TRUE(VelmNotesReader::waitForAll(0ms)) << "a thread that never ran is waited for";
}

// Notes the reader does not bring back in time stay plain text, the window showing it
// meanwhile: a read held past its deadline, a document whose layout took longer than its
// bound. A read that ends after its deadline, after new notes or after its row was deleted
// is dropped, and its thread ends whatever became of the row; Exit waits for it only as long
// as it says.
TEST_F(AMUpdateListTest, NotesNotReadInTimeStayPlainAndALateReadIsDropped) {
  enum Fault { kPastDeadline, kLayoutTooLong, kNewNotes, kRowDeleted };
  const struct {
    const char* name;
    Fault fault;
  } cases[] = {
      {"a read past its deadline", kPastDeadline},
      {"a layout past its bound", kLayoutTooLong},
      {"new notes while the first are read", kNewNotes},
      {"the row deleted while its notes are read", kRowDeleted},
  };
  const QString notes = QStringLiteral("Faster **previews**\n\n- one\n- two");
  using namespace std::chrono_literals;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first read waits until the case lets it go (a minute at most); the state is the
    // reads' as much as the test's.
    struct Gate {
      std::mutex mutex;
      std::condition_variable opened;
      bool open = false;
      int reads = 0;
    };
    const auto gate = std::make_shared<Gate>();
    const auto release = [gate] {
      std::lock_guard<std::mutex> lock(gate->mutex);
      gate->open = true;
      gate->opened.notify_all();
    };
    if (c.fault != kLayoutTooLong) {
      VelmNotesReader::setBeforeRead([gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->opened.notify_all();  // the test waits for the first read to be held
        if (gate->reads++ == 0) gate->opened.wait_for(lock, 60s, [&gate] { return gate->open; });
      });
    }
    VelmNotesReader::setBounds({0ms, c.fault == kPastDeadline ? 100ms : 60s, c.fault == kLayoutTooLong ? -1ms : 60s});
    const auto [row, changes, plain] = NotesRowWith(notes);
    ASSERT_TRUE(row);
    const QPointer<AMUpdateEntry> left(row);
    row->toggleChangeText();
    if (c.fault != kLayoutTooLong) {
      EXPECT_TRUE(row->notesPending()) << "read at once";
      std::unique_lock<std::mutex> lock(gate->mutex);
      ASSERT_TRUE(gate->opened.wait_for(lock, 60s, [&gate] { return gate->reads > 0; })) << "the read never began";
    }

    switch (c.fault) {
      case kPastDeadline:
      case kLayoutTooLong:
        ASSERT_TRUE(AllNotesArrive(row));
        break;
      case kNewNotes: {
        VelmAppMgrAPI::t_Product record = row->entry()->productRecord();
        record.updateText = QStringLiteral("Second *notes*");
        row->entry()->setProductRecord(record);
        row->update();
        ASSERT_TRUE(AllNotesArrive(row));
        break;
      }
      case kRowDeleted:
        DropRows();
        EXPECT_FALSE(left) << "the row waits for its read";
        break;
    }
    if (c.fault == kPastDeadline) {
      EXPECT_FALSE(VelmNotesReader::waitForAll(50ms)) << "the held read ended";
    }
    release();
    ASSERT_TRUE(VelmNotesReader::waitForAll(60s)) << "the read's thread never ended";
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (c.fault == kRowDeleted) continue;

    ASSERT_TRUE(left);
    EXPECT_FALSE(left->notesPending());
    const QTextDocument* shown = changes->document();
    if (c.fault == kNewNotes) {
      EXPECT_NE(shown, plain) << "the new notes were not read as Markdown";
      EXPECT_EQ(shown->toPlainText(), QStringLiteral("Second notes"));
    } else {
      EXPECT_EQ(shown, plain) << "a late read took the plain text's place";
      EXPECT_EQ(shown->toPlainText(), notes);
    }
    DropRows();
  }
}

TEST_F(AMUpdateListTest, NotesChangedByANewCatalogueAreReadAgainOnce) {
  Install(QStringLiteral("Velm Sovenn"), 2024, 1);
  Product sovenn = MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5"));
  sovenn.updateText = QStringLiteral("First **notes**");
  LoadCatalogue({sovenn});
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  AMUpdateEntry* row = rows[0];
  auto* changes = row->findChild<KestoTextEdit*>(QStringLiteral("mChanges"));
  row->toggleChangeText();
  EXPECT_TRUE(changes->document()->toPlainText().startsWith(QStringLiteral("First notes")));

  // The row's entry takes the new notes; its next update reads them, the one after does not.
  AMProduct* entry = row->entry();
  VelmAppMgrAPI::t_Product record = entry->productRecord();
  record.updateText = QStringLiteral("Second *notes*");
  entry->setProductRecord(record);
  int reads = 0;
  QObject::connect(changes, &QTextEdit::textChanged, [&reads] { ++reads; });
  row->update();
  EXPECT_TRUE(changes->document()->toPlainText().startsWith(QStringLiteral("Second notes")));
  const int read = reads;
  EXPECT_GT(read, 0);
  row->update();
  EXPECT_EQ(reads, read);
}

// The open notes read as before while the update downloads: the button, disabled during the
// download, hands its focus to no note, whose field would then be drawn as focused, its text
// underlined.
TEST_F(AMUpdateListTest, OpenNotesKeepTheirLookWhileTheButtonIsDisabled) {
  Install(QStringLiteral("Velm Sovenn"), 2024, 1);
  Product sovenn = MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5"));
  sovenn.updateText = QStringLiteral("Faster previews and a steadier catalogue");
  LoadCatalogue({sovenn});
  const auto rows = Build();
  ASSERT_EQ(rows.size(), 1u);
  AMUpdateEntry* row = rows[0];
  auto* changes = row->findChild<KestoTextEdit*>(QStringLiteral("mChanges"));
  auto* button = row->findChild<KestoButton*>(QStringLiteral("mButton"));
  ASSERT_TRUE(changes && button);
  row->toggleChangeText();
  ASSERT_FALSE(changes->isHidden());
  fList->show();
  fList->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fList.get()));
  button->setFocus();
  ASSERT_TRUE(button->hasFocus());
  const QImage before = RenderWidget(*changes);

  button->setEnabled(false);
  EXPECT_FALSE(changes->hasFocus());
  EXPECT_FALSE(changes->font().underline());
  EXPECT_TRUE(RenderWidget(*changes) == before);
}

TEST_F(AMUpdateListTest, ManagersOwnRowQuitsWhenItsInstallerStarts) {
  Install(QStringLiteral("Velm Sovenn"), 2024, 1);
  LoadCatalogue({ManagerProduct(), MakeProduct(QStringLiteral("Velm Sovenn"), QStringLiteral("18.0.0.5"))});
  Build();
  ASSERT_EQ(RowNames(), QStringList({"Velm Sovenn", "Velm Application Manager"}));
  const CoreRef<AMProduct> sovenn = CatalogueEntry(QStringLiteral("Velm Sovenn"), 2024);
  const CoreRef<AMProduct> manager = CatalogueEntry(QStringLiteral("Velm Application Manager"), 2024);
  AMInstallMgr* installs = AMInstallMgr::sharedInstance();

  // Another product's installer does not end the event loop; the manager's does.
  QTimer::singleShot(0, installs, [&] { emit installs->installerLaunched(sovenn.get()); });
  QTimer::singleShot(0, installs, [&] { emit installs->installerLaunched(manager.get()); });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  limit.start(AMCloudTest::kWaitMs);
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

// -- real engine runs against the mock ----------------------------------------------

class AMUpdateRoadTest : public AMInstallTest::InstallEngineTest {
 protected:
  void SetUp() override {
    ThemedApp();
    AMInstallTest::InstallEngineTest::SetUp();
  }
  void TearDown() override {
    fTrail.reset();
    fController.reset();
    fList.reset();
    FlushDeletes();
    AMInstallTest::InstallEngineTest::TearDown();
    AMInstalledModel::sharedInstance()->clear();
    ResetCatalogue();
  }

  // Installs the product from the catalogue, starts it, publishes a newer build and
  // lists the Updates section; the running product's pid.
  qint64 InstallRunAndPublish(AMProduct* product) {
    EXPECT_EQ(Install(product), AMInstallMgr::kInstallDone);
    const qint64 pid = Launch(product, 2024);
    EXPECT_NE(pid, 0);
    EXPECT_TRUE(Mock()->Publish(product->productRecord().name.toStdString()));
    EXPECT_TRUE(FetchCatalogue(false));
    fList = std::make_unique<AMContentsListWidget>(nullptr);
    fController = std::make_unique<AMContentsListController>(fList.get());
    fController->setSection(3);
    // The fetch's own report rebuilds the list once more; the rows to press come after it.
    QTest::qWait(100);
    return pid;
  }
  AMUpdateEntry* RowOf(AMProduct* product) {
    for (AMUpdateEntry* row : Rows<AMUpdateEntry>(*fList))
      if (row->entry() == product) return row;
    return nullptr;
  }

  std::unique_ptr<AMContentsListWidget> fList;
  std::unique_ptr<AMContentsListController> fController;
  std::unique_ptr<ButtonTrail> fTrail;
};

TEST_F(AMUpdateRoadTest, UpdateWaitsForTheRunningProductToQuitThenInstalls) {
  ASSERT_TRUE(LoadCatalogue(MainCatalogue()));
  AMProduct* sovenn = Product("Velm Sovenn 2024");
  ASSERT_NE(sovenn, nullptr);
  const qint64 pid = InstallRunAndPublish(sovenn);
  AMUpdateEntry* row = RowOf(sovenn);
  ASSERT_NE(row, nullptr);
  auto* button = row->findChild<KestoButton*>(QStringLiteral("mButton"));
  fTrail = std::make_unique<ButtonTrail>(button);
  {
    BoxAnswer requirements(QMessageBox::Yes);
    button->click();
  }
  ASSERT_TRUE(WaitForState(sovenn, AMInstallMgr::kInstallDone)) << fTrail->joined().toStdString();
  EXPECT_TRUE(Ended(pid)) << fTrail->joined().toStdString();
  // The running product is asked to quit while the button waits; the verification may be
  // over before the row looks.
  const QRegularExpression order(QStringLiteral(
      "^(Preparing\\.\\.\\. \\(disabled\\)\\|)?(Waiting\\.\\.\\.\\|)?Downloading\\.\\.\\.(\\|Downloading \\d+%)*(\\|Downloading \\d+% \\(disabled\\))?"
      "(\\|Verifying\\.\\.\\. \\(disabled\\))?\\|Waiting\\.\\.\\. \\(disabled\\)\\|Installing\\.\\.\\. \\(disabled\\)$"));
  EXPECT_TRUE(order.match(fTrail->joined()).hasMatch()) << fTrail->joined().toStdString();

  // The new build is installed: the next report of the installed model lists no update
  // of it (the manager's own entry may stay).
  ASSERT_TRUE(AMInstallTest::WaitUntil([&] { return RowOf(sovenn) == nullptr; }));
}

// Rows built while an update of their product downloads show it, in Installed and in
// Updates alike, and a press of either asks to cancel it; cancelled, both are idle again.
TEST_F(AMUpdateRoadTest, InstalledAndUpdatesRowsBuiltDuringAnUpdateShowIt) {
  ASSERT_TRUE(LoadCatalogue(MainCatalogue()));
  AMProduct* sovenn = Product("Velm Sovenn 2024");
  ASSERT_NE(sovenn, nullptr);
  ASSERT_EQ(Install(sovenn), AMInstallMgr::kInstallDone);
  ASSERT_TRUE(Mock()->Publish("Velm Sovenn 2024"));
  ASSERT_TRUE(FetchCatalogue(false));
  AMDownloadMgr::sharedInstance()->setStallTimeoutMs(AMDownloadMgr::kStallTimeoutMs);
  ASSERT_TRUE(Mock()->SetFault("files", R"({"kind":"stall"})"));
  ASSERT_EQ(Mgr()->startInstall(sovenn, AMInstallMgr::t_InstallParams()), 0);
  ASSERT_TRUE(WaitForState(sovenn, AMInstallMgr::kInstallDownload));

  fList = std::make_unique<AMContentsListWidget>(nullptr);
  fController = std::make_unique<AMContentsListController>(fList.get());
  const struct {
    int section;
    const char* button;
    const char* idle;
  } sections[] = {{1, "mOpenBtn", "Open"}, {3, "mButton", "Update"}};
  auto buttonOf = [this](const char* name) -> KestoButton* {
    for (int i = 0; i < fList->count(); ++i) {
      QWidget* row = fList->itemWidget(fList->item(i));
      auto* label = row ? row->findChild<KestoLabel*>(QStringLiteral("mNameLabel")) : nullptr;
      if (label && label->text() == QStringLiteral("Velm Sovenn 2024"))
        return row->findChild<KestoButton*>(QString::fromLatin1(name));
    }
    return nullptr;
  };
  for (const auto& section : sections) {
    fController->setSection(section.section);
    KestoButton* button = buttonOf(section.button);
    ASSERT_NE(button, nullptr) << section.section;
    EXPECT_EQ(button->text(), QStringLiteral("Downloading...")) << section.section;
    EXPECT_TRUE(button->isEnabled());
    BoxAnswer keep(QMessageBox::Cancel);
    button->click();
    EXPECT_EQ(keep.texts, QStringList{QStringLiteral("Are you sure you want to cancel the download of Velm Sovenn 2024?")})
        << section.section;
    EXPECT_EQ(StateOf(sovenn), AMInstallMgr::kInstallDownload);
  }
  {
    BoxAnswer confirm(QMessageBox::Ok);
    buttonOf("mButton")->click();
  }
  ASSERT_TRUE(WaitForState(sovenn, AMInstallMgr::kInstallCancelled));
  for (const auto& section : sections) {
    fController->setSection(section.section);
    KestoButton* button = buttonOf(section.button);
    ASSERT_NE(button, nullptr) << section.section;
    EXPECT_TRUE(WaitForText(button, QString::fromLatin1(section.idle))) << section.section;
    EXPECT_TRUE(button->isEnabled());
  }
}

// A rebuild deletes the list's items at once and their rows later: reports of an update
// queued for a row before its list was replaced reach a row whose item has gone, and change
// nothing, while the new row shows the update's end.
TEST_F(AMUpdateRoadTest, ReportQueuedForARowWhoseListWasReplacedChangesNothing) {
  ASSERT_TRUE(LoadCatalogue(MainCatalogue()));
  AMProduct* installed = Product("Velm Sovenn 2024");
  ASSERT_NE(installed, nullptr);
  ASSERT_EQ(Install(installed), AMInstallMgr::kInstallDone);
  // A newer build whose installer moves nothing and exits 1.
  const std::string catalogue = VelmTest::MockCloudServer::CatalogueWithBuild(
      VelmTest::ReadFile(MainCatalogue()), QStringLiteral("Velm Sovenn 2024"), 150, "exit-1");
  ASSERT_TRUE(!catalogue.empty() && Mock()->SetCatalogue(catalogue) && FetchCatalogue(false));
  AMProduct* sovenn = Product("Velm Sovenn 2024");
  fList = std::make_unique<AMContentsListWidget>(nullptr);
  fController = std::make_unique<AMContentsListController>(fList.get());
  fController->setSection(3);
  QCoreApplication::processEvents();
  const QPointer<AMUpdateEntry> old = RowOf(sovenn);
  ASSERT_NE(old, nullptr);
  auto* oldMessage = old->findChild<KestoLabel*>(QStringLiteral("mMessage"));
  ASSERT_EQ(oldMessage->text(), QString());

  // The update runs to its failure without the window's loop turning: its reports wait.
  ASSERT_EQ(Mgr()->startInstall(sovenn, AMInstallMgr::t_InstallParams()), 0);
  QElapsedTimer waited;
  waited.start();
  while (StateOf(sovenn) != AMInstallMgr::kInstallFailed && waited.elapsed() < AMCloudTest::kWaitMs)
    QThread::msleep(10);
  ASSERT_EQ(StateOf(sovenn), AMInstallMgr::kInstallFailed);
  fController->model(3)->buildList();
  ASSERT_NE(RowOf(sovenn), old.data());
  QCoreApplication::processEvents();

  ASSERT_FALSE(old.isNull()) << "the old row goes with the next deferred deletion";
  EXPECT_EQ(oldMessage->text(), QString());
  AMUpdateEntry* row = RowOf(sovenn);
  ASSERT_NE(row, nullptr);
  auto* message = row->findChild<KestoLabel*>(QStringLiteral("mMessage"));
  EXPECT_EQ(message->text(), QStringLiteral("Installation Failed. Error: %1").arg(AMInstallMgr::kErrNotConfirmed));
  EXPECT_GE(row->listItem()->sizeHint().height(), row->sizeHint().height());
  FlushDeletes();
  EXPECT_TRUE(old.isNull());
}

TEST_F(AMUpdateRoadTest, ProductThatWillNotQuitEndsTheUpdateWithItsMessage) {
  // The installed product answers the quit request but keeps running.
  QJsonObject catalogue = QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products = catalogue[QStringLiteral("products")].toArray();
  for (int i = 0; i < products.size(); ++i) {
    QJsonObject entry = products[i].toObject();
    if (entry[QStringLiteral("name")].toString() != QStringLiteral("Velm Sovenn 2024")) continue;
    entry[QStringLiteral("mac_file")] = QStringLiteral("installers/sovenn-2024-stubborn.zip");
    entry[QStringLiteral("installer")] = QJsonObject{{QStringLiteral("faults"), QJsonArray{QStringLiteral("ignore-quit")}}};
    products[i] = entry;
  }
  catalogue[QStringLiteral("products")] = products;
  const std::string file = VelmTest::TestRoot() + "/stubborn-catalogue.json";
  ASSERT_TRUE(VelmTest::WriteFile(file, QJsonDocument(catalogue).toJson().toStdString()));
  ASSERT_TRUE(Mock()->SetCatalogue(VelmTest::ReadFile(file)));
  ASSERT_TRUE(FetchCatalogue(true));
  AMProduct* sovenn = Product("Velm Sovenn 2024");
  ASSERT_NE(sovenn, nullptr);
  InstallRunAndPublish(sovenn);
  AMUpdateEntry* row = RowOf(sovenn);
  ASSERT_NE(row, nullptr);
  auto* button = row->findChild<KestoButton*>(QStringLiteral("mButton"));
  auto* message = row->findChild<KestoLabel*>(QStringLiteral("mMessage"));
  fTrail = std::make_unique<ButtonTrail>(button);
  {
    BoxAnswer requirements(QMessageBox::Yes);
    button->click();
  }
  ASSERT_TRUE(WaitForState(sovenn, AMInstallMgr::kInstallCancelled)) << fTrail->joined().toStdString();
  ASSERT_TRUE(WaitForText(message, QStringLiteral("Application is still running and won't quit.")));
  int error = 0;
  StateOf(sovenn, &error);
  EXPECT_EQ(error, AMInstallMgr::kErrWouldNotQuit);
  EXPECT_TRUE(fTrail->texts.contains(QStringLiteral("Waiting... (disabled)"))) << fTrail->joined().toStdString();
  EXPECT_EQ(button->text(), QStringLiteral("Update"));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(row->installing());
  EXPECT_FALSE(message->isHidden());
  EXPECT_EQ(message->text(), QStringLiteral("Application is still running and won't quit."));
}

}  // namespace
