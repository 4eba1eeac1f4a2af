// Prints what listener claims cost the local server when the claiming user's processes hold
// many descriptors, and how another user's requests fare meanwhile.
//
//   VelmServerClaimFigures [--no-counts] [processes [descriptors [claims [others]]]]
//
// processes (default 20) processes of user "nobody" each hold descriptors (default 19000)
// descriptors of /dev/null (and one at 255, as a shell does, where they are fewer), while
// others (default 0) processes of another user hold nothing. --no-counts makes the search do
// as on kernels that give no descriptor count in /proc/<pid>/fd. Then: one claim from a small
// process of that user, one from a process that holds its sockets behind descriptors more;
// claims one at a time from small processes started for them, the search keeping the processes of its last listing
// of /proc for half of them and listing it each time for the others, interleaved (medians and
// their ratio); and claims (default 64) at once from such a process (the claimers are the
// user's oldest processes, which the server's search comes to last), each on a command
// connection of its own, while this program's user sends a status request every 10 ms and
// times each until its answer has been read. A claim is timed from its request to its
// answer; the server's processor time is this process's (the server runs here; the claimers
// are other processes). Needs root (to start processes as another user); traffic stays on
// 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LinuxLoopbackPeers.h"
#include "VelmCore/VelmServer.h"

namespace {

using Clock = std::chrono::steady_clock;

int ConnectTo(in_port_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval limit{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = port;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendText(int fd, const std::string& text) {
  return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// One answer: its head and its body; empty when the peer ends first.
std::string ReadMessage(int fd) {
  std::string all;
  char byte;
  while (all.find("\r\n\r\n") == std::string::npos) {
    if (recv(fd, &byte, 1, 0) != 1) return "";
    all.push_back(byte);
  }
  const size_t at = all.find("Content-Length: ");
  size_t length = at == std::string::npos ? 0 : std::strtoul(all.c_str() + at + 16, nullptr, 10);
  for (char buffer[4096]; length > 0;) {
    const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, length), 0);
    if (n <= 0) return "";
    all.append(buffer, static_cast<size_t>(n));
    length -= static_cast<size_t>(n);
  }
  return all;
}

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Opens count descriptors of /dev/null, and one more at number 255 where they end below it.
bool HoldDescriptors(long count) {
  const rlimit room{static_cast<rlim_t>(count + 256), static_cast<rlim_t>(count + 256)};
  if (setrlimit(RLIMIT_NOFILE, &room) != 0) return false;
  int last = -1;
  for (long i = 0; i < count; ++i)
    if ((last = open("/dev/null", O_RDONLY)) < 0) return false;
  if (count == 0 || last >= 254) return true;
  const int high = open("/dev/null", O_RDONLY);
  return high >= 0 && dup2(high, 255) == 255 && close(high) == 0;
}

// Starts count processes of the user that hold nothing, all children of one process: killing
// it ends them all. The one process's id, or -1.
pid_t StartOthers(uid_t user, long count) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t parent = fork();
  if (parent == 0) {
    close(ready[0]);
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(1);
    for (long i = 0; i < count; ++i) {
      const pid_t child = fork();
      if (child < 0) _exit(1);
      if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        pause();
        _exit(0);
      }
    }
    const char ok = 1;
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char ok = 0;
  const bool started = parent > 0 && read(ready[0], &ok, 1) == 1;
  close(ready[0]);
  return started ? parent : -1;
}

bool BecomeUser(const passwd& user) {
  return setgroups(0, nullptr) == 0 && setgid(user.pw_gid) == 0 && setuid(user.pw_uid) == 0 &&
         prctl(PR_SET_DUMPABLE, 1) == 0;
}

// What a claim came to: its time, and whether the listener was attached (its socket stays
// open after the answer).
struct Claim {
  double ms = -1;
  bool attached = false;
};

// A command connection's handshake, then a claim of its listener on a new socket.
Claim ClaimOnce(in_port_t port) {
  Claim claim;
  const int command = ConnectTo(port);
  if (command < 0 || !SendText(command, "GET /server?cmd=connect&api-version=0 HTTP/1.1\r\n\r\n")) return claim;
  const std::string answer = ReadMessage(command);
  const size_t at = answer.find("connection-id-");
  if (at == std::string::npos) return claim;
  const std::string id = answer.substr(at, answer.find_first_not_of("connection-id0123456789", at) - at);
  const int listener = ConnectTo(port);
  if (listener < 0) return claim;
  const auto start = Clock::now();
  if (SendText(listener, "GET /server?cmd=connect_listener&connection-id=" + id + " HTTP/1.1\r\n\r\n") &&
      !ReadMessage(listener).empty()) {
    claim.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    pollfd ended{listener, POLLIN, 0};
    claim.attached = poll(&ended, 1, 300) == 0;  // a refused claim's socket is closed after its answer
  }
  close(listener);
  close(command);
  return claim;
}

// A child process of the user that runs claims at once (holding descriptors first, so that its
// own sockets come behind them) when told to, started before the processes that hold many
// descriptors: the server's search looks at the newest processes first, so the claimer is
// the one it comes to last.
struct Claimer {
  pid_t pid = -1;
  int go = -1;
  int results = -1;
  int claims = 0;
};

Claimer StartClaimer(const passwd& user, in_port_t port, long descriptors, int claims) {
  Claimer claimer;
  int go[2], results[2];
  if (pipe(go) != 0 || pipe(results) != 0) return claimer;
  claimer.pid = fork();
  if (claimer.pid == 0) {
    close(go[1]);
    close(results[0]);
    char byte = 0;
    if (!(descriptors == 0 || HoldDescriptors(descriptors)) || !BecomeUser(user) || read(go[0], &byte, 1) != 1) _exit(1);
    std::vector<Claim> made(static_cast<size_t>(claims));
    std::vector<std::thread> threads;
    for (int i = 0; i < claims; ++i) threads.emplace_back([&, i] { made[static_cast<size_t>(i)] = ClaimOnce(port); });
    for (std::thread& thread : threads) thread.join();
    const ssize_t size = static_cast<ssize_t>(made.size() * sizeof(Claim));
    _exit(write(results[1], made.data(), static_cast<size_t>(size)) == size ? 0 : 2);
  }
  close(go[0]);
  close(results[1]);
  claimer.go = go[1];
  claimer.results = results[0];
  claimer.claims = claims;
  return claimer;
}

// Lets the claimer claim and reads its figures back.
std::vector<Claim> RunClaimer(const Claimer& claimer) {
  const char byte = 1;
  if (claimer.pid <= 0 || write(claimer.go, &byte, 1) != 1) return {};
  std::vector<Claim> made(static_cast<size_t>(claimer.claims));
  const size_t want = made.size() * sizeof(Claim);
  size_t got = 0;
  for (ssize_t n; got < want && (n = read(claimer.results, reinterpret_cast<char*>(made.data()) + got, want - got)) > 0;)
    got += static_cast<size_t>(n);
  close(claimer.go);
  close(claimer.results);
  waitpid(claimer.pid, nullptr, 0);
  if (got != want) return {};
  return made;
}

void PrintClaims(const char* what, const std::vector<Claim>& claims, double cpuMs) {
  if (claims.empty()) {
    std::printf("  %-44s failed\n", what);
    return;
  }
  double longest = 0;
  int attached = 0;
  for (const Claim& claim : claims) {
    longest = std::max(longest, claim.ms);
    attached += claim.attached;
  }
  std::printf("  %-44s %3zu claims: longest %7.1f ms, %d attached, server processor %7.1f ms a claim\n", what,
              claims.size(), longest, attached, cpuMs / static_cast<double>(claims.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const bool counts = !(argc > 1 && std::strcmp(argv[1], "--no-counts") == 0);
  if (!counts) {
    LinuxLoopbackPeersUseDescriptorCounts(false);
    --argc;
    ++argv;
  }
  const int processes = argc > 1 ? std::atoi(argv[1]) : 20;
  const long descriptors = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 19000;
  const int claims = argc > 3 ? std::atoi(argv[3]) : 64;
  const long others = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 0;
  if (processes < 0 || descriptors < 0 || claims < 1 || others < 0) return 2;
  if (geteuid() != 0) {
    std::fprintf(stderr, "needs root: the claimers run as user nobody\n");
    return 2;
  }
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return 2;
  __VelmServer* server = VelmServerCreate();
  if (VelmServerInitialize(server) != 0 || VelmServerStartListening(server, kVelmServerListenLoopback, 0) != 0)
    return 3;
  const in_port_t port = htons(VelmServerGetListeningPort(server));

  const Claimer small = StartClaimer(*nobody, port, 0, 1);
  const Claimer behind = StartClaimer(*nobody, port, descriptors, 1);
  const Claimer many = StartClaimer(*nobody, port, descriptors, claims);
  std::vector<pid_t> holders;
  for (int i = 0; i < processes; ++i) {
    int ready[2];
    if (pipe(ready) != 0) return 4;
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      const char ok = HoldDescriptors(descriptors) && BecomeUser(*nobody) ? 1 : 0;
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    if (child < 0 || read(ready[0], &ok, 1) != 1 || ok != 1) {
      std::fprintf(stderr, "process %d could not hold %ld descriptors\n", i, descriptors);
      return 5;
    }
    close(ready[0]);
    holders.push_back(child);
  }
  // Another user's processes, which the search lists but never looks at.
  const uid_t other = nobody->pw_uid - 1;
  const pid_t othersParent = others > 0 ? StartOthers(other, others) : 0;
  if (othersParent < 0) {
    std::fprintf(stderr, "could not start %ld processes of user %u\n", others, other);
    return 5;
  }
  std::printf("%d processes of user %u hold %ld descriptors each%s; %ld processes of user %u%s\n", processes,
              nobody->pw_uid, descriptors, descriptors < 254 ? " and one at 255" : "", others, other,
              counts ? "" : "; no descriptor counts");

  // The search alone, for sockets nobody holds: the whole bound is spent. The first lists
  // every process anew.
  const auto first = Clock::now();
  double cpu = CpuMs();
  LinuxFindSocketsHolder(nobody->pw_uid, 1, 2);
  std::printf("  %-44s %7.1f ms, server processor %7.1f ms\n", "the first search, bound met",
              std::chrono::duration<double, std::milli>(Clock::now() - first).count(), CpuMs() - cpu);
  constexpr int kSearches = 20;
  cpu = CpuMs();
  for (int i = 0; i < kSearches; ++i) LinuxFindSocketsHolder(nobody->pw_uid, 1, 2);
  std::printf("  %-44s %3d searches: server processor %7.1f ms a search\n", "the search alone, bound met", kSearches,
              (CpuMs() - cpu) / kSearches);
  cpu = CpuMs();
  std::vector<Claim> made = RunClaimer(small);
  PrintClaims("one claim, from a small process", made, CpuMs() - cpu);
  cpu = CpuMs();
  made = RunClaimer(behind);
  PrintClaims("one claim, sockets behind the descriptors", made, CpuMs() - cpu);

  // One claim at a time, each from a small process started for it (the user's newest, as a
  // client that has just started), in pairs: the search keeps the processes of the last
  // listing for one, lists /proc for the other (which goes first alternates).
  constexpr int kPairs = 15;
  std::vector<double> keptMs, keptCpu, listedMs, listedCpu;
  for (int i = 0; i < 2 * kPairs; ++i) {
    const bool keep = (i % 2 == 0) == (i / 2 % 2 == 0);
    LinuxLoopbackPeersKeepProcesses(keep);
    const Claimer claimer = StartClaimer(*nobody, port, 0, 1);
    cpu = CpuMs();
    made = RunClaimer(claimer);
    const double used = CpuMs() - cpu;
    if (made.empty() || !made[0].attached) {
      std::printf("  a claim %s failed\n", keep ? "with the processes kept" : "with a listing");
      continue;
    }
    (keep ? keptMs : listedMs).push_back(made[0].ms);
    (keep ? keptCpu : listedCpu).push_back(used);
  }
  LinuxLoopbackPeersKeepProcesses(true);
  const auto median = [](std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  std::printf("  %-44s %zu + %zu claims, medians: kept %.2f ms (server processor %.2f ms), listed %.2f ms (%.2f ms); "
              "kept / listed %.3f (processor %.3f); longest kept %.2f ms\n",
              "one claim at a time, kept against listed", keptMs.size(), listedMs.size(), median(keptMs),
              median(keptCpu), median(listedMs), median(listedCpu),
              median(listedMs) > 0 ? median(keptMs) / median(listedMs) : 0.0,
              median(listedCpu) > 0 ? median(keptCpu) / median(listedCpu) : 0.0,
              keptMs.empty() ? 0.0 : *std::max_element(keptMs.begin(), keptMs.end()));

  // Claims at once, while this user's requests are timed.
  std::atomic<bool> stop{false};
  std::vector<double> requests;
  int failed = 0;
  std::thread timer([&] {
    while (!stop.load()) {
      const auto start = Clock::now();
      const int fd = ConnectTo(port);
      if (fd >= 0 && SendText(fd, "GET /status HTTP/1.1\r\n\r\n") && !ReadMessage(fd).empty())
        requests.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      else
        ++failed;
      if (fd >= 0) close(fd);
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10));
    }
  });
  cpu = CpuMs();
  const auto start = Clock::now();
  made = RunClaimer(many);
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double claimsCpu = CpuMs() - cpu;
  stop = true;
  timer.join();
  PrintClaims("claims at once, sockets behind the descriptors", made, claimsCpu);
  std::sort(requests.begin(), requests.end());
  std::printf("  all of them answered within %.1f ms; another user's %zu requests meanwhile: median %.1f ms, "
              "99th percentile %.1f ms, max %.1f ms, %d failed\n",
              wall, requests.size(), requests.empty() ? 0 : requests[requests.size() / 2],
              requests.empty() ? 0 : requests[requests.size() * 99 / 100], requests.empty() ? 0 : requests.back(),
              failed);
  std::printf("  holder look-ups in all: %lu\n", LinuxLoopbackPeersHolderLookups());

  for (pid_t holder : holders) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
  if (othersParent > 0) {
    kill(othersParent, SIGKILL);
    waitpid(othersParent, nullptr, 0);
  }
  VelmServerShutdown(server);
  VelmServerRelease(server);
  return 0;
}
