// The icon cache: what load takes from the folder (only the pixels it encoded itself, at a
// 64 x 64 icon's cost whatever a file holds), the icons it remembers as refused, and the
// folder's bound as a whole: the least recently used icon goes first, only the icons named
// are kept, and the bound holds after a restart.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <string>
#include <vector>

#include "AMIconCache.h"
#include "AMUtils.h"
#include "VelmCore/VelmErrorStatus.h"
#include "CraftedIcons.h"
#include "HeapMeter.h"
#include "IconTestSupport.h"
#include "TestRoot.h"
#include "VelmQtPath.h"

namespace {

using Cache = AMIconCache;


VelmQtPath FreshBase(const std::string& name) {
  const std::string base = VelmTest::TestRoot() + "/icon-cache-" + name;
  QDir(QString::fromStdString(base)).removeRecursively();
  EXPECT_TRUE(VelmTest::MakeDirs(base));
  return VelmQtPath(QString::fromStdString(base), true);
}

using IconTest::FolderCharge;

QString Key(int n) { return QStringLiteral("icon-%1").arg(n); }

// A file of the cache's own header over the pixels given.
QByteArray OwnIconFile(quint32 width, quint32 height, const QByteArray& pixels) {
  QByteArray file("VIc1", 4);
  char size[8];
  qToLittleEndian<quint32>(width, size);
  qToLittleEndian<quint32>(height, size + 4);
  return file + QByteArray(size, 8) + pixels;
}

TEST(AMIconCache, KeepsOnlyItsOwnSmallPngsAndSaysWhatItHolds) {
  const VelmQtPath base = FreshBase("own");
  auto cache = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(cache->initialize(base), 0);
  const VelmQtPath folder = cache->folder();
  EXPECT_EQ(QFileInfo(folder.path()).fileName(), QStringLiteral("Icons"));

  // A save keeps an icon of a row's size, whatever it was given.
  QImage large(500, 250, QImage::Format_ARGB32);
  large.fill(Qt::red);
  ASSERT_EQ(cache->save(Key(1), large), 0);
  QImage icon;
  bool cached = false;
  ASSERT_EQ(cache->load(Key(1), icon, cached), 0);
  EXPECT_TRUE(cached);
  EXPECT_EQ(icon.size(), QSize(64, 32));
  EXPECT_LE(QFileInfo(folder.path() + "/" + Key(1)).size(), Cache::kMaxFileBytes);
  EXPECT_EQ(cache->totalBytes(), Cache::kBlockBytes);

  // What this cache never wrote is not an icon of its own: it goes at the first load.
  const struct {
    const char* what;
    QByteArray bytes;
  } strangers[] = {
      {"a PNG larger than a row", IconTest::SolidPng(5600)},
      {"a PNG past the file bound", IconTest::SolidPng(64) + QByteArray(Cache::kMaxFileBytes, '\0')},
      {"a JPEG", IconTest::SolidJpeg(32, 32)},
      {"bytes that are no image", QByteArray(4096, 'x')},
      {"a PNG of a row's size with text chunks of 8 MB each", CraftedIcons::TextChunksPng(6)},
      {"a file of its own header whose pixels run on", OwnIconFile(1, 1, CraftedIcons::DeflatedZeros(64 << 20))},
      {"a file of its own header whose pixels end early", OwnIconFile(64, 64, CraftedIcons::DeflatedZeros(4))},
      {"a file of its own header over 64 x 64", OwnIconFile(65, 1, CraftedIcons::DeflatedZeros(260))},
  };
  ASSERT_LE(CraftedIcons::TextChunksPng(6).size(), Cache::kMaxFileBytes);
  int n = 10;
  for (const auto& stranger : strangers) {
    SCOPED_TRACE(stranger.what);
    const QString path = folder.path() + "/" + Key(++n);
    ASSERT_TRUE(VelmTest::WriteFile(path.toStdString(), stranger.bytes.toStdString()));
    VelmTest::HeapPeak peak;
    EXPECT_EQ(cache->load(Key(n), icon, cached), 0);
    EXPECT_FALSE(cached);
    EXPECT_TRUE(icon.isNull());
    EXPECT_FALSE(QFileInfo::exists(path));
    if (VelmTest::HeapPeak::Works()) {
      EXPECT_LT(peak.Bytes(), 1 << 20);
    }
  }
  // A missing icon is no failure.
  EXPECT_EQ(cache->load(Key(99), icon, cached), 0);
  EXPECT_FALSE(cached);
  EXPECT_EQ(cache->totalBytes(), Cache::kBlockBytes);
}

TEST(AMIconCache, StaysWithinItsBoundTheLeastRecentlyUsedGoingFirstAfterARestartToo) {
  const VelmQtPath base = FreshBase("bound");
  auto cache = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(cache->initialize(base), 0);
  const VelmQtPath folder = cache->folder();
  // Noise barely compresses: each icon takes several blocks, eight of them the bound.
  const QImage noise = QImage::fromData(IconTest::NoisePng(64)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const qint64 kIcon = Cache::charge(Cache::encode(noise).size());
  ASSERT_GE(kIcon, 4 * Cache::kBlockBytes);
  const qint64 kBound = 8 * kIcon;
  cache->setMaxTotalBytes(kBound);
  QImage icon;
  bool cached = false;
  for (int n = 0; n < 30; ++n) {
    ASSERT_EQ(cache->save(Key(n), noise), 0);
    if (n >= 1) {
      ASSERT_EQ(cache->load(Key(0), icon, cached), 0);  // the first one stays in use
    }
    EXPECT_LE(cache->totalBytes(), kBound);
    EXPECT_LE(FolderCharge(folder), kBound);
  }
  ASSERT_EQ(cache->load(Key(0), icon, cached), 0);
  EXPECT_TRUE(cached) << "the one in use stays";
  EXPECT_EQ(cache->totalBytes(), kBound);
  for (int n = 1; n < 30; ++n) {
    bool held = false;
    ASSERT_EQ(cache->exists(Key(n), held), 0);
    EXPECT_EQ(held, n >= 23) << n << ": the least recently saved go first";
  }

  // A restart: the next run finds the folder within its bound and goes on in the order of
  // use the files say (the oldest goes first); what a killed save left goes, a save in
  // progress of a running writer stays.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (int n : {23, 24, 25, 26, 27, 28, 29, 0}) {
    QFile file(folder.path() + "/" + Key(n));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(now.addSecs(n == 0 ? -100 : n - 100), QFileDevice::FileModificationTime));
  }
  const QString killedSave = folder.path() + "/." + Key(5) + ".velm-999999999-1-x-1-0badc0de";
  ASSERT_TRUE(VelmTest::WriteFile(killedSave.toStdString(), "half"));
  auto restarted = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(restarted->initialize(base), 0);
  restarted->setMaxTotalBytes(kBound);
  EXPECT_EQ(restarted->totalBytes(), kBound);
  ASSERT_EQ(restarted->save(Key(30), noise), 0);
  EXPECT_LE(FolderCharge(folder), kBound);
  EXPECT_FALSE(QFileInfo::exists(killedSave));
  bool held = true;
  ASSERT_EQ(restarted->exists(Key(0), held), 0);
  EXPECT_FALSE(held) << "the least recently used by the files' times";
  ASSERT_EQ(restarted->exists(Key(23), held), 0);
  EXPECT_TRUE(held);

