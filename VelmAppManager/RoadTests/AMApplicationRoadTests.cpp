// The application manager as a user meets it, each run in its own process against the mock
// cloud service and real fake products: the whole road from the agreement to File > Exit,
// the launch cases, and what a user sees of failures.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <utility>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

// Several cases compare whole log lines and reasons that spell this name out (for example "Stopped
// unpacking the installer for Velm Jastrone 2024 at exit."), so a change here has to reach those
// strings too.
constexpr char kProduct[] = "Velm Jastrone 2024";

// Builds the command for App::Must and App::Run when a command needs no argument beyond its name.
QJsonObject Cmd(const char* name) { return QJsonObject{{"cmd", name}}; }

// The running fake product's pid from its ServerData.plist (0 while there is none).
int RunningProductPid(const Root& root, const char* name) {
  // The plist is searched as text, not parsed. The pid is the integer that follows the first
  // "<key>pid</key>".
  const std::string plist = VelmTest::ReadFile(root.Data() + "/Velm/" + name + "/ServerData.plist");
  // With no such key, the product has not started or has not written its data yet, and the callers
  // keep polling while this returns 0.
  const size_t key = plist.find("<key>pid</key>");
  if (key == std::string::npos) return 0;
  // The search starts at the key, so an "<integer>" that comes before it in the file is never
  // taken.
  const size_t start = plist.find("<integer>", key);
  if (start == std::string::npos) return 0;
  // Adding 9 skips the nine characters of "<integer>". atoi stops at the closing tag's '<', so
  // "<integer>4312</integer>" gives 4312.
  return std::atoi(plist.c_str() + start + 9);
}

// The main catalogue's JSON with the named product's entry changed by edit.
std::string MainCatalogueWith(const char* name, const std::function<void(QJsonObject&)>& edit) {
  // The catalogue is read again from its file on every call, so the edits of one call never carry
  // into the next.
  QJsonObject catalogue = QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products = catalogue["products"].toArray();
  // QJsonValueRef lets the assignment below write into the array. The entry itself is a copy, so
  // it has to be stored back, edited or not.
  for (QJsonValueRef value : products) {
    QJsonObject entry = value.toObject();
    // Every entry with the name gets the edit. With no match, the catalogue comes back unchanged,
    // only serialised again.
    if (entry["name"].toString() == QLatin1String(name)) edit(entry);
    value = entry;
  }
  // Arrays inside a QJsonObject are held by value, so without this the edited array would be
  // dropped.
  catalogue["products"] = products;
  return QJsonDocument(catalogue).toJson().toStdString();
}

// One process and one root for the whole road. Each step depends on the state the one before it
// left, so the steps cannot be reordered.
TEST(AMApplicationRoad, TheMainRoadFromTheAgreementToFileExit) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  Root root("main-road");
  // The -1 leaves the privacy state unset. This is what makes the consent dialog appear after the
  // sign-in below.
  root.UseMock(false, -1);  // first launch: agreement and consent not given yet
  App app;
  ASSERT_TRUE(app.Start(root));

  // The first-launch dialogs are answered in the order they appear: agreement, sign-in, consent.
  // Declining consent is checked at the end as AnalyticsPrivacyState 1; the consent launch case
  // shows that participating stores 0.
  app.Must({{"cmd", "eula"}, {"accept", true}});
  app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
  app.Must({{"cmd", "consent"}, {"participate", false}});

  // Nothing installed: Available opens and fills with icons.
  const QJsonObject available = app.Must(Cmd("available"));
  // Install is only pressed once Available lists the product. The answer is printed so a failure
  // shows which names were there.
  ASSERT_TRUE(available.value("names").toArray().contains(QString::fromLatin1(kProduct)))
      << QJsonDocument(available).toJson().toStdString();

  // Install shows progress on the row (the installer comes slowly enough for a progress
  // report) and the product moves to Installed.
  ASSERT_TRUE(Mock()->SetRate(32768));
  // The rate of 32768 set just before this slows the download enough that the row reports a
  // percentage before the install ends.
  const QJsonObject installed = app.Must({{"cmd", "install"}, {"name", kProduct}});
  EXPECT_TRUE(installed.value("progress").toString().contains(u'%')) << QJsonDocument(installed).toJson().toStdString();
  // The first build is kept so the update further down can be checked to have raised it.
  const int firstBuild = installed.value("build").toInt();
  EXPECT_GT(firstBuild, 0);
  // The rate goes back to 0, the same value the kill test restores at its end, so the update's
  // download is not throttled.
  ASSERT_TRUE(Mock()->SetRate(0));
  // Installed.db is written after the install answers, so its record is polled for instead of read
  // once.
  EXPECT_TRUE(WaitFor([&] { return InstalledEntries(root.InstalledDb()).count(kProduct) == 1; }))
      << "not saved when the installation completed";

  // Open starts it.
  app.Must({{"cmd", "open"}, {"name", kProduct}});
  // The product writes its ServerData.plist once it runs. The pid is read only after that, and
  // kept to see the old build quit during the update.
  ASSERT_TRUE(WaitFor([&] { return RunningProductPid(root, kProduct) > 0; })) << "the product did not start";
  const int productPid = RunningProductPid(root, kProduct);

  // A newer build is published; Refresh brings the tray's badge, and the Updates row shows
  // its notes.
  EXPECT_FALSE(app.Must(Cmd("state")).value("trayNotify").toBool());
  // Publish fills version. Only the badge and the notes are checked, not the version.
  std::string version;
  ASSERT_TRUE(Mock()->Publish(kProduct, 0, &version));
  app.Must(Cmd("refresh"));
  // No wait is used here: the badge has to be up by the time the refresh command answers.
  EXPECT_TRUE(app.Must(Cmd("state")).value("trayNotify").toBool()) << "the badge waits for the tray's timer";
  const QJsonObject notes = app.Must({{"cmd", "notes"}, {"name", kProduct}});
  EXPECT_FALSE(notes.value("notes").toString().trimmed().isEmpty());

  // Update asks the running product to quit and installs the new build.
  const QJsonObject updated = app.Must({{"cmd", "update"}, {"name", kProduct}});
  // The update's build must be above the first one. An equal build would mean nothing new was
  // installed.
  EXPECT_GT(updated.value("build").toInt(), firstBuild);
  // Signal 0 sends nothing. kill only checks whether the pid still exists, so the wait ends once
  // the old build has quit.
  EXPECT_TRUE(WaitFor([&] { return ::kill(productPid, 0) != 0; })) << "the old build still runs";

  // Uninstall removes it and Available offers it again.
  app.Must({{"cmd", "uninstall"}, {"name", kProduct}});

  // File > Exit ends the process.
  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  // WaitExit gives the process's exit status. 0 means File > Exit ended it normally.
  EXPECT_EQ(app.WaitExit(), 0);

  // parsed tells an unreadable Installed.db apart from one that is readable but lacks the product.
  bool parsed = false;
  const auto entries = InstalledEntries(root.InstalledDb(), &parsed);
  EXPECT_TRUE(parsed);
  // After the uninstall, no record of the product may remain.
  EXPECT_EQ(entries.count(kProduct), 0u);
  EXPECT_EQ(root.Get("AcceptedEULA").toBool(), true);
  EXPECT_EQ(root.Get("AnalyticsPrivacyState").toInt(), 1);
  EXPECT_EQ(root.Get("DisplayName").toString(), QStringLiteral("Mock Developer"));
  // An analytics id is expected to be stored even though the user declined to take part.
  EXPECT_FALSE(root.Get("AnalyticsUUIDV2").toString().isEmpty());
  const std::string log = root.ReadLog();
  // These four lines show the build started and that each of the three managers logged its
  // shutdown during File > Exit.
  for (const char* line : {"Starting build: ", "Shutting down the installed product model.",
                           "Shutting down the install manager.", "Shutting down the downloader."}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // kPassword was typed in the sign-in above. Finding it anywhere in the log fails the test.
  EXPECT_EQ(log.find(kPassword), std::string::npos) << "the password reached the log";
  // The helper's autostart entry has to pass -minimize, so that a start at login goes to the tray.
  EXPECT_NE(VelmTest::ReadFile(root.Config() + "/autostart/com.zaduzorozorez.VelmAppManagerHelper.desktop").find(
                "-minimize"),
            std::string::npos);
}

