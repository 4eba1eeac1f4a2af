// Opening What's New on an Updates row: the longest turn of the window's thread from the
// click until the notes are in the viewer and laid out, for notes a service may send within
// their 64 KiB bound against the same row opened on ordinary notes. Offscreen. Besides the
// shapes found one by one, each family of Markdown is swept in length up to the Markdown
// bound and to the notes' bound.
//
// Prints per shape the median over the repetitions of the longest turn and of the time
// until the notes are whole, the ratio of the longest turns, shape / ordinary notes, and
// whether the notes ended as Markdown or as plain text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AMProduct.h"
#include "AMProductModel.h"
#include "WidgetBenchRoot.h"
#include "AMUpdateEntry.h"
#include "KestoTextEdit.h"

namespace {

// head, then filler as often as it fits in limit units.
QString Padded(const QString& head, const QString& filler, qsizetype limit = 64 * 1024) {
  QString notes = head;
  while (notes.size() + filler.size() <= limit) notes += filler;
  return notes;
}

// A table of columns and rows below its header, each row one cell written (Qt adds the
// others).
QString Table(int columns, int rows) {
  return "|" + QStringLiteral("h|").repeated(columns) + "\n|" + QStringLiteral("---|").repeated(columns) + "\n" +
         QStringLiteral("|x\n").repeated(rows);
}

struct Shape {
  std::string name;
  QString notes;
};

// Markdown of one family, filled up to a length with its unit (after a head of its own).
struct Family {
  const char* name;
  std::function<QString(qsizetype)> make;
};

QString Filled(const QString& unit, qsizetype length, const QString& head = {}) {
  return Padded(head, unit, length);
}

// A table as wide as columns, one cell written in each of its rows, up to the length.
QString WideTable(int columns, qsizetype length) {
  const QString head =
      "|" + QStringLiteral("h|").repeated(columns) + "\n|" + QStringLiteral("-|").repeated(columns) + "\n";
  return Padded(head, QStringLiteral("|x|\n"), length);
}

QString Bidirectional(qsizetype length) {
  QString text;
  for (qsizetype i = 0; i < length; ++i) text += i % 2 ? QChar(0x05D0) : QChar(u'a');
  return text;
}

// Every family of Markdown the notes may hold, swept in length up to the Markdown bound and
// past it (shown as plain text), to the notes' bound.
const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {"list items", [](qsizetype n) { return Filled(QStringLiteral("- x\n"), n); }},
      {"ordered list items", [](qsizetype n) { return Filled(QStringLiteral("1. x\n"), n); }},
      {"task list items", [](qsizetype n) { return Filled(QStringLiteral("- [ ] x\n"), n); }},
      {"lists of every marker nested", [](qsizetype n) { return Filled(QStringLiteral("- + 1. - + 1. - + x\n"), n); }},
      {"a list 8 deep, then lazy lines",
       [](qsizetype n) { return Filled(QStringLiteral("y\n"), n, QStringLiteral("- - - - - - - - x\n")); }},
      {"indented list steps",
       [](qsizetype n) {
         QString lines;
         for (int i = 0; lines.size() < n; ++i) lines += QString(2 * (i % 40), u' ') + QStringLiteral("- step\n");
         return lines.left(n);
       }},
      {"quotes nested", [](qsizetype n) { return Filled(QStringLiteral("> > > > > > > > x\n"), n); }},
      {"quoted lists", [](qsizetype n) { return Filled(QStringLiteral("> - > - > - x\n"), n); }},
      {"table 100 columns wide", [](qsizetype n) { return WideTable(100, n); }},
      {"table 29 columns wide", [](qsizetype n) { return WideTable(29, n); }},
      {"table 2 columns wide", [](qsizetype n) { return WideTable(2, n); }},
      {"one paragraph of words", [](qsizetype n) { return Filled(QStringLiteral("words of a paragraph\n"), n); }},
      {"one paragraph, Hebrew and Latin", [](qsizetype n) { return Bidirectional(n); }},
      {"HTML blocks", [](qsizetype n) { return Filled(QStringLiteral("<div>\n"), n); }},
      {"emphasis", [](qsizetype n) { return Filled(QStringLiteral("*a* **b** "), n); }},
      {"headings", [](qsizetype n) { return Filled(QStringLiteral("# h\n"), n); }},
      {"code spans", [](qsizetype n) { return Filled(QStringLiteral("`a` "), n); }},
      {"code blocks", [](qsizetype n) { return Filled(QStringLiteral("```\ncode\n```\n"), n); }},
      {"links", [](qsizetype n) { return Filled(QStringLiteral("[a](b) "), n); }},
      {"autolinks", [](qsizetype n) { return Filled(QStringLiteral("a@b.c "), n); }},
  };
  return families;
}

