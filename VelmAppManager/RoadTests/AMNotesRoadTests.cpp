// Release notes of shapes that Qt's Markdown reader and layout take seconds over, each within
// the notes' bound, sent by the service for the manager's own update: Refresh and opening
// What's New keep the window answering (the driver pings its thread every 50 ms and says how
// long the thread ran while a ping waited), the notes arrive whole, and Exit while they are
// being read ends the application. Run in its own process against the mock cloud service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kManager[] = "Velm Application Manager";
// The longest the window's thread runs while a ping waits, as notes are refreshed and
// opened: at most this, or this many times that of the same refresh and opening of ordinary
// notes just before (the machine's own pace, as under a sanitizer, is no fault of the notes).
// It is the thread's processor time: what a loaded machine adds to a wait by not running the
// thread is no fault either. Unmended, these notes held the window 2 to 25 s against about
// 100 ms for ordinary notes; mended, a turn spends about 50 ms on them.
constexpr int kLongestRunMs = 1000;
constexpr int kTimesOrdinaryRun = 4;
// How long the driver holds each read of notes in the test of reads not yet begun.
constexpr int kNotesHoldMs = 300000;

QJsonObject Cmd(const char* name) { return QJsonObject{{"cmd", name}}; }

// The main catalogue with the manager at a build of its own and these notes.
bool ServeManagerNotes(int build, const QString& notes) {
  QJsonObject catalogue =
      QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products = catalogue["products"].toArray();
  for (qsizetype i = 0; i < products.size(); ++i) {
    QJsonObject entry = products[i].toObject();
    if (entry["name"].toString() != QLatin1String(kManager)) continue;
    entry["version"] = QStringLiteral("18.0.0.%1").arg(build);
    entry["update_text"] = notes;
    products[i] = entry;
  }
  catalogue["products"] = products;
  return Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString());
}

// The letters of a text: what a read of it keeps whatever it makes of the markup (the
// numbers of an ordered list are drawn, not text).
QString Letters(const QString& text) {
  QString letters;
  for (const QChar c : text)
    if (c.isLetter()) letters += c;
  return letters;
}

class AMNotesRoad : public MockReset<::testing::Test> {};

