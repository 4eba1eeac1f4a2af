// The self-update controller end to end against the mock cloud service: automatic and
// manual checks, the offer, the verified download, the hand-over to a stand-in installer
// program, the quit event, install on exit, upgrades, and the failures on the way.
#include "AutoUpdate/UpdateController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>

#include <CoreFoundation/CFRef.h>
#include "TestRoot.h"
#include "ToolboxTestApp.h"
#include "UpdateDialogDriver.h"
#include "UpdateMockCloudTestSupport.h"
#include "AutoUpdate/UpdatePackage.h"
#include "VelmQtStringUtils.h"

namespace {

using VelmToolboxTest::DialogDriver;

// Wraps the new CFStringRef in an adopting CFRef, which releases it; a temporary CFRef lives to
// the end of the full expression, so the .get() calls in Configure stay valid through the call
// they are passed to.
CFRef<CFStringRef> CF(const QString& text) {
  return CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(text));
}

// Turns the controller's CF strings back into QString so they can be compared with Qt literals.
QString Q(CFStringRef text) { return VelmQtStringUtils::createQStringFromCFStringRef(text); }

// One catalogue entry of "Velm Lumatrix" 2024.1.1 with a package installer.
QJsonObject Entry(const QJsonObject& extra = {}) {
  // The default offer: version 2024.1.1 is above the 2024.0 most tests install and below 2024.9.
  // The product_url placeholder ends up as the mock's origin (see UpgradeOffersTheProductPage),
  // and mac_file is served under /files/ on that origin.
  QJsonObject entry{{"name", "Velm Lumatrix"},
                    {"ignore", false},
                    {"sku", "VELM-LUMATRIX-2024"},
                    {"version", "2024.1.1"},
                    {"release_date", "2024-02-11"},
                    {"developer", false},
                    {"mobile", false},
                    {"prerelease", false},
                    {"product_url", "{base}/files/notes/lumatrix.html"},
                    {"update_text", "Release notes: **faster** previews."},
                    {"mac_file", "installers/lumatrix-2024.pkg"}};
  // Keys in extra replace or add to the defaults, so a case changes only the fields it names, e.g.
  // Entry({{"mac_size", 7}}) keeps every other field.
  for (auto it = extra.begin(); it != extra.end(); ++it) entry[it.key()] = it.value();
  return entry;
}

// Each test gets the default catalogue, an empty downloads folder, no arguments file, and the
// installer hand-over pointed at a shell stub instead of a real opener.
class UpdateControllerTest : public VelmToolboxTest::UpdateMockCloudTest {
 protected:
  // The mock service is started once for the whole suite, under this path, and sMock is shared by
  // every test in it.
  static void SetUpTestSuite() { StartMock("/mock-controller"); }

  void SetUp() override {
    UpdateMockCloudTest::SetUp();
    // A fatal failure in the base set-up would leave sMock unusable, so the rest is skipped.
    if (HasFatalFailure()) return;
    // Tests that need another entry call SetCatalogue again; this one undoes any change a previous
    // test left in the shared mock.
    SetCatalogue(Entry());
    fDownloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Lets the file checks and expected paths reflect only the download of the current test.
    QDir(fDownloads).removeRecursively();
    fToolDir = QString::fromStdString(VelmTest::TestRoot()) + "/tools";
    QDir().mkpath(fToolDir);
    fArgsFile = fToolDir + "/installer.args";
    // An absent arguments file is how tests tell that the stub never ran, so a leftover from an
    // earlier test must go.
    QFile::remove(fArgsFile);
    // With the stub in place, handing over the installer writes its arguments to fArgsFile instead
    // of opening anything.
    UpdatePackage::sOpenProgram = InstallerStub();
  }
  // Restores the hook so later suites do not run a stub from a removed test folder.
  void TearDown() override { UpdatePackage::sOpenProgram = QStringLiteral("xdg-open"); }

  static void SetCatalogue(const QJsonObject& entry) {
    // The mock expects {"products":[entry]}, sent as compact JSON.
    const QJsonObject catalogue{{"products", QJsonArray{entry}}};
    // A fatal assertion here ends only this helper, not the calling test.
    ASSERT_TRUE(sMock->SetCatalogue(QJsonDocument(catalogue).toJson(QJsonDocument::Compact).toStdString()));
  }

