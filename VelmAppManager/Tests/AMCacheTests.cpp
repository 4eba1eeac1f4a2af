// The file cache: keys checked before the file system, whole-file saves written in
// thousandth slices, quiet load failures and logged save/remove failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <string>
#include <vector>

#include "AMCache.h"
#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmQtPath.h"

namespace {

// A device that records the size of every write call it receives.
class RecordingDevice : public QIODevice {
 public:
  // Opened write-only and unbuffered so that writes are not gathered in a buffer before writeData,
  // so each recorded length is a slice length the writer chose.
  RecordingDevice() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
  // One entry per writeData call, in call order; the slice test compares this list with the
  // lengths it expects.
  std::vector<qint64> calls;
  // Every byte written, joined in order, so the test can check that slicing loses, repeats or
  // reorders nothing.
  QByteArray data;

 protected:
  // Nothing reads this device; -1 reports an error to any caller that tries.
  qint64 readData(char*, qint64) override { return -1; }
  // Always takes the whole length, so the writer never sees a short write and must move on to the
  // next slice itself.
  qint64 writeData(const char* bytes, qint64 length) override {
    calls.push_back(length);
    data.append(bytes, length);
    return length;
  }
};

// Bytes cycle through 23 letters, 'a' to 'w'; for example, index 25 gives 'a' + 25 % 23 = 'c'.
// Because the cycle is not a multiple of the slice lengths, a repeated or misplaced run of bytes
// changes the data.
QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

class AMCacheTest : public ::testing::Test {
 protected:
  // Each test gets its own folder under the shared test root, named after the test, so entries
  // from one test never show up in another; mkpath also makes any missing parents.
  void SetUp() override {
    fBase = QString::fromStdString(VelmTest::TestRoot()) + "/cache-" +
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(QDir().mkpath(fBase));
    // initialize is given the base folder; the first fixture test shows that the entries then live
    // in its Cache subfolder.
    ASSERT_EQ(fCache.initialize(VelmQtPath(fBase, true)), 0);
  }
  // The path the tests expect for an entry: the key directly under Cache, with no subfolder.
  QString Entry(const QString& key) const { return fBase + "/Cache/" + key; }

