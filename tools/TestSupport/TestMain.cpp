#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "TestRoot.h"

#if defined(__SANITIZE_THREAD__)
#define VELM_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELM_TEST_THREAD_SANITIZER 1
#endif
#endif

namespace {

#ifdef VELM_TEST_THREAD_SANITIZER
// The thread sanitizer's reports of the processes the tests start (the application driver,
// the program of the bundle, the probes, and what they start in turn): they inherit a log
// path below the root, and the reports written there since the last look fail the test that
// was running, whether the process ended or was killed. The folder is read once a test has
// ended and once all have.
class ChildReports : public ::testing::EmptyTestEventListener {
 public:
  static std::string Folder() { return VelmTest::TestRoot() + "/tsan-children"; }

  // Points the processes started from now on at the folder.
  static void Install() {
    VelmTest::MakeDirs(Folder());
    const char* options = std::getenv("TSAN_OPTIONS");
    std::string value = options != nullptr && *options != '\0' ? std::string(options) + ":" : std::string();
    value += "log_path=" + Folder() + "/report";
    ::setenv("TSAN_OPTIONS", value.c_str(), 1);
  }

  // The reports written since the last call, whole.
  std::string Unseen() {
    std::string found;
    DIR* folder = ::opendir(Folder().c_str());
    if (folder == nullptr) return found;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name.rfind("report.", 0) != 0) continue;
      const std::string text = VelmTest::ReadFile(Folder() + "/" + name);
      size_t& seen = fSeen[name];
      if (text.size() <= seen) continue;
      const std::string added = text.substr(seen);
      seen = text.size();
      if (added.find("WARNING: ThreadSanitizer:") != std::string::npos) found += "--- " + name + "\n" + added;
    }
    ::closedir(folder);
    return found;
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::string reports = Unseen();
    if (!reports.empty()) ADD_FAILURE() << "a process this test started reported a race:\n" << reports;
  }

 private:
  std::map<std::string, size_t> fSeen;  // bytes of each file already read
};
#endif

}  // namespace

int main(int argc, char** argv) {
  VelmTest::SetUpTestRoot();
  ::testing::InitGoogleTest(&argc, argv);
#ifdef VELM_TEST_THREAD_SANITIZER
  ChildReports::Install();
  auto* reports = new ChildReports;  // the listeners' list owns it
  ::testing::UnitTest::GetInstance()->listeners().Append(reports);
#endif
  int result = RUN_ALL_TESTS();
#ifdef VELM_TEST_THREAD_SANITIZER
  const std::string late = reports->Unseen();
  if (!late.empty()) {
    std::fprintf(stderr, "a process the tests started reported a race after they ended:\n%s", late.c_str());
    result = 1;
  }
#endif
  VelmTest::TearDownTestRoot();
  return result;
}