// A product Open starts holds nothing of the manager's above its standard streams, though a
// download (libcurl's sockets and its wake-up socket pair, made without close-on-exec) runs
// meanwhile: none of its descriptors names a socket, pipe or other object the manager holds.
TEST(AMApplicationRoad, AProductOpenedWhileADownloadRunsHoldsNothingOfTheManagers) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  // This second product is only downloaded, never installed or opened. Its sockets are what the
  // opened product must not inherit.
  constexpr char kDownloading[] = "Velm Sovenn 2024";
  // The other product's installer comes slowly: 1 MiB at 8 KiB/s.
  const auto restore = qScopeGuard([] { Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())); });
  // 1 << 20 bytes at 8192 bytes a second is 1,048,576 / 8,192 = 128 s. That keeps the download
  // running while the other product is opened and its descriptors are read.
  ASSERT_TRUE(Mock()->SetCatalogue(MainCatalogueWith(kDownloading, [](QJsonObject& entry) {
    entry["mac_file"] = "installers/open-descriptors.zip";
    entry["installer"] = QJsonObject{{"padding", 1 << 20}, {"rate", 8192}};
  })));
  Root root("open-descriptors");
  root.UseMock(true);
  App app;
  ASSERT_TRUE(app.Start(root));
  app.SignIn(false);
  // The product to open is installed fully first, before the slow download starts.
  app.Must({{"cmd", "install"}, {"name", kProduct}});
  // Clearing the requests makes the one request awaited below the slow download's own.
  ASSERT_TRUE(Mock()->ClearRequests());
  // The 500 ms limit only bounds the wait for an answer. The command's result is ignored and the
  // download goes on.
  app.Run({{"cmd", "install"}, {"name", kDownloading}, {"limit_ms", 500}});  // pressed; the download goes on
  ASSERT_TRUE(WaitFor([&] {
    return app.Run({{"cmd", "engine"}, {"name", kDownloading}}).value("state").toInt() == 6;  // downloading
  }));
  // Up to 60 s for the download's first request to reach the mock. Only then are the manager's
  // sockets certain to be open.
  ASSERT_TRUE(Mock()->WaitForRequests(1, 60)) << "the download reached the service";

  app.Must({{"cmd", "open"}, {"name", kProduct}});
  ASSERT_TRUE(WaitFor([&] { return RunningProductPid(root, kProduct) > 0; })) << "the product did not start";
  const pid_t product = RunningProductPid(root, kProduct);
  // The guard ends the opened product with SIGTERM whatever the outcome, so it does not outlive
  // the test.
  const auto end = qScopeGuard([product] { ::kill(product, SIGTERM); });
  // Checked again just before the descriptors are read. A download that ended first would close
  // its sockets and leave nothing to find.
  EXPECT_EQ(app.Run({{"cmd", "engine"}, {"name", kDownloading}}).value("state").toInt(), 6) << "still downloading";
  // OpenDescriptors maps each descriptor number to its link target. Targets such as "socket:[N]"
  // carry the inode, so equal strings in two processes name the same object.
  const std::map<int, std::string> held = OpenDescriptors(product);
  const std::map<int, std::string> ours = OpenDescriptors(app.Pid());
  std::set<std::string> objects;  // what only a descriptor names: a socket, a pipe, an event
  // Targets containing ":[" (sockets, pipes) and those starting with "anon_inode:" (events,
  // timers) name objects with no path. rfind from 0 is a prefix test.
  for (const auto& [fd, target] : ours) {
    if (target.find(":[") != std::string::npos || target.rfind("anon_inode:", 0) == 0) objects.insert(target);
  }
  // With no such object in the manager, the comparison below would pass without proving anything.
  ASSERT_FALSE(objects.empty()) << Listing(ours);
  std::map<int, std::string> shared;
  // Only the product's descriptors that name one of the manager's objects are collected. Files
  // that both processes opened by path are not compared.
  for (const auto& [fd, target] : held) {
    if (objects.count(target)) shared[fd] = target;
  }
  EXPECT_TRUE(shared.empty()) << "the product holds the manager's\n"
                              << Listing(shared) << "of its\n"
                              << Listing(held);
  // Descriptors 0 to 2 must each be /dev/null. A missing one compares as "" and fails the check
  // too.
  for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(held.count(fd) ? held.at(fd) : "", "/dev/null") << Listing(held);
}

// The data folder full when an Uninstall is chosen: every write of the application past 64
// bytes fails from then on (a file-size limit on its process). The uninstaller's marker cannot
// be written, so the uninstaller is not started and the uninstall fails with 305; Installed.db,
// which holds two records, cannot be rewritten either. It stays as it was, through the failure's
// and the quit's saves, instead of becoming an empty file.
TEST(AMApplicationRoad, AnUninstallWithTheDataFolderFullLeavesInstalledDbAsItWas) {
  // Two products are installed so that Installed.db holds two records, too large for the file-size
  // limit set below.
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  Root root("full-data-folder");
  root.UseMock(true);
  App app;
  ASSERT_TRUE(app.Start(root));
  app.SignIn(false);
  constexpr char kOther[] = "Velm Sovenn 2024";
  // Both installs run one after the other. Must waits for each answer before the next command is
  // sent.
  for (const char* name : {kProduct, kOther}) app.Must({{"cmd", "install"}, {"name", name}});
  ASSERT_TRUE(WaitFor([&] {
    const auto entries = InstalledEntries(root.InstalledDb());
    return entries.count(kProduct) == 1 && entries.count(kOther) == 1;
  })) << "both installations saved";
  const std::string before = VelmTest::ReadFile(root.InstalledDb());
  // The file has to be larger than the 64-byte limit. A smaller one could be rewritten within the
  // limit and prove nothing.
  ASSERT_GT(before.size(), 64u);

  // Soft and hard limits are both 64 bytes, set on the running application from outside with
  // prlimit. From here on it cannot grow any file past 64 bytes; earlier writes are untouched.
  const rlimit full{64, 64};
  ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_FSIZE, &full, nullptr), 0);
  // at_once makes the uninstall start without waiting.
  app.Must({{"cmd", "uninstall"}, {"name", kProduct}, {"at_once", true}});
  QJsonObject engine;
  EXPECT_TRUE(WaitFor([&] {
    engine = app.Run({{"cmd", "engine"}, {"name", kProduct}});
    // State 2 is failed; the answer is printed if the wait runs out.
    return engine.value("state").toInt() == 2;  // failed
  })) << QJsonDocument(engine).toJson().toStdString();
  // Error 305 means the uninstaller was never started, because its marker could not be written.
  EXPECT_EQ(engine.value("error").toInt(), 305) << "the uninstaller was not started";
  EXPECT_GE(engine.value("installed").toInt(), 0) << "the product stays installed";
  // The failure's save must leave the file byte for byte as it was, not truncated or emptied.
  EXPECT_EQ(VelmTest::ReadFile(root.InstalledDb()), before);

  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  EXPECT_EQ(app.WaitExit(), 0);
  // The quit runs its own save of Installed.db. That save is held to the same rule as the
  // failure's.
  EXPECT_EQ(VelmTest::ReadFile(root.InstalledDb()), before) << "the quit's save replaced it";
  // QDir::Hidden is needed because a file starting with a dot is hidden. Nothing named
  // ".Installed.db..." may be left in the data folder.
  QStringList left = QDir(QString::fromStdString(root.AppData())).entryList(QDir::Files | QDir::Hidden);
  for (const QString& name : left) EXPECT_FALSE(name.startsWith(QStringLiteral(".Installed.db"))) << name.toStdString();
}

// -- Exit while an install is under way --------------------------------------------

// Processes, other than zombies, whose command line names something under the folder.
std::vector<std::string> ProcessesUnder(const std::string& folder) {
  // Each entry is "pid: command line", so atoi on it gives the pid back.
  std::vector<std::string> found;
  // Only directories of /proc whose names read as a positive number are processes; names like
  // "self" parse to 0 and are skipped.
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (pid.toInt() <= 0) continue;
    // A zombie's cmdline reads empty, so it never matches the folder.
    std::string line = VelmTest::ReadFile("/proc/" + pid.toStdString() + "/cmdline");
    // The arguments are separated by NUL bytes. Turning them into spaces lets find match a path
    // inside any argument and keeps the text printable.
    std::replace(line.begin(), line.end(), '\0', ' ');
    if (line.find(folder) != std::string::npos) found.push_back(pid.toStdString() + ": " + line);
  }
  return found;
}