  // A stand-in for the program that opens installers: records its arguments.
  QString InstallerStub() {
    // The stub lives in the test root's tools folder, next to the file it writes.
    const QString path = fToolDir + "/open-installer";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The script prints each argument on its own line into the arguments file, replacing its
    // contents, so one hand-over with one path leaves exactly that path.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(fArgsFile).toUtf8());
    file.close();
    // Owner execute permission is needed for the file to be run as a program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  QString InstallerArgs() {
    QFile file(fArgsFile);
    // A missing file reads as an empty string; trimmed() drops the newline printf added, so a
    // single argument compares equal to a plain path.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
  }

  // Registers product name, edition and installed version, then points this controller's checker
  // at the mock so the checks go there.
  void Configure(UpdateController& controller, const char* installed) {
    controller.startup(CF("Velm Lumatrix").get(), CF("Standard").get(), CF(QLatin1String(installed)).get());
    controller.checker().setBaseURL(QString::fromStdString(sMock->BaseUrl()));
  }

  // Runs one check and waits until the catalogue has answered and its result is handled
  // (the dialogs of the result run inside that wait).
  bool RunAndSettle(UpdateController& controller, bool manual) {
    // The spy is made before run() so an emission during run() is still counted.
    QSignalSpy spy(&controller.checker(), &UpdateChecker::updateCheckComplete);
    controller.run(manual);
    // False means the catalogue never answered within WaitFor's limit.
    if (!VelmToolboxTest::WaitFor([&] { return spy.count() > 0; })) return false;
    // Delivers events queued while the result was handled, such as a posted quit event, before the
    // test inspects state.
    QCoreApplication::processEvents();
    return true;
  }

  int FileRequests() {
    int count = 0;
    // rfind(prefix, 0) only matches at position 0, so this counts requests whose path starts with
    // /files/: installer downloads and anything else served there.
    for (const auto& request : sMock->Requests()) count += request.path.rfind("/files/", 0) == 0;
    return count;
  }

  QString fDownloads;
  QString fToolDir;
  QString fArgsFile;
};

// Installed 2024.9 is newer than the offered 2024.1.1, so the check finds nothing to offer.
TEST_F(UpdateControllerTest, NothingNewShowsADialogOnlyWhenAskedFor) {
  UpdateController controller(nullptr, true);
  Configure(controller, "2024.9");
  DialogDriver driver;
  // Nothing is scripted, so any dialog would have been recorded and rejected; an empty record
  // proves none was shown.
  ASSERT_TRUE(RunAndSettle(controller, false));
  EXPECT_TRUE(driver.seen().empty());

  driver.push(DialogDriver::Click("mOKButton"));
  ASSERT_TRUE(RunAndSettle(controller, true));
  ASSERT_EQ(driver.classes(), QStringList{"UpdateStatusDialog"});
  EXPECT_EQ(driver.seen()[0].texts["mMessasge"], QStringLiteral("Your Velm Lumatrix 2024.9 is Up-to-Date!"));
  // No offer was made, so no download version was stored.
  EXPECT_EQ(controller.downloadVersion(), nullptr);
}

TEST_F(UpdateControllerTest, CheckErrorsAreShownOnlyForManualRuns) {
  // Every catalogue request answers HTTP 500 until the fault is cleared.
  ASSERT_TRUE(sMock->SetFault("products", R"({"kind":"status","status":500})"));
  UpdateController controller(nullptr, true);
  Configure(controller, "2024.0");
  DialogDriver driver;
  ASSERT_TRUE(RunAndSettle(controller, false));
  EXPECT_TRUE(driver.seen().empty());

  ASSERT_TRUE(RunAndSettle(controller, true));
  ASSERT_EQ(driver.classes(), QStringList{"UpdateStatusDialog"});
  EXPECT_EQ(driver.seen()[0].texts["mMessasge"],
            QStringLiteral("Update Server did not return a valid message. (HTTP 500). Please try again later."));
  // The error box carries the catalogue's base URL as its tool tip.
  EXPECT_EQ(driver.seen()[0].toolTip, QString::fromStdString(sMock->BaseUrl()));
}

