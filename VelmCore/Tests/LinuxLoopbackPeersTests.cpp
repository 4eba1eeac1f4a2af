// Learning the user at the other end of a loopback TCP connection, with the kernel's socket
// diagnostics and with the socket tables only.
#include "LinuxLoopbackPeers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <pwd.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Base/CBaseStream.h"
#include "ReportingChild.h"
#include "ServerTestSupport.h"

namespace {

using namespace std::chrono_literals;

// An owned descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fFd(fd) {}
  Fd(Fd&& other) noexcept : fFd(std::exchange(other.fFd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fFd, other.fFd);
    return *this;
  }
  ~Fd() { Close(); }
  int Get() const { return fFd; }
  // Gives the descriptor up: it stays open until the process ends.
  int Release() { return std::exchange(fFd, -1); }
  void Close() {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
  }

 private:
  int fFd;
};

// A listening socket on 127.0.0.1.
class Loopback {
 public:
  Loopback() : fListener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fListener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fListener.Get(), 64) == 0 &&
        ::getsockname(fListener.Get(), reinterpret_cast<sockaddr*>(&address), &size) == 0)
      fPort = address.sin_port;
  }
  bool Listening() const { return fPort != 0; }

  // A client connected to the listener, or an empty holder.
  Fd Connect() const {
    Fd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = fPort;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) client.Close();
    return client;
  }
  // The next connection, accepted within 5 seconds, or an empty holder.
  Fd Accept() const {
    pollfd waiting{fListener.Get(), POLLIN, 0};
    if (::poll(&waiting, 1, 5000) != 1) return Fd();
    return Fd(::accept4(fListener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  Fd fListener;
  in_port_t fPort = 0;  // network order
};

// LinuxPeerUsersFromTables for one descriptor.
int PeerUserFromTables(int fd, unsigned* user) {
  int result = -1;
  LinuxPeerUsersFromTables(&fd, 1, &result, user);
  return result;
}

// A peer that has gone by the time it is accepted is known as gone without a read of the
// socket tables, unless only they can tell; LinuxPeerUser never reads them. One that left a
// request behind is told apart (EPIPE): the request is still to be read.
TEST(LinuxLoopbackPeers, PeersThatHaveGoneAreKnownWithoutReadingTheSocketTables) {
  struct Case {
    const char* name;
    std::function<void(Fd&)> leave;  // what the client does before it is accepted
    bool tablesWithoutDiagnostics;   // without the diagnostics only the socket tables can tell
    int gone;                        // what is said once it is known
  };
  const Case cases[] = {
      {"closed", [](Fd& client) { client.Close(); }, false, ENOTCONN},
      {"shut its sending side", [](Fd& client) { ::shutdown(client.Get(), SHUT_WR); }, false, ENOTCONN},
      {"reset",
       [](Fd& client) {
         const linger now{1, 0};
         ::setsockopt(client.Get(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
         client.Close();
       },
       false, ENOTCONN},
      {"sent a request, then closed",
       [](Fd& client) {
         const std::string request = "GET /status HTTP/1.1\r\n\r\n";
         ::send(client.Get(), request.data(), request.size(), MSG_NOSIGNAL);
         client.Close();
       },
       true, EPIPE},
  };
  Loopback loopback;
  ASSERT_TRUE(loopback.Listening());
  for (bool diagnostics : {true, false}) {
    const ServerTest::UseDiagnostics use(diagnostics);
    for (const Case& c : cases) {
      Fd client = loopback.Connect();
      ASSERT_GE(client.Get(), 0) << c.name;
      c.leave(client);
      Fd accepted = loopback.Accept();
      ASSERT_GE(accepted.Get(), 0) << c.name;
      const bool tables = !diagnostics && c.tablesWithoutDiagnostics;
      const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
      unsigned user = 12345;
      EXPECT_EQ(LinuxPeerUser(accepted.Get(), &user), tables ? EAGAIN : c.gone) << c.name << " " << diagnostics;
      EXPECT_EQ(LinuxLoopbackPeersTableReads(), readsBefore) << c.name << " " << diagnostics;
      EXPECT_EQ(PeerUserFromTables(accepted.Get(), &user), c.gone) << c.name << " " << diagnostics;
      EXPECT_EQ(LinuxLoopbackPeersTableReads() - readsBefore, tables ? 1ul : 0ul) << c.name << " " << diagnostics;
      EXPECT_EQ(user, 12345u) << c.name;
    }
  }
}

// A live peer is attributed to the owner of its socket: this process's user, and another
// user's process (as root); without the diagnostics by the socket tables only.
TEST(LinuxLoopbackPeers, LivePeersAreAttributedToTheirUser) {
  Loopback loopback;
  ASSERT_TRUE(loopback.Listening());
  const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
  VelmTest::ReportingChild other(
      [&] {
        // The connection stays open until the child is killed.
        return nobody != nullptr && ServerTest::BecomeUser(*nobody) && loopback.Connect().Release() >= 0;
      },
      true);
  Fd fromOther = other.Succeeded() ? loopback.Accept() : Fd();
  struct Peer {
    const char* name;
    int fd;
    unsigned user;
  };
  Fd client = loopback.Connect();
  ASSERT_GE(client.Get(), 0);
  Fd accepted = loopback.Accept();
  ASSERT_GE(accepted.Get(), 0);
  std::vector<Peer> peers = {{"this user", accepted.Get(), static_cast<unsigned>(::geteuid())}};
  if (nobody != nullptr) {
    ASSERT_TRUE(other.Succeeded());
    ASSERT_GE(fromOther.Get(), 0);
    peers.push_back({"nobody", fromOther.Get(), static_cast<unsigned>(nobody->pw_uid)});
  }
  for (bool diagnostics : {true, false}) {
    const ServerTest::UseDiagnostics use(diagnostics);
    for (const Peer& peer : peers) {
      const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
      unsigned user = 12345;
      EXPECT_EQ(LinuxPeerUser(peer.fd, &user), diagnostics ? 0 : EAGAIN) << peer.name << " " << diagnostics;
      if (diagnostics) {
        EXPECT_EQ(user, peer.user) << peer.name;
      }
      EXPECT_EQ(LinuxLoopbackPeersTableReads(), readsBefore) << peer.name << " " << diagnostics;
      user = 12345;
      EXPECT_EQ(PeerUserFromTables(peer.fd, &user), 0) << peer.name << " " << diagnostics;
      EXPECT_EQ(user, peer.user) << peer.name << " " << diagnostics;
    }
  }
}

// One read of the socket tables serves many peers.
TEST(LinuxLoopbackPeers, OneReadOfTheSocketTablesServesManyPeers) {
  constexpr size_t kLive = 20;
  Loopback loopback;
  ASSERT_TRUE(loopback.Listening());
  const ServerTest::UseDiagnostics use(false);
  std::vector<Fd> clients, accepted;
  for (size_t i = 0; i < kLive; ++i) {
    clients.push_back(loopback.Connect());
    ASSERT_GE(clients.back().Get(), 0) << i;
    accepted.push_back(loopback.Accept());
    ASSERT_GE(accepted.back().Get(), 0) << i;
  }
  // And one that sent a request and closed: held by no process, its request still to be read.
  ASSERT_TRUE(::send(clients[0].Get(), "GET", 3, MSG_NOSIGNAL) == 3);
  clients[0].Close();
  std::vector<int> descriptors;
  for (const Fd& fd : accepted) descriptors.push_back(fd.Get());
  std::vector<int> results(kLive, -1);
  std::vector<unsigned> users(kLive, 12345);
  const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
  LinuxPeerUsersFromTables(descriptors.data(), kLive, results.data(), users.data());
  EXPECT_EQ(LinuxLoopbackPeersTableReads() - readsBefore, 1ul);  // tcp only: every socket was there
  EXPECT_EQ(results[0], EPIPE);
  for (size_t i = 1; i < kLive; ++i) {
    EXPECT_EQ(results[i], 0) << i;
    EXPECT_EQ(users[i], ::geteuid()) << i;
  }
}

}  // namespace

namespace {

// The inode number of a socket.
unsigned long InodeOf(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? static_cast<unsigned long>(info.st_ino) : 0;
}

// Opens count descriptors of /dev/null: true when all were opened.
bool HoldDescriptors(size_t count) {
  const rlimit room{count + 64, count + 64};
  if (::setrlimit(RLIMIT_NOFILE, &room) != 0) return false;
  for (size_t i = 0; i < count; ++i)
    if (::open("/dev/null", O_RDONLY) < 0) return false;
  return true;
}

// Becomes the user as a process the user started would be: its /proc folder is the user's
// (a change of user makes it the superuser's until the process says otherwise).
bool BecomeOrdinaryUser(const passwd& user) {
  return ServerTest::BecomeUser(user) && ::prctl(PR_SET_DUMPABLE, 1) == 0;
}

}  // namespace

// The search for the process that holds two sockets costs the same whatever the user's
// processes hold: a small process is found among large ones, and so is a large one whose
// sockets are its newest descriptors (the claim's own, which end its first run of open
// numbers), while sockets held only among more descriptors than the bound reaches are not
// searched for beyond it.
TEST(LinuxLoopbackPeers, TheSearchForASocketsHolderIsBoundedWhateverTheUserHolds) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold the descriptors as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr size_t kLarge = 4;        // processes of the user holding many descriptors
  constexpr size_t kHeld = 18000;     // descriptors each of them holds (the hard limit here is 20000)
  constexpr unsigned long kBound = 8192;
  static_assert(kLarge * kHeld > kBound, "a whole look would read more than the bound");
  enum class Place { kSmall, kNewest, kAmong };  // where the holder keeps the sockets
  struct Case {
    const char* name;
    Place place;
    int found;
  };
  const Case cases[] = {
      {"a small process among large ones", Place::kSmall, 0},
      {"a large process, the sockets its newest descriptors", Place::kNewest, 0},
      {"a large process, the sockets among its descriptors", Place::kAmong, E2BIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const unsigned long first = InodeOf(pair[0]), second = InodeOf(pair[1]);
    std::vector<std::unique_ptr<VelmTest::ReportingChild>> children;
    // The holder is the oldest of the user's processes: the search looks at the newest first.
    children.push_back(std::make_unique<VelmTest::ReportingChild>(
        [&] {
          // The user's first, so that this user's search alone ever looks at what it holds.
          if (!BecomeOrdinaryUser(*nobody)) return false;
          if (c.place == Place::kSmall) return true;
          // The pair moves behind the descriptors the process holds, or into two of their
          // numbers halfway.
          if (!HoldDescriptors(kHeld)) return false;
          const int from = c.place == Place::kAmong ? static_cast<int>(kHeld / 2) : 0;
          if (c.place == Place::kAmong && (::close(from) != 0 || ::close(from + 1) != 0)) return false;
          const int a = ::fcntl(pair[0], F_DUPFD, from), b = ::fcntl(pair[1], F_DUPFD, from);
          ::close(pair[0]);
          ::close(pair[1]);
          return a >= 0 && b >= 0;
        },
        true));
    for (size_t i = 0; i < kLarge; ++i)
      children.push_back(std::make_unique<VelmTest::ReportingChild>(
          [&] {
            ::close(pair[0]);
            ::close(pair[1]);
            return BecomeOrdinaryUser(*nobody) && HoldDescriptors(kHeld);
          },
          true));
    ::close(pair[0]);
    ::close(pair[1]);
    for (const auto& child : children) ASSERT_TRUE(child->Succeeded());
    for (bool counts : {true, false}) {
      SCOPED_TRACE(counts ? "with descriptor counts" : "without");
      LinuxLoopbackPeersUseDescriptorCounts(counts);
      const unsigned long before = LinuxLoopbackPeersHolderLookups();
      EXPECT_EQ(LinuxFindSocketsHolder(nobody->pw_uid, first, second), c.found);
      const unsigned long taken = LinuxLoopbackPeersHolderLookups() - before;
      EXPECT_GT(taken, 0ul);
      EXPECT_LE(taken, kBound);
      EXPECT_FALSE(LinuxProcessHoldsSockets(nobody->pw_uid, first, 0));
    }
    LinuxLoopbackPeersUseDescriptorCounts(true);
  }
}

namespace {

// In a child just forked from parent: killed when parent ends, or ended now when parent ended
// before this call (it would otherwise wait for ever, holding the test's output open).
void DieWithParent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(0);
}

// Starts count processes of the user that hold nothing ("sleep infinity", spawned: a fork of
// this sanitised process each takes a second on a loaded machine), in the process group of one
// process of the user that starts them; the whole group is killed when the test ends.
class OtherUsersProcesses {
 public:
  OtherUsersProcesses(uid_t user, size_t count)
      : fParent(
            [=] {
              if (::setpgid(0, 0) != 0) return false;
              if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) return false;
              posix_spawn_file_actions_t actions;
              if (::posix_spawn_file_actions_init(&actions) != 0) return false;
              ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
              ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
              ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
              ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
              char program[] = "/bin/sleep", forever[] = "infinity";
              char* argv[] = {program, forever, nullptr};
              char* noEnvironment[] = {nullptr};
              bool started = true;
              for (size_t i = 0; i < count && started; ++i) {
                pid_t child = 0;
                started = ::posix_spawn(&child, program, &actions, nullptr, argv, noEnvironment) == 0;
              }
              ::posix_spawn_file_actions_destroy(&actions);
              return started;
            },
            true) {}
  ~OtherUsersProcesses() {
    if (fParent.Pid() > 0) ::kill(-fParent.Pid(), SIGKILL);
  }
  OtherUsersProcesses(const OtherUsersProcesses&) = delete;
  OtherUsersProcesses& operator=(const OtherUsersProcesses&) = delete;
  bool Started() const { return fParent.Succeeded(); }

 private:
  VelmTest::ReportingChild fParent;
};

// The last process number handed out in this pid namespace, or 0.
unsigned long LastPid() {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("/proc/loadavg", "re"), std::fclose);
  unsigned long last = 0;
  return file && std::fscanf(file.get(), "%*s %*s %*s %*s %lu", &last) == 1 ? last : 0;
}

// The processes /proc shows as root's.
size_t RootProcesses() {
  size_t count = 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir("/proc"), ::closedir);
  while (const dirent* entry = listing ? ::readdir(listing.get()) : nullptr) {
    struct stat info {};
    if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && ::fstatat(::dirfd(listing.get()), entry->d_name, &info, 0) == 0 &&
        info.st_uid == 0)
      ++count;
  }
  return count;
}

}  // namespace

