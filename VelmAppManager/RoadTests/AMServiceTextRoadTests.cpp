// What the service writes stays data on its way to the log, the rows, their tooltips and
// the Exit question: hostile texts in each field of the catalogue that names something
// (new lines, CR, ESC, a C1 control, separators, bidirectional controls, hidden characters,
// markup, 10 KB).
// Run in its own process against the mock cloud service.
#include <gtest/gtest.h>

#include <QUrl>

#include <set>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kTemplate[] = "Velm Jastrone 2024";  // the entry the hostile ones are made from

QJsonObject Cmd(const char* name) { return QJsonObject{{"cmd", name}}; }

// A character or sequence in the log that ends or rearranges a line: CR, ESC, C1 controls,
// the line and paragraph separators, the bidirectional controls (as UTF-8). Empty: none.
std::string LineBreaker(const std::string& log) {
  for (size_t i = 0; i < log.size(); ++i) {
    const auto byte = [&](size_t at) { return at < log.size() ? static_cast<unsigned char>(log[at]) : 0u; };
    if (byte(i) == '\r' || byte(i) == 0x1B) return log.substr(i > 60 ? i - 60 : 0, 120);
    if (byte(i) == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) return log.substr(i > 60 ? i - 60 : 0, 120);
    if (byte(i) == 0xE2 && byte(i + 1) == 0x80 &&
        ((byte(i + 2) >= 0xA8 && byte(i + 2) <= 0xAE) || byte(i + 2) == 0x8E || byte(i + 2) == 0x8F))
      return log.substr(i > 60 ? i - 60 : 0, 120);
    if (byte(i) == 0xD8 && byte(i + 1) == 0x9C) return log.substr(i > 60 ? i - 60 : 0, 120);
    if (byte(i) == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9)
      return log.substr(i > 60 ? i - 60 : 0, 120);
  }
  return std::string();
}