// The unpack folders of the cache.
QStringList UnpackFolders(const Root& root) {
  // The cache folder lies under the root's data folder.
  const QDir cache(QString::fromStdString(root.AppData() + "/Cache"));
  QStringList folders;
  // Unpack folders are the *.temp directories directly in the cache. Files with that suffix are
  // not taken.
  for (const QString& name : cache.entryList({QStringLiteral("*.temp")}, QDir::Dirs | QDir::NoDotAndDotDot))
    folders << cache.filePath(name);
  return folders;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC defines these macros when a sanitizer is on.
#define VELM_ROAD_SANITISED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature instead. The nested #if runs only where
// __has_feature is defined, so other compilers never meet it.
#define VELM_ROAD_SANITISED 1
#endif
#endif
#ifdef VELM_ROAD_SANITISED
// A sanitised build's exit can take this long on a loaded machine, which the 2-second bound below
// would not allow.
constexpr double kExitUnderWaySeconds = 60;  // a sanitised process's own exit takes seconds on a loaded machine
#else
// An unsanitised exit must not wait for the install: 2 s is the bound.
constexpr double kExitUnderWaySeconds = 2;
#endif

// File > Exit while the installer unpacks (a tree of thousands of nested folders that takes
// far longer to unpack than the bound) or while it runs (one that never ends): Exit asks
// first, naming the installation; quitting anyway ends the process within the bound. The
// unpack is stopped and leaves no process; the running installer is left to finish alone
// (not signalled), as one ended between two builds would leave no product.
TEST(AMApplicationRoad, ExitWhileAnInstallIsUnderWayEndsTheProcessAndItsInstaller) {
  // Each case gets its own catalogue entry, root and process. Both cases run in one test, one
  // after the other.
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  // folders sets the installer's tree size, fault is an installer fault or none, underWay tells
  // when the install is in the phase to interrupt, logLine is what the exit must log, and
  // leftRunning says whether one installer process must survive the exit.
  const struct {
    const char* what;
    int folders;
    const char* fault;
    std::function<bool(const Root&)> underWay;
    const char* logLine;
    bool leftRunning;
  } cases[] = {
      {"unpacking", 40000, nullptr,
       [](const Root& root) {
         // Tree/1 inside the unpacked bundle shows the unpacking of the 40,000-folder tree has
         // begun but, by the file's own comment, is far from done.
         for (const QString& folder : UnpackFolders(root))
           if (QFileInfo::exists(folder + "/" + kProduct + ".app/Contents/Resources/Tree/1")) return true;
         return false;
       },
       "Stopped unpacking the installer for Velm Jastrone 2024 at exit.", false},
      {"running", 0, "hang",
       [](const Root& root) {
         // The hanging installer is running once some process's command line names an unpack
         // folder.
         for (const QString& folder : UnpackFolders(root))
           if (!ProcessesUnder(folder.toStdString()).empty()) return true;
         return false;
       },
       "Left the installer of Velm Jastrone 2024 to finish on its own at exit.", true},
  };
  // The cases run one after the other, and each leaves its orphan processes killed before the next
  // begins.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Mock()->SetCatalogue(MainCatalogueWith(kProduct, [&c](QJsonObject& entry) {
      // Each case gets its own installer file, for example "installers/exit-unpacking.zip", so the
      // mock builds one per case.
      entry["mac_file"] = QStringLiteral("installers/exit-%1.zip").arg(QLatin1String(c.what));
      // An empty fault list is sent for the unpacking case rather than leaving the key out.
      entry["installer"] = QJsonObject{{"folders", c.folders},
                                       {"faults", c.fault ? QJsonArray{QLatin1String(c.fault)} : QJsonArray()}};
    })));

    Root root(std::string("exit-while-") + c.what);
    root.UseMock(true);
    App app;
    ASSERT_TRUE(app.Start(root));
    app.SignIn(false);
    app.Must(Cmd("available"));
    // Install is pressed through "press", which answers at once. "install" would wait for the
    // install to end, and the Exit could not be sent meanwhile.
    app.Must({{"cmd", "press"}, {"name", kProduct}});  // answers at once: the Exit is not held behind it
    // The Exit is sent only once the install is in the phase each case interrupts.
    ASSERT_TRUE(WaitFor([&] { return c.underWay(root); })) << "the install never got there";

    app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
    // The question must name the installation under way; the whole text is printed if it does not.
    const QJsonObject question = TextsHolding(app, "Quit anyway?");
    EXPECT_NE(QJsonDocument(question).toJson().indexOf("Installing Velm Jastrone 2024"), -1)
        << QJsonDocument(question).toJson().toStdString();
    // OK in the question quits anyway.
    ASSERT_TRUE(app.Send({{"cmd", "messageBox"}, {"button", "OK"}}));
    // The clock starts once the answer is sent, so it measures only the quit.
    const auto sent = std::chrono::steady_clock::now();
    const int status = app.WaitExit();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_EQ(status, 0);
    EXPECT_LT(seconds, kExitUnderWaySeconds) << "the exit waited for the install";
    std::cout << "[ figures  ] Exit while " << c.what << ": the process ended after " << seconds << " s\n";
    // The log line tells whether the unpack was stopped or the installer was left to run.
    EXPECT_NE(root.ReadLog().find(c.logLine), std::string::npos) << root.ReadLog();
    // The unpack leaves no process; the running installer goes on alone.
    std::vector<std::string> left;
    if (c.leftRunning) {
      // The running installer was not signalled, so exactly one process under the root may still
      // run.
      left = ProcessesUnder(root.Path());
      EXPECT_EQ(left.size(), 1u) << "the installer runs on, not signalled";
    } else {
      // The unpack's processes get up to 30 s to go.
      EXPECT_TRUE(WaitFor([&] { return (left = ProcessesUnder(root.Path())).empty(); }, 30))
          << "orphans: " << (left.empty() ? std::string() : left.front());
    }
    // Whatever is left is killed so it cannot disturb the next case or test. atoi reads the pid
    // before the ": ".
    for (const std::string& orphan : left) ::kill(std::atoi(orphan.c_str()), SIGKILL);
    // Neither way of quitting may leave the product recorded as installed.
    EXPECT_EQ(InstalledEntries(root.InstalledDb()).count(kProduct), 0u);
  }
  // The main catalogue is put back for the tests that follow.
  ASSERT_TRUE(Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())));
}

// -- launch cases, each in its own process ----------------------------------------

struct LaunchCase {
  // name is used for the gtest case name, and as the root's name too.
  const char* name;
  // prepare runs before the start. Each case here calls UseMock on the root, some with their own
  // arguments, and may set faults or a catalogue.
  std::function<void(Root&)> prepare;  // settings and mock before the start
  // env holds extra environment variables for the application, such as VELM_DRIVER_TRAY.
  std::map<std::string, std::string> env;
  // run gets the started application and drives the case to its end.
  std::function<void(Root&, App&)> run;
  // args are passed on the command line, for example "-minimize".
  std::vector<std::string> args = {};
};

// gtest uses this to print a case by its name in failures instead of its bytes.
void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

// The default preparation: the mock as the service and nothing more.
void NoPrepare(Root& root) { root.UseMock(true); }