// Another user's processes cost a search their entries in /proc only, once a search has read
// their owners: a later search reads again the owners of root's processes (which may be
// changing their user) and of a slice of the others.
TEST(LinuxLoopbackPeers, AnotherUsersProcessesCostASearchTheirEntriesOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start processes as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr size_t kOthers = 1024;
  const OtherUsersProcesses others(nobody->pw_uid - 1, kOthers);
  ASSERT_TRUE(others.Started());
  const unsigned long firstPid = LastPid();
  EXPECT_NE(LinuxFindSocketsHolder(nobody->pw_uid, 1, 2), 0);
  const unsigned long before = LinuxLoopbackPeersOwnerReads();
  EXPECT_NE(LinuxFindSocketsHolder(nobody->pw_uid, 1, 2), 0);
  const unsigned long reads = LinuxLoopbackPeersOwnerReads() - before;
  // Processes come and go meanwhile (other tests start many): the numbers handed out since
  // the first search are looked up, and a margin for the rest.
  const unsigned long lastPid = LastPid();
  const unsigned long born = lastPid >= firstPid ? lastPid - firstPid : lastPid;
  EXPECT_LT(reads, RootProcesses() + born + kOthers / 2) << born << " process numbers handed out meanwhile";
}

// A process that /proc showed as root's when a search listed it, and that then becomes the
// user (as a login does), is the user's for the next search.
TEST(LinuxLoopbackPeers, AProcessThatBecomesTheUserIsFoundByTheNextSearch) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to change a process's user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  int pair[2], go[2], done[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  const unsigned long first = InodeOf(pair[0]), second = InodeOf(pair[1]);
  const pid_t holder = ::fork();
  if (holder == 0) {
    char byte = 0;
    byte = ::read(go[0], &byte, 1) == 1 && BecomeOrdinaryUser(*nobody) ? 1 : 0;
    if (::write(done[1], &byte, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(holder, 0);
  const ServerTest::ChildKiller killer{holder};
  for (int fd : {pair[0], pair[1], go[0], done[1]}) ::close(fd);
  EXPECT_NE(LinuxFindSocketsHolder(nobody->pw_uid, first, second), 0);
  char byte = 0;
  EXPECT_EQ(::write(go[1], &byte, 1), 1);
  EXPECT_EQ(::read(done[0], &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  EXPECT_EQ(LinuxFindSocketsHolder(nobody->pw_uid, first, second), 0);
  ::close(go[1]);
  ::close(done[0]);
}

namespace {

// A process that keeps the descriptors it was started with until it is ended: the user's from
// its start, or the superuser's until it is told to become the user.
class Holder {
 public:
  Holder(const passwd& user, bool now) {
    int ready[2], go[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(go) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    fPid = ::fork();
    if (fPid == 0) {
      char byte = !now || BecomeOrdinaryUser(user) ? 1 : 0;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      if (::read(go[0], &byte, 1) == 1) {
        byte = BecomeOrdinaryUser(user) ? 1 : 0;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      }
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    fReady = ready[0];
    fGo = go[1];
    char byte = 0;
    fStarted = fPid > 0 && ::read(fReady, &byte, 1) == 1 && byte == 1;
  }
  ~Holder() {
    End();
    if (fReady >= 0) ::close(fReady);
    if (fGo >= 0) ::close(fGo);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool Started() const { return fStarted; }
  pid_t Pid() const { return fPid; }
  // True when it has become the user.
  bool BecomeTheUser() {
    char byte = 0;
    return ::write(fGo, &byte, 1) == 1 && ::read(fReady, &byte, 1) == 1 && byte == 1;
  }
  // Kills it and waits until its number is free.
  void End() {
    if (fPid > 0 && ::kill(fPid, SIGKILL) == 0) ::waitpid(fPid, nullptr, 0);
    fPid = -1;
  }

 private:
  pid_t fPid = -1;
  int fReady = -1, fGo = -1;
  bool fStarted = false;
};

// A number of /proc/sys/kernel, or 0.
unsigned long KernelNumber(const char* name) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen((std::string("/proc/sys/kernel/") + name).c_str(), "re"),
                                                   std::fclose);
  unsigned long value = 0;
  return file && std::fscanf(file.get(), "%lu", &value) == 1 ? value : 0;
}

// Sets a number of /proc/sys/kernel: ns_last_pid makes number the last process number
// handed out in this pid namespace.
bool SetKernelNumber(const char* name, unsigned long number) {
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen((std::string("/proc/sys/kernel/") + name).c_str(), "we"),
                                                   std::fclose);
  return file && std::fprintf(file.get(), "%lu", number) > 0 && std::fflush(file.get()) == 0;
}

// Hands out count process numbers in this pid namespace, one after another: a shell started
// once forks that many subshells in turn (forks of this process, as large as a sanitizer makes
// it, take minutes for as many). Whether every fork succeeded.
bool HandOutNumbers(unsigned long count) {
  const std::string loop =
      "i=0; while [ \"$i\" -lt " + std::to_string(count) + " ]; do (exit 0) || exit 1; i=$((i + 1)); done";
  const pid_t shell = ::fork();
  if (shell == 0) {
    ::execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return shell > 0 && ::waitpid(shell, &status, 0) == shell && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where the process that holds a claim's sockets comes from, between two searches.
enum class Since {
  kKnown,           // the user's before the first search
  kNew,             // started after it
  kNewPastTheWrap,  // started after it, once the numbers have started again from the lowest
  kBecameTheUser,   // the superuser's at the first search, the user's at the second
  kNumberTakenAgain,  // the user's holder has ended, and a process of the superuser that has its
                      // number holds the sockets
  kAfterTheNumbersCameRound,  // started after it, and then the numbers came round to the last
                              // one at the first search, while a large process of the user
                              // would spend the search's bound
};

// What the second search said, and how many times it listed /proc.
struct Outcome {
  int result = -1;
  unsigned long listings = 0;
};

// Two searches for a holder of the user's among processes of another user; the holder comes
// as `since` says. -1 in the result when the case could not be set up.
Outcome SearchTwice(const passwd& user, Since since) {
  Outcome outcome;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return outcome;
  Fd a(pair[0]), b(pair[1]);
  const unsigned long first = InodeOf(a.Get()), second = InodeOf(b.Get());
  const unsigned long pidMax = KernelNumber("pid_max");
  std::unique_ptr<Holder> holder;
  std::unique_ptr<VelmTest::ReportingChild> large;
  if (since == Since::kAfterTheNumbersCameRound) {
    // Few numbers, so that they come round soon.
    if (!SetKernelNumber("pid_max", 4000)) return outcome;
    large = std::make_unique<VelmTest::ReportingChild>(
        [&] {
          a.Close();
          b.Close();
          return BecomeOrdinaryUser(user) && HoldDescriptors(18000);
        },
        true);
    if (!large->Succeeded()) return outcome;
  }
  if (since == Since::kKnown || since == Since::kBecameTheUser || since == Since::kNumberTakenAgain)
    holder = std::make_unique<Holder>(user, since != Since::kBecameTheUser);
  if (since == Since::kNewPastTheWrap && !SetKernelNumber("ns_last_pid", pidMax - 8)) return outcome;
  LinuxFindSocketsHolder(user.pw_uid, first, second);
  const unsigned long last = LastPid();
  switch (since) {
    case Since::kNew:
      holder = std::make_unique<Holder>(user, true);
      break;
    case Since::kNewPastTheWrap:
      if (!SetKernelNumber("ns_last_pid", pidMax - 1)) return outcome;
      holder = std::make_unique<Holder>(user, true);
      if (holder->Pid() > static_cast<pid_t>(pidMax - 8)) return outcome;
      break;
    case Since::kBecameTheUser:
      if (!holder->BecomeTheUser()) return outcome;
      break;
    case Since::kNumberTakenAgain: {
      const pid_t number = holder->Pid();
      holder->End();
      if (!SetKernelNumber("ns_last_pid", static_cast<unsigned long>(number) - 1)) return outcome;
      holder = std::make_unique<Holder>(user, false);
      if (holder->Pid() != number) return outcome;
      break;
    }
    case Since::kAfterTheNumbersCameRound:
      holder = std::make_unique<Holder>(user, true);
      if (!HandOutNumbers(4000) || !SetKernelNumber("ns_last_pid", last)) return outcome;
      break;
    case Since::kKnown:
      break;
  }
  if (!holder->Started()) return outcome;
  a.Close();
  b.Close();
  const unsigned long before = LinuxLoopbackPeersListings();
  outcome.result = LinuxFindSocketsHolder(user.pw_uid, first, second);
  outcome.listings = LinuxLoopbackPeersListings() - before;
  if (since == Since::kAfterTheNumbersCameRound && !SetKernelNumber("pid_max", pidMax)) outcome.result = -1;
  return outcome;
}

}  // namespace

// A search keeps the processes /proc listed and looks up the numbers handed out since: among
// many processes of another user, a holder of the user's that the last search knew, or that
// has started since (also once the numbers have started again from the lowest), is found
// without a listing, and so is one that has become the user in place (its owner is read again
// as a listing would); a process of another user that has the number of one of the user's does
// not pass for it. Where the numbers may have come round since, the search lists /proc. The
// cases run in a pid namespace of their own, where the numbers handed out are theirs alone.
TEST(LinuxLoopbackPeers, ASearchListsProcOnlyWhenTheProcessesItKnowsAndTheNewOnesDoNotHoldTheSockets) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start processes as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const passwd user = *nobody;
  struct Case {
    const char* name;
    Since since;
    int found;
    unsigned long listings;
  };
  const Case cases[] = {
      {"known", Since::kKnown, 0, 0},
      {"new", Since::kNew, 0, 0},
      {"new past the wrap of the numbers", Since::kNewPastTheWrap, 0, 0},
      {"became the user", Since::kBecameTheUser, 0, 0},
      {"another user's under the number of the user's", Since::kNumberTakenAgain, ENOENT, 1},
      {"new, the numbers come round since", Since::kAfterTheNumbersCameRound, 0, 1},
  };
  constexpr size_t kCases = std::size(cases);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t outer = ::fork();
  if (outer == 0) {
    ::close(report[0]);
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(3);
    // The first process started is the namespace's first: the others end with it.
    const pid_t first = ::fork();
    if (first == 0) {
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        ::_exit(3);
      const OtherUsersProcesses others(user.pw_uid - 1, 256);
      if (!others.Started()) ::_exit(1);
      for (const Case& c : cases) {
        const Outcome outcome = SearchTwice(user, c.since);
        if (::write(report[1], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome)) ::_exit(1);
      }
      ::_exit(0);
    }
    int status = 0;
    ::_exit(first > 0 && ::waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  ASSERT_GT(outer, 0);
  ::close(report[1]);
  Outcome outcomes[kCases];
  size_t reported = 0;
  while (reported < kCases && ::read(report[0], &outcomes[reported], sizeof(Outcome)) == sizeof(Outcome)) ++reported;
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no pid namespace of its own here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(reported, kCases);
  for (size_t i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(outcomes[i].result, cases[i].found);
    EXPECT_EQ(outcomes[i].listings, cases[i].listings);
  }
}


namespace {

// The processes of the claim's user besides the one that holds its sockets.
enum class Others {
  kOlderNumbersHigher,  // started before it, holding descriptors, with higher numbers: the
                        // numbers have come round between them and it
  kOlderNumbersLower,   // started before it, holding descriptors
  kNewerHoldingNothing,  // started after it, holding no descriptor (as a kernel thread)
  kNewerEnded,           // started after it, ended and not waited for (no program, as a
                         // kernel thread)
};

// What a search said, and the look-ups it took.
struct Found {
  int result = -1;
  unsigned long lookups = 0;
};

// Starts count processes of the user as others says, children of one process that ends them
// all when it is killed (or its own holder ends).
std::unique_ptr<VelmTest::ReportingChild> StartOthers(const passwd& user, Others others, size_t count,
                                                      size_t descriptors) {
  return std::make_unique<VelmTest::ReportingChild>(
      [=] {
        if (user.pw_uid != 0 && !BecomeOrdinaryUser(user)) return false;
        const pid_t parent = ::getpid();
        for (size_t i = 0; i < count; ++i) {
          const pid_t child = ::fork();
          if (child < 0) return false;
          if (child > 0) continue;
          if (others == Others::kNewerEnded) ::_exit(0);
          DieWithParent(parent);
          if (others == Others::kNewerHoldingNothing) ::close_range(0, ~0U, 0);
          else if (!HoldDescriptors(descriptors)) ::_exit(1);
          ::pause();
          ::_exit(0);
        }
        return true;
      },
      true);
}

// In a pid namespace of its own (where the numbers handed out are its alone): the others, and
// a process of the user holding a claim's sockets at its first free numbers and then behind
// descriptors more (so that the first look at its newest ones misses them); the search for it.
// -1 in the result when the case could not be set up.
Found SearchAmongOthers(const passwd& user, Others others, bool counts) {
  Found found;
  constexpr size_t kOthers = 150;      // processes of the user besides the holder
  constexpr size_t kDescriptors = 100;  // each holds, where it holds any; and the holder behind its sockets
  LinuxLoopbackPeersUseDescriptorCounts(counts);
  const unsigned long pidMax = KernelNumber("pid_max");
  std::unique_ptr<VelmTest::ReportingChild> older, newer;
  if (others == Others::kOlderNumbersHigher || others == Others::kOlderNumbersLower) {
    // Their numbers end well short of pid_max; the holder's number comes after the last of
    // theirs, or after the numbers have started again from the lowest.
    if (others == Others::kOlderNumbersHigher && !SetKernelNumber("ns_last_pid", pidMax - kOthers - 64))
      return found;
    older = StartOthers(user, others, kOthers, kDescriptors);
    if (!older->Succeeded()) return found;
    if (others == Others::kOlderNumbersHigher && !SetKernelNumber("ns_last_pid", pidMax - 1)) return found;
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return found;
  Fd a(pair[0]), b(pair[1]);
  const unsigned long first = InodeOf(a.Get()), second = InodeOf(b.Get());
  const VelmTest::ReportingChild holder(
      [&] {
        // The sockets within the first 64 numbers, the descriptors behind them.
        return (user.pw_uid == 0 || BecomeOrdinaryUser(user)) && b.Get() < 60 && HoldDescriptors(kDescriptors);
      },
      true);
  a.Close();
  b.Close();
  if (!holder.Succeeded()) return found;
  if (others == Others::kOlderNumbersHigher && holder.Pid() > static_cast<pid_t>(pidMax - kOthers - 64)) return found;
  if (others == Others::kNewerHoldingNothing || others == Others::kNewerEnded) {
    newer = StartOthers(user, others, kOthers, 0);
    if (!newer->Succeeded()) return found;
  }
  const unsigned long before = LinuxLoopbackPeersHolderLookups();
  found.result = LinuxFindSocketsHolder(user.pw_uid, first, second);
  found.lookups = LinuxLoopbackPeersHolderLookups() - before;
  LinuxLoopbackPeersUseDescriptorCounts(true);
  return found;
}

// Whether the kernel gives a process's descriptor count as the size of its /proc fd folder.
bool KernelCountsDescriptors() {
  struct stat info {};
  return ::stat("/proc/self/fd", &info) == 0 && info.st_size > 0;
}

}  // namespace

// The search looks at the user's newest processes first, by the order the kernel handed out
// their numbers: also once the numbers have come round, when an older process has a higher
// number. Processes that hold no descriptor (kernel threads, processes ending) cost it only
// their look into /proc: where the kernel gives counts, by the count; where it gives none,
// root's by their program. In each case the holder's sockets lie past its newest descriptors,
// and looking at the others as far as that first (about 78 look-ups each for 150 processes of
// 100 descriptors, about 70 for one that holds nothing) would spend the bound: the holder is
// found.
TEST(LinuxLoopbackPeers, TheNewestProcessIsLookedAtFirstAndProcessesHoldingNothingCostLittle) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start processes as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  passwd root{};
  root.pw_uid = 0;
  root.pw_gid = 0;
  struct Case {
    const char* name;
    const passwd* user;
    Others others;
    bool counts;  // the search takes descriptor counts from the kernel
  };
  const Case cases[] = {
      {"older processes with higher numbers", nobody, Others::kOlderNumbersHigher, true},
      {"older processes with higher numbers, without descriptor counts", nobody, Others::kOlderNumbersHigher, false},
      {"older processes with lower numbers", nobody, Others::kOlderNumbersLower, true},
      {"newer processes of root holding nothing", &root, Others::kNewerHoldingNothing, true},
      {"newer processes of root that have ended, without descriptor counts", &root, Others::kNewerEnded, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.others == Others::kNewerHoldingNothing && !KernelCountsDescriptors()) continue;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    VelmTest::WaitForOtherThreadsAsleep();
    const pid_t outer = ::fork();
    if (outer == 0) {
      ::close(report[0]);
      if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) ::_exit(3);
      // The first process started is the namespace's first: the others end with it.
      const pid_t first = ::fork();
      if (first == 0) {
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
          ::_exit(3);
        const Found found = SearchAmongOthers(*c.user, c.others, c.counts);
        ::_exit(::write(report[1], &found, sizeof found) == static_cast<ssize_t>(sizeof found) ? 0 : 1);
      }
      int status = 0;
      ::_exit(first > 0 && ::waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    ASSERT_GT(outer, 0);
    ::close(report[1]);
    Found found;
    const bool reported = ::read(report[0], &found, sizeof found) == static_cast<ssize_t>(sizeof found);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no pid namespace of its own here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(reported);
    ASSERT_NE(found.result, -1) << "not set up";
    EXPECT_EQ(found.result, 0) << found.lookups << " look-ups";
  }
}
