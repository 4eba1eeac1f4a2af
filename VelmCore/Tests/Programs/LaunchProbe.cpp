// A program the process tests lay out as a bundle and launch. It writes what it was
// given and what it knows about itself (its standard streams included) to
// $VELM_PROBE_DIR/<pid>.args, then waits until $VELM_PROBE_DIR/<pid>.go exists (at most
// 60 s) and exits.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <CoreFoundation/CFRef.h>

#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

std::string Text(CFStringRef s) { return s ? VelmUtilsCFStringToStdString(s) : "null"; }

}  // namespace

int main(int argc, char** argv) {
  VelmProcessInit();
  const char* dir = std::getenv("VELM_PROBE_DIR");
  if (dir == nullptr) return 2;
  const std::string base = std::string(dir) + "/" + std::to_string(::getpid());

  std::string report;
  for (int i = 1; i < argc; ++i) report += std::string("arg=") + argv[i] + "\n";
  const auto cmdline = CFRef<CFMutableArrayRef>::Adopt(VelmProcessGetCmdLineCopy());
  report += "cmdline=" + std::to_string(CFArrayGetCount(cmdline)) + "\n";
  report += "bcd=" + std::to_string(VelmProcessGetAppVersionBCD()) + "\n";
  report += "build=" + std::to_string(VelmProcessGetBuildNumber()) + "\n";
  report += "buildstring=" + Text(VelmProcessGetBuildString()) + "\n";
  report += std::string("sandboxed=") + (VelmProcessGetSandboxed() ? "1" : "0") + "\n";
  CFURLRef supportCopy = nullptr;
  VelmFileMgrGetFolderPathCopy(nullptr, 0, nullptr, &supportCopy);
  const auto support = CFRef<CFURLRef>::Adopt(supportCopy);
  report += "kind0=" + Text(support ? CFURLGetString(support) : nullptr) + "\n";
  report += "main=" + std::to_string(VelmProcessGetMainThreadID() != 0) + "\n";
  for (int fd = 0; fd <= 2; ++fd) {
    char target[4096] = {};
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    report += "fd" + std::to_string(fd) + "=" + (length > 0 ? std::string(target, static_cast<size_t>(length)) : "closed") + "\n";
  }

  {
    std::ofstream out(base + ".partial");
    out << report;
  }
  std::rename((base + ".partial").c_str(), (base + ".args").c_str());
  for (int i = 0; i < 6000 && ::access((base + ".go").c_str(), F_OK) != 0; ++i) ::usleep(10000);
  return 0;
}