TEST_F(UpdateControllerTest, InstallNowDownloadsVerifiesStartsTheInstallerAndQuits) {
  UpdateController controller(nullptr, true);
  Configure(controller, "2024.0");
  VelmToolboxTest::QuitEventCounter quits;
  DialogDriver driver;
  driver.push(DialogDriver::Click("mInstallButton"));
  // The driver rejects unscripted dialogs, and rejecting would end the progress dialog before the
  // download does.
  driver.push(DialogDriver::Wait());  // the progress dialog ends with the download
  ASSERT_TRUE(RunAndSettle(controller, false));

  // The order matters: the offer first, then the progress dialog of the download it started.
  ASSERT_EQ(driver.classes(), (QStringList{"UpdateDialog", "DownloadProgressDialog"}));
  const VelmToolboxTest::SeenDialog& offer = driver.seen()[0];
  EXPECT_EQ(offer.title, QStringLiteral("Velm Lumatrix"));
  EXPECT_EQ(offer.texts["mInstallButton"], QStringLiteral("Install Now"));
  EXPECT_EQ(offer.texts["mDescription"], QStringLiteral("Velm Lumatrix is avaliable, you have version 2024.0.  Would "
                                                        "you like to download & install it?"));
  EXPECT_EQ(driver.seen()[1].texts["mProgressMessage"], QStringLiteral("Downloading lumatrix-2024.pkg"));

  const QString installer = fDownloads + "/lumatrix-2024.pkg";
  EXPECT_TRUE(QFile::exists(installer));
  EXPECT_EQ(InstallerArgs(), installer);
  // The quit event is posted, not sent, so it arrives only when events are processed.
  ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return quits.count > 0; }));
  EXPECT_EQ(quits.count, 1);
  EXPECT_EQ(controller.package(), nullptr);
  EXPECT_EQ(Q(controller.downloadVersion()), QStringLiteral("2024.1.1"));
  // release_date 2024-02-11 comes back in the day-name form that fromDateString reads.
  EXPECT_EQ(Q(controller.lastPubDate()), QStringLiteral("Sun, 11 Feb 2024"));
  EXPECT_EQ(controller.lastModifiedDateTime(), nullptr);  // the check gives none
  // Exactly one request under /files/: the installer was fetched once and the release-notes link
  // was never fetched.
  EXPECT_EQ(FileRequests(), 1);
}

// Each case alters one checksum or size field in the catalogue, as its label says; in each one the
// downloaded file must be refused.
TEST_F(UpdateControllerTest, APackageThatFailsVerificationIsNeverStarted) {
  struct Case {
    const char* label;
    QJsonObject extra;
  } cases[] = {
      {"wrong MD5", QJsonObject{{"mac_md5", "00000000000000000000000000000000"}}},
      {"wrong size", QJsonObject{{"mac_size", 7}}},
      {"no MD5 in the catalogue", QJsonObject{{"mac_md5", ""}}},
  };
  for (const Case& c : cases) {
    // A fresh catalogue and controller per case keeps the cases independent.
    SetCatalogue(Entry(c.extra));
    UpdateController controller(nullptr, true);
    Configure(controller, "2024.0");
    VelmToolboxTest::QuitEventCounter quits;
    DialogDriver driver;
    driver.push(DialogDriver::Click("mInstallButton"));
    driver.push(DialogDriver::Wait());
    // Closes the error box that follows the failed verification.
    driver.push(DialogDriver::Click("mOKButton"));
    ASSERT_TRUE(RunAndSettle(controller, true)) << c.label;
    ASSERT_EQ(driver.classes(), (QStringList{"UpdateDialog", "DownloadProgressDialog", "UpdateStatusDialog"}))
        << c.label;
    // The messages differ by case, so only their common ending is checked.
    EXPECT_TRUE(driver.seen()[2].texts["mMessasge"].endsWith(". Please try again later.")) << c.label;
    EXPECT_TRUE(InstallerArgs().isEmpty()) << c.label;
    // Lets a posted quit event, had there been one, reach the counter before it is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(quits.count, 0) << c.label;
    EXPECT_EQ(controller.package(), nullptr);
  }
}