  // A smaller bound trims at once.
  restarted->setMaxTotalBytes(2 * kIcon);
  EXPECT_LE(FolderCharge(folder), 2 * kIcon);
  EXPECT_EQ(restarted->totalBytes(), 2 * kIcon);
}

TEST(AMIconCache, RetainKeepsOnlyTheIconsNamed) {
  const VelmQtPath base = FreshBase("retain");
  auto cache = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(cache->initialize(base), 0);
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::green);
  for (int n = 0; n < 5; ++n) ASSERT_EQ(cache->save(Key(n), icon), 0);
  EXPECT_EQ(cache->retain({Key(1), Key(3), Key(7)}), 3);
  for (int n = 0; n < 5; ++n) {
    bool held = false;
    ASSERT_EQ(cache->exists(Key(n), held), 0);
    EXPECT_EQ(held, n == 1 || n == 3) << n;
  }
  EXPECT_EQ(cache->totalBytes(), 2 * Cache::kBlockBytes);
  EXPECT_EQ(FolderCharge(cache->folder()), 2 * Cache::kBlockBytes);

  // Before initialize there is nothing to keep or remove.
  auto bare = CoreRef<Cache>::Adopt(new Cache());
  EXPECT_EQ(bare->retain({}), 0);
  bool cached = true;
  QImage none;
  EXPECT_EQ(bare->load(Key(1), none, cached), 0);
  EXPECT_FALSE(cached);
  EXPECT_NE(bare->save(Key(1), icon), 0);
}

}  // namespace

