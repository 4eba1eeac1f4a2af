// The download progress: message and bar driven by the package, completion accepts, and
// Cancel stops a running download before the dialog closes.
#include "AutoUpdate/DownloadProgressDialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include "MockCloudServer.h"
#include "MockCloudTrust.h"
#include "TestRoot.h"
#include "ToolboxTestApp.h"
#include "UpdateDialogDriver.h"
#include "AutoUpdate/UpdatePackage.h"

namespace {

// mkpath also succeeds when the folder exists, so each call gives the same folder.
QString Folder() {
  const QString folder = QString::fromStdString(VelmTest::TestRoot()) + "/ProgressDownloads";
  QDir().mkpath(folder);
  return folder;
}

TEST(DownloadProgressDialog, FollowsThePackage) {
  VelmToolboxTest::App();
  // Nothing is downloaded from this address; the test emits the package's signals by hand.
  UpdatePackage package(QUrl("https://127.0.0.1:1/files/installers/Setup%20Lumatrix.dmg"), Folder());
  DownloadProgressDialog dialog(&package);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Downloading Software"));
  QLabel* message = dialog.findChild<QLabel*>("mProgressMessage");
  QProgressBar* bar = dialog.findChild<QProgressBar*>("mProgressBar");
  QPushButton* cancel = dialog.findChild<QPushButton*>("mCancelButton");
  ASSERT_TRUE(message && bar && cancel);
  // The %20 in the URL is decoded, so the message shows the file name with a space.
  EXPECT_EQ(message->text(), QStringLiteral("Downloading Setup Lumatrix.dmg"));
  EXPECT_TRUE(message->wordWrap());
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  EXPECT_FALSE(cancel->autoDefault());

  dialog.show();
  EXPECT_EQ(dialog.findChild<QLabel*>("mLogoImage")->size(), QSize(80, 80));
  QWidget* right = dialog.findChild<QWidget*>("mRightWidget");
  EXPECT_EQ(right->size(), QSize(368, 104));
  EXPECT_EQ(right->geometry().top(), 4);
  // Height is the right widget's top offset 4, its height 104 and a bottom margin of 8, 116 in
  // all; width adds a 12-pixel margin after its right edge.
  EXPECT_EQ(dialog.height(), 4 + 104 + 8);
  EXPECT_EQ(dialog.width(), right->geometry().right() + 1 + 12);

  struct Step {
    int percent;
    int shown;
  } steps[] = {{10, 10}, {55, 55}, {100, 100}};
  // Each percentage is shown on the bar unchanged, up to 100.
  for (const Step& s : steps) {
    emit package.updateProgress(s.percent);
    EXPECT_EQ(bar->value(), s.shown);
  }
  // Completion closes the dialog once, with Accepted.
  QSignalSpy finished(&dialog, &QDialog::finished);
  emit package.downloadComplete();
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
}

TEST(DownloadProgressDialog, AFinishedDownloadEndsTheDialogAtOnce) {
  VelmToolboxTest::App();
  UpdatePackage package(QUrl("file:///not/a/download.pkg"), Folder());
  QSignalSpy complete(&package, &UpdatePackage::downloadComplete);
  package.download();  // refused address: completes at once
  ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return package.isDownloaded(); }));
  DownloadProgressDialog dialog(&package);
  VelmToolboxTest::DialogDriver driver;
  driver.push(VelmToolboxTest::DialogDriver::Wait());
  EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
}

TEST(DownloadProgressDialog, CancelStopsTheDownloadBeforeClosing) {
  VelmToolboxTest::App();
  VelmTest::MockCloudServer mock;
  ASSERT_TRUE(mock.Start(VelmTest::TestRoot() + "/mock-progress"));
  ASSERT_TRUE(VelmToolboxTest::TrustMock(mock));
  // The stall fault holds the files request unanswered, so the download keeps running until it is
  // cancelled.
  ASSERT_TRUE(mock.SetFault("files", R"({"kind":"stall"})"));

  // An installer the mock serves, so that the stall (not a 404 of an unknown file) answers.
  UpdatePackage package(QUrl(QString::fromStdString(mock.Origin()) + "/files/installers/lumatrix-2024.zip"),
                        Folder());
  QSignalSpy complete(&package, &UpdatePackage::downloadComplete);
  package.download();
  // The request must reach the mock before the dialog opens, so Cancel stops a running transfer.
  ASSERT_TRUE(mock.WaitForRequests(1, 20));

  DownloadProgressDialog dialog(&package);
  VelmToolboxTest::DialogDriver driver;
  driver.push(VelmToolboxTest::DialogDriver::Click("mCancelButton"));
  // On failure the status, error, completion count and dialogs seen are printed.
  EXPECT_EQ(dialog.exec(), int(QDialog::Rejected))
      << package.httpStatus() << " " << package.errorMessage().toStdString() << " " << complete.count() << " "
      << driver.seen().size();
  // The stalled transfer ends because it was cancelled, not because the server answered.
  ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return complete.count() > 0; }));
  EXPECT_NE(package.httpStatus(), 200);
  // A cancelled download leaves no file in the folder.
  EXPECT_FALSE(QFile::exists(Folder() + "/lumatrix-2024.zip"));
}

}  // namespace