TEST_F(UpdateControllerTest, HttpErrorOfTheDownloadIsReported) {
  // Every request under /files/ answers 404, the installer's included.
  ASSERT_TRUE(sMock->SetFault("files", R"({"kind":"status","status":404})"));
  UpdateController controller(nullptr, true);
  Configure(controller, "2024.0");
  DialogDriver driver;
  driver.push(DialogDriver::Click("mInstallButton"));
  driver.push(DialogDriver::Wait());
  driver.push(DialogDriver::Click("mOKButton"));
  ASSERT_TRUE(RunAndSettle(controller, true));
  ASSERT_EQ(driver.classes(), (QStringList{"UpdateDialog", "DownloadProgressDialog", "UpdateStatusDialog"}));
  EXPECT_EQ(driver.seen()[2].texts["mMessasge"], QStringLiteral("Http error 404. Please try again later."));
  // The tool tip is the full download URL: the mock's origin, /files/, then the catalogue's
  // mac_file.
  EXPECT_EQ(driver.seen()[2].toolTip, QString::fromStdString(sMock->Origin()) + "/files/installers/lumatrix-2024.pkg");
  EXPECT_TRUE(InstallerArgs().isEmpty());
}

TEST_F(UpdateControllerTest, InstallOnExitDownloadsInTheBackgroundAndInstallsAtShutdown) {
  // false selects install on exit: the download runs in the background and the installer starts at
  // shutdown.
  UpdateController controller(nullptr, false);
  Configure(controller, "2024.0");
  VelmToolboxTest::QuitEventCounter quits;
  DialogDriver driver;
  driver.push(DialogDriver::Click("mInstallButton"));
  ASSERT_TRUE(RunAndSettle(controller, true));
  // A background download shows no progress dialog.
  ASSERT_EQ(driver.classes(), QStringList{"UpdateDialog"});  // no progress shown
  EXPECT_EQ(driver.seen()[0].texts["mInstallButton"], QStringLiteral("Install on Exit"));
  ASSERT_NE(controller.package(), nullptr);
  UpdatePackage* package = controller.package();
  // The package reports completion; the stub has not run yet, because installing waits for
  // shutdown.
  ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return package->isDownloaded(); }));
  EXPECT_TRUE(InstallerArgs().isEmpty());

  // shutdown() runs the stub before returning (the arguments file is read straight after) and,
  // with the download complete, shows no dialog and posts no quit event.
  controller.shutdown();
  EXPECT_EQ(driver.classes(), QStringList{"UpdateDialog"});  // finished: no progress at shutdown
  EXPECT_EQ(InstallerArgs(), fDownloads + "/lumatrix-2024.pkg");
  EXPECT_EQ(controller.package(), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(quits.count, 0);
}

TEST_F(UpdateControllerTest, ShutdownWaitsForAnUnfinishedDownloadAndCancelDropsIt) {
  // The mock accepts the installer request but never finishes answering it.
  ASSERT_TRUE(sMock->SetFault("files", R"({"kind":"stall"})"));
  UpdateController controller(nullptr, false);
  Configure(controller, "2024.0");
  DialogDriver driver;
  driver.push(DialogDriver::Click("mInstallButton"));
  ASSERT_TRUE(RunAndSettle(controller, false));
  ASSERT_NE(controller.package(), nullptr);
  // Waits until the download has actually been requested, so shutdown finds it unfinished.
  ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return FileRequests() > 0; }));

  // Scripted before shutdown() because shutdown shows the progress dialog modally and returns only
  // after Cancel drops the package.
  driver.push(DialogDriver::Click("mCancelButton"));
  controller.shutdown();
  EXPECT_EQ(driver.classes(), (QStringList{"UpdateDialog", "DownloadProgressDialog"}));
  EXPECT_EQ(controller.package(), nullptr);
  EXPECT_TRUE(InstallerArgs().isEmpty());
  // Nothing is installed at a later shutdown either.
  controller.shutdown();
  // The second shutdown shows no dialog at all.
  EXPECT_EQ(driver.seen().size(), 2u);
}

