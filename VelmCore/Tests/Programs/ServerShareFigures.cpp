// Prints whether one user of the local message server can take the room other users need,
// and exits 1 when a figure is missed:
//
//   VelmServerShareFigures [--seconds N] [--keys N] [--long-answers] [--no-time-limit]
//
// seconds: how long the flood runs (default 90; the tests run it for 5); keys: the keys of a
// slow body (default 16,384, a body of 540 KiB); --long-answers: the flood's requests ask for
// answers of 1 MiB instead, each thread on a connection of its own that reads each answer
// and asks again every 5 ms (the user holds its share less those connections);
// --no-time-limit: the longest wait is printed but misses no figure, and an answer is waited
// for longer (the tests' short form).
//
// As root: user 65534 holds its share of the connections while 8 of its threads send slow
// bodies (XML lists of many keys, near what the bucket of clients of no known user may hold)
// and close at once, so that the server finds their peers gone and reads them as of no known
// user. Meanwhile this program's user sends a status request every 20 ms on a new
// connection, and another every 20 ms on one connection made first, and times each until its
// answer has been read: at least 99 % of each must be answered, none after more than 1 s.
// Then user 65533 takes all the connections it can as well, and user 65532 asks 20 times:
// each must be answered within 1 s. It prints, too, how many of the new connections took more
// than 1 s to be made (their SYN was dropped from a full listening queue and sent again a
// second later) and how many connections the machine's kernel dropped so meanwhile. Not as
// root, no other user can be made: this user's threads send bodies of at most 2,048 keys
// (64 KiB, which the socket buffers take whole), and its requests are timed alike (the bucket
// must leave the rest of the server to others). Traffic stays on 127.0.0.1.
#include <linux/capability.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Base/CBaseSocket.h"
#include "Base/CBaseStream.h"
#include "LogCapture.h"
#include "ServerTestSupport.h"
#include "VelmCore/VelmHttpMessage.h"
#include "VelmCore/VelmServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using ServerTest::RawConnect;
using ServerTest::ReadMessage;
using ServerTest::SendText;

constexpr int kFloodThreads = 8;
constexpr double kAnsweredPart = 0.99;
constexpr double kLongestWaitMs = 1000;
constexpr auto kAskEvery = std::chrono::milliseconds(20);
constexpr int kThirdUsersRequests = 20;
// The server's default connection limit: no user holds more.
constexpr int kMostHeld = 256;
// Keys of a slow body.
constexpr size_t kSlowKeys = size_t{1} << 14;
// The longest wait for a child's report.
constexpr int kReportSeconds = 120;
constexpr unsigned kHolder = 65534, kSecondHolder = 65533, kThirdUser = 65532;
const std::string kStatus = "GET /status HTTP/1.1\r\n\r\n";
// With --long-answers the flood asks for answers of 1 MiB.
const std::string kLongRequest = "GET /long HTTP/1.1\r\n\r\n";
constexpr size_t kLongAnswerBytes = size_t{1} << 20;
// Each thread's pace: the server's cost of an answer, not its rate, then tells the figures apart.
constexpr auto kLongAnswerEvery = std::chrono::milliseconds(5);

// How long a client waits for each byte of an answer: longer in the tests' short form, where
// only whether it comes counts (on a machine busy with the sanitizers).
int gReadSeconds = 10;
// Not as root, a slow body the socket buffers take whole, so that a flood client has gone by
// the time the server takes it.
constexpr long kMostKeysNotAsRoot = 2048;

// Requests the server handled, and those of them whose body it had read into fields.
std::atomic<long> gHandled{0};
std::atomic<long> gParsed{0};

// What "long" is answered with.
CFDataRef gLongAnswer = nullptr;

