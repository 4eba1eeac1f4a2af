// What the service's icons cost the real application: a catalogue whose icons are pictures of
// 5,600 x 5,600 and 20,000 x 20,000 pixels, small files of one colour that would take about
// 120 MiB and 1.5 GiB decoded. Run in its own process against the mock cloud service.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <array>
#include <chrono>
#include <cstdint>
#include <set>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

// Bits of a deflate stream, the first in each byte's least significant bit.
class Bits {
 public:
  // A value of the header, its least significant bit first.
  void Value(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) Bit((value >> i) & 1);
  }
  // A Huffman code, its most significant bit first.
  void Code(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  std::string& Bytes() { return fBytes; }

 private:
  void Bit(uint32_t bit) {
    if (fUsed == 0) fBytes.push_back('\0');
    if (bit) fBytes.back() = static_cast<char>(fBytes.back() | (1 << fUsed));
    fUsed = (fUsed + 1) % 8;
  }
  std::string fBytes;
  int fUsed = 0;
};

// A zlib stream of count zero bytes, in one block of its own codes: a literal zero, then
// copies of 258 bytes at a distance of 1 (2 bits each), the rest as literals.
std::string Zeros(uint64_t count) {
  Bits bits;
  bits.Value(1, 1);   // the last block
  bits.Value(2, 2);   // of its own codes
  bits.Value(29, 5);  // 286 literal and length codes
  bits.Value(1, 5);   // 2 distance codes
  bits.Value(14, 4);  // 18 lengths of the code-length code, in their order:
  constexpr std::array<int, 18> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (const int symbol : order) bits.Value(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
  // Code-length code: 18 (a run of zeros) "0", 1 "10", 2 "11".
  const auto zeros = [&](int run) {
    bits.Code(0, 1);
    bits.Value(static_cast<uint32_t>(run - 11), 7);
  };
  bits.Code(3, 2);  // literal 0: 2 bits
  zeros(138);
  zeros(117);       // literals 1-255: none
  bits.Code(3, 2);  // end of block: 2 bits
  zeros(28);        // lengths 257-284: none
  bits.Code(2, 2);  // length 258: 1 bit
  bits.Code(2, 2);  // distances 1 and 2: 1 bit each
  bits.Code(2, 2);
  // Literal/length code: 285 "0", literal 0 "10", end "11"; distance 1 "0".
  bits.Code(2, 2);
  uint64_t left = count - 1;
  for (; left >= 258; left -= 258) bits.Code(0, 2);
  for (; left > 0; --left) bits.Code(2, 2);
  bits.Code(3, 2);
  const uint32_t adler = static_cast<uint32_t>(count % 65521) << 16 | 1;
  std::string stream("\x78\x01", 2);
  stream += bits.Bytes();
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<char>(adler >> shift));
  return stream;
}

uint32_t Crc(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> made{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      made[n] = c;
    }
    return made;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void BigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  BigEndian(png, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  BigEndian(png, Crc(body));
}

// A black PNG of side x side pixels, 8 bits a channel (RGB; decoded as 4 bytes a pixel):
// 5,600 x 5,600 is a file of 92 KB, 20,000 x 20,000 one of 1.2 MB.
std::string BlackPng(uint32_t side) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  BigEndian(header, side);
  BigEndian(header, side);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", Zeros(uint64_t(side) * (1 + 3 * uint64_t(side))));  // each row: filter 0, then pixels
  Chunk(png, "IEND", "");
  return png;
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

class AMApplicationIcons : public MockReset<::testing::Test> {};

// A dozen rows whose icons are pictures of 5,600 x 5,600 and 20,000 x 20,000 pixels: the
// application fetches each, keeps its resident memory within a small bound and shows no
// such icon, the other rows show theirs; after an Exit, the next start shows the rows within
// seconds and stays within the bound.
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
    // A row of Available: a desktop product, neither hidden nor a prerelease.
    const bool shown = entry[QStringLiteral("product_type")].toString() == QStringLiteral("photo-editor") &&
                       !entry[QStringLiteral("ignore")].toBool() && !entry[QStringLiteral("prerelease")].toBool();
    if (shown && huge.size() < 12) {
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
    const int64_t peak = PeakResident(app.Pid());
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kPeakBound) << "peak resident memory, MiB: " << (peak >> 20);
    std::printf("first start: peak resident memory %lld MiB\n", static_cast<long long>(peak >> 20));
    checkRows(rows);
    EXPECT_NE(root.ReadLog().find("not taken: it announces more than 1048576 pixels."), std::string::npos);
    ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
    ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
  }

  ASSERT_TRUE(Mock()->ClearRequests());
  App app;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(app.Start(root));
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  ASSERT_TRUE(WaitFor([&] { return !app.Must({{"cmd", "rows"}}).value("rows").toArray().isEmpty(); }));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(seconds, kRowsSeconds);
  std::printf("restart: rows after %.1f s\n", seconds);
  // Only the pictures are fetched again: no icon was kept for them.
  const QJsonArray rows = settled(app, hugePaths);
  const int64_t peak = PeakResident(app.Pid());
  EXPECT_LT(peak, kPeakBound) << "peak resident memory, MiB: " << (peak >> 20);
  std::printf("restart: peak resident memory %lld MiB\n", static_cast<long long>(peak >> 20));
  checkRows(rows);
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
}

}  // namespace