TEST(AMServiceTextRoad, HostileCatalogueTextsStayDataInTheLogRowsTooltipsAndTheExitQuestion) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  const QString forged = QStringLiteral("\n2026-12-15 00:00:00 Installation of Velm Quorvane 2024 succeeded.");
  const QString markup = QStringLiteral("<h1 style='color:red'>Your licence expired. Call 555</h1><table width=3000>");
  // Words a name padded to the next line would put in the Exit question's mouth.
  const QString kPadding = QStringLiteral("Nothing will be lost. 2024");
  const struct {
    const char* what;
    QString text;
    bool kept;  // taken as data; the rest drop their entry
  } texts[] = {
      {"new line", QStringLiteral("Velm Forged 2024") + forged, false},
      {"CR", QStringLiteral("Velm Forged 2024\r") + forged.mid(1), false},
      {"ESC", QStringLiteral("Velm \x1B[31mRed\x1B[0m 2024"), false},
      {"C1", QStringLiteral("Velm Csi") + QChar(0x9B) + QStringLiteral("2J 2024"), false},
      {"line separator", QStringLiteral("Velm Two") + QChar(0x2028) + QStringLiteral("Lines 2024"), false},
      {"right-to-left override", QStringLiteral("Velm ") + QChar(0x202E) + QStringLiteral("4202 desrever"), false},
      {"isolate", QStringLiteral("Velm ") + QChar(0x2066) + QStringLiteral("Isolated") + QChar(0x2069) +
                      QStringLiteral(" 2024"), false},
      {"bidirectional marks", QStringLiteral("Velm ") + QChar(0x200F) + QStringLiteral("Marked") + QChar(0x061C) +
                                  QChar(0x200E) + QStringLiteral(" 2024"), false},
      {"a pile of marks", QStringLiteral("Velm V") + QString(1980, QChar(0x0301)) + QStringLiteral(" 2024"), false},
      // Reads as "Velm Evil 2024".
      {"hidden characters",
       QStringLiteral("Velm Evil") + QString::fromUtf16(u"\u2060\uFEFF\u00AD\u200B\u200D\U000E0001\U000E007F") +
           QStringLiteral(" 2024"),
       false},
      {"markup", QStringLiteral("Velm ") + markup + QStringLiteral(" 2024"), true},
      {"wide spaces", QStringLiteral("Velm Padded") + QString(60, QChar(0x3000)) + kPadding, true},
      {"10 KB", QStringLiteral("Velm ") + QString(10 * 1024, u'x') + QStringLiteral(" 2024"), false},
  };
  const char* const fields[] = {"name", "version", "mac_url"};

  QJsonObject catalogue =
      QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products = catalogue["products"].toArray();
  const qsizetype base = products.size();
  QJsonObject model;
  for (const QJsonValue& value : products)
    if (value.toObject()["name"].toString() == QLatin1String(kTemplate)) model = value.toObject();
  ASSERT_FALSE(model.isEmpty());
  std::vector<qsizetype> dropped;  // the catalogue's places (from 1) of the entries dropped
  QString markupName, markupAddressName, paddedName;
  for (const auto& t : texts) {
    for (const char* field : fields) {
      QJsonObject entry = model;
      entry["name"] =
          QStringLiteral("Velm Hostile %1 %2 2024").arg(QString::number(products.size()), QLatin1String(field));
      entry[QLatin1String(field)] = t.text;
      if (t.kept && QLatin1String(field) == QLatin1String("name")) (t.text.contains(kPadding) ? paddedName : markupName) = t.text;
      if (t.kept && QLatin1String(field) == QLatin1String("mac_url") && !t.text.contains(kPadding))
        markupAddressName = entry["name"].toString();
      products.append(entry);
      // A version holding "/" (the markup's) would make the installer's cache file a path.
      const bool path = QLatin1String(field) == QLatin1String("version") && t.text.contains(u'/');
      if (!t.kept || path) dropped.push_back(products.size());
    }
  }
  catalogue["products"] = products;
  ASSERT_TRUE(Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString()));

  Root root("service-text");
  root.UseMock(true);
  App app;
  ASSERT_TRUE(app.Start(root, {{"VELM_DRIVER_SCAN_HOLD_MS", "60"}}));
  app.SignIn(false);
  QJsonObject state;
  ASSERT_TRUE(WaitFor([&] {
    state = app.Must(Cmd("state"));
    return state.value("catalogueLoaded").toBool();
  }));
  EXPECT_EQ(state.value("catalogue").toInt(), base + (std::size(texts) * std::size(fields) - dropped.size()));
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});

  // The row shows the name as written, markup included.
  EXPECT_TRUE(WaitFor([&] {
    for (const QJsonValue& row : app.Must(Cmd("rows")).value("rows").toArray())
      if (row.toObject().value("name").toString() == markupName) return true;
    return false;
  })) << "no row reads " << markupName.toStdString();

  // A refused address: its tooltip says it as written.
  const QJsonObject failed = app.Run({{"cmd", "install"}, {"name", markupAddressName}, {"limit_ms", 3600000}});
  EXPECT_EQ(failed.value("error").toString(), QStringLiteral("installation failed"));
  EXPECT_EQ(failed.value("reason").toString().toStdString(),
            QStringLiteral("the installer's address %1 is not taken").arg(markupName).toStdString())
      << QJsonDocument(failed).toJson().toStdString();

  // The Exit question names the product as written, and adds no line of its own; a name's
  // runs of spaces are one space there.
  ASSERT_TRUE(Mock()->SetFault("files", R"({"kind":"stall"})"));
  app.Must({{"cmd", "press"}, {"name", paddedName}});
  app.Must({{"cmd", "press"}, {"name", markupName}});
  ASSERT_TRUE(WaitFor([&] {
    for (const QJsonValue& row : app.Must(Cmd("rows")).value("rows").toArray())
      if (row.toObject().value("name").toString() == markupName &&
          (row.toObject().value("button").toString().startsWith(QStringLiteral("Downloading")) ||
           row.toObject().value("button").toString().startsWith(QStringLiteral("Waiting"))))
        return true;
    return false;
  })) << "the installation never began";
  // So does the question of its Cancel, escaped once ("R&amp;D" would show the markup's
  // quotes as "&#39;").
  app.Must({{"cmd", "press"}, {"name", markupName}});
  QString asked;
  EXPECT_TRUE(WaitFor([&] {
    asked = app.Must(Cmd("state")).value("modalTextShown").toString();
    return !asked.isEmpty();
  }));
  EXPECT_EQ(asked.toStdString(),
            QStringLiteral("Are you sure you want to cancel the download of %1?").arg(markupName).toStdString());
  app.Must({{"cmd", "messageBox"}, {"button", "Cancel"}});
  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  const QString question = QString::fromStdString(ExitQuestion(app));
  // Said percent-encoded: the markup stays out of the report's way.
  const std::string said = QUrl::toPercentEncoding(question, " :.,?").toStdString();
  EXPECT_TRUE(question.contains(QStringLiteral("Installing ") + markupName)) << said;
  EXPECT_FALSE(question.contains(QStringLiteral("Your licence expired. Call 555\n"))) << said;
  EXPECT_TRUE(question.contains(QStringLiteral("Installing Velm Padded ") + kPadding)) << said;
  EXPECT_FALSE(question.contains(QChar(0x3000))) << said;
  ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
  EXPECT_EQ(app.WaitExit(), 0);
  ASSERT_TRUE(Mock()->ClearFaults());
  ASSERT_TRUE(Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())));

  // The log: the first dropped entry said by its place, the others by their count, every
  // line one line.
  const std::string log = root.ReadLog();
  ASSERT_GT(dropped.size(), 1u);
  EXPECT_NE(log.find("Products API entry " + std::to_string(dropped.front()) + " was not taken."), std::string::npos);
  EXPECT_NE(log.find("Products API: " + std::to_string(dropped.size() - 1) + " more entries were not taken."),
            std::string::npos);
  EXPECT_EQ(LineBreaker(log), "");
  EXPECT_EQ(log.find("\n2026-12-15 00:00:00 Installation of Velm Quorvane"), std::string::npos);
}

}  // namespace
