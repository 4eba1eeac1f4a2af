// Where the icon decoder meets the application, run whole against the mock cloud service: a
// signal to the application's process group while icons decode, a decoder that cannot run, an
// ordinary 16-bit picture on every processor and where no thread can be started, and the
// application killed while a decoder never answers. Only a picture's own fault is kept as its
// verdict: each icon shows at the next start, and no decoder outlives the application.
#include <gtest/gtest.h>

#include <signal.h>

#include <QJsonArray>

#include <cstdio>
#include <set>

#include "../Tests/CraftedIcons.h"
#include "../Tests/DeepIcons.h"
#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

// The longest wait for every row's icon: the sanitised application on a loaded machine.
constexpr double kIconsSeconds = 120;

// The decoder beside the driver.
std::string DriverDecoder() {
  const std::string driver = VELM_APPMGR_DRIVER;
  return driver.substr(0, driver.rfind('/')) + "/VelmIconDecoder";
}

// A program of shell text in the test's own folder.
std::string Script(const std::string& name, const std::string& body) {
  const std::string folder = VelmTest::TestRoot() + "/decoder-scripts";
  VelmTest::MakeDirs(folder);
  const std::string path = folder + "/" + name;
  VelmTest::WriteFile(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0700);
  return path;
}

// A row of Available: a desktop product, neither hidden nor a prerelease.
bool ShownOnAvailable(const QJsonObject& entry) {
  return entry[QStringLiteral("product_type")].toString() == QStringLiteral("photo-editor") &&
         !entry[QStringLiteral("ignore")].toBool() && !entry[QStringLiteral("prerelease")].toBool();
}

// Serves the mock's catalogue with the first count rows of Available given the picture as
// their icon, each at an address of its own ("icons/<name>-<n><extension>"); the addresses.
std::set<std::string> ServeIcons(const std::string& name, const std::string& extension, const QByteArray& picture,
                                 size_t count) {
  const std::string served = VelmTest::TestRoot() + "/mock-cloud/files/icons/";
  VelmTest::MakeDirs(served);
  QJsonObject catalogue =
      QJsonDocument::fromJson(QByteArray::fromStdString(VelmTest::ReadFile(MainCatalogue()))).object();
  QJsonArray products;
  size_t given = 0;
  std::set<std::string> paths;
  for (QJsonValue value : catalogue[QStringLiteral("products")].toArray()) {
    QJsonObject entry = value.toObject();
    if (ShownOnAvailable(entry) && given < count) {
      const std::string file = name + "-" + std::to_string(given++) + extension;
      VelmTest::WriteFile(served + file, picture.toStdString());
      entry[QStringLiteral("icon")] = QString::fromStdString("icons/" + file);
      paths.insert("/files/icons/" + file);
    }
    products.append(entry);
  }
  EXPECT_EQ(given, count);
  catalogue[QStringLiteral("products")] = products;
  EXPECT_TRUE(Mock()->SetCatalogue(QJsonDocument(catalogue).toJson().toStdString()));
  return paths;
}

// Starts the application in root on Available, signed in first when asked.
void StartOnAvailable(App& app, const Root& root, bool signIn, std::map<std::string, std::string> env = {}) {
  ASSERT_TRUE(app.Start(root, std::move(env)));
  if (signIn) app.SignIn(false);
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
}

// Whether every row of Available shows its icon within kIconsSeconds; the rows without one
// go to missing.
bool EveryRowShowsItsIcon(App& app, std::string* missing = nullptr) {
  QJsonArray rows;
  const bool all = WaitFor(
      [&] {
        rows = app.Must({{"cmd", "rows"}}).value("rows").toArray();
        if (rows.isEmpty()) return false;
        for (const QJsonValue& row : rows)
          if (!row[QStringLiteral("icon")].toBool()) return false;
        return true;
      },
      kIconsSeconds);
  if (missing) {
    for (const QJsonValue& row : rows)
      if (!row[QStringLiteral("icon")].toBool()) *missing += row[QStringLiteral("name")].toString().toStdString() + "\n";
  }
  return all;
}

// Whether every address was asked for.
bool AllAskedFor(const std::set<std::string>& paths) {
  for (const std::string& path : paths)
    if (RequestCount(path) == 0) return false;
  return true;
}