TEST_F(UpdateControllerTest, SkippingKeepsTheOfferButDownloadsNothing) {
  UpdateController controller(nullptr, true);
  Configure(controller, "2024.0");
  DialogDriver driver;
  // Skip rejects the offer, so no package is made.
  driver.push(DialogDriver::Click("mSkipButton"));
  ASSERT_TRUE(RunAndSettle(controller, false));
  EXPECT_EQ(driver.classes(), QStringList{"UpdateDialog"});
  EXPECT_EQ(controller.package(), nullptr);
  // The offered version is still remembered after a skip.
  EXPECT_EQ(Q(controller.downloadVersion()), QStringLiteral("2024.1.1"));
  EXPECT_EQ(FileRequests(), 0);
}

// Installed 2023.5 against the offered 2024.1.1 brings an UpgradeDialog instead of the update
// offer.
TEST_F(UpdateControllerTest, UpgradeOffersTheProductPage) {
  VelmToolboxTest::LinkRecorder links;
  UpdateController controller(nullptr, true);
  Configure(controller, "2023.5");
  DialogDriver driver;
  driver.push(DialogDriver::Click("mSkipButton"));
  ASSERT_TRUE(RunAndSettle(controller, false));
  EXPECT_EQ(driver.classes(), QStringList{"UpgradeDialog"});
  // Skip opens no link.
  EXPECT_TRUE(links.links.isEmpty());

  // A second automatic check shows the offer again; this time Learn More is clicked.
  driver.push(DialogDriver::Click("mLearnMoreButton"));
  ASSERT_TRUE(RunAndSettle(controller, false));
  ASSERT_EQ(links.links.size(), 1);
  // The catalogue's placeholder was expanded to the mock's origin, and the link went to the
  // recorder, not to the mock.
  EXPECT_EQ(links.links[0].toString(), QString::fromStdString(sMock->Origin()) + "/files/notes/lumatrix.html");
  EXPECT_EQ(FileRequests(), 0);
}

TEST_F(UpdateControllerTest, UnresolvableDownloadHostEndsTheOffer) {
  // mac_url overrides where the installer comes from; the reserved .invalid domain never resolves.
  SetCatalogue(Entry(QJsonObject{{"mac_url", "https://no-such-host.invalid/files/lumatrix-2024.pkg"}}));
  UpdateController controller(nullptr, true);
  Configure(controller, "2024.0");
  DialogDriver driver;
  driver.push(DialogDriver::Click("mInstallButton"));
  driver.push(DialogDriver::Click("mOKButton"));
  ASSERT_TRUE(RunAndSettle(controller, true));
  // The lookup fails before any download starts, so no progress dialog appears.
  ASSERT_EQ(driver.classes(), (QStringList{"UpdateDialog", "UpdateStatusDialog"}));
  EXPECT_EQ(driver.seen()[1].texts["mMessasge"],
            QStringLiteral("Could not connect to download server. Please try again later."));
  // Unlike the HTTP failures, this error box has no tool tip.
  EXPECT_TRUE(driver.seen()[1].toolTip.isEmpty());
  EXPECT_EQ(controller.package(), nullptr);
}

