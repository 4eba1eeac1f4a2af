#include "VelmCore/VelmFileOperation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestRoot.h"
#include "ZipTestSupport.h"

namespace {

using ZipTest::Exists;
using ZipTest::Listing;
using ZipTest::URL;
using VelmTest::ReadFile;
using VelmTest::WriteFile;

class VelmFileOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = VelmTest::TestRoot() + "/fileop/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fDestination = fFolder + "/dest";
    ASSERT_TRUE(VelmTest::MakeEmptyDir(fFolder));
    ASSERT_TRUE(VelmTest::MakeDirs(fDestination));
  }
  void TearDown() override { VelmFileOperationRelease(fOperation); }

  CFRef<CFArrayRef> Items(const std::vector<std::string>& paths) {
    auto items = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const std::string& path : paths) CFArrayAppendValue(items, URL(path).get());
    return CFRef<CFArrayRef>::Adopt(items.release());
  }

  std::string fFolder;
  std::string fDestination;
  __VelmFileOperation* fOperation = VelmFileOperationCreate();
};

TEST_F(VelmFileOperationTest, CopiesUnderUniqueNames) {
  ASSERT_TRUE(WriteFile(fFolder + "/a.txt", "a"));
  ASSERT_TRUE(WriteFile(fFolder + "/Photos/p.jpg", "p"));
  auto items = Items({fFolder + "/a.txt", fFolder + "/Photos"});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VelmFileOperationCopyItems(fOperation, items, URL(fDestination, true)), 0);
  EXPECT_EQ(VelmFileOperationPerformOperations(fOperation, nullptr), 0);
  EXPECT_EQ(Listing(fDestination), (std::vector<std::string>{"Photos", "Photos copy", "Photos copy1", "a copy.txt",
                                                              "a copy1.txt", "a.txt"}));
  EXPECT_EQ(ReadFile(fDestination + "/a copy1.txt"), "a");
  EXPECT_EQ(ReadFile(fDestination + "/Photos copy/p.jpg"), "p");
  EXPECT_TRUE(Exists(fFolder + "/a.txt"));
}

TEST_F(VelmFileOperationTest, MovesWithoutOverwriting) {
  ASSERT_TRUE(WriteFile(fFolder + "/m.txt", "moved"));
  ASSERT_TRUE(WriteFile(fDestination + "/m.txt", "already here"));
  EXPECT_EQ(VelmFileOperationMoveItems(fOperation, Items({fFolder + "/m.txt"}), URL(fDestination, true)), 0);
  EXPECT_EQ(VelmFileOperationPerformOperations(fOperation, nullptr), 0);
  EXPECT_FALSE(Exists(fFolder + "/m.txt"));
  EXPECT_EQ(ReadFile(fDestination + "/m.txt"), "already here");
  EXPECT_EQ(ReadFile(fDestination + "/m copy.txt"), "moved");
}

TEST_F(VelmFileOperationTest, TheLastCommandDecidesTheStatus) {
  ASSERT_TRUE(WriteFile(fFolder + "/ok.txt", "ok"));
  auto missing = Items({fFolder + "/missing.txt"});
  auto present = Items({fFolder + "/ok.txt"});
  VelmFileOperationCopyItems(fOperation, missing, URL(fDestination, true));
  VelmFileOperationCopyItems(fOperation, present, URL(fDestination, true));
  EXPECT_EQ(VelmFileOperationPerformOperations(fOperation, nullptr), 0);

  __VelmFileOperation* failing = VelmFileOperationCreate();
  VelmFileOperationCopyItems(failing, present, URL(fDestination, true));
  VelmFileOperationCopyItems(failing, missing, URL(fDestination, true));
  EXPECT_EQ(VelmFileOperationPerformOperations(failing, nullptr), ENOENT);
  VelmFileOperationRelease(failing);
  EXPECT_EQ(Listing(fDestination), (std::vector<std::string>{"ok copy.txt", "ok.txt"}));
}

// Records each stage begun; cancels when the stage named in the context begins.
int StopAtStage(__VelmProgress* progress, VelmProgressCmdType command) {
  auto* stages = static_cast<std::vector<std::string>*>(VelmProgressGetContext(progress));
  if (command != kVelmProgressCmdBeginStage) return 0;
  stages->push_back(LogCapture::UTF8(VelmProgressGetStageName(progress)));
  return stages->back() == "stop.txt" ? 1007 : 0;
}

TEST_F(VelmFileOperationTest, ReportsEachFileAndStopsWhenCancelled) {
  ASSERT_TRUE(WriteFile(fFolder + "/tree/1.txt", "1"));
  ASSERT_TRUE(WriteFile(fFolder + "/go.txt", "go"));
  std::vector<std::string> stages;
  __VelmProgress* progress = VelmProgressCreate();
  VelmProgressSetCB(progress, &StopAtStage, &stages);
  EXPECT_EQ(VelmFileOperationCopyItems(fOperation, Items({fFolder + "/tree", fFolder + "/go.txt"}),
                                       URL(fDestination, true)),
            0);
  EXPECT_EQ(VelmFileOperationPerformOperations(fOperation, progress), 0);
  EXPECT_EQ(stages, (std::vector<std::string>{"1.txt", "go.txt"}));

  ASSERT_TRUE(WriteFile(fFolder + "/tree/stop.txt", "stop"));
  __VelmFileOperation* again = VelmFileOperationCreate();
  VelmFileOperationCopyItems(again, Items({fFolder + "/tree"}), URL(fDestination, true));
  EXPECT_EQ(VelmFileOperationPerformOperations(again, progress), ECANCELED);
  EXPECT_TRUE(VelmProgressGetCancel(progress));
  VelmFileOperationRelease(again);
  // Nothing of the stopped copy is left.
  EXPECT_EQ(Listing(fDestination), (std::vector<std::string>{"go.txt", "tree"}));
  VelmProgressRelease(progress);
}

TEST_F(VelmFileOperationTest, NullHandleAnswersBadParameter) {
  EXPECT_EQ(VelmFileOperationCopyItems(nullptr, nullptr, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmFileOperationMoveItems(nullptr, nullptr, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmFileOperationPerformOperations(nullptr, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmFileOperationPerformOperations(fOperation, nullptr), 0);
}

}  // namespace