// The icon addresses asked for.
size_t IconAddressesAskedFor() {
  std::set<std::string> paths;
  for (const auto& request : Mock()->Requests())
    if (request.path.rfind("/files/icons/", 0) == 0) paths.insert(request.path);
  return paths.size();
}

void ExitAndWait(App& app, const Root& root) {
  ASSERT_TRUE(app.Send({{"cmd", "action"}, {"name", "mExitAction"}}));
  ASSERT_EQ(app.WaitExit(), 0) << root.ReadLog();
}

// A field of /proc/<pid>/stat after the command's name (3 is the state), as a number.
long long StatField(pid_t pid, int field) {
  const std::string stat = VelmTest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string value;
  for (int i = 3; i <= field && fields >> value; ++i) {
  }
  return std::atoll(value.c_str());
}

// The children of pid.
std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> children;
  for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t child = name.toInt(&number);
    if (number && StatField(child, 4) == pid) children.push_back(child);
  }
  return children;
}

// A decoder of the application's at work on its picture: past its checks, with 100 ms of
// processor time spent; 0 when none is.
pid_t DecoderAtWork(pid_t app) {
  for (const pid_t child : Children(app)) {
    if (VelmTest::ReadFile("/proc/" + std::to_string(child) + "/comm") != "VelmIconDecoder\n") continue;
    const long long ticks = StatField(child, 14) + StatField(child, 15);  // user and system
    if (ticks * 1000 / ::sysconf(_SC_CLK_TCK) >= 100) return child;
  }
  return 0;
}

// What a terminal's Ctrl+C or a session's end does: the signal to every process of the
// application's process group. (That group is this test's too: only the processes that descend
// from the application are signalled.)
void SignalTheApplicationsGroup(pid_t app, int signal) {
  const long long group = StatField(app, 5);
  std::vector<pid_t> members = {app};
  for (size_t i = 0; i < members.size(); ++i) {
    for (const pid_t child : Children(members[i])) members.push_back(child);
  }
  for (const pid_t member : members) {
    if (StatField(member, 5) == group) ::kill(member, signal);
  }
}

class AMApplicationDecoder : public MockReset<::testing::Test> {};

// Eight rows whose icons are valid progressive JPEGs of about half a second of processor time
// each: SIGINT to the application's group while one is decoded ends the application as it
// should and never reaches the decoder, which sits in a group of its own; nothing is refused,
// and the next start shows every icon.
TEST_F(AMApplicationDecoder, ASignalToTheApplicationsGroupWhileIconsDecodeLeavesEveryIconForTheNextStart) {
  const std::set<std::string> paths = ServeIcons("slow", ".jpg", CraftedIcons::ManyScansJpeg(64 << 10), 8);
  ASSERT_TRUE(Mock()->ClearRequests());
  Root root("decoder-group-signal");
  root.UseMock(true);
  {
    App app;
    StartOnAvailable(app, root, true);
    pid_t decoder = 0;
    ASSERT_TRUE(WaitFor([&] { return (decoder = DecoderAtWork(app.Pid())) > 0; }, kIconsSeconds))
        << "no decoder was seen at work";
    EXPECT_GT(IconAddressesAskedFor(), 0u);
    EXPECT_NE(StatField(decoder, 5), StatField(app.Pid(), 5)) << "the decoder is in the application's group";
    SignalTheApplicationsGroup(app.Pid(), SIGINT);
    const int status = app.WaitExit();
    EXPECT_NE(status, -1) << "SIGINT did not end the application";
    const std::string log = root.ReadLog();
    EXPECT_EQ(log.find("Icon decoder " + std::to_string(decoder) + " ended by signal"), std::string::npos) << log;
    EXPECT_EQ(log.find("not taken"), std::string::npos) << log;
  }
  App app;
  StartOnAvailable(app, root, false);
  std::string missing;
  EXPECT_TRUE(EveryRowShowsItsIcon(app, &missing)) << "rows without their icon:\n" << missing << root.ReadLog();
  ExitAndWait(app, root);
}

