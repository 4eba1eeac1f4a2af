// What the service's icons cost the real application: a catalogue whose icons are pictures of
// 5,600 x 5,600 and 20,000 x 20,000 pixels, small files of one colour that would take about
// 120 MiB and 1.5 GiB decoded. Run in its own process against the mock cloud service.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <chrono>
#include <cstdint>
#include <set>

#include "../Tests/CraftedIcons.h"
#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

// A black PNG of side x side pixels, 8 bits a channel (RGB; decoded as 4 bytes a pixel):
// 5,600 x 5,600 is a file of 92 KB, 20,000 x 20,000 one of 1.2 MB.
std::string BlackPng(uint32_t side) {
  QByteArray png = CraftedIcons::PngHeader(side, side, 2);
  CraftedIcons::Chunk(png, "IDAT", CraftedIcons::DeflatedZeros(uint64_t(side) * (1 + 3 * uint64_t(side))));
  CraftedIcons::Chunk(png, "IEND", QByteArray());
  return png.toStdString();
}

// The application's peak resident memory in bytes (VmHWM), 0 when it cannot be read.
int64_t PeakResident(pid_t pid) {
  const std::string status = VelmTest::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + 6) * 1024;
}

// ASan's build of the whole application peaks at 232 MiB on these steps with the mock's own
// icons (64 x 64) in place of the pictures, 195 MiB at the restart. The bound is that and
// 150 MiB: one picture of 5,600 x 5,600 decoded whole is 120 MiB, and four are fetched at once.
constexpr int64_t kPeakBound = int64_t(232 + 150) << 20;
// From the start of the process to the catalogue's rows: the sanitised application takes
// 2-3 s at a load of 10 on 6 cores, so 30 s leaves room for a loaded 2-core machine; the
// icons decoded whole before the list showed took it past 20 s on a fast machine.
constexpr double kRowsSeconds = 30;

// A row of Available: a desktop product, neither hidden nor a prerelease.
bool ShownOnAvailable(const QJsonObject& entry) {
  return entry[QStringLiteral("product_type")].toString() == QStringLiteral("photo-editor") &&
         !entry[QStringLiteral("ignore")].toBool() && !entry[QStringLiteral("prerelease")].toBool();
}

// Starts the application in root (signed in already) on Available: the seconds from the
// start to its rows.
double StartToRows(App& app, const Root& root) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(app.Start(root));
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  EXPECT_TRUE(WaitFor([&] { return !app.Must({{"cmd", "rows"}}).value("rows").toArray().isEmpty(); }));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The application's peak resident memory is within the icon bound.
void ExpectPeakWithinBound(const App& app, const char* when) {
  const int64_t peak = PeakResident(app.Pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kPeakBound) << when << ": peak resident memory, MiB: " << (peak >> 20);
  std::printf("%s: peak resident memory %lld MiB\n", when, static_cast<long long>(peak >> 20));
}

class AMApplicationIcons : public MockReset<::testing::Test> {};

