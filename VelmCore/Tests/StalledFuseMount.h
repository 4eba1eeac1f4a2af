#pragma once
// Test helper: a tiny FUSE file system, served over /dev/fuse by a child process, that holds
// one empty file ("held") at its root and, once stalled, stops answering the attribute
// requests of that file, as a stalled network or FUSE mount does. The requests it stalls are
// counted. Its end kills the child, which aborts the connection (every request waiting on
// it fails at once), and detaches the mount: bounded whatever was asked of the file system.
// The test process never looks into the mount itself: only the processes it forks do.
//
//     StalledFuseMount mount(folder);
//     if (mount.NotPermitted()) GTEST_SKIP() << mount.Failure();
//     ASSERT_TRUE(mount.Mounted()) << mount.Failure();
//     ... a process opens mount.FilePath() ...
//     mount.Stall();
//     ... EXPECT_EQ(mount.StalledRequests(), 0) ...
//
// Threads: the test's. The child serves the requests alone; what it tells the test lives in
// memory shared with it.
#include <fcntl.h>
#include <linux/fuse.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace VelmTest {

class StalledFuseMount {
 public:
  // Mounts the file system on folder (made here), served by a new child process.
  explicit StalledFuseMount(std::string folder) : fFolder(std::move(folder)), fBuffer(kBufferSize) {
    if (::geteuid() != 0) {
      fFailure = "mounting a FUSE file system needs root";
      fNotPermitted = true;
      return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      fFailure = "no /dev/fuse: " + std::string(std::strerror(errno));
      fNotPermitted = true;
      return;
    }
    if (::mkdir(fFolder.c_str(), 0755) != 0 && errno != EEXIST) {
      fFailure = "cannot make " + fFolder;
      return;
    }
    void* shared = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
      fFailure = "no shared memory";
      return;
    }
    fShared = new (shared) Shared();
    fServer = ::fork();
    if (fServer == 0) Serve();
    if (fServer < 0) {
      fFailure = "cannot fork the file system's server";
      return;
    }
    // The child says whether it mounted (0, or what mount said) within the bound.
    for (auto end = Clock::now() + kBound; fShared->mounted.load() == kNotYet && Clock::now() < end;)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int mounted = fShared->mounted.load();
    if (mounted != 0)
      fFailure = mounted == kNotYet ? "the file system's server did not start"
                                    : "mount of a FUSE file system refused: " + std::string(std::strerror(mounted));
    // No such file system, or not for this process (a container, a missing capability).
    fNotPermitted = mounted == EPERM || mounted == EACCES || mounted == ENODEV || mounted == ENOENT;
  }
  ~StalledFuseMount() { End(); }
  StalledFuseMount(const StalledFuseMount&) = delete;
  StalledFuseMount& operator=(const StalledFuseMount&) = delete;

  bool Mounted() const { return fFailure.empty(); }
  // Why it is not mounted; and whether because this system does not permit it (rather than a
  // fault of the file system's server).
  const std::string& Failure() const { return fFailure; }
  bool NotPermitted() const { return fNotPermitted; }
  std::string FilePath() const { return fFolder + "/held"; }

  // The file's attribute requests are left unanswered from now on.
  void Stall() {
    if (fShared != nullptr) fShared->stalled.store(true);
  }
  // The file's attribute requests left unanswered so far.
  int StalledRequests() const { return fShared != nullptr ? fShared->waiting.load() : 0; }

  // Kills the server (its end aborts the connection: whatever waits on the file system fails),
  // detaches the mount and reaps the server within the bound.
  void End() {
    if (fServer > 0) {
      ::kill(fServer, SIGKILL);
      for (auto end = Clock::now() + kBound; Clock::now() < end;) {
        const pid_t reaped = ::waitpid(fServer, nullptr, WNOHANG);
        if (reaped == fServer || (reaped < 0 && errno != EINTR)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      fServer = -1;
    }
    if (fShared != nullptr) {
      if (fShared->mounted.load() == 0) ::umount2(fFolder.c_str(), MNT_DETACH);
      fShared->~Shared();
      ::munmap(fShared, sizeof(Shared));
      fShared = nullptr;
      ::rmdir(fFolder.c_str());
    }
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kBound = std::chrono::seconds(20);
  static constexpr int kNotYet = -1;
  static constexpr uint64_t kFile = 2;  // the node of "held"; the root is FUSE_ROOT_ID
  // Room for the largest request the kernel may send with the largest write this system
  // takes (4 KiB): at least FUSE_MIN_READ_BUFFER.
  static constexpr size_t kBufferSize = 64 << 10;

  struct Shared {
    std::atomic<int> mounted{kNotYet};
    std::atomic<bool> stalled{false};
    std::atomic<int> waiting{0};
  };

  // The child: mounts over a /dev/fuse descriptor of its own and serves requests until killed
  // (or the mount is gone). It holds no other descriptor, so that its death is the connection's.
  [[noreturn]] void Serve() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close_range(0, ~0U, 0);
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
      fShared->mounted.store(errno);
      ::_exit(1);
    }
    char options[128];
    std::snprintf(options, sizeof options, "fd=%d,rootmode=%o,user_id=0,group_id=0,allow_other", device,
                  static_cast<unsigned>(S_IFDIR));
    if (::mount("velm-stalled", fFolder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options) != 0) {
      fShared->mounted.store(errno);
      ::_exit(1);
    }
    fShared->mounted.store(0);
    for (;;) {
      const ssize_t length = ::read(device, fBuffer.data(), fBuffer.size());
      if (length < 0 && (errno == EINTR || errno == ENOENT || errno == EAGAIN)) continue;
      if (length < static_cast<ssize_t>(sizeof(fuse_in_header))) ::_exit(0);
      Answer(device, *reinterpret_cast<const fuse_in_header*>(fBuffer.data()));
    }
  }

  static fuse_attr AttrOf(uint64_t node) {
    fuse_attr attr{};
    attr.ino = node;
    attr.mode = node == kFile ? (S_IFREG | 0644) : (S_IFDIR | 0755);
    attr.nlink = node == kFile ? 1 : 2;
    attr.blksize = 4096;
    return attr;
  }

  // Writes the reply to the request: its header, then body (of size bytes) unless error.
  static void Reply(int device, const fuse_in_header& in, int error, const void* body, size_t size) {
    char out[sizeof(fuse_out_header) + sizeof(fuse_init_out) + sizeof(fuse_entry_out)] = {};
    if (error != 0) size = 0;
    fuse_out_header header{static_cast<uint32_t>(sizeof header + size), -error, in.unique};
    std::memcpy(out, &header, sizeof header);
    if (size > 0) std::memcpy(out + sizeof header, body, size);
    if (::write(device, out, header.len) < 0) {
      // The request was interrupted meanwhile: nobody waits for the reply.
    }
  }

  void Answer(int device, const fuse_in_header& in) {
    const char* body = fBuffer.data() + sizeof(fuse_in_header);
    switch (in.opcode) {
      case FUSE_INIT: {
        const auto* asked = reinterpret_cast<const fuse_init_in*>(body);
        fuse_init_out init{};
        init.major = FUSE_KERNEL_VERSION;
        init.minor = FUSE_KERNEL_MINOR_VERSION;
        init.max_readahead = asked->max_readahead;
        init.max_background = 16;
        init.congestion_threshold = 12;
        init.max_write = 4096;
        init.time_gran = 1;
        Reply(device, in, 0, &init, sizeof init);
        return;
      }
      case FUSE_LOOKUP: {
        // Never cached (entry_valid and attr_valid 0): the kernel asks every time.
        if (in.nodeid != FUSE_ROOT_ID || std::strcmp(body, "held") != 0) return Reply(device, in, ENOENT, nullptr, 0);
        fuse_entry_out entry{};
        entry.nodeid = kFile;
        entry.generation = 1;
        entry.attr = AttrOf(kFile);
        return Reply(device, in, 0, &entry, sizeof entry);
      }
      case FUSE_GETATTR: {
        if (in.nodeid == kFile && fShared->stalled.load()) {
          fShared->waiting.fetch_add(1);  // never answered
          return;
        }
        fuse_attr_out attr{};
        attr.attr = AttrOf(in.nodeid);
        return Reply(device, in, 0, &attr, sizeof attr);
      }
      case FUSE_OPEN:
      case FUSE_OPENDIR: {
        fuse_open_out open{};
        open.fh = 1;
        return Reply(device, in, 0, &open, sizeof open);
      }
      case FUSE_FLUSH:
      case FUSE_RELEASE:
      case FUSE_RELEASEDIR:
        return Reply(device, in, 0, nullptr, 0);
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT:
        return;  // no reply is expected
      default:
        return Reply(device, in, ENOSYS, nullptr, 0);
    }
  }

  std::string fFolder;
  std::vector<char> fBuffer;  // the child's, made before it starts
  std::string fFailure;
  bool fNotPermitted = false;
  Shared* fShared = nullptr;
  pid_t fServer = -1;
};

}  // namespace VelmTest
