// The icon cache: what decode takes from a service's bytes (bounded by the pixels they
// announce, before anything is decoded, and kept at a row's size), what load takes from
// the folder, and the folder's bound as a whole: the least recently used icon goes first,
// only the icons named are kept, and the bound holds after a restart.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

#include "AMIconCache.h"
#include "HeapMeter.h"
#include "IconTestSupport.h"
#include "TestRoot.h"
#include "VelmQtPath.h"

namespace {

using Cache = AMIconCache;

QByteArray Jpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

VelmQtPath FreshBase(const std::string& name) {
  const std::string base = VelmTest::TestRoot() + "/icon-cache-" + name;
  QDir(QString::fromStdString(base)).removeRecursively();
  EXPECT_TRUE(VelmTest::MakeDirs(base));
  return VelmQtPath(QString::fromStdString(base), true);
}

using IconTest::FolderCharge;

QString Key(int n) { return QStringLiteral("icon-%1").arg(n); }

TEST(AMIconCacheDecode, TakesAnIconWithinItsPixelsAtARowsSizeAndRefusesTheRestBeforeDecoding) {
  const struct {
    const char* what;
    QByteArray bytes;
    Cache::t_Refusal refusal;
    QSize size;  // of the icon taken
  } cases[] = {
      {"a small PNG", IconTest::SolidPng(16), Cache::kTaken, {16, 16}},
      {"a wide PNG", IconTest::SolidPng(300, 150), Cache::kTaken, {64, 32}},
      {"a PNG of the most pixels taken", IconTest::SolidPng(1024), Cache::kTaken, {64, 64}},
      {"one column more", IconTest::SolidPng(1025, 1024), Cache::kTooManyPixels, {0, 0}},
      {"a PNG of 5,600 x 5,600", IconTest::SolidPng(5600), Cache::kTooManyPixels, {0, 0}},
      {"a PNG of 20,000 x 20,000", IconTest::SolidPng(20000), Cache::kTooManyPixels, {0, 0}},
      {"a JPEG", Jpeg(200, 100), Cache::kTaken, {64, 32}},
      {"a JPEG of 2,000 x 2,000", Jpeg(2000, 2000), Cache::kTooManyPixels, {0, 0}},
      {"bytes that are no image", QByteArray(4 << 20, 'x'), Cache::kNoImage, {0, 0}},
      {"no bytes", QByteArray(), Cache::kNoImage, {0, 0}},
      {"a PNG header announcing pixels that never come", IconTest::SolidPng(300, 150).left(33), Cache::kNoImage, {0, 0}},
  };
  ASSERT_LT(IconTest::SolidPng(20000).size(), 4 << 20) << "sent whole within an icon's byte bound";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VelmTest::HeapPeak peak;
    QImage icon;
    EXPECT_EQ(Cache::decode(c.bytes, Cache::kMaxIconPixels, icon), c.refusal);
    EXPECT_EQ(icon.size(), c.size);
    if (!icon.isNull()) {
      EXPECT_EQ(icon.format(), QImage::Format_ARGB32_Premultiplied);
    }
    // What decoding costs is bounded by the pixels taken: at most 1024 x 1024 of 4 bytes,
    // and nothing for what is refused.
    if (VelmTest::HeapPeak::Works()) {
      EXPECT_LT(peak.Bytes(), c.refusal == Cache::kTooManyPixels ? (1 << 20) : (12 << 20));
    }
  }
}

TEST(AMIconCache, KeepsOnlyItsOwnSmallPngsAndSaysWhatItHolds) {
  const VelmQtPath base = FreshBase("own");
  auto cache = CoreRef<Cache>::Adopt(new Cache());
  ASSERT_EQ(cache->initialize(base), 0);
  const VelmQtPath folder = cache->folder();
  EXPECT_EQ(QFileInfo(folder.path()).fileName(), QStringLiteral("Icons"));

  // A save keeps a PNG of a row's size, whatever it was given.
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
      {"a JPEG", Jpeg(32, 32)},
      {"bytes that are no image", QByteArray(4096, 'x')},
  };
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
  // Noise does not compress: each icon takes 5 blocks.
  QImage noise;
  ASSERT_EQ(Cache::decode(IconTest::NoisePng(64), Cache::kMaxIconPixels, noise), Cache::kTaken);
  constexpr qint64 kBound = 40 * Cache::kBlockBytes;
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
  EXPECT_EQ(cache->totalBytes(), 40 * Cache::kBlockBytes);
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
  EXPECT_EQ(restarted->totalBytes(), 40 * Cache::kBlockBytes);
  ASSERT_EQ(restarted->save(Key(30), noise), 0);
  EXPECT_LE(FolderCharge(folder), kBound);
  EXPECT_FALSE(QFileInfo::exists(killedSave));
  bool held = true;
  ASSERT_EQ(restarted->exists(Key(0), held), 0);
  EXPECT_FALSE(held) << "the least recently used by the files' times";
  ASSERT_EQ(restarted->exists(Key(23), held), 0);
  EXPECT_TRUE(held);

  // A smaller bound trims at once.
  restarted->setMaxTotalBytes(10 * Cache::kBlockBytes);
  EXPECT_LE(FolderCharge(folder), 10 * Cache::kBlockBytes);
  EXPECT_EQ(restarted->totalBytes(), 10 * Cache::kBlockBytes);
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