// The error box's loop may delete the controller (its owner goes): the controller then
// touches nothing of itself, on every path that ends in that box.
TEST_F(UpdateControllerTest, AControllerDeletedWhileItsErrorIsShownIsLeftAlone) {
  // installNow picks the mode, fault is the answer to the installer download, and dialogs are the
  // classes expected in order.
  struct Case {
    const char* label;
    bool installNow;
    QJsonObject extra;
    const char* fault;  // of the installer download
    QStringList dialogs;
  } cases[] = {
      {"host lookup fails", true, QJsonObject{{"mac_url", "https://no-such-host.invalid/files/lumatrix-2024.pkg"}},
       nullptr, {"UpdateDialog", "UpdateStatusDialog"}},
      {"install now, download fails", true, QJsonObject{}, R"({"kind":"status","status":404})",
       {"UpdateDialog", "DownloadProgressDialog", "UpdateStatusDialog"}},
      {"install on exit, download fails", false, QJsonObject{}, R"({"kind":"status","status":404})",
       {"UpdateDialog", "UpdateStatusDialog"}},
  };
  for (const Case& c : cases) {
    SetCatalogue(Entry(c.extra));
    ASSERT_TRUE(sMock->ClearFaults()) << c.label;
    if (c.fault) {
      ASSERT_TRUE(sMock->SetFault("files", c.fault)) << c.label;
    }
    // QPointer turns null when the controller is deleted, which the final wait relies on.
    QPointer<UpdateController> controller = new UpdateController(nullptr, c.installNow);
    Configure(*controller, "2024.0");
    VelmToolboxTest::QuitEventCounter quits;
    DialogDriver driver;
    driver.push(DialogDriver::Click("mInstallButton"));
    // Only an install-now download that reaches the server shows a progress dialog; the failing
    // host lookup and the background download show none.
    if (c.installNow && c.fault) driver.push(DialogDriver::Wait());
    // Deletes the controller from inside the error box's event loop, then closes the box, so the
    // controller must return without touching its own members.
    const auto deleteAndClose = [&controller](QDialog* dialog) {
      delete controller.data();
      DialogDriver::Click("mOKButton")(dialog);
    };
    // In install-now mode the error box comes during run(); in the other mode it comes at
    // shutdown, so the action is scripted only after the download.
    if (c.installNow) driver.push(deleteAndClose);
    // Not run through RunAndSettle, because the controller can be gone before that helper would
    // look at it again.
    controller->run(true);
    if (!c.installNow) {
      // The failed background download must first be finished before shutdown can report it.
      ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return controller->package() && controller->package()->isDownloaded(); }))
          << c.label;
      driver.push(deleteAndClose);
      controller->shutdown();
    }
    // Done once the controller is deleted and every expected dialog has been recorded.
    ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return !controller && driver.seen().size() == size_t(c.dialogs.size()); }))
        << c.label;
    EXPECT_EQ(driver.classes(), c.dialogs) << c.label;
    EXPECT_TRUE(driver.seen().back().texts["mMessasge"].endsWith(". Please try again later.")) << c.label;
    QCoreApplication::processEvents();
    EXPECT_EQ(quits.count, 0) << c.label;
    EXPECT_TRUE(InstallerArgs().isEmpty()) << c.label;
  }
}

// Runs an action once, in the first event loop that runs while the controller holds a
// package: the host lookup of the offer just accepted (nothing between the package's making
// and that lookup runs a loop). A queued call that queues itself again until then is always
// ahead of the lookup's answer in the queue.
class OnFirstPackage {
 public:
  // The first call is queued here, before the test starts the check, so it reaches the queue ahead
  // of anything the check queues.
  OnFirstPackage(UpdateController& controller, std::function<void()> action)
      : fController(controller), fAction(std::move(action)) {
    queue();
  }
  // The flag is shared with every queued call, so a call delivered after this object is gone
  // returns without touching it.
  ~OnFirstPackage() { *fAlive = false; }
  bool ran = false;
  QPointer<UpdatePackage> package;  // the package the action saw