// Each case runs through AMApplicationLaunch::Case below, with faults and requests cleared first
// and in a root named after it.
const LaunchCase kLaunchCases[] = {
    {"ShiftShowsTheAgreementThoughAcceptedAndDecliningQuitsBeforeTheSignIn", NoPrepare, {{"VELM_DRIVER_SHIFT", "1"}},
     [](Root& root, App& app) {
       // Declining the agreement shown through VELM_DRIVER_SHIFT must quit before any sign-in.
       ASSERT_TRUE(app.Send({{"cmd", "eula"}, {"accept", false}}));
       EXPECT_EQ(app.WaitExit(), 0);  // a sign-in dialog would have kept it running
       // No request reached /api/login, so the sign-in never ran.
       EXPECT_EQ(RequestCount("/api/login"), 0u);
       // Declining in this case leaves the stored acceptance in place.
       EXPECT_TRUE(root.Get("AcceptedEULA").toBool());
     }},
    {"CancellingTheSignInQuits", NoPrepare, {},
     [](Root&, App& app) {
       // Cancelling the sign-in must end the process with status 0.
       ASSERT_TRUE(app.Send({{"cmd", "signin"}, {"cancel", true}}));
       EXPECT_EQ(app.WaitExit(), 0);
     }},
    {"NothingInstalledOpensAvailable", NoPrepare, {},
     [](Root&, App& app) {
       app.SignIn(false);
       const QJsonObject state = app.Must({{"cmd", "section"}, {"section", 2}});
       // With nothing installed, Installed shows 0 rows.
       EXPECT_EQ(state.value("installed").toInt(), 0);
       // Must on an empty overlay text waits until the overlay has cleared, which is when the
       // catalogue's fetch has ended.
       app.Must({{"cmd", "overlay"}, {"text", ""}});
     }},
    {"A401OnTheCatalogueBringsTheSignInOnce", NoPrepare, {},
     [](Root&, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}});
       // The sign-in's own fetch has ended: the 401 falls on Refresh's (on a loaded machine,
       // one still under way took it, and Refresh, signed out, fetched nothing).
       app.Must({{"cmd", "overlay"}, {"text", ""}});
       // times 1: only the next catalogue fetch gets the 401.
       ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":401,"times":1})"));
       // Ends once the fetch failed on the 401, which brings the sign-in (a loaded machine
       // may take seconds to get there).
       ASSERT_TRUE(app.Send({{"cmd", "refresh"}, {"limit_ms", 30000}}));
       // The second sign-in answers the dialog the 401 brought up.
       app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
       const QJsonObject state = app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
       EXPECT_FALSE(state.value("signInDialog").toBool());
       // Two logins: the first SignIn and this one. A third would mean the 401 brought the dialog
       // twice.
       EXPECT_EQ(RequestCount("/api/login"), 2u);
     }},
    {"A401OnTheCatalogueKeepsLoadingWhileTheSignInIsUp", NoPrepare, {},
     [](Root&, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}});
       // The overlay is cleared first so the sign-in's own fetch cannot be the one the fault hits.
       app.Must({{"cmd", "overlay"}, {"text", ""}});
       // The 401 comes after the overlay's checks have run a few times during the fetch.
       ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":401,"times":1,"delay":0.6})"));
       // The answer is ignored; the loop below finds the sign-in.
       app.Run({{"cmd", "refresh"}, {"limit_ms", 5000}});  // ends once the fetch has failed
       QJsonObject state;
       // 4,800 tries of 50 ms each come to 240 s, plus whatever each state command takes.
       for (int tries = 0; tries < 4800 && !state.value("signInDialog").toBool(); ++tries) {  // 4 minutes at least
         state = app.Must(Cmd("state"));
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
       }
       ASSERT_TRUE(state.value("signInDialog").toBool());
       // The overlay's check of the failed fetch has run twice since, or is not running at
       // all: nothing else changes the overlay's text while the sign-in is up.
       const int checks = state.value("overlayChecks").toInt();
       ASSERT_TRUE(WaitFor([&] {
         state = app.Must(Cmd("state"));
         // It ends once two more checks have run, or once the checks have stopped.
         return state.value("overlayChecks").toInt() >= checks + 2 || !state.value("overlayChecking").toBool();
       })) << "the overlay's check did not run";
       EXPECT_TRUE(state.value("signInDialog").toBool());
       // The overlay keeps "Loading..." while the sign-in is up; an error text would replace it.
       EXPECT_EQ(state.value("overlay").toString(), QStringLiteral("Loading..."));
       // The whole history of overlay texts is searched, not just the last one.
       for (const QJsonValue& text : app.Must(Cmd("overlays")).value("overlays").toArray())
         EXPECT_FALSE(text.toString().contains(QStringLiteral("could not be reached"))) << text.toString().toStdString();
       app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
       // The sign-in is followed by a fetch that clears the overlay.
       app.Must({{"cmd", "overlay"}, {"text", ""}});
     }},
    {"AnotherAccountSigningInAfterA401SeesNoneOfTheFirstAccountsCatalogue", NoPrepare, {},
     [](Root& root, App& app) {
       // The second account's catalogue lacks a product the first one's has.
       const QString onlyFirst = QStringLiteral("Velm Brastic 2024");
       app.SignIn(false);
       // The first account must see the product before the switch, or its absence afterwards would
       // prove nothing.
       ASSERT_TRUE(app.Must(Cmd("available")).value("names").toArray().contains(onlyFirst));
       // The guard puts the main catalogue back even when an ASSERT ends the case early.
       const auto restore = qScopeGuard([] { Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())); });
       QJsonObject catalogue =
           QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
       QJsonArray products;
       // The second account's catalogue is the main one without the product only the first account
       // has.
       for (const QJsonValue& entry : catalogue["products"].toArray()) {
         if (entry.toObject()["name"].toString() != onlyFirst) products.append(entry);
       }
       catalogue["products"] = products;
       ASSERT_TRUE(Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString()));
       ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":401,"times":1})"));
       // Fetches are counted from here, so the two this case brings about can be awaited.
       const size_t fetches = RequestCount("/api/products");
       app.Run({{"cmd", "refresh"}, {"limit_ms", 5000}});  // the 401 brings the sign-in
       app.Must({{"cmd", "signin"}, {"email", "beta@example.com"}, {"password", "velm-beta"}});
       // 4343 is the UserID expected for the second account. Waiting for it shows that sign-in was
       // saved.
       ASSERT_TRUE(WaitFor([&] { return root.Get("UserID").toInt() == 4343; }, kSavedSeconds))
           << root.Get("UserID").toString().toStdString();
       // Two fetches: the one that got the 401 and the one after the new sign-in.
       ASSERT_TRUE(WaitFor([&] { return RequestCount("/api/products") >= fetches + 2; }));  // the 401, the new one
       app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
       app.Must({{"cmd", "overlay"}, {"text", ""}});  // the new fetch has ended
       const QJsonArray names = app.Must(Cmd("available")).value("names").toArray();
       EXPECT_FALSE(names.isEmpty());
       // No name from the first account's catalogue may be shown to the second.
       EXPECT_FALSE(names.contains(onlyFirst)) << QJsonDocument(names).toJson().toStdString();
     }},
    {"ACatalogueThatNeverComesEndsSayingTheServiceDidNotAnswer",
     [](Root& root) {
       root.UseMock(true);
       // With no times, every catalogue fetch stalls until the faults are cleared.
       ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"stall"})"));
     },
     {},
     [](Root&, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
       // After the reply's first-byte deadline (20 s), which the overlay names.
       app.Must({{"cmd", "overlay"},
                 {"text", "The catalogue could not be loaded: the service did not answer within 20 s. Retrying..."}});
       // The catalogue is still not loaded while the failure is shown.
       EXPECT_FALSE(app.Must(Cmd("state")).value("catalogueLoaded").toBool());
       ASSERT_TRUE(Mock()->ClearFaults());
       // at_once refreshes now, not after a wait.
       app.Must({{"cmd", "refresh"}, {"at_once", true}});
       app.Must({{"cmd", "overlay"}, {"text", ""}});
     }},
    {"RefreshWhileTheCatalogueNeverComesFetchesAgainAtOnce",
     [](Root& root) {
       root.UseMock(true);
       // times 1: only the first fetch stalls and later ones are answered.
       ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"stall","times":1})"));
     },
     {},
     [](Root&, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
       // Waits until that single stalled fetch has reached the mock.
       ASSERT_TRUE(WaitFor([] { return RequestCount("/api/products") == 1u; }));
       EXPECT_EQ(app.Must(Cmd("state")).value("overlay").toString(), QStringLiteral("Loading..."));
       // The window's show at the start rebuilds half a second later, which fetches again
       // once no fetch runs: it comes while the first one stalls, so that it starts nothing.
       ASSERT_TRUE(WaitFor([&] { return !app.Must(Cmd("state")).value("bringToFrontTimer").toBool(); }));
       // The fetch that ends after the press is the new one, answered: not the stalled one
       // ending at its deadline.
       app.Must({{"cmd", "refresh"}, {"at_once", true}});
       // The answered new fetch has loaded the catalogue before the stalled one reaches its
       // deadline.
       const QJsonObject state = app.Must(Cmd("state"));
       EXPECT_TRUE(state.value("catalogueLoaded").toBool());
       // Two fetches: the stalled one and the one the press started.
       EXPECT_EQ(RequestCount("/api/products"), 2u);
       app.Must({{"cmd", "overlay"}, {"text", ""}});
       // Still two after the overlay clears: the stalled fetch's end started no third.
       EXPECT_EQ(RequestCount("/api/products"), 2u);
     }},
    {"AStoredSessionOf10MBIsRefusedAndRemovedAndTheSignInAsks",
     [](Root& root) {
       root.UseMock(true);
       // 10 × 1024 × 1024 is 10,485,760 characters, far past the 1,024-character bound the log
       // names.
       root.Set("Session", QString(10 * 1024 * 1024, u'A'));  // Base64 text, far past a sealed token's
     },
     {},
     [](Root& root, App& app) {
       QJsonObject state;
       // The refused session must leave the user signed out, so the sign-in dialog comes up.
       ASSERT_TRUE(WaitFor([&] {
         state = app.Must(Cmd("state"));
         return state.value("signInDialog").toBool();
       }));
       // No catalogue fetch is made with the refused session.
       EXPECT_EQ(RequestCount("/api/products"), 0u);
       EXPECT_NE(root.ReadLog().find("Refused the stored session: longer than the 1024 characters"), std::string::npos)
           << root.ReadLog();
       // A settings file under 64 KiB shows the 10 MiB value was taken out of it.
       EXPECT_LT(QFileInfo(root.SettingsFile()).size(), 64 * 1024) << "the next start would read it again";
       app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
       // A fresh sign-in then loads the catalogue.
       EXPECT_TRUE(WaitFor([&] { return app.Must(Cmd("state")).value("catalogueLoaded").toBool(); }));
     }},
    {"OfflineShowsNotConnectedThenLoadingThenTheCatalogue",
     [](Root& root) {
       root.UseMock(true);
       // SetOnline(false) makes the application see no network before it starts.
       root.SetOnline(false);
     },
     {},
     [](Root& root, App& app) {
       // The sign-in works offline here because it goes to the mock on this machine.
       app.SignIn(false);  // the mock is on this machine: signing in works offline
       app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
       app.Must({{"cmd", "overlay"}, {"text", "Not connected to the internet."}});
       // Back online, the overlay must clear by itself, with no refresh pressed.
       root.SetOnline(true);
       app.Must({{"cmd", "overlay"}, {"text", ""}});
       const QJsonObject state = app.Must(Cmd("state"));
       EXPECT_TRUE(state.value("catalogueLoaded").toBool());
       const QJsonArray history = app.Must(Cmd("overlays")).value("overlays").toArray();
       QStringList overlays;
       for (const QJsonValue& text : history) overlays << text.toString();
       const qsizetype offline = overlays.indexOf(QStringLiteral("Not connected to the internet."));
       // The search for "Loading..." starts at the offline text's place, so only a loading shown
       // after it counts.
       const qsizetype loading = overlays.indexOf(QStringLiteral("Loading..."), offline);
       EXPECT_GE(offline, 0) << overlays.join(u'|').toStdString();
       EXPECT_GT(loading, offline) << overlays.join(u'|').toStdString() << "\n" << root.ReadLog();
     }},
    {"QuitEventClosesTheWindowWithoutEndingTheProcess", NoPrepare, {{"VELM_DRIVER_TRAY", "1"}},
     [](Root&, App& app) {
       // VELM_DRIVER_TRAY gives this case a tray.
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}});
       const QJsonObject closed = app.Must(Cmd("quitEvent"));
       EXPECT_FALSE(closed.value("visible").toBool());
       EXPECT_FALSE(closed.value("quitting").toBool());
       // WaitExit(1) gives -1 when the process still runs after one second.
       EXPECT_EQ(app.WaitExit(1), -1) << "the process ended";
       // Only File > Exit ends the process.
       app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
       EXPECT_EQ(app.WaitExit(), 0);
     }},
    {"WithoutATrayTheQuitEventMinimisesAndKeepsTheProcess", NoPrepare, {},
     [](Root&, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}});
       const QJsonObject closed = app.Must(Cmd("quitEvent"));
       // Without a tray, the quit event minimises the window instead of hiding it, so it stays
       // reachable.
       EXPECT_TRUE(closed.value("minimized").toBool()) << "still in the task bar";
       EXPECT_FALSE(closed.value("quitting").toBool());
       EXPECT_EQ(app.WaitExit(1), -1) << "the process ended";
       EXPECT_TRUE(app.Must(Cmd("state")).value("minimized").toBool());
       // Closing is the way to quit when there is no tray.
       app.Must(Cmd("close"));  // the user's close quits where there is no tray
       EXPECT_EQ(app.WaitExit(), 0);
     }},
    {"TheUsersSectionStandsThroughLoadingAndBringToFront", NoPrepare, {{"VELM_DRIVER_TRAY", "1"}},
     [](Root&, App& app) {
       app.SignIn(false);
       // Nothing is installed, so the launch would pick Available: the user picks Installed
       // while the catalogue still loads.
       const QJsonObject chosen = app.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
       EXPECT_EQ(chosen.value("installed").toInt(), 0);
       // Loading's end: the catalogue is in and the overlay's checks have stopped.
       QJsonObject state;
       ASSERT_TRUE(WaitFor([&] {
         state = app.Must(Cmd("state"));
         // The end of loading is when the catalogue is in and the overlay's checks have stopped.
         return state.value("catalogueLoaded").toBool() && !state.value("overlayChecking").toBool();
       }));
       EXPECT_EQ(state.value("section").toInt(), 1) << "loading's end took the user's section";
       app.Must(Cmd("quitEvent"));
       // The tray click brings the window back with the user's section.
       const QJsonObject restored = app.Must(Cmd("tray"));
       EXPECT_TRUE(restored.value("visible").toBool());
       EXPECT_EQ(restored.value("section").toInt(), 1) << "the bring-to-front took the user's section";
     }},
    {"RefreshButtonHoldsItsWholeText", NoPrepare, {},
     [](Root&, App& app) {
       app.SignIn(false);
       const QJsonObject state = app.Must(Cmd("state"));
       // refreshTextRoom must be in the state at all; without it the comparison below would
       // compare two zeros.
       ASSERT_TRUE(state.contains("refreshTextRoom"));
       // The Refresh button's text must fit the room it has.
       EXPECT_LE(state.value("refreshTextWidth").toInt(), state.value("refreshTextRoom").toInt());
     }},
    {"GermanGivesGermanMenusAndTwoTranslators",
     [](Root& root) {
       root.UseMock(true);
       // Language is set before the start, so the menus are built in German from the beginning.
       root.Set("Language", "German");
     },
     {},
     [](Root&, App& app) {
       app.SignIn(false);
       const QJsonObject state = app.Must(Cmd("state"));
       // Two translators are expected to be loaded for German.
       EXPECT_EQ(state.value("translators").toInt(), 2);
       const QJsonArray file = state.value("fileMenu").toArray();
       EXPECT_TRUE(file.contains(QStringLiteral("Neu laden"))) << QJsonDocument(file).toJson().toStdString();
       EXPECT_TRUE(file.contains(QStringLiteral("Beenden")));
       EXPECT_TRUE(state.value("editMenu").toArray().contains(QStringLiteral("Sprache")));
     }},
    {"TrayActivationRestoresAndRebuildsHalfASecondLater", NoPrepare, {{"VELM_DRIVER_TRAY", "1"}},
     [](Root&, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}});
       app.Must({{"cmd", "overlay"}, {"text", ""}});
       // The quit event first hides the window into the tray.
       app.Must(Cmd("quitEvent"));
       // Fetches are counted from here, so the rebuild's fetch can be told apart.
       const size_t before = RequestCount("/api/products");
       const QJsonObject restored = app.Must(Cmd("tray"));
       EXPECT_TRUE(restored.value("visible").toBool());
       // After the restore, the bring-to-front timer runs its half second.
       EXPECT_TRUE(restored.value("bringToFrontTimer").toBool());
       // Once the timer fires, the rebuild fetches the catalogue again.
       EXPECT_TRUE(WaitFor([&] { return RequestCount("/api/products") > before; })) << "no rebuild";
     }},
    {"ConfirmSignOutShowsTheApplicationIconAndPlainButtons", NoPrepare, {},
     [](Root&, App& app) {
       app.SignIn(false);
       const QJsonObject box = app.Must(Cmd("confirmSignOut"));
       EXPECT_EQ(box.value("title").toString(), QStringLiteral("Confirm Sign-Out"));
       // The box has to show the application's icon, not an empty icon column.
       EXPECT_TRUE(box.value("icon").toBool()) << "an empty icon column";
       EXPECT_EQ(box.value("buttonIcons").toInt(), 0);
       app.Must({{"cmd", "messageBox"}, {"button", "Cancel"}});
       // Cancel leaves the user signed in.
       EXPECT_FALSE(app.Must(Cmd("state")).value("signInDialog").toBool()) << "Cancel signed out";
     }},
    {"SignOutBringsTheSignInBackAndSigningInRebuildsTheSections", NoPrepare, {},
     [](Root& root, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}});
       app.Must(Cmd("signout"));
       app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
       const QJsonObject state = app.Must({{"cmd", "section"}, {"section", 2}});
       EXPECT_TRUE(state.value("catalogueLoaded").toBool());
       // One logout request, and two logins: the first SignIn and the one after signing out.
       EXPECT_EQ(RequestCount("/api/logout"), 1u);
       EXPECT_EQ(RequestCount("/api/login"), 2u);
       // The display name of the new sign-in must be saved again.
       EXPECT_TRUE(WaitFor([&] { return root.Get("DisplayName").toString() == QStringLiteral("Mock Developer"); },
                           kSavedSeconds))
           << root.Get("DisplayName").toString().toStdString();
     }},
    {"SigtermQuitsWithInstalledDbSaved", NoPrepare, {},
     [](Root& root, App& app) {
       app.SignIn(false);
       app.Must(Cmd("available"));
       app.Must({{"cmd", "install"}, {"name", kProduct}});
       // Installed.db is overwritten with an empty list after the install, so only the save at
       // quit can put the record back.
       ASSERT_TRUE(VelmTest::WriteFile(root.InstalledDb(), "{\"version\": 1, \"installed\": []}\n"));
       // SIGTERM has to take the same save-and-quit path as File > Exit.
       app.Signal(SIGTERM);
       EXPECT_EQ(app.WaitExit(), 0);
       EXPECT_EQ(InstalledEntries(root.InstalledDb()).count(kProduct), 1u) << "not saved at quit";
       EXPECT_NE(root.ReadLog().find("Shutting down the install manager."), std::string::npos);
     }},
    {"TheManagersOwnUpdateQuitsWhenItsInstallerStarts", NoPrepare, {},
     [](Root&, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "section"}, {"section", 2}});
       // The mock publishes a newer build of the manager itself.
       ASSERT_TRUE(Mock()->Publish("Velm Application Manager"));
       app.Must(Cmd("refresh"));
       // The notes are fetched before the update is sent, as on the main road.
       app.Must({{"cmd", "notes"}, {"name", "Velm Application Manager"}});
       // Send rather than Must: the process may end before it can answer.
       ASSERT_TRUE(app.Send({{"cmd", "update"}, {"name", "Velm Application Manager"}}));
       const int status = app.WaitExit();
       // If the process still runs, its state is printed to show what held it.
       if (status == -1) std::cerr << QJsonDocument(app.Run(Cmd("state"))).toJson().toStdString();
       EXPECT_EQ(status, 0);
     }},
    {"ConsentIsAskedOnceAndParticipatingIsKept",
     [](Root& root) { root.UseMock(true, -1); },  // no privacy state yet: ask
     {},
     [](Root& root, App& app) {
       app.SignIn(false);
       // Taking part stores 0; declining stores 1, as on the main road.
       app.Must({{"cmd", "consent"}, {"participate", true}});
       EXPECT_TRUE(WaitFor(
           [&] {
             const QVariant state = root.Get("AnalyticsPrivacyState");
             return state.isValid() && state.toInt() == 0;
           },
           kSavedSeconds))
           << root.Get("AnalyticsPrivacyState").toString().toStdString();
       app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
       ASSERT_EQ(app.WaitExit(), 0);
       // A second start must ask neither for consent nor for a sign-in.
       App again;
       ASSERT_TRUE(again.Start(root));
       const QJsonObject state = again.Must({{"cmd", "section"}, {"section", 2}});
       EXPECT_FALSE(state.value("consentDialog").toBool());
       EXPECT_FALSE(state.value("signInDialog").toBool());
     }},
    {"MinimizeStartsInTheTrayAndATrayClickBringsTheWindow", NoPrepare, {{"VELM_DRIVER_TRAY", "1"}},
     [](Root&, App& app) {
       app.SignIn(false);  // the sign-in still asks
       // Started with -minimize and a tray, the window stays hidden.
       const QJsonObject started = app.Must({{"cmd", "section"}, {"section", 2}});
       EXPECT_FALSE(started.value("visible").toBool());
       const QJsonObject restored = app.Must(Cmd("tray"));
       EXPECT_TRUE(restored.value("visible").toBool());
     },
     {"-minimize"}},
    {"WithoutATrayMinimizeShowsTheWindowAndClosingQuitsWithInstalledDbSaved", NoPrepare, {},
     [](Root& root, App& app) {
       app.SignIn(false);
       const QJsonObject started = app.Must({{"cmd", "section"}, {"section", 2}});
       // Without a tray, -minimize still shows the window, since nothing else could bring it back.
       EXPECT_TRUE(started.value("visible").toBool()) << "nothing would bring a window in no tray back";
       app.Must(Cmd("available"));
       app.Must({{"cmd", "install"}, {"name", kProduct}});
       // Emptied as in the SIGTERM case, so the check below sees the save made at quit.
       ASSERT_TRUE(VelmTest::WriteFile(root.InstalledDb(), "{\"version\": 1, \"installed\": []}\n"));
       // Closing the window quits, since there is no tray.
       app.Must(Cmd("close"));
       EXPECT_EQ(app.WaitExit(), 0);
       EXPECT_EQ(InstalledEntries(root.InstalledDb()).count(kProduct), 1u) << "not saved at quit";
       const std::string log = root.ReadLog();
       for (const char* line : {"Shutting down the install manager.", "Shutting down the downloader."}) {
         EXPECT_NE(log.find(line), std::string::npos) << line;
       }
     },
     {"-minimize"}},
    // What a user sees of failures.
    {"CatalogueAnswering500ShowsTheFailureInTheOverlay", NoPrepare, {},
     [](Root&, App& app) {
       // With no times, every catalogue fetch gets the 500 until the faults are cleared.
       ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":500})"));
       app.SignIn(false);
       // The service was reached: it answered with its error.
       app.Must({{"cmd", "overlay"}, {"text", "The service answered with an error (HTTP 500). Retrying..."}});
       ASSERT_TRUE(Mock()->ClearFaults());
       // The refresh retries at once instead of waiting for the next retry.
       app.Must(Cmd("refresh"));  // retries at once
       app.Must({{"cmd", "overlay"}, {"text", ""}});
     }},
    {"CatalogueAnswering404ShowsTheFailureInTheOverlay", NoPrepare, {},
     [](Root&, App& app) {
       ASSERT_TRUE(Mock()->SetFault("products", R"({"kind":"status","status":404})"));
       app.SignIn(false);
       // A 404 is worded as a service that could not be reached, not as one that answered with an
       // error like the 500.
       app.Must({{"cmd", "overlay"}, {"text", "The service could not be reached (HTTP 404). Retrying..."}});
     }},
    {"AStoppedServiceShowsTheFailureInTheOverlay", NoPrepare, {},
     [](Root& root, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
       ASSERT_EQ(app.WaitExit(), 0);
       // The session is kept; the service is gone (nothing listens on port 9).
       root.Set("ServiceURL", "https://127.0.0.1:9/api");
       App again;
       ASSERT_TRUE(again.Start(root));
       again.Must({{"cmd", "overlay"},
                   {"text", "The catalogue could not be loaded: the service refused the connection. Retrying..."}});
     }},
    {"AFailedInstallEndsTheInstallCommandAtOnceWithTheRowsErrorLine", NoPrepare, {},
     [](Root& root, App& app) {
       app.SignIn(false);
       // Available is loaded first so that every icon is already in and the "files" fault below
       // meets only the installer.
       app.Must(Cmd("available"));  // every icon is in: the files' faults meet the installer alone
       const struct {
         const char* what;
         QJsonObject fault;
         const char* message;
         int code;
         const char* reason;  // in the row's tooltip
       } cases[] = {
           {"not found", {{"kind", "status"}, {"status", 404}}, "Installation Failed. Error: 308", 308, "(HTTP 404)"},
           {"corrupted (fails its MD5 check)", {{"kind", "reply"}, {"status", 200}, {"body", "not the installer"}},
            "Installation Failed. Error: 307", 307, "is not the catalogue's"},
       };
       for (const auto& c : cases) {
         SCOPED_TRACE(c.what);
         // The fault is set on "files", so each case's fault meets the installer's download.
         ASSERT_TRUE(Mock()->SetFault("files", QJsonDocument(c.fault).toJson(QJsonDocument::Compact).toStdString()));
         // Far beyond the test's wait for an answer: only the failure ends the command in time.
         const QJsonObject answer = app.Run({{"cmd", "install"}, {"name", kProduct}, {"limit_ms", 3600000}});
         ASSERT_FALSE(answer.isEmpty()) << "no answer: the command waited on past the failure";
         EXPECT_FALSE(answer.value("ok").toBool());
         EXPECT_EQ(answer.value("error").toString(), QStringLiteral("installation failed"));
         EXPECT_EQ(answer.value("message").toString(), QString::fromLatin1(c.message))
             << QJsonDocument(answer).toJson().toStdString();
         EXPECT_EQ(answer.value("code").toInt(), c.code);
         EXPECT_TRUE(answer.value("reason").toString().contains(QString::fromLatin1(c.reason)))
             << QJsonDocument(answer).toJson().toStdString();
         // The faults are cleared after each case, so the next case meets only its own fault.
         ASSERT_TRUE(Mock()->ClearFaults());
       }
       // Neither failure may record the product.
       EXPECT_EQ(InstalledEntries(root.InstalledDb()).count(kProduct), 0u);
       // The row offers Retry, and Retry installs.
       EXPECT_TRUE(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt() > 0);
     }},
    {"AZipOfAnotherProductIsNotRunAndTheRowSaysWhoseItIs", NoPrepare, {},
     [](Root& root, App& app) {
       // The service lists the product with another product's installer, its MD5 and size
       // as served: the download passes its check.
       ASSERT_TRUE(Mock()->SetCatalogue(MainCatalogueWith(kProduct, [](QJsonObject& entry) {
         // The entry's installer is swapped for another product's, named in the reason expected
         // below.
         entry["mac_file"] = "installers/quorvane-2024.zip";
       })));
       app.SignIn(false);
       app.Must(Cmd("available"));
       const QJsonObject answer = app.Run({{"cmd", "install"}, {"name", kProduct}, {"limit_ms", 3600000}});
       ASSERT_FALSE(answer.isEmpty()) << "no answer: the command waited on past the failure";
       EXPECT_EQ(answer.value("error").toString(), QStringLiteral("installation failed"));
       EXPECT_EQ(answer.value("message").toString().toStdString(), "Installation Failed. Error: 316");
       EXPECT_EQ(answer.value("reason").toString().toStdString(),
                 "the installer in the archive is for Velm Quorvane 2024, not for " + std::string(kProduct));
       // The other product's folder under Applications must not exist either.
       EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(root.Path() + "/home/Applications/Velm Quorvane 2024")))
           << "the other product was not installed";
       EXPECT_EQ(InstalledEntries(root.InstalledDb()).count("Velm Quorvane 2024"), 0u);
       EXPECT_EQ(InstalledEntries(root.InstalledDb()).count(kProduct), 0u);
       // The service mends the entry: Refresh, then Retry installs.
       ASSERT_TRUE(Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())));
       // The mended entry only takes effect after a refresh.
       app.Must(Cmd("refresh"));
       EXPECT_GT(app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt(), 0);
     }},
    {"AnUpdateThatInstallsNothingFailsWithItsReasonAndCanBeTriedAgain", NoPrepare, {},
     [](Root& root, App& app) {
       app.SignIn(false);
       app.Must(Cmd("available"));
       const int first = app.Must({{"cmd", "install"}, {"name", kProduct}}).value("build").toInt();
       ASSERT_GT(first, 0);
       // The record is awaited, then kept, to check that the failed updates below leave it
       // unchanged.
       ASSERT_TRUE(WaitFor([&] { return InstalledEntries(root.InstalledDb()).count(kProduct) == 1; }));
       const QJsonObject before = InstalledEntries(root.InstalledDb())[kProduct];
       // Builds go first + 41 and first + 42 for the two faults, then first + 43 for the sound
       // build.
       int build = first + 40;
       for (const char* fault : {"install-nothing", "exit-1"}) {
         SCOPED_TRACE(fault);
         // ServeBuild serves the next build with this fault.
         ASSERT_TRUE(ServeBuild(kProduct, ++build, fault));
         app.Must(Cmd("refresh"));
         app.Must({{"cmd", "notes"}, {"name", kProduct}});
         const QJsonObject answer = app.Run({{"cmd", "update"}, {"name", kProduct}, {"limit_ms", 3600000}});
         ASSERT_FALSE(answer.isEmpty()) << "no answer: the update was taken as done";
         EXPECT_EQ(answer.value("error").toString(), QStringLiteral("installation failed"));
         EXPECT_EQ(answer.value("message").toString(), QStringLiteral("Installation Failed. Error: 309"));
         const QString reason = answer.value("reason").toString();
         // exit-1 gives the installer's exit status as the reason; install-nothing leaves the
         // first build installed, and the reason names it.
         EXPECT_EQ(reason, std::string(fault) == "exit-1" ? QStringLiteral("the installer ended with status 1")
                                                         : QStringLiteral("the installed build is still %1").arg(first))
             << QJsonDocument(answer).toJson().toStdString();
         // A failed update leaves the product's record as it was before.
         EXPECT_EQ(InstalledEntries(root.InstalledDb())[kProduct], before) << "Installed.db keeps the old record";
       }
       // Retry, once the service has a sound build.
       ASSERT_TRUE(ServeBuild(kProduct, ++build, nullptr));
       app.Must(Cmd("refresh"));
       // The sound build's update must land exactly on the build number served.
       EXPECT_EQ(app.Must({{"cmd", "update"}, {"name", kProduct}}).value("build").toInt(), build);
       // The main catalogue is put back.
       ASSERT_TRUE(Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())));
     }},
    {"ARefusedServiceURLSaysSoInTheOverlayWithTheRuleItBreaks", NoPrepare, {},
     [](Root& root, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
       ASSERT_EQ(app.WaitExit(), 0);
       // The session is kept; the service URL breaks a rule, and the mode has no service of
       // its own to fall back on.
       root.Set("ServiceURL", "http://cloud.example.com/api");
       root.Set("AppMode", 5);
       App again;
       ASSERT_TRUE(again.Start(root));
       again.Must({{"cmd", "overlay"},
                   {"text",
                    "The service address in the settings was not used: http is taken only to this computer's address "
                    "written as a number (127.0.0.1 or ::1), not to the name \"cloud.example.com\"."}});
       // No overlay text of the whole history says "could not be reached": nothing was tried.
       for (const QJsonValue& text : again.Must(Cmd("overlays")).value("overlays").toArray())
         EXPECT_FALSE(text.toString().contains(QStringLiteral("could not be reached"))) << text.toString().toStdString();
     }},
    {"EverySignInShowsOverTheMiddleOfTheWindow", NoPrepare, {},
     [](Root&, App& app) {
       auto centre = [](const QJsonValue& place) {
         // A geometry is [x, y, width, height]. [100, 50, 800, 600] has its centre at (500, 350).
         const QJsonArray r = place.toArray();
         return std::pair<int, int>(r[0].toInt() + r[2].toInt() / 2, r[1].toInt() + r[3].toInt() / 2);
       };
       auto near = [](std::pair<int, int> a, std::pair<int, int> b) {
         // Centres may differ by 2 pixels on each axis, allowing for rounding of odd sizes.
         return std::abs(a.first - b.first) <= 2 && std::abs(a.second - b.second) <= 2;
       };
       // The sign-in is checked at the start and again after a sign-out; each pass signs in and
       // then out.
       for (const char* when : {"the start, signed out", "after a sign-out"}) {
         SCOPED_TRACE(when);
         QJsonObject state;
         ASSERT_TRUE(WaitFor([&] {
           state = app.Must(Cmd("state"));
           return state.value("signInDialog").toBool();
         }));
         const std::string shown = QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString();
         EXPECT_TRUE(near(centre(state.value("signInGeometry")), centre(state.value("windowGeometry")))) << shown;
         // Its title bar names it, not the program.
         EXPECT_EQ(state.value("signInTitle").toString(), QStringLiteral("Sign In")) << shown;
         // The window itself is expected to be centred on the screen.
         EXPECT_TRUE(near(centre(state.value("windowGeometry")), centre(state.value("screenGeometry")))) << shown;
         app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
         app.Must({{"cmd", "section"}, {"section", 2}});
         app.Must(Cmd("signout"));
       }
     }},
    {"HelpWithoutABrowserTellsTheAddressToCopy", NoPrepare, {{"VELM_DRIVER_NO_BROWSER", "1"}},
     [](Root&, App& app) {
       app.SignIn(false);
       app.Must({{"cmd", "click"}, {"name", "mHelpBtn"}});
       QJsonObject state;
       ASSERT_TRUE(WaitFor([&] {
         state = app.Must(Cmd("state"));
         return !state.value("modal").toString().isEmpty();
       }));
       EXPECT_TRUE(state.value("modalText").toString().contains(QStringLiteral("No web browser could be opened.")))
           << state.value("modalText").toString().toStdString();
       // The informative text is the address itself, and it has to be selectable so the user can
       // copy it.
       EXPECT_EQ(state.value("modalInformative").toString(),
                 QStringLiteral("https://www.velm.com/support/appmgr_user_guides.html"));
       EXPECT_TRUE(state.value("modalInformativeSelectable").toBool());
       app.Must({{"cmd", "messageBox"}, {"button", "OK"}});
       // The box is gone (the catalogue's progress may be up by now, a box of another kind).
       const QJsonObject after = app.Must(Cmd("state"));
       // The check is that this box's text is gone, not that no box of any kind is open.
       EXPECT_FALSE(after.value("modalText").toString().contains(QStringLiteral("No web browser")))
           << after.value("modal").toString().toStdString();
     }},
    {"SignInRepliesPastTheirBoundsAreRefusedAndSaidSo", NoPrepare, {},
     [](Root& root, App& app) {
       auto reply = [](const QString& field, qsizetype length) {
         // A reply that is valid apart from the field the case inflates.
         QJsonObject body{{"api_version", 1}, {"session", "s"}, {"user_id", 7}, {"name", "Mock Developer"},
                          {"channel", "release"}};
         body[field] = QString(length, u'x');
         // times 1: only the next sign-in gets this reply.
         return QJsonObject{{"kind", "reply"}, {"status", 200}, {"body", body}, {"times", 1}};
       };
       const struct {
         const char* what;
         QJsonObject fault;
         const char* message;
       } cases[] = {
           {"a session of 1,025 characters", reply("session", 1025),
            "The sign-in service sent a reply that could not be read. Please contact support. (-13)"},
           {"a reply past 64 KiB", reply("padding", 65 * 1024),
            "The sign-in service sent a reply larger than 64 KiB, which was not taken. Please contact support. (-13)"},
       };
       for (const auto& c : cases) {
         SCOPED_TRACE(c.what);
         ASSERT_TRUE(Mock()->SetFault("login", QJsonDocument(c.fault).toJson(QJsonDocument::Compact).toStdString()));
         // Each refusal shows its message; the answer's message is compared exactly.
         const QJsonObject answer = app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
         EXPECT_EQ(answer.value("message").toString().toStdString(), c.message);
         EXPECT_TRUE(app.Must(Cmd("state")).value("signInDialog").toBool());
         // A refused reply's session must not be stored.
         EXPECT_TRUE(root.Get("Session").toString().isEmpty()) << "a refused reply's session was kept";
       }
       // The next sign-in, answered as usual, goes through.
       app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
       app.Must({{"cmd", "overlay"}, {"text", ""}});
     }},
    {"ACataloguePast16MiBIsRefusedNamingTheBound", NoPrepare, {},
     [](Root&, App& app) {
       // 17 × 1024 × 1024 characters of padding put the reply past the 16 MiB bound.
       const QJsonObject body{{"api_version", 1}, {"products", QJsonArray()},
                              {"padding", QString(17 * 1024 * 1024, u'x')}};
       ASSERT_TRUE(Mock()->SetFault(
           "products", QJsonDocument(QJsonObject{{"kind", "reply"}, {"status", 200}, {"body", body}})
                           .toJson(QJsonDocument::Compact)
                           .toStdString()));
       app.SignIn(false);
       app.Must({{"cmd", "overlay"},
                 {"text", "The service sent a catalogue larger than 16 MiB, which was not taken. Retrying..."}});
       // The catalogue must not count as loaded after the refusal.
       EXPECT_FALSE(app.Must(Cmd("state")).value("catalogueLoaded").toBool());
       ASSERT_TRUE(Mock()->ClearFaults());
       // With the fault cleared, the refresh loads the catalogue.
       app.Must(Cmd("refresh"));
       app.Must({{"cmd", "overlay"}, {"text", ""}});
     }},
    {"ACatalogueEntryWithABadInstallerSizeDropsOnlyItself",
     [](Root& root) {
       root.UseMock(true);
       // A negative size breaks only this one entry.
       ASSERT_TRUE(Mock()->SetCatalogue(
           MainCatalogueWith("Velm Sovenn 2024", [](QJsonObject& entry) { entry["mac_size"] = -5; })));
     },
     {},
     [](Root& root, App& app) {
       app.SignIn(false);
       QJsonObject state;
       EXPECT_TRUE(WaitFor([&] {
         state = app.Must(Cmd("state"));
         return state.value("catalogueLoaded").toBool();
       }));
       const QJsonArray products =
           QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue())))
               .object()["products"]
               .toArray();
       // place ends as the entry's index from 0. The log numbers entries from 1, so the third
       // entry has place 2 and is logged as "entry 3".
       qsizetype place = 0;
       while (place < products.size() && products[place].toObject()["name"].toString() != "Velm Sovenn 2024") ++place;
       // Only the one entry is dropped. Its neighbours stay.
       EXPECT_EQ(state.value("catalogue").toInt(), products.size() - 1);
       EXPECT_NE(root.ReadLog().find("Products API entry " + std::to_string(place + 1) + " was not taken."),
                 std::string::npos);
       ASSERT_TRUE(Mock()->SetCatalogue(VelmTest::ReadFile(MainCatalogue())));
     }},
    {"SigningInAgainWhileTheServiceDoesNotAnswerSendsANewRequestAtOnce", NoPrepare, {},
     [](Root&, App& app) {
       // times 1: only the first sign-in request stalls.
       ASSERT_TRUE(Mock()->SetFault("login", R"({"kind":"stall","times":1})"));
       ASSERT_TRUE(WaitFor([&] { return app.Must(Cmd("state")).value("signInDialog").toBool(); }));
       // The first press waits for a reply that does not come; the command stops waiting.
       EXPECT_FALSE(app.Run({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}, {"limit_ms", 1000}})
                        .value("ok")
                        .toBool());
       ASSERT_TRUE(WaitFor([] { return RequestCount("/api/login") == 1u; }));
       // Pressed again, a new request is answered and signs in: the first one's deadline
       // and its "did not answer" are not waited for.
       const QJsonObject again = app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
       EXPECT_EQ(again.value("message").toString().toStdString(), "");
       // Exactly two login requests: the stalled one and the new one.
       EXPECT_EQ(RequestCount("/api/login"), 2u);
       EXPECT_FALSE(app.Must(Cmd("state")).value("signInDialog").toBool());
     }},
    {"A404AtSignInShowsAMessage", NoPrepare, {},
     [](Root&, App& app) {
       // With no times, every sign-in gets the 404.
       ASSERT_TRUE(Mock()->SetFault("login", R"({"kind":"status","status":404})"));
       const QJsonObject answer = app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
       EXPECT_EQ(answer.value("message").toString(), QStringLiteral("The sign-in service was not found (HTTP 404)."));
     }},
};