TEST_F(AMNotesRoad, NotesOfAnyShapeKeepTheWindowAnsweringAndHoldNoExit) {
  QString lazy = QStringLiteral("- - - - - - - - x\n");
  for (int i = 0; i < 990; ++i) lazy += QStringLiteral("y\n");
  const QString words = QStringLiteral("words of one paragraph running on ").repeated(2) + QStringLiteral("on\n");
  const auto table = [](int columns, int rows) {
    return "|" + QStringLiteral("h|").repeated(columns) + "\n|" + QStringLiteral("-|").repeated(columns) + "\n" +
           QStringLiteral("|x|\n").repeated(rows);
  };
  QString bidi;
  for (int i = 0; i < 8000; ++i) bidi += i % 2 ? QChar(0x05D0) : QChar(u'a');
  const struct {
    const char* name;
    QString notes;
  } shapes[] = {
      {"a list item 8 deep, then 990 lazy lines", lazy},
      {"999 items of an ordered list", QStringLiteral("1. x\n").repeated(999)},
      {"999 items of a list", QStringLiteral("- x\n").repeated(999)},
      {"lists of every marker nested", QStringLiteral("- + 1. - + 1. - + x\n").repeated(400)},
      {"100 lines of words, one paragraph", words.repeated(100)},
      {"330 HTML blocks", QStringLiteral("<div>\n").repeated(330)},
      {"a table of 100 columns over 2 rows", table(100, 2)},
      {"a table of 29 columns over 29 rows", table(29, 29)},
      {"a paragraph of Hebrew and Latin letters", bidi},
  };

  Root root("notes-shapes");
  root.UseMock(true);
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_PING_MS", "50"}}));
  app.SignIn(false);
  ASSERT_TRUE(WaitFor([&] { return app.Must(Cmd("state")).value("catalogueLoaded").toBool(); }));
  // The Updates section built and its row's notes opened once on ordinary notes: what is
  // measured below is the notes.
  int build = 900000;
  const QString ordinary = QStringLiteral("Faster **previews**\n\n- one\n- two\n");
  ASSERT_TRUE(ServeManagerNotes(++build, ordinary));
  app.Must(Cmd("refresh"));
  app.Must({{"cmd", "notes"}, {"name", kManager}, {"settled", true}});
  // What pings saw while these notes were refreshed and opened; opened: what shows.
  const auto stallsOf = [&](const QString& notes, QJsonObject& opened) {
    EXPECT_TRUE(ServeManagerNotes(++build, notes));
    app.Must(Cmd("stalls"));
    app.Must(Cmd("refresh"));
    opened = app.Must({{"cmd", "notes"}, {"name", kManager}, {"settled", true}});
    const QJsonObject stalls = app.Must(Cmd("stalls"));
    EXPECT_GT(stalls.value("pings").toInt(), 0);
    return stalls;
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    QJsonObject opened;
    const QJsonObject ordinaryStalls = stallsOf(ordinary, opened);
    const QJsonObject stalls = stallsOf(shape.notes, opened);
    const int ran = stalls.value("longestRanMs").toInt();
    const int ordinaryRan = ordinaryStalls.value("longestRanMs").toInt();
    std::printf("%-45s longest run %5d ms, wait %5d ms (ordinary notes %5d ms, %5d ms)\n", shape.name, ran,
                stalls.value("longestMs").toInt(), ordinaryRan, ordinaryStalls.value("longestMs").toInt());
    EXPECT_LE(ran, std::max(kLongestRunMs, kTimesOrdinaryRun * ordinaryRan));
    EXPECT_EQ(Letters(opened.value("notes").toString()), Letters(shape.notes)) << "words lost";
  }

  // Exit while the notes are being read: the application ends.
  ASSERT_TRUE(ServeManagerNotes(++build, QStringLiteral("1. x\n").repeated(999)));
  app.Must(Cmd("refresh"));
  ASSERT_TRUE(app.Send({{"cmd", "notes"}, {"name", kManager}}));
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(app.WaitExit(), 0);
}

// Notes whose read has not begun when Refresh and Exit come (the driver holds every read
// five minutes): What's New shows them as plain text, Refresh keeps the window answering
// (it neither waits for the read nor runs long), and Exit ends the application long before
// the read would, saying it left the read.
TEST_F(AMNotesRoad, ARefreshAndExitAreNotHeldByNotesStillBeingRead) {
  const QString notes = QStringLiteral("Faster **previews**\n\n- one\n- two\n");
  ASSERT_TRUE(ServeManagerNotes(900000, notes));
  Root root("notes-held");
  root.UseMock(true);
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_PING_MS", "50"}, {"VELM_DRIVER_NOTES_HOLD_MS", std::to_string(kNotesHoldMs)}}));
  app.SignIn(false);
  ASSERT_TRUE(WaitFor([&] { return app.Must(Cmd("state")).value("catalogueLoaded").toBool(); }));
  const QJsonObject opened = app.Must({{"cmd", "notes"}, {"name", kManager}, {"settled", true}});
  EXPECT_EQ(opened.value("notes").toString().trimmed(), notes.trimmed()) << "not the plain text";

  app.Must(Cmd("stalls"));
  app.Must(Cmd("refresh"));
  const QJsonObject stalls = app.Must(Cmd("stalls"));
  EXPECT_GT(stalls.value("pings").toInt(), 0);
  EXPECT_LT(stalls.value("longestMs").toInt(), kNotesHoldMs / 2) << "the refresh waited for the held read";
  EXPECT_LE(stalls.value("longestRanMs").toInt(), kLongestRunMs);

  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  EXPECT_EQ(app.WaitExit(120), 0) << "Exit waited for the read";
  EXPECT_NE(root.ReadLog().find("Release notes still being read at exit are left to end."), std::string::npos);
}

}  // namespace