int OnRequest(__VelmServerConnection*, __VelmHttpMessage* request, void*) {
  ++gHandled;
  gParsed += VelmHttpMessageGetContent(request) != nullptr;
  __VelmHttpMessage* response = VelmHttpMessageCreateResponse();
  VelmHttpMessageSetContentString(response, CFSTR("path"), VelmHttpMessageGetUri(request));
  if (CFEqual(VelmHttpMessageGetUri(request), CFSTR("long"))) VelmHttpMessageSetContentBinary(response, gLongAnswer);
  VelmHttpMessageSendResponse(request, response);
  VelmHttpMessageRelease(response);
  return 0;
}

// A request whose body is an XML dictionary of many short keys, each with a string: of what
// the server reads, what costs most per byte; with the default keys a body (540 KiB) and its
// fields fit several at a time in the bucket of the clients of no known user (a sixteenth of
// the body budget), so that they are read into fields rather than refused.
std::string SlowRequest(size_t keys) {
  std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  char entry[64];
  for (size_t i = 0; i < keys; ++i) {
    std::snprintf(entry, sizeof entry, "<key>k%zx</key><string>v</string>", i);
    body += entry;
  }
  body += "</dict></plist>\n";
  return "POST /slow HTTP/1.1\r\nContent-Type: text/xml; charset=UTF8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A status request on a new connection, made as the project's clients make theirs: its time
// to the end of the answer, or -1 when it was not answered; *connectMs (when asked for) is the
// time the connection itself took.
double TimedRequest(UInt16 port, const std::string& request = kStatus, double* connectMs = nullptr) {
  const auto start = Clock::now();
  const auto socket = CoreRef<CBaseSocket>::Adopt(new CBaseSocket());
  socket->SetTimeouts(gReadSeconds, gReadSeconds);
  const bool connected = socket->SetAddressLoopback(port) == 0 && socket->Open() == 0;
  if (connectMs != nullptr) *connectMs = MsSince(start);
  const int fd = socket->GetDescriptor();
  const bool answered = connected && SendText(fd, request) && !ReadMessage(fd).empty();
  return answered ? MsSince(start) : -1;
}

// Clients of this process whose first request has been answered, as many as the server lets
// one user hold (at most most).
struct HeldClients {
  std::vector<int> fds;
  ~HeldClients() {
    for (int fd : fds) ::close(fd);
  }
  int Hold(UInt16 port, int most) {
    for (int i = 0; i < most; ++i) {
      const int fd = RawConnect(port, true, gReadSeconds);
      if (fd < 0) break;
      if (!SendText(fd, kStatus) || ReadMessage(fd).empty()) {
        ::close(fd);
        break;
      }
      fds.push_back(fd);
    }
    return static_cast<int>(fds.size());
  }
};

// Threads that connect, send a slow request whole into the socket's buffers and close at
// once, until stopped. With the network administration capability the send buffer takes the
// whole request, so that the request is in before the server accepts the client.
class Flood {
 public:
  Flood(UInt16 port, std::string request) : fRequest(std::move(request)) {
    for (int i = 0; i < kFloodThreads; ++i) fThreads.emplace_back([this, port] { Run(port); });
  }
  ~Flood() { Stop(); }
  Flood(const Flood&) = delete;
  Flood& operator=(const Flood&) = delete;
  void Stop() {
    fStop = true;
    for (std::thread& thread : fThreads)
      if (thread.joinable()) thread.join();
  }
  long Sent() const { return fSent; }
  long Failed() const { return fFailed; }

 private:
  // Long answers: one connection asks again as soon as it has read each answer.
  void AskForLongAnswers(UInt16 port) {
    while (!fStop) {
      const int fd = RawConnect(port, true, gReadSeconds);
      for (auto next = Clock::now(); !fStop && fd >= 0 && SendText(fd, fRequest) && !ReadMessage(fd).empty();) {
        ++fSent;
        std::this_thread::sleep_until(next += kLongAnswerEvery);
      }
      ++fFailed;
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void Run(UInt16 port) {
    if (fRequest == kLongRequest) return AskForLongAnswers(port);
    const int buffer = static_cast<int>(fRequest.size() + (64 << 10));
    while (!fStop) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) {
        ++fFailed;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
      const timeval limit{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const bool sent = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        SendText(fd, fRequest);
      ++(sent ? fSent : fFailed);
      ::close(fd);
    }
  }

  std::string fRequest;
  std::atomic<bool> fStop{false};
  std::atomic<long> fSent{0};
  std::atomic<long> fFailed{0};
  std::vector<std::thread> fThreads;
};

// Becomes the user, keeping the network administration capability when it can (for the
// flood's send buffers); false when the user cannot be taken.
bool BecomeUser(unsigned uid, bool keepNetAdmin) {
  if (keepNetAdmin) ::prctl(PR_SET_KEEPCAPS, 1);
  if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) return false;
  if (keepNetAdmin) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    data[0].effective = data[0].permitted = 1u << CAP_NET_ADMIN;
    ::syscall(SYS_capset, &header, data);
  }
  return true;
}

// A child process of another user: it runs its work, writes what the work reports (a plain
// value) to the parent and, when told, waits for the parent to let it go on or end.
class UserProcess {
 public:
  template <class Report, class Work>
  UserProcess(Work work, Report* report) {
    int results[2], go[2];
    if (::pipe(results) != 0 || ::pipe(go) != 0) return;
    fPid = ::fork();
    if (fPid == 0) {
      ::close(results[0]);
      ::close(go[1]);
      fGo = go[0];
      fResults = results[1];
      work(*this);
      ::_exit(0);
    }
    ::close(results[1]);
    ::close(go[0]);
    fResults = results[0];
    fGo = go[1];
    if (fPid < 0 || (report != nullptr && !ReadAll(report, sizeof *report))) End();
  }
  ~UserProcess() { End(); }
  UserProcess(const UserProcess&) = delete;
  UserProcess& operator=(const UserProcess&) = delete;

  bool Running() const { return fPid > 0; }
  // In the child: reports a value; waits until the parent lets it go on (false: it ended).
  template <class Report>
  void Say(const Report& report) {
    if (::write(fResults, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) ::_exit(1);
  }
  bool WaitForGo() {
    char byte = 0;
    return ::read(fGo, &byte, 1) == 1;
  }
  // In the child: what the parent gives (false: it ended).
  template <class Value>
  bool Receive(Value* value) {
    return ::read(fGo, value, sizeof *value) == static_cast<ssize_t>(sizeof *value);
  }
  // In the parent: gives the child a value and reads its next report.
  template <class Value, class Report>
  bool Give(const Value& value, Report* report) {
    return fPid > 0 && ::write(fGo, &value, sizeof value) == static_cast<ssize_t>(sizeof value) &&
           ReadAll(report, sizeof *report);
  }
  // In the parent: lets the child go on and reads its next report.
  template <class Report>
  bool Next(Report* report) {
    const char byte = 1;
    return fPid > 0 && ::write(fGo, &byte, 1) == 1 && ReadAll(report, sizeof *report);
  }
  void End() {
    if (fPid > 0) {
      ::kill(fPid, SIGKILL);
      ::waitpid(fPid, nullptr, 0);
    }
    fPid = -1;
    for (int* fd : {&fResults, &fGo}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  // A report, waited for kReportSeconds at most (a child held up in the kernel is ended).
  bool ReadAll(void* into, size_t size) {
    size_t got = 0;
    const auto end = Clock::now() + std::chrono::seconds(kReportSeconds);
    while (got < size) {
      pollfd ready{fResults, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) != 1) return false;
      const ssize_t n = ::read(fResults, static_cast<char*>(into) + got, size - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }
  pid_t fPid = -1;
  int fResults = -1;
  int fGo = -1;
};

struct FloodReport {
  long sent = 0;
  long failed = 0;
};

// Times status requests every kAskEvery on a thread of its own until stopped: each on a new
// connection, or all on one connection made first (as a client holds its command connection).
class Asker {
 public:
  Asker(UInt16 port, bool held)
      : fThread([this, port, held] {
          const int fd = held ? RawConnect(port, true, gReadSeconds) : -1;
          while (!fStop) {
            const auto start = Clock::now();
            const bool answered = !held || (fd >= 0 && SendText(fd, kStatus) && !ReadMessage(fd).empty());
            double connectMs = 0;
            fTimes.push_back(!held ? TimedRequest(port, kStatus, &connectMs) : answered ? MsSince(start) : -1);
            fLateConnects += connectMs > kLongestWaitMs;
            std::this_thread::sleep_until(start + kAskEvery);
          }
          if (fd >= 0) ::close(fd);
        }) {}
  std::vector<double> Stop() {
    fStop = true;
    fThread.join();
    return fTimes;
  }
  // New connections that took more than kLongestWaitMs to be made: the kernel dropped their
  // first SYN (a full listening queue), and the client sent it again a second later.
  long LateConnects() const { return fLateConnects; }

 private:
  std::atomic<bool> fStop{false};
  std::atomic<long> fLateConnects{0};
  std::vector<double> fTimes;
  std::thread fThread;
};

// Whether a request answered after more than kLongestWaitMs misses a figure (not in the
// tests' short form: a time is a figure of a Release tree on a quiet machine).
bool gHoldToTheTimeLimit = true;

// Prints the figure of timed requests: answered part, median and longest; true when met.
bool Figure(const char* who, std::vector<double> times, double answeredPart) {
  const auto answered = std::count_if(times.begin(), times.end(), [](double ms) { return ms >= 0; });
  const double part = times.empty() ? 0 : static_cast<double>(answered) / static_cast<double>(times.size());
  std::sort(times.begin(), times.end());
  const double median = times.empty() ? 0 : times[times.size() / 2];
  const double longest = times.empty() ? 0 : times.back();
  const bool met = !times.empty() && part >= answeredPart && (longest <= kLongestWaitMs || !gHoldToTheTimeLimit);
  const auto late = std::count_if(times.begin(), times.end(), [](double ms) { return ms > kLongestWaitMs; });
  std::printf("  %s: %ld of %zu answered (%.2f %%), median %.1f ms, longest %.1f ms, %ld after more than 1 s: %s\n",
              who, static_cast<long>(answered), times.size(), 100 * part, median, longest, static_cast<long>(late),
              met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 90;
  long keys = kSlowKeys;
  bool longAnswers = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
      keys = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--long-answers") == 0) {
      longAnswers = true;
    } else if (std::strcmp(argv[i], "--no-time-limit") == 0) {
      gHoldToTheTimeLimit = false;
      gReadSeconds = 60;
    } else {
      std::fprintf(stderr, "usage: VelmServerShareFigures [--seconds N] [--keys N] [--long-answers] [--no-time-limit]\n");
      return 2;
    }
  }
  if (seconds <= 0 || keys <= 0) return 2;
  ::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const bool root = ::geteuid() == 0;
  if (!root) keys = std::min(keys, kMostKeysNotAsRoot);
  const std::string slow = longAnswers ? kLongRequest : SlowRequest(static_cast<size_t>(keys));
  // The holder is made before this process starts a thread (a child forked from threads may
  // find a lock held for good when it starts its own): it waits for the server's port, holds
  // its share of connections, then floods until the parent says stop.
  std::unique_ptr<UserProcess> holder;
  if (root) {
    holder = std::make_unique<UserProcess>(
        [&](UserProcess& self) {
          UInt16 port = 0;
          if (!self.Receive(&port) || !BecomeUser(kHolder, true)) ::_exit(1);
          HeldClients clients;
          // Long answers are asked for on connections of their own, within the user's share.
          self.Say(clients.Hold(port, longAnswers ? kMostHeld / 2 - kFloodThreads : kMostHeld));
          if (!self.WaitForGo()) ::_exit(1);
          Flood flood(port, slow);
          self.Say(0);
          self.WaitForGo();
          flood.Stop();
          self.Say(FloodReport{flood.Sent(), flood.Failed()});
          self.WaitForGo();
        },
        static_cast<int*>(nullptr));
  }
  const LogCapture log;
  // The server's lines are printed at the end (it writes few under any flood).
  const ServerTest::AtExit printLog{[&] {
    for (const std::string& line : log.Lines()) std::printf("  server: %s", line.c_str());
  }};
  ServerTest::ListeningServer listening(&ServerTest::AnswerWith<&OnRequest>, nullptr);
  if (listening.port == 0) {
    std::fprintf(stderr, "VelmServerShareFigures: the server does not listen\n");
    return 2;
  }
  const UInt16 port = listening.port;
  static const std::vector<UInt8> longBytes(kLongAnswerBytes, 'l');
  gLongAnswer = CFDataCreateWithBytesNoCopy(nullptr, longBytes.data(), static_cast<CFIndex>(longBytes.size()),
                                            kCFAllocatorNull);
  std::printf("a flood request of %zu bytes is answered alone in %.1f ms\n", slow.size(), TimedRequest(port, slow));
  bool met = true;

  if (!root) {
    std::printf("not root: no other user can be made; this user's threads send the slow bodies and its requests "
                "are timed for %.0f s\n", seconds);
    Flood flood(port, slow);
    Asker asker(port, false);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    met = Figure("this user's requests", asker.Stop(), kAnsweredPart);
    flood.Stop();
    std::printf("  flood: %ld sent, %ld failed; the server handled %ld requests, %ld with their fields\n",
                flood.Sent(), flood.Failed(), gHandled.load(), gParsed.load());
    return met ? 0 : 1;
  }

  int held = 0;
  int started = 0;
  if (!holder->Give(port, &held) || !holder->Next(&started)) {
    std::fprintf(stderr, "VelmServerShareFigures: user %u could not hold its connections\n", kHolder);
    return 2;
  }
  std::printf("user %u holds %d connections and floods with %d threads for %.0f s\n", kHolder, held,
              kFloodThreads, seconds);
  const unsigned long overflowsBefore = ServerTest::ListenOverflows();
  Asker asker(port, false);
  Asker onItsConnection(port, true);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  met = Figure("another user's requests, each on a new connection", asker.Stop(), kAnsweredPart) && met;
  met = Figure("another user's requests on one connection", onItsConnection.Stop(), kAnsweredPart) && met;
  std::printf("  of the new connections %ld took more than 1 s to be made; connections the kernel dropped from a "
              "full listening queue (the machine's): %lu\n",
              asker.LateConnects(), ServerTest::ListenOverflows() - overflowsBefore);

  // A second user takes all it can as well; a third asks.
  int secondHeld = 0;
  UserProcess second(
      [&](UserProcess& self) {
        if (!BecomeUser(kSecondHolder, false)) ::_exit(1);
        HeldClients clients;
        self.Say(clients.Hold(port, kMostHeld));
        self.WaitForGo();
      },
      &secondHeld);
  std::printf("user %u holds %d connections as well\n", kSecondHolder, secondHeld);
  struct ThirdReport {
    double times[kThirdUsersRequests];
  } third{};
  UserProcess asking(
      [&](UserProcess& self) {
        if (!BecomeUser(kThirdUser, false)) ::_exit(1);
        ThirdReport report{};
        for (double& ms : report.times) {
          const auto start = Clock::now();
          ms = TimedRequest(port);
          std::this_thread::sleep_until(start + 5 * kAskEvery);
        }
        self.Say(report);
      },
      &third);
  met = Figure("a third user's requests", std::vector<double>(std::begin(third.times), std::end(third.times)),
               1.0) && met;
  FloodReport flood;
  if (!holder->Next(&flood)) std::printf("  the flood's counts did not come\n");
  std::printf("  flood: %ld sent, %ld failed; the server handled %ld requests, %ld with their fields\n", flood.sent,
              flood.failed, gHandled.load(), gParsed.load());
  return met ? 0 : 1;
}