// -- one instance per session ---------------------------------------------------------

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search goes on one character past each match, so overlapping matches count: "aa" occurs 3
  // times in "aaaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(AMApplicationInstance, ASecondStartShowsTheRunningWindowAndEnds) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  Root root("second-start");
  root.UseMock(true);
  App first;
  // With the tray on, the quit event below hides the window rather than minimising it.
  ASSERT_TRUE(first.Start(root, {{"VELM_DRIVER_TRAY", "1"}}));
  first.SignIn(false);
  first.Must({{"cmd", "section"}, {"section", 2}});
  const QJsonObject closed = first.Must(Cmd("quitEvent"));  // into the tray
  ASSERT_FALSE(closed.value("visible").toBool());

  // The second start has to end by itself with status 0 within kExitSeconds.
  EXPECT_EQ(RunProgram(root, {}, kExitSeconds), 0);
  const QJsonObject shown = first.Must(Cmd("state"));
  EXPECT_TRUE(shown.value("visible").toBool()) << "the running one was not asked to show its window";
  const std::string log = root.ReadLog();
  // One "Starting build" in the log: the second start never got as far as running an application
  // of its own.
  EXPECT_EQ(Occurrences(log, "Starting build: "), 1u) << "a second application started";
  EXPECT_EQ(Occurrences(log, "Another start of the application asked for the window."), 1u);

  // The first still ends as usual, and a start after it runs.
  first.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  EXPECT_EQ(first.WaitExit(), 0);
  App next;
  // Once the first one has exited, a fresh start must run normally.
  ASSERT_TRUE(next.Start(root));
  EXPECT_TRUE(next.Must(Cmd("state")).value("window").toBool());
}