const std::vector<Shape>& Shapes() {
  const QString separator(QChar(QChar::LineSeparator));
  constexpr qsizetype markdown = AMUpdateEntry::kLongestMarkdown;
  static const std::vector<Shape> shapes = [&] {
    std::vector<Shape> all = {
        {"ordinary",
         QStringLiteral("## Faster previews\n\nThumbnails of large folders now appear **twice as fast**.\n\n"
                        "- Steadier catalogue\n- Fewer prompts when signing in\n- Fixes for the export of "
                        "layered files\n")
             .repeated(8)},
        {"32,000 one-letter lines", QStringLiteral("a\n").repeated(32 * 1024)},
        {"32,000 one-letter lines ending CR", QStringLiteral("a\r").repeated(32 * 1024)},
        {"32,000 line separators in one line", (QStringLiteral("a") + separator).repeated(32 * 1024)},
        {"13,000 one-word lines", Padded({}, QStringLiteral("word\n"))},
        {"one 64,000-letter word", QStringLiteral("a").repeated(64 * 1024)},
        {"64 KiB of words, one line", Padded({}, QStringLiteral("word "))},
        {"32,000 tabs in one line", QStringLiteral("a\t").repeated(32 * 1024)},
        {"64 KiB of ideographs, one line", QString(QChar(0x6F22)).repeated(64 * 1024)},
        {"paragraphs of 2,000 tabs", Padded({}, QStringLiteral("a\t").repeated(2000) + QStringLiteral("\n\n"))},
        {"paragraphs of 4,000 ideographs", Padded({}, QString(QChar(0x6F22)).repeated(4000) + QStringLiteral("\n\n"))},
        {"paragraphs of one 4,000-letter word",
         Padded({}, QStringLiteral("a").repeated(4000) + QStringLiteral("\n\n"))},
        // The longest notes read as Markdown.
        {"Markdown: 8 KiB of tabs", Padded({}, QStringLiteral("a\t"), markdown)},
        {"Markdown: 8 KiB of ideographs", Padded({}, QString(QChar(0x6F22)), markdown)},
        {"Markdown: an 8,000-letter word", Padded({}, QStringLiteral("a"), markdown)},
        {"Markdown: 4,000 line separators", Padded({}, QStringLiteral("a") + separator, markdown)},
        {"Markdown: 1,000 list items", QStringLiteral("- item\n").repeated(1000)},
        {"Markdown: 250 autolinks, words",
         Padded(QStringLiteral("a@b.c ").repeated(250), QStringLiteral("word "), markdown)},
        {"Markdown: 500 code spans, words",
         Padded(QStringLiteral("`a` ").repeated(500), QStringLiteral("word "), markdown)},
        {"32,000 nested list markers", QStringLiteral("- ").repeated(32 * 1024)},
        // Tables: Qt's reader builds a table's grid again for each row and column it adds.
        {"Markdown: table 2 x 300", Table(2, 300)},
        {"Markdown: table 300 x 2", Table(300, 2)},
        {"Markdown: table 100 x 100", Table(100, 100)},
        {"Markdown: table 24 x 24", Table(24, 24)},
    };
    // Each family at 1, 2, 4 and 8 KiB (the longest read as Markdown) and 64 KiB (the notes'
    // bound, shown as plain text).
    for (const Family& family : Families()) {
      for (const qsizetype kib : {1, 2, 4, 8, 64}) {
        all.push_back({std::string(family.name) + " " + std::to_string(kib) + " KiB", family.make(kib * 1024)});
      }
    }
    return all;
  }();
  return shapes;
}