// A dozen rows whose icons are pictures of 5,600 x 5,600 and 20,000 x 20,000 pixels: the
// application fetches each, keeps its resident memory within a small bound and shows no
// such icon, the other rows show theirs; after an Exit, the next start shows the rows within
// seconds, fetches none of the pictures again and stays within the bound.
TEST_F(AMApplicationIcons, HugePicturesCostTheApplicationWhatARowShowsAfterARestartToo) {
  const std::string served = VelmTest::TestRoot() + "/mock-cloud/files/icons/";
  ASSERT_TRUE(VelmTest::MakeDirs(served));
  const std::string picture5600 = BlackPng(5600);
  const std::string picture20000 = BlackPng(20000);
  QJsonObject catalogue =
      QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products;
  std::set<QString> huge;
  std::set<std::string> iconPaths;
  std::set<std::string> hugePaths;
  for (QJsonValue value : catalogue[QStringLiteral("products")].toArray()) {
    QJsonObject entry = value.toObject();
    const QString name = entry[QStringLiteral("name")].toString();
    if (ShownOnAvailable(entry) && huge.size() < 12) {
      const bool largest = huge.size() % 6 == 5;  // two of the twelve
      const std::string file = "huge-" + std::to_string(huge.size()) + (largest ? "-20000.png" : "-5600.png");
      ASSERT_TRUE(VelmTest::WriteFile(served + file, largest ? picture20000 : picture5600));
      entry[QStringLiteral("icon")] = QString::fromStdString("icons/" + file);
      huge.insert(name);
      hugePaths.insert("/files/icons/" + file);
    }
    if (entry.contains(QStringLiteral("icon"))) iconPaths.insert("/files/" + entry[QStringLiteral("icon")].toString().toStdString());
    products.append(entry);
  }
  ASSERT_EQ(huge.size(), 12u);
  catalogue[QStringLiteral("products")] = products;
  ASSERT_TRUE(Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString()));
  ASSERT_TRUE(Mock()->ClearRequests());

  Root root("icons-huge");
  root.UseMock(true);
  // Waits until the icons were asked for since the requests were cleared and each row on
  // Available shows its icon but the huge ones; the rows.
  const auto settled = [&](App& app, const std::set<std::string>& paths) {
    EXPECT_TRUE(WaitFor([&] {
      for (const std::string& path : paths)
        if (RequestCount(path) == 0) return false;
      return true;
    })) << "not every icon was asked for";
    QJsonArray rows;
    EXPECT_TRUE(WaitFor([&] {
      rows = app.Must({{"cmd", "rows"}}).value("rows").toArray();
      if (rows.isEmpty()) return false;
      for (const QJsonValue& row : rows) {
        if (!huge.count(row[QStringLiteral("name")].toString()) && !row[QStringLiteral("icon")].toBool()) return false;
      }
      return true;
    })) << QJsonDocument(rows).toJson().toStdString();
    return rows;
  };
  const auto checkRows = [&](const QJsonArray& rows) {
    size_t seen = 0;
    for (const QJsonValue& row : rows) {
      if (!huge.count(row[QStringLiteral("name")].toString())) continue;
      ++seen;
      EXPECT_FALSE(row[QStringLiteral("icon")].toBool()) << QJsonDocument(row.toObject()).toJson().toStdString();
    }
    EXPECT_EQ(seen, huge.size()) << QJsonDocument(rows).toJson().toStdString();
  };

  {
    App app;
    ASSERT_TRUE(app.Start(root));
    app.SignIn(false);
    app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
    const QJsonArray rows = settled(app, iconPaths);
    ExpectPeakWithinBound(app, "first start");
    checkRows(rows);
    EXPECT_NE(root.ReadLog().find("not taken: it announces more than 1048576 pixels."), std::string::npos);
    ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
  }

  ASSERT_TRUE(Mock()->ClearRequests());
  App app;
  const double seconds = StartToRows(app, root);
  EXPECT_LT(seconds, kRowsSeconds);
  std::printf("restart: rows after %.1f s\n", seconds);
  // The pictures are not fetched again: they are remembered as refused.
  const QJsonArray rows = settled(app, {});
  for (const std::string& path : hugePaths) EXPECT_EQ(RequestCount(path), 0u) << path;
  ExpectPeakWithinBound(app, "restart");
  checkRows(rows);
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
}

}  // namespace

namespace {

// Pictures crafted to cost what their headers do not announce: an ICO whose directory says
// 16 x 16 over a PNG of 5,790 x 5,790, a 16 x 16 PNG with text chunks of 8 MB each, a 1 x 1
// PNG whose data runs on with 4 GB of zeros, a progressive JPEG of one scan repeated to
// 4 MiB; two of each, at eight addresses. Each is refused in a decoder of its own: the
// application stays within the icon bound, an install pressed while they decode asks for its
// installer within 2 s, Exit ends within 3 s, and the next start shows the rows within
// seconds without fetching or decoding them again.
constexpr char kInstalled[] = "Velm Jastrone 2024";
constexpr char kInstaller[] = "/files/installers/jastrone-2024.zip";
constexpr double kInstallerSeconds = 2;
constexpr double kExitWithinSeconds = 3;

TEST_F(AMApplicationIcons, CraftedPicturesHoldNeitherMemoryNorAnInstallNorExitAndAreNotFetchedAgain) {
  const std::string served = VelmTest::TestRoot() + "/mock-cloud/files/icons/";
  ASSERT_TRUE(VelmTest::MakeDirs(served));
  const struct {
    const char* name;
    QByteArray bytes;
  } crafted[] = {
      {"lying.ico", CraftedIcons::LyingIco()},
      {"text-chunks.png", CraftedIcons::TextChunksPng()},
      {"running-on.png", CraftedIcons::RunningOnPng()},
      {"many-scans.jpg", CraftedIcons::ManyScansJpeg()},
  };
  QJsonObject catalogue =
      QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products;
  std::set<QString> craftedRows;
  std::set<std::string> craftedPaths;
  for (QJsonValue value : catalogue[QStringLiteral("products")].toArray()) {
    QJsonObject entry = value.toObject();
    const QString name = entry[QStringLiteral("name")].toString();
    if (ShownOnAvailable(entry) && name != QLatin1String(kInstalled) && craftedRows.size() < 8) {
      const auto& file = crafted[craftedRows.size() % 4];
      const std::string path = std::to_string(craftedRows.size()) + "-" + file.name;
      ASSERT_TRUE(VelmTest::WriteFile(served + path, file.bytes.toStdString()));
      entry[QStringLiteral("icon")] = QString::fromStdString("icons/" + path);
      craftedRows.insert(name);
      craftedPaths.insert("/files/icons/" + path);
    }
    products.append(entry);
  }
  ASSERT_EQ(craftedRows.size(), 8u);
  catalogue[QStringLiteral("products")] = products;
  ASSERT_TRUE(Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString()));
  const auto requested = [&] {
    size_t count = 0;
    for (const std::string& path : craftedPaths) count += RequestCount(path) > 0;
    return count;
  };
  const auto start = [&](App& app, const Root& root) {
    ASSERT_TRUE(app.Start(root));
    app.SignIn(false);
    app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  };