namespace {

// A refused icon is remembered by its address and its body, after a restart too, within the
// list's bound (the oldest forgotten first); the list counts in the folder's bound.
TEST(AMIconCache, RemembersTheIconsRefusedWithinItsBound) {
  const VelmQtPath base = FreshBase("refused");
  auto cache = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(cache->initialize(base), 0);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const auto key = [](int n) { return QString::fromLatin1(AMUtils::createAssetKey(QStringLiteral("https://x.invalid/%1").arg(n))); };
  const auto body = [](int n) { return Cache::bodyDigest(QByteArray::number(n)); };
  EXPECT_FALSE(cache->refusedAddress(key(0)));
  ASSERT_EQ(cache->refuse(key(0), body(0)), 0);
  EXPECT_TRUE(cache->refusedAddress(key(0)));
  EXPECT_TRUE(cache->refusedBody(body(0)));
  EXPECT_FALSE(cache->refusedAddress(key(1)));
  EXPECT_FALSE(cache->refusedBody(body(1)));
  EXPECT_EQ(cache->totalBytes(), Cache::kBlockBytes);
  // What is no digest is never written.
  EXPECT_EQ(cache->refuse(QStringLiteral("a b\nc"), body(1)), kVelmErrBadParameter);
  EXPECT_EQ(cache->refuse(key(1), "short"), kVelmErrBadParameter);
  // The same refusal again changes nothing.
  ASSERT_EQ(cache->refuse(key(0), body(0)), 0);

  for (int n = 1; n < Cache::kMaxRefused + 5; ++n) ASSERT_EQ(cache->refuse(key(n), body(n)), 0);
  const QString list = cache->folder().path() + "/" + Cache::kRefusedName;
  EXPECT_LE(QFileInfo(list).size(), Cache::kMaxRefused * Cache::kRefusedLineBytes);
  EXPECT_EQ(FolderCharge(cache->folder()), cache->totalBytes());
  // A line that is not the cache's own is passed over at the next start; one more line
  // than the bound, and the oldest goes.
  QFile file(list);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("not a line of ours\n" + key(9999).toLatin1() + " " + body(9999) + " " + QByteArray::number(now) + "\n");
  file.close();

  auto restarted = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(restarted->initialize(base), 0);
  for (int n : {0, 5}) {
    EXPECT_FALSE(restarted->refusedAddress(key(n))) << n << " was forgotten";
    EXPECT_FALSE(restarted->refusedBody(body(n))) << n;
  }
  for (int n : {6, 300, Cache::kMaxRefused + 4, 9999}) {
    EXPECT_TRUE(restarted->refusedAddress(key(n))) << n;
    EXPECT_TRUE(restarted->refusedBody(body(n))) << n;
  }
  EXPECT_EQ(restarted->retain({}), 0) << "the list is no icon";
  EXPECT_TRUE(QFileInfo::exists(list));
}

}  // namespace

namespace {

// An address refused is fetched again after a day by the cache's clock (or at once when the
// clock reads a time before the refusal); a body refused stays refused; a refusal made again
// is dated again. An earlier build's line without a time, or with one that is no time, is
// passed over at the next start.
TEST(AMIconCache, AnAddressRefusedIsFetchedAgainAfterADayABodyStaysRefused) {
  const VelmQtPath base = FreshBase("refused-age");
  qint64 clock = 1700000000;
  const auto at = [&clock] { return clock; };
  auto cache = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(cache->initialize(base), 0);
  cache->setClock(at);
  const auto key = [](int n) { return QString::fromLatin1(AMUtils::createAssetKey(QStringLiteral("https://x.invalid/%1").arg(n))); };
  const auto body = [](int n) { return Cache::bodyDigest(QByteArray::number(n)); };
  const qint64 refusedAt = clock;
  ASSERT_EQ(cache->refuse(key(0), body(0)), 0);
  const struct {
    qint64 after;  // seconds after the refusal
    bool address;  // still refused
  } cases[] = {
      {0, true}, {3600, true}, {Cache::kRefusedAddressSeconds - 1, true}, {Cache::kRefusedAddressSeconds, false},
      {10 * Cache::kRefusedAddressSeconds, false}, {-10, false},
  };
  for (const auto& c : cases) {
    clock = refusedAt + c.after;
    EXPECT_EQ(cache->refusedAddress(key(0)), c.address) << c.after;
    EXPECT_TRUE(cache->refusedBody(body(0))) << c.after;
    auto restarted = CoreRef<Cache>::Adopt(new Cache());
    ASSERT_EQ(restarted->initialize(base), 0);
    restarted->setClock(at);
    EXPECT_EQ(restarted->refusedAddress(key(0)), c.address) << c.after << " after a restart";
    EXPECT_TRUE(restarted->refusedBody(body(0))) << c.after << " after a restart";
  }
  // Fetched again after its day and refused again: another day.
  clock = refusedAt + Cache::kRefusedAddressSeconds + 100;
  ASSERT_EQ(cache->refuse(key(0), body(0)), 0);
  clock += Cache::kRefusedAddressSeconds - 1;
  EXPECT_TRUE(cache->refusedAddress(key(0)));

  const QString list = cache->folder().path() + "/" + Cache::kRefusedName;
  QFile file(list);
  ASSERT_TRUE(file.open(QIODevice::Append));
  const QByteArray fresh = " " + QByteArray::number(clock);
  file.write(key(1).toLatin1() + " " + body(1) + "\n");                             // an earlier build's
  file.write(key(2).toLatin1() + " " + body(2) + " 1x" + QByteArray::number(clock) + "\n");
  file.write(key(3).toLatin1() + " " + body(3) + " 999999999999\n");                // 12 digits
  file.write(key(4).toLatin1() + " " + body(4) + fresh + " more\n");
  file.write(key(5).toLatin1() + " " + body(5) + fresh + "\n");
  file.close();
  auto restarted = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(restarted->initialize(base), 0);
  restarted->setClock(at);
  for (int n : {1, 2, 3, 4}) {
    EXPECT_FALSE(restarted->refusedAddress(key(n))) << n;
    EXPECT_FALSE(restarted->refusedBody(body(n))) << n;
  }
  EXPECT_TRUE(restarted->refusedAddress(key(5)));
  EXPECT_TRUE(restarted->refusedBody(body(5)));
  EXPECT_TRUE(restarted->refusedAddress(key(0)));
}

}  // namespace