std::map<std::string, std::vector<double>> gLongest;  // by shape, seconds
std::map<std::string, std::vector<double>> gWhole;
std::map<std::string, bool> gRendered;  // shown as Markdown at the end, else as plain text

// Opens the notes of a new row and turns the event loop until they are whole and laid out;
// the longest turn (the opening is one) and the time until whole.
void OpenNotes(benchmark::State& state) {
  const Shape& shape = Shapes()[static_cast<size_t>(state.range(0))];
  state.SetLabel(shape.name);
  VelmAppMgrAPI::t_Product record;
  record.name = QStringLiteral("Velm Sovenn");
  record.version = QStringLiteral("18.0.0.5");
  record.visible = true;
  record.updateText = shape.notes;
  for (auto _ : state) {
    auto entry = CoreRef<AMProduct>::Adopt(new AMProduct(record));
    AMUpdateEntry row(entry.get(), nullptr);
    row.resize(500, 300);
    row.show();
    QCoreApplication::processEvents();
    auto* view = row.findChild<KestoTextEdit*>(QStringLiteral("mChanges"));
    const QTextDocument* plain = view->document();  // the viewer's own: plain text

    QElapsedTimer clock;
    clock.start();
    row.toggleChangeText();
    row.repaint();
    qint64 longest = clock.nsecsElapsed();
    // The other turns (the notes' steps, Qt's layout in steps) until none has had work
    // for 100 ms; a turn of under a millisecond is one with nothing to do.
    qint64 busyUntil = longest;
    for (;;) {
      const qint64 start = clock.nsecsElapsed();
      if (!row.notesPending() && start - busyUntil > 100'000'000) break;
      QCoreApplication::processEvents();
      const qint64 turn = clock.nsecsElapsed() - start;
      longest = std::max(longest, turn);
      if (turn > 1'000'000) busyUntil = clock.nsecsElapsed();
    }
    const qint64 whole = busyUntil;
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QElapsedTimer end;
    end.start();
    row.repaint();
    longest = std::max(longest, end.nsecsElapsed());
    if (view->document()->isEmpty()) state.SkipWithError("notes missing");
    gRendered[shape.name] = view->document() != plain;
    state.SetIterationTime(longest / 1e9);
    gLongest[shape.name].push_back(longest / 1e9);
    gWhole[shape.name].push_back(whole / 1e9);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir root;
  velm_bench::UseRootOfItsOwn(root);
  QApplication app(argc, argv);
  AMProductModel::sharedInstance()->updateTimer().stop();
  benchmark::Initialize(&argc, argv);
  auto* bench = benchmark::RegisterBenchmark("OpenNotes", OpenNotes);
  for (size_t i = 0; i < Shapes().size(); ++i) bench->Arg(static_cast<int64_t>(i));
  bench->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double ordinary = velm_bench::Median(gLongest["ordinary"]);
  for (const Shape& shape : Shapes()) {
    const double longest = velm_bench::Median(gLongest[shape.name]);
    if (longest > 0 && ordinary > 0)
      std::printf("%-45s longest turn %6.1f ms / ordinary %5.1f ms = %5.2f; whole after %6.1f ms, %s\n",
                  shape.name.c_str(), longest * 1e3, ordinary * 1e3, longest / ordinary,
                  velm_bench::Median(gWhole[shape.name]) * 1e3, gRendered[shape.name] ? "Markdown" : "plain");
  }
  return 0;
}
