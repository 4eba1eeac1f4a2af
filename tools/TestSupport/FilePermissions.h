#pragma once
// Makes file permissions bind the calling thread even when the tests run as root: while an
// object lives, the thread's effective capabilities lack the ones that bypass file modes.
// Capabilities are per thread on Linux, so other threads keep theirs.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace VelmTest {

class FilePermissionsApply {
 public:
  FilePermissionsApply() {
    if (::syscall(SYS_capget, &fHeader, fSaved) != 0) return;
    __user_cap_data_struct lowered[2] = {fSaved[0], fSaved[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      lowered[cap / 32].effective &= ~(1u << (cap % 32));
    fLowered = ::syscall(SYS_capset, &fHeader, lowered) == 0;
  }
  ~FilePermissionsApply() {
    if (fLowered) ::syscall(SYS_capset, &fHeader, fSaved);
  }
  FilePermissionsApply(const FilePermissionsApply&) = delete;
  FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

 private:
  __user_cap_header_struct fHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct fSaved[2] = {};
  bool fLowered = false;
};

}  // namespace VelmTest