  // Exit once all are asked for: the last of them decode.
  {
    ASSERT_TRUE(Mock()->ClearRequests());
    Root root("icons-crafted-exit");
    root.UseMock(true);
    App app;
    start(app, root);
    ASSERT_TRUE(WaitFor([&] { return requested() == craftedPaths.size(); })) << "the crafted icons were not asked for";
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    EXPECT_EQ(app.WaitExit(kExitWithinSeconds), 0) << root.ReadLog();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    std::printf("exit while crafted icons decode: %.1f s\n", seconds);
  }

  ASSERT_TRUE(Mock()->ClearRequests());
  Root root("icons-crafted");
  root.UseMock(true);
  {
    App app;
    start(app, root);
    ASSERT_TRUE(WaitFor([&] { return requested() == craftedPaths.size(); })) << "the crafted icons were not asked for";
    const auto pressed = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.Send({{"cmd", "install"}, {"name", kInstalled}}));
    EXPECT_TRUE(WaitFor([&] { return RequestCount(kInstaller) > 0; }, kInstallerSeconds))
        << "the installer was not asked for within " << kInstallerSeconds << " s";
    std::printf("installer asked for after %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count());
    // Every row but the crafted ones shows its icon; each crafted one is refused.
    EXPECT_TRUE(WaitFor([&] {
      for (const QJsonValue& row : app.Must({{"cmd", "rows"}}).value("rows").toArray()) {
        if (!craftedRows.count(row[QStringLiteral("name")].toString()) && !row[QStringLiteral("icon")].toBool())
          return false;
      }
      return root.ReadLog().find(" other icons refused") != std::string::npos ||
             root.ReadLog().find("not taken") != std::string::npos;
    }));
    EXPECT_TRUE(WaitFor([&] { return InstalledEntries(root.InstalledDb()).count(kInstalled) == 1; }));
    // Refused: eight in the list beside the icons.
    EXPECT_TRUE(WaitFor([&] {
      const std::string list = VelmTest::ReadFile(root.AppData() + "/Icons/Refused.list");
      return std::count(list.begin(), list.end(), '\n') == 8;
    }));
    for (const QJsonValue& row : app.Must({{"cmd", "rows"}}).value("rows").toArray()) {
      if (craftedRows.count(row[QStringLiteral("name")].toString())) {
        EXPECT_FALSE(row[QStringLiteral("icon")].toBool()) << QJsonDocument(row.toObject()).toJson().toStdString();
      }
    }
    ExpectPeakWithinBound(app, "crafted icons");
    ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    const QJsonObject question = app.Run({{"cmd", "texts"}, {"wait", "modal"}, {"limit_ms", 2000}});
    if (question.value("ok").toBool()) {
      ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
    }
    ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
  }

  // The next start: rows within seconds, and none of the crafted pictures fetched again.
  ASSERT_TRUE(Mock()->ClearRequests());
  App app;
  const double seconds = StartToRows(app, root);
  EXPECT_LT(seconds, kRowsSeconds);
  std::printf("restart after crafted icons: rows after %.1f s\n", seconds);
  EXPECT_TRUE(WaitFor([&] { return root.ReadLog().find("8 icons refused before are not fetched again.") != std::string::npos; }))
      << root.ReadLog();
  EXPECT_EQ(requested(), 0u);
  ExpectPeakWithinBound(app, "restart after crafted icons");
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
}

}  // namespace
