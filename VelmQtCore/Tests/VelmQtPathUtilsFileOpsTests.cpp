// File operations of VelmQtPathUtils on real files in the test's temporary root.
#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>

#include <vector>

#include "LogCapture.h"
#include "TestRoot.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmQtPathUtils.h"

namespace velm_qt_path_utils_file_ops_tests {
namespace {

using U = VelmQtPathUtils;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A fresh folder below the test root.
std::string Fresh(const std::string& name) {
  // Any earlier copy is removed first, so each test starts from an empty folder even after a
  // failed run.
  const std::string path = VelmTest::TestRoot() + "/ops/" + name;
  QDir(Q(path)).removeRecursively();
  VelmTest::MakeDirs(path);
  return path;
}

// Relative paths of every file and folder below root, sorted, with file contents.
QStringList Tree(const std::string& root) {
  QStringList entries;
  QDirIterator it(Q(root), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // mid skips the root and the slash after it. Folders get a trailing '/' and files get '=' plus
    // their contents, so comparing two lists compares names, kinds and bytes.
    const QString relative = path.mid(static_cast<qsizetype>(root.size()) + 1);
    entries << (it.fileInfo().isDir() ? relative + "/" : relative + "=" + Q(VelmTest::ReadFile(path.toStdString())));
  }
  entries.sort();
  return entries;
}

// Records stage begins and cancels on the first update of the given stage begin.
struct Recorder {
  std::vector<int> beginCounts;
  int cancelAtBegin = -1;
  // The context set by Progress is the Recorder. Each stage begin records the stage count at that
  // moment. An update while the number of begins equals cancelAtBegin returns kVelmErrCancelled,
  // so -1 never cancels.
  static int OnProgress(__VelmProgress* progress, VelmProgressCmdType command) {
    auto* self = static_cast<Recorder*>(VelmProgressGetContext(progress));
    if (command == kVelmProgressCmdBeginStage) self->beginCounts.push_back(VelmProgressGetStageCount(progress));
    if (command == kVelmProgressCmdUpdateStage && static_cast<int>(self->beginCounts.size()) == self->cancelAtBegin)
      return kVelmErrCancelled;
    return 0;
  }
};

struct Progress {
  // The handle carries Recorder's callback and is released on destruction; the recorder must
  // outlive it.
  explicit Progress(Recorder* recorder) : handle(VelmProgressCreate()) {
    VelmProgressSetCB(handle, &Recorder::OnProgress, recorder);
  }
  ~Progress() { VelmProgressRelease(handle); }
  __VelmProgress* handle;
};

// Five files in two subfolders, one of them hidden, so Tree lists 7 entries: five files plus
// folders one and two.
void MakeSampleTree(const std::string& from) {
  VelmTest::WriteFile(from + "/a.txt", "a");
  VelmTest::WriteFile(from + "/.hidden", "h");
  VelmTest::WriteFile(from + "/one/b.txt", "b");
  VelmTest::WriteFile(from + "/one/c.txt", "c");
  VelmTest::WriteFile(from + "/two/d.txt", "d");
}

TEST(VelmQtPathUtilsFileOps, CopyRecursiveCopiesTheTreeWithStages) {
  const std::string base = Fresh("copy");
  MakeSampleTree(base + "/from");
  VelmQtPath from(Q(base + "/from"), true);
  VelmQtPath to(Q(base + "/to"), true);
  Recorder recorder;
  Progress progress(&recorder);
  ASSERT_EQ(U::copyRecursive(from, to, progress.handle), 0);
  // The counts are 0 for the scan, 2 for the two subfolders and 5 for the five files, the hidden
  // one included.
  EXPECT_EQ(recorder.beginCounts, (std::vector<int>{0, 2, 5}));  // scan, folders, files
  EXPECT_EQ(Tree(base + "/to"), Tree(base + "/from"));
  EXPECT_EQ(Tree(base + "/to").size(), 7);

  // Without a progress object, into an existing folder: merged.
  VelmQtPath merged(Q(base + "/merged"), true);
  VelmTest::WriteFile(base + "/merged/own.txt", "own");
  // The existing file own.txt survives, and the source tree is added beside it.
  ASSERT_EQ(U::copyRecursive(from, merged, nullptr), 0);
  EXPECT_EQ(VelmTest::ReadFile(base + "/merged/own.txt"), "own");
  EXPECT_EQ(VelmTest::ReadFile(base + "/merged/one/c.txt"), "c");
}

TEST(VelmQtPathUtilsFileOps, CopyRecursiveOntoItselfTouchesNothing) {
  const std::string base = Fresh("self");
  MakeSampleTree(base + "/x");
  const QStringList before = Tree(base + "/x");
  VelmQtPath from(Q(base + "/x"), true);
  VelmQtPath to(Q(base + "/X"), true);  // equal ignoring case
  LogCapture log;
  // A destination equal ignoring case returns kVelmErrBadParameter and logs event 1005 while
  // leaving the source as it was.
  EXPECT_EQ(U::copyRecursive(from, to, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(Tree(base + "/x"), before);
  EXPECT_NE(log.All().find("Event (1005)"), std::string::npos);
}

TEST(VelmQtPathUtilsFileOps, CancelRemovesTheDestination) {
  // A value of 2 cancels on the first update after the second begin, and 3 after the third. Either
  // way the partial destination is gone, no event 1007 is logged and the source keeps its 7
  // entries.
  for (int stage : {2, 3}) {  // the folder stage, the file stage
    const std::string base = Fresh("cancel" + std::to_string(stage));
    MakeSampleTree(base + "/from");
    VelmQtPath from(Q(base + "/from"), true);
    VelmQtPath to(Q(base + "/to"), true);
    Recorder recorder;
    recorder.cancelAtBegin = stage;
    Progress progress(&recorder);
    LogCapture log;
    EXPECT_EQ(U::copyRecursive(from, to, progress.handle), kVelmErrCancelled);
    EXPECT_FALSE(QFileInfo::exists(Q(base + "/to"))) << stage;
    EXPECT_EQ(log.All().find("Event (1007)"), std::string::npos);
    EXPECT_EQ(Tree(base + "/from").size(), 7);
  }
}

TEST(VelmQtPathUtilsFileOps, CreateCopyMoveDelete) {
  const std::string base = Fresh("basic");
  VelmQtPath deep(Q(base + "/a/b/c"), true);
  // createDirectory makes every missing level, and createFolder on the existing folder still
  // returns 0.
  ASSERT_EQ(U::createDirectory(deep), 0);
  EXPECT_TRUE(U::pathExists(Q(base + "/a/b/c"), true));
  EXPECT_EQ(U::createFolder(deep), 0);  // already there

  VelmQtPath file(Q(base + "/a/f.txt"), false);
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("xyz"), 3));
  ASSERT_EQ(U::writeFileContents(data, file), 0);
  CFDataRef read = nullptr;
  ASSERT_EQ(U::readFileContentsCopy(file, read), 0);
  // readFileContentsCopy hands out an owned CFData, adopted here so that it is released.
  CFRef<CFDataRef> owned = CFRef<CFDataRef>::Adopt(read);
  EXPECT_TRUE(CFEqual(owned, data));

  VelmQtPath copy(Q(base + "/a/b/g.txt"), false);
  ASSERT_EQ(U::copyFile(file, copy), 0);
  EXPECT_EQ(VelmTest::ReadFile(base + "/a/b/g.txt"), "xyz");
  VelmQtPath moved(Q(base + "/moved.txt"), false);
  ASSERT_EQ(U::moveFile(copy, moved), 0);
  EXPECT_FALSE(copy.exists());
  EXPECT_TRUE(moved.exists());

  EXPECT_EQ(U::deleteItem(moved), 0);
  EXPECT_FALSE(moved.exists());
  VelmQtPath folder(Q(base + "/a"), true);
  EXPECT_EQ(U::deleteItem(folder), 0);
  EXPECT_FALSE(QFileInfo::exists(Q(base + "/a")));

  VelmQtPath missing(Q(base + "/none/x.txt"), false);
  CFDataRef none = nullptr;
  EXPECT_NE(U::readFileContentsCopy(missing, none), 0);
  // On failure the out pointer stays null.
  EXPECT_EQ(none, nullptr);

  bool writable = false;
  EXPECT_EQ(U::dirPathWriteable(Q(base), writable), 0);
  EXPECT_TRUE(writable);
  // An empty path returns 0 but reports the folder as not writable.
  EXPECT_EQ(U::dirPathWriteable(QString(), writable), 0);
  EXPECT_FALSE(writable);
}

TEST(VelmQtPathUtilsFileOps, UniqueNames) {
  const std::string base = Fresh("unique");
  VelmTest::WriteFile(base + "/x.jpg", "");
  VelmTest::WriteFile(base + "/x copy.jpg", "");
  VelmTest::MakeDirs(base + "/dir");
  VelmQtPath folder(Q(base), true);
  // After ' copy', a number is added when that name exists: 'x copy.jpg' is taken, so the result
  // is 'x copy1.jpg'. The third argument true gives a file path and false a folder path.
  const VelmQtPath file = U::createPathWithUniqueName(folder, QStringLiteral("x.jpg"), true);
  EXPECT_EQ(file.path(), Q(base + "/x copy1.jpg"));
  EXPECT_FALSE(file.isFolder());
  const VelmQtPath fresh = U::createPathWithUniqueName(folder, QStringLiteral("new.jpg"), true);
  EXPECT_EQ(fresh.path(), Q(base + "/new copy.jpg"));  // the suffix word is always added
  const VelmQtPath dir = U::createPathWithUniqueName(folder, QStringLiteral("dir"), false);
  EXPECT_EQ(dir.path(), Q(base + "/dir copy"));
  EXPECT_TRUE(dir.isFolder());

  VelmQtPath empty;
  VelmQtPath out;
  // With an empty folder, the two-output form returns kVelmErrCorruptData and the other form gives
  // an empty path.
  EXPECT_EQ(U::createPathWithUniqueName2(empty, QStringLiteral("x"), true, out), kVelmErrCorruptData);
  EXPECT_TRUE(U::createPathWithUniqueName(empty, QStringLiteral("x"), true).isEmpty());
}

TEST(VelmQtPathUtilsFileOps, TrashAndRestore) {
  const std::string base = Fresh("trash");
  VelmTest::WriteFile(base + "/t.txt", "t");
  VelmQtPath item(Q(base + "/t.txt"), false);
  EXPECT_TRUE(U::canRecycleItem(item));
  VelmQtPath trashed;
  // recyleItem moves the item to the trash and reports its new path; restoreRecycledItem moves it
  // back to the original path with its contents.
  ASSERT_EQ(U::recyleItem(item, trashed), 0);
  EXPECT_FALSE(item.exists());
  ASSERT_FALSE(trashed.isEmpty());
  EXPECT_TRUE(trashed.exists());
  EXPECT_EQ(U::restoreRecycledItem(item, trashed), 0);
  EXPECT_EQ(VelmTest::ReadFile(base + "/t.txt"), "t");

  // A missing item answers 2 without a trail line.
  VelmQtPath gone(Q(base + "/gone.txt"), false);
  VelmQtPath none;
  LogCapture log;
  EXPECT_EQ(U::recyleItem(gone, none), 2);
  EXPECT_EQ(log.All().find("Event (2)"), std::string::npos);
  EXPECT_TRUE(none.isEmpty());
  VelmQtPath empty;
  EXPECT_FALSE(U::canRecycleItem(empty));
}

TEST(VelmQtPathUtilsFileOps, SidecarsAndAccessErrors) {
  const std::string base = Fresh("sidecar");
  VelmTest::WriteFile(base + "/img.CR3", "raw");
  const VelmQtPath image(Q(base + "/img.CR3"), false);
  VelmQtPath sidecar;
  // The sidecar keeps the folder and base name and replaces the suffix with xmp. hasSidecarFile is
  // true only once that file exists.
  ASSERT_EQ(U::makeSidecarFilePath(image, sidecar), 0);
  EXPECT_EQ(sidecar.path(), Q(base + "/img.xmp"));
  EXPECT_FALSE(sidecar.isFolder());
  EXPECT_FALSE(U::hasSidecarFile(image));
  VelmTest::WriteFile(base + "/img.xmp", "<x/>");
  EXPECT_TRUE(U::hasSidecarFile(image));
  VelmQtPath untouched(QStringLiteral("/keep"), false);
  // An empty image path returns 0 and leaves the out path as it was.
  EXPECT_EQ(U::makeSidecarFilePath(VelmQtPath(), untouched), 0);
  EXPECT_EQ(untouched.path(), QStringLiteral("/keep"));

  EXPECT_TRUE(U::isFileAccessError(13));
  EXPECT_FALSE(U::isFileAccessError(1));
}

}  // namespace
}  // namespace velm_qt_path_utils_file_ops_tests