// A decoder that cannot run (it crashes at its start) leaves every icon undecided, none
// refused; once the sound decoder is back, the next start shows every icon.
TEST_F(AMApplicationDecoder, ADecoderThatCannotRunRefusesNothingAndTheNextStartShowsEveryIcon) {
  const std::set<std::string> paths = ServeIcons("plain", ".png", DeepIcons::DeepPng(64), 4);
  const std::string runs = VelmTest::TestRoot() + "/crashing-decoder-runs";
  ::unlink(runs.c_str());
  const std::string crashing = Script("crashing", "echo run >> '" + runs + "'; kill -SEGV $$");
  ASSERT_TRUE(Mock()->ClearRequests());
  Root root("decoder-cannot-run");
  root.UseMock(true);
  {
    App app;
    StartOnAvailable(app, root, true, {{"VELM_DRIVER_ICON_DECODER", crashing}});
    // Every icon fetched and given to the decoder.
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::string all = VelmTest::ReadFile(runs);
          return AllAskedFor(paths) &&
                 std::count(all.begin(), all.end(), '\n') >= static_cast<long>(IconAddressesAskedFor());
        },
        kIconsSeconds))
        << root.ReadLog();
    EXPECT_EQ(root.ReadLog().find("not taken"), std::string::npos) << root.ReadLog();
    ExitAndWait(app, root);
  }
  App app;
  StartOnAvailable(app, root, false);
  std::string missing;
  EXPECT_TRUE(EveryRowShowsItsIcon(app, &missing)) << "rows without their icon:\n" << missing << root.ReadLog();
  ExitAndWait(app, root);
}

// Rows whose icons are PNGs of 16 bits a channel and 1,024 x 1,024 pixels (a few KB): each
// shows, decoded on every processor of this machine, and where the decoder can start no thread.
TEST_F(AMApplicationDecoder, A16BitPictureShowsOnEveryProcessorAndWithNoThreadToStart) {
  const std::set<std::string> paths = ServeIcons("deep", ".png", DeepIcons::DeepPng(1024), 4);
  const std::string threadless =
      Script("threadless", "exec '" VELM_NO_THREADS_EXEC "' '" + DriverDecoder() + "'");
  const struct {
    const char* what;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"every-processor", {}},
      {"no-thread", {{"VELM_DRIVER_ICON_DECODER", threadless}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Root root(std::string("decoder-deep-") + c.what);
    root.UseMock(true);
    App app;
    ASSERT_TRUE(Mock()->ClearRequests());
    StartOnAvailable(app, root, true, c.env);
    std::string missing;
    EXPECT_TRUE(EveryRowShowsItsIcon(app, &missing)) << "rows without their icon:\n" << missing << root.ReadLog();
    EXPECT_TRUE(AllAskedFor(paths));
    ExitAndWait(app, root);
  }
}

// Decoders that never answer, and the application killed (SIGKILL, as a crash or the OOM
// killer would end it): no decoder is left once it is gone.
TEST_F(AMApplicationDecoder, NoDecoderOutlivesTheApplicationKilledWhileDecodersHang) {
  const std::string pids = VelmTest::TestRoot() + "/hanging-decoders";
  ::unlink(pids.c_str());
  const std::string hanging = Script("hanging", "echo $$ >> '" + pids + "'; printf VIR1; exec sleep 600");
  const auto decoders = [&] {
    std::vector<pid_t> started;
    std::istringstream lines(VelmTest::ReadFile(pids));
    for (pid_t pid = 0; lines >> pid;) started.push_back(pid);
    return started;
  };
  Root root("decoder-killed");
  root.UseMock(true);
  App app;
  StartOnAvailable(app, root, true, {{"VELM_DRIVER_ICON_DECODER", hanging}});
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<pid_t> started = decoders();
        return started.size() >= 2 && Running(started[0]) && Running(started[1]);
      },
      kIconsSeconds))
      << "no two decoders ran at once";
  app.Kill();
  const bool gone = WaitFor(
      [&] {
        for (const pid_t pid : decoders())
          if (Running(pid)) return false;
        return true;
      },
      10);
  for (const pid_t pid : decoders()) {
    EXPECT_FALSE(Running(pid)) << "decoder " << pid << " outlived the application";
    if (Running(pid)) ::kill(pid, SIGKILL);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