  QString fBase;
  AMCache fCache;
};

// The table pins the slice rule: a thousandth of the size, written 1000 times, then what is left
// as one more call. For example, 2500 bytes gives a slice of 2500 / 1000 = 2, 1000 calls of 2
// bytes cover 2000, and the 500 left come as the tail. Below 1000 bytes the slice would be 0, so a
// single tail call carries every byte.
TEST(AMCacheSlices, WritesAThousandSlicesThenTheTail) {
  struct Case {
    qsizetype size;
    qint64 sliceCalls;  // calls of the slice length
    qint64 sliceLength;
    qint64 tail;        // 0: no tail call
  };
  const Case cases[] = {
      {1, 0, 0, 1}, {999, 0, 0, 999}, {1000, 1000, 1, 0}, {2500, 1000, 2, 500}, {2001, 1000, 2, 1}, {5000, 1000, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    RecordingDevice device;
    const QByteArray bytes = Pattern(c.size);
    // The returned count must equal the input size, even when all of it goes out in one tail call.
    EXPECT_EQ(AMCache::writeInSlices(device, bytes), c.size);
    // sliceCalls copies of sliceLength followed by the tail, if any; for sizes 1 and 999 this list
    // holds only the tail.
    std::vector<qint64> expected(static_cast<size_t>(c.sliceCalls), c.sliceLength);
    if (c.tail) expected.push_back(c.tail);
    EXPECT_EQ(device.calls, expected);
    EXPECT_EQ(device.data, bytes);
  }
}

// Every call returns the same non-null pointer.
TEST(AMCacheShared, OneInstancePerProcess) {
  AMCache* cache = AMCache::sharedInstance();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache, AMCache::sharedInstance());
}

// SetUp has already initialized the cache once; a second initialize on the existing folder returns
// 0 and leaves the saved entry readable.
TEST_F(AMCacheTest, InitializeCreatesTheFolderOnceAndKeepsItsEntries) {
  EXPECT_TRUE(QFileInfo(fBase + "/Cache").isDir());
  EXPECT_EQ(fCache.folder().path(), fBase + "/Cache");
  ASSERT_EQ(fCache.save("icon", "png bytes"), 0);
  EXPECT_EQ(fCache.initialize(VelmQtPath(fBase, true)), 0);
  QByteArray bytes;
  EXPECT_EQ(fCache.load("icon", bytes), 0);
  EXPECT_EQ(bytes, "png bytes");
}

// A separate instance is used so that the fixture's cache stays initialized, and the log capture
// is made first so it sees the event. An empty VelmQtPath gives 1005, not 1003.
TEST_F(AMCacheTest, InitializeFailsWhenTheFolderCannotBeMade) {
  AMCache cache;
  LogCapture log;
  // One level only: the missing parent is not created.
  EXPECT_EQ(cache.initialize(VelmQtPath(fBase + "/missing/parent", true)), 1003);
  EXPECT_FALSE(QFileInfo::exists(fBase + "/missing"));
  EXPECT_NE(log.All().find("Event (1003)"), std::string::npos);
  EXPECT_EQ(cache.initialize(VelmQtPath()), 1005);
}

TEST_F(AMCacheTest, SavesAndLoadsWholeEntries) {
  // The sizes straddle the slice rule: under a thousand, exactly a thousand, a thousand with a
  // tail, and a mebibyte. Each save replaces the same key, so the folder check below also shows
  // that replacing leaves one file.
  for (const qsizetype size : {qsizetype{1}, qsizetype{999}, qsizetype{1000}, qsizetype{2500}, qsizetype{1 << 20}}) {
    SCOPED_TRACE(size);
    const QByteArray bytes = Pattern(size);
    ASSERT_EQ(fCache.save("entry.bin", bytes), 0);
    bool exists = false;
    EXPECT_EQ(fCache.exists("entry.bin", exists), 0);
    EXPECT_TRUE(exists);
    QByteArray loaded;
    EXPECT_EQ(fCache.load("entry.bin", loaded), 0);
    EXPECT_EQ(loaded, bytes);
  }
  // No temporary file is left beside the entry.
  EXPECT_EQ(QDir(fBase + "/Cache").entryList(QDir::Files | QDir::Hidden), QStringList{"entry.bin"});
}

// The QFile overload opens the entry itself and hands it back open; the caller reads it and closes
// it.
TEST_F(AMCacheTest, LoadIntoAFileLeavesItOpenForTheCaller) {
  ASSERT_EQ(fCache.save("18_1_0_123_Setup.dmg", "installer"), 0);
  QFile file;
  ASSERT_EQ(fCache.load("18_1_0_123_Setup.dmg", file), 0);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(file.fileName(), Entry("18_1_0_123_Setup.dmg"));
  EXPECT_EQ(file.readAll(), "installer");
  file.close();

  VelmQtPath path;
  // createPath only names the entry, and marks the path as a file, not a folder.
  EXPECT_EQ(fCache.createPath("18_1_0_123_Setup.dmg", path), 0);
  EXPECT_EQ(path.path(), Entry("18_1_0_123_Setup.dmg"));
  EXPECT_FALSE(path.isFolder());
}

// With setLogging(1), a missing entry fails differently by call: load returns 1059 and logs a
// failure line but no Event line, remove returns 1003 and logs both, and exists returns 0 and
// reports false.
TEST_F(AMCacheTest, MissingEntriesLoadQuietlyAndFailToRemove) {
  LogCapture log;
  fCache.setLogging(1);
  // Starts non-empty so the test shows that a failed load empties the buffer rather than leaving
  // it as it was.
  QByteArray bytes = "stale";
  EXPECT_EQ(fCache.load("missing", bytes), 1059);
  EXPECT_TRUE(bytes.isEmpty());
  QFile file;
  EXPECT_EQ(fCache.load("missing", file), 1059);
  EXPECT_FALSE(file.isOpen());
  EXPECT_NE(log.All().find("Cache load failed: "), std::string::npos);
  EXPECT_EQ(log.All().find("Event ("), std::string::npos);

  // Starts true so that a result left unset would be caught.
  bool exists = true;
  EXPECT_EQ(fCache.exists("missing", exists), 0);
  EXPECT_FALSE(exists);

  // Cleared so that the Event line checked next can only come from remove.
  log.Clear();
  EXPECT_EQ(fCache.remove("missing"), 1003);
  EXPECT_NE(log.All().find("Event (1003)"), std::string::npos);
  EXPECT_NE(log.All().find("Cache remove failed: "), std::string::npos);
}

TEST_F(AMCacheTest, RemoveDeletesTheEntry) {
  ASSERT_EQ(fCache.save("icon", "x"), 0);
  EXPECT_EQ(fCache.remove("icon"), 0);
  bool exists = true;
  EXPECT_EQ(fCache.exists("icon", exists), 0);
  EXPECT_FALSE(exists);
}

// rename replaces an existing target in one call and reports the system error through its last
// argument, 0 on success.
TEST_F(AMCacheTest, RenameGivesTheEntryTheOtherKeyInOneStepAndSaysWhyItCannot) {
  ASSERT_EQ(fCache.save("setup.zip", "checked before"), 0);
  ASSERT_EQ(fCache.save("setup.zip.unchecked", "whole"), 0);
  // Starts at -1 so that the 0 checked next must have been written by rename.
  int sysError = -1;
  EXPECT_EQ(fCache.rename("setup.zip.unchecked", "setup.zip", &sysError), 0);
  EXPECT_EQ(sysError, 0);
  QByteArray bytes;
  EXPECT_EQ(fCache.load("setup.zip", bytes), 0);
  EXPECT_EQ(bytes, "whole") << "the entry there is replaced";
  EXPECT_FALSE(QFileInfo::exists(Entry("setup.zip.unchecked")));

  LogCapture log;
  fCache.setLogging(1);
  // The source has already gone, so rename returns 1003, reports ENOENT, logs, and leaves the
  // target with the bytes it had.
  EXPECT_EQ(fCache.rename("setup.zip.unchecked", "setup.zip", &sysError), 1003);
  EXPECT_EQ(sysError, ENOENT);
  EXPECT_NE(log.All().find("Event (1003)"), std::string::npos);
  EXPECT_NE(log.All().find("Cache rename failed: "), std::string::npos);
  EXPECT_EQ(fCache.load("setup.zip", bytes), 0);
  EXPECT_EQ(bytes, "whole");
}

TEST_F(AMCacheTest, EmptySaveIsRefusedAndKeepsTheEntry) {
  ASSERT_EQ(fCache.save("icon", "old"), 0);
  LogCapture log;
  // An empty buffer is refused with 1005 and the old contents stay, so the entry is not truncated
  // first.
  EXPECT_EQ(fCache.save("icon", QByteArray()), 1005);
  EXPECT_NE(log.All().find("Event (1005)"), std::string::npos);
  QByteArray bytes;
  EXPECT_EQ(fCache.load("icon", bytes), 0);
  EXPECT_EQ(bytes, "old");
}

TEST_F(AMCacheTest, SaveIntoAVanishedFolderFails) {
  // The Cache folder is removed under an initialized cache; save does not make it again, and fails
  // with 1003.
  ASSERT_TRUE(QDir(fBase + "/Cache").removeRecursively());
  LogCapture log;
  fCache.setLogging(1);
  EXPECT_EQ(fCache.save("icon", "x"), 1003);
  EXPECT_NE(log.All().find("Event (1003)"), std::string::npos);
  EXPECT_NE(log.All().find("Cache save failed: "), std::string::npos);
}

TEST_F(AMCacheTest, KeysThatAreNotOneFileNameTouchNothing) {
  // A file beside the cache folder that a traversing key would reach.
  const QString outside = fBase + "/outside";
  ASSERT_TRUE(VelmTest::WriteFile(outside.toStdString(), "keep"));
  // Every key here is refused, including "x..y" and "sub/", while ".hidden" below is taken: a key
  // may start with a dot but must be one plain file name.
  const QString keys[] = {"", ".", "..", "../outside", "a/b", "/etc/passwd", "a\\b", "x..y", "name\n", "sub/"};
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    EXPECT_FALSE(AMCache::isValidKey(key));
    // Each method returns 1005 for a refused key, before any file is touched.
    EXPECT_EQ(fCache.save(key, "evil"), 1005);
    QByteArray bytes;
    EXPECT_EQ(fCache.load(key, bytes), 1005);
    EXPECT_TRUE(bytes.isEmpty());
    bool exists = true;
    EXPECT_EQ(fCache.exists(key, exists), 1005);
    EXPECT_FALSE(exists);
    EXPECT_EQ(fCache.remove(key), 1005);
    EXPECT_EQ(fCache.rename(key, "icon"), 1005);
    EXPECT_EQ(fCache.rename("icon", key), 1005);
    // Starts as a non-empty path so that createPath must empty it on refusal.
    VelmQtPath path(fBase, true);
    EXPECT_EQ(fCache.createPath(key, path), 1005);
    EXPECT_TRUE(path.isEmpty());
  }
  EXPECT_EQ(VelmTest::ReadFile(outside.toStdString()), "keep");
  // No refused call created anything in the cache folder either.
  EXPECT_TRUE(QDir(fBase + "/Cache").isEmpty());
  for (const QString& key : {QString("icon"), QString("18_1_0_123_Setup.dmg"), QString("a-b_c.zip"), QString(".hidden")})
    EXPECT_TRUE(AMCache::isValidKey(key)) << key.toStdString();
}

// Without initialize there is no folder: exists reports false with status 0, load gives 1059, and
// every writing call gives 1003.
TEST(AMCacheUninitialized, ReadsNothingAndWritesNothing) {
  AMCache cache;
  bool exists = true;
  EXPECT_EQ(cache.exists("icon", exists), 0);
  EXPECT_FALSE(exists);
  QByteArray bytes;
  EXPECT_EQ(cache.load("icon", bytes), 1059);
  EXPECT_EQ(cache.save("icon", "x"), 1003);
  EXPECT_EQ(cache.remove("icon"), 1003);
  EXPECT_EQ(cache.rename("icon", "other"), 1003);
  VelmQtPath path;
  EXPECT_EQ(cache.createPath("icon", path), 1003);
  EXPECT_TRUE(path.isEmpty());
  // An empty folder path must not make key paths resolve from the file system root.
  EXPECT_FALSE(QFileInfo::exists("/icon"));
}

}  // namespace