TEST(AMApplicationInstance, AKilledInstanceLeavesNoLockThatBlocksTheNextStart) {
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  Root root("killed-instance");
  root.UseMock(true);
  {
    App killed;
    ASSERT_TRUE(killed.Start(root));
    killed.SignIn(false);
    // Kill gives the process no chance to remove its files.
    killed.Kill();
  }
  // Its lock and socket files stay behind.
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root.Path() + "/runtime/VelmAppManager.lock")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root.Path() + "/runtime/VelmAppManager.socket")));

  App next;
  // The leftover lock must not block a new start.
  ASSERT_TRUE(next.Start(root)) << "the stale lock blocked the start";
  const QJsonObject state = next.Must({{"cmd", "section"}, {"section", 2}});
  EXPECT_TRUE(state.value("window").toBool());
  EXPECT_FALSE(state.value("signInDialog").toBool());
  // The new holder answers on the socket the killed one left.
  EXPECT_EQ(RunProgram(root, {}, kExitSeconds), 0);
  EXPECT_NE(root.ReadLog().find("Another start of the application asked for the window."), std::string::npos);
}

class AMApplicationLaunch : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(AMApplicationLaunch, Case) {
  // Each case gets a new root named after it and the mock with no faults and no recorded requests,
  // so request counts start at 0.
  const LaunchCase& c = GetParam();
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  ASSERT_TRUE(Mock()->ClearRequests());
  Root root(c.name);
  // prepare runs before the start, so settings and faults are in place when the application first
  // reads them.
  c.prepare(root);
  App app;
  // Only env and args differ between starts; everything else is the same.
  ASSERT_TRUE(app.Start(root, c.env, c.args));
  c.run(root, app);
}

// Each case is named by its name field. gtest accepts only letters, digits and underscores in
// these names, which every case name here keeps to.
INSTANTIATE_TEST_SUITE_P(Cases, AMApplicationLaunch, ::testing::ValuesIn(kLaunchCases),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

}  // namespace