 private:
  void queue() {
    QMetaObject::invokeMethod(
        qApp,
        [this, alive = fAlive] {
          if (!*alive) return;
          // No package yet: the call goes to the back of the queue again and is checked on a later
          // pass.
          if (!fController.package()) return queue();
          package = fController.package();
          ran = true;
          fAction();
        },
        Qt::QueuedConnection);
  }
  UpdateController& fController;
  std::function<void()> fAction;
  // Shared ownership keeps the flag alive for queued calls that outlive this object.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};

// Inside the host lookup's loop the package may be released (shutdown) or replaced (a newer
// offer accepted): the controller then leaves it alone, and the newer offer's package is
// downloaded once and installed.
TEST_F(UpdateControllerTest, APackageReleasedOrReplacedDuringItsHostLookupIsLeftAlone) {
  // downloads counts installer requests for the whole case, and quits the expected quit events.
  struct Case {
    const char* label;
    bool installNow;
    bool newerOffer;  // else shutdown
    QStringList dialogs;
    int downloads;
    int quits;
  } cases[] = {
      {"shutdown cancels", false, false, {"UpdateDialog", "DownloadProgressDialog"}, 0, 0},
      {"newer offer, install on exit", false, true, {"UpdateDialog", "UpdateDialog"}, 1, 0},
      {"newer offer, install now", true, true, {"UpdateDialog", "UpdateDialog", "DownloadProgressDialog"}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the request log so FileRequests() counts this case alone.
    ASSERT_TRUE(sMock->ClearRequests());
    // The fixture's set-up runs once for the whole loop, so each case resets the downloads folder
    // and the arguments file itself.
    QDir(fDownloads).removeRecursively();
    QFile::remove(fArgsFile);
    UpdateController controller(nullptr, c.installNow);
    Configure(controller, "2024.0");
    VelmToolboxTest::QuitEventCounter quits;
    DialogDriver driver;
    driver.push(DialogDriver::Click("mInstallButton"));
    // The second offer is accepted too; in install-now mode its download then shows a progress
    // dialog that ends by itself.
    if (c.newerOffer) {
      driver.push(DialogDriver::Click("mInstallButton"));
      if (c.installNow) driver.push(DialogDriver::Wait());
    } else {
      driver.push(DialogDriver::Click("mCancelButton"));  // the progress dialog of shutdown
    }
    // A newer offer is simulated by delivering another update result straight to the controller,
    // which shows a second offer inside the lookup's loop.
    OnFirstPackage inLookup(controller, [&] {
      if (c.newerOffer)
        controller.onFeedDownloadComplete(UpdateChecker::kUpdateAvailable);
      else
        controller.shutdown();
    });
    ASSERT_TRUE(RunAndSettle(controller, true));
    ASSERT_TRUE(inLookup.ran);
    EXPECT_EQ(driver.classes(), c.dialogs);
    // The first package may already be deleted; if not, the controller must now hold a different
    // one, or none.
    if (inLookup.package) {
      EXPECT_NE(controller.package(), inLookup.package.data());
    }
    // The first package is deleted, with its download if it had started one.
    EXPECT_TRUE(VelmToolboxTest::WaitFor([&] { return inLookup.package.isNull(); }));

    // Only in install-on-exit mode is the newer package left waiting, so it is installed here
    // through shutdown.
    if (c.newerOffer && !c.installNow) {
      UpdatePackage* newer = controller.package();
      ASSERT_NE(newer, nullptr);
      ASSERT_TRUE(VelmToolboxTest::WaitFor([&] { return newer->isDownloaded(); }));
      controller.shutdown();
    }
    EXPECT_EQ(controller.package(), nullptr);
    // With at most one request, the first package never reached the server.
    EXPECT_EQ(FileRequests(), c.downloads);
    // The stub ran only in the cases where a download happened.
    EXPECT_EQ(InstallerArgs(), c.downloads ? fDownloads + "/lumatrix-2024.pkg" : QString());
    if (c.quits) {
      // The quit event of install now is posted, so the counter can lag behind.
      EXPECT_TRUE(VelmToolboxTest::WaitFor([&] { return quits.count >= c.quits; }));
    }
    QCoreApplication::processEvents();
    // After the events are processed, the count must be exact, not merely at least the expected
    // number.
    EXPECT_EQ(quits.count, c.quits);
    // A later shutdown finds nothing to do.
    const size_t seen = driver.seen().size();
    // With no package left, shutdown shows nothing.
    controller.shutdown();
    EXPECT_EQ(driver.seen().size(), seen);
  }
}

TEST(UpdateControllerDates, TextsRoundTrip) {
  // The time is built in UTC so the round trip can also check the time spec.
  const QDateTime when(QDate(2024, 3, 1), QTime(10, 5, 7), Qt::UTC);
  EXPECT_EQ(UpdateController::toDateTimeString(when), QStringLiteral("Fri, 01 Mar 2024 10:05:07"));
  // Parsing the text gives back the same instant, in UTC, as the next line checks.
  EXPECT_EQ(UpdateController::fromDateTimeString(QStringLiteral("Fri, 01 Mar 2024 10:05:07")), when);
  EXPECT_EQ(UpdateController::fromDateTimeString(QStringLiteral("Fri, 01 Mar 2024 10:05:07")).timeSpec(), Qt::UTC);
  EXPECT_EQ(UpdateController::fromDateString(QStringLiteral("Sun, 11 Feb 2024")), QDate(2024, 2, 11));
  // An empty string, a word, and an ISO date that does not match the day-name form.
  const char* bad[] = {"", "yesterday", "2024-03-01"};
  for (const char* text : bad) {
    EXPECT_FALSE(UpdateController::fromDateTimeString(QString::fromLatin1(text)).isValid()) << text;
    EXPECT_FALSE(UpdateController::fromDateString(QString::fromLatin1(text)).isValid()) << text;
  }
}

}  // namespace
