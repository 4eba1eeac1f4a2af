// Prints how long another client's requests take while one user floods the local message
// server with connects that close at once: with the kernel's socket diagnostics, and with
// the socket tables only (the diagnostics switched off, as where netlink is unavailable).
//
//   VelmServerFloodFigures [sockets [seconds [threads]]]
//
// sockets (default 18000): idle loopback sockets held open meanwhile, so that the machine's
// socket tables are at least that long; seconds (default 3): how long each flood lasts;
// threads (default 4): the flooding threads, each connecting to 127.0.0.1 and closing. Another
// thread sends a status request on a new connection every 10 ms and times it until its answer
// has been read, before the flood and during it. Traffic stays on 127.0.0.1; the program
// raises its descriptor limit to the hard limit and needs sockets + 100 descriptors.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "LinuxLoopbackPeers.h"
#include "ServerTestSupport.h"
#include "VelmCore/VelmServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// A TCP socket connected to 127.0.0.1:port (network order), or -1.
int ConnectTo(in_port_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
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

// One status request on a new connection, until its whole answer is read: true when it was.
bool StatusRequest(in_port_t port) {
  const int fd = ConnectTo(port);
  if (fd < 0) return false;
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const std::string request = "GET /status HTTP/1.1\r\n\r\n";
  bool answered = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  std::string answer;
  size_t headEnd = std::string::npos;
  size_t length = 0;
  char buffer[4096];
  while (answered) {
    if (headEnd != std::string::npos && answer.size() >= headEnd + 4 + length) break;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      answered = false;
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
    if (headEnd == std::string::npos && (headEnd = answer.find("\r\n\r\n")) != std::string::npos) {
      const size_t at = answer.find("Content-Length: ");
      length = at != std::string::npos && at < headEnd ? std::strtoul(answer.c_str() + at + 16, nullptr, 10) : 0;
    }
  }
  close(fd);
  return answered;
}

struct Timings {
  std::vector<double> ms;
  int failed = 0;
};

// Status requests every 10 ms until stop is set (or count of them, when count > 0).
Timings TimeRequests(in_port_t port, const std::atomic<bool>& stop, int count) {
  Timings timings;
  for (int i = 0; count > 0 ? i < count : !stop.load(); ++i) {
    const auto start = Clock::now();
    if (StatusRequest(port)) {
      timings.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    } else {
      ++timings.failed;
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10));
  }
  return timings;
}

void Print(const char* what, Timings timings) {
  std::sort(timings.ms.begin(), timings.ms.end());
  const size_t n = timings.ms.size();
  const double median = n == 0 ? 0 : (n % 2 ? timings.ms[n / 2] : (timings.ms[n / 2 - 1] + timings.ms[n / 2]) / 2);
  std::printf("  %-26s %4zu requests: median %7.1f ms, max %7.1f ms, %d failed\n", what, n, median,
              n == 0 ? 0 : timings.ms.back(), timings.failed);
}

}  // namespace

int main(int argc, char** argv) {
  const long sockets = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 18000;
  const double seconds = argc > 2 ? std::strtod(argv[2], nullptr) : 3;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
  if (sockets < 0 || seconds <= 0 || threads < 1) return 2;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  __VelmServer* server = VelmServerCreate();
  if (VelmServerInitialize(server) != 0 || VelmServerStartListening(server, kVelmServerListenLoopback, 0) != 0)
    return 3;
  const in_port_t port = htons(VelmServerGetListeningPort(server));

  // The idle sockets: pairs of connected ends on a listener of this program's own.
  std::vector<int> idle;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4096) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 4;
  for (long i = 0; i < sockets / 2; ++i) {
    const int client = ConnectTo(address.sin_port);
    const int accepted = client < 0 ? -1 : accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0 || accepted < 0) {
      std::fprintf(stderr, "only %zu idle sockets: out of descriptors or ports\n", idle.size());
      return 5;
    }
    idle.push_back(client);
    idle.push_back(accepted);
  }
  std::printf("%zu idle loopback sockets; flood: %d threads connecting and closing for %.1f s each\n", idle.size(),
              threads, seconds);

  for (bool diagnostics : {true, false}) {
    LinuxLoopbackPeersUseDiagnostics(diagnostics);
    std::printf("%s:\n", diagnostics ? "with the socket diagnostics (netlink)" : "socket tables only (no netlink)");
    const std::atomic<bool> never{false};
    Print("before the flood", TimeRequests(port, never, 50));
    const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
    const unsigned long overflowsBefore = ServerTest::ListenOverflows();
    std::atomic<bool> stop{false};
    std::atomic<long> connects{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < threads; ++t) {
      flood.emplace_back([&] {
        while (!stop.load()) {
          const int fd = ConnectTo(port);
          if (fd >= 0) {
            close(fd);
            ++connects;
          }
        }
      });
    }
    std::atomic<bool> timed{false};
    std::thread timer([&] { Print("during the flood", TimeRequests(port, timed, 0)); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    timed = true;
    timer.join();
    stop = true;
    for (std::thread& thread : flood) thread.join();
    std::printf("  %ld flood connects, %lu socket table reads, %lu accept queue overflows on the machine\n",
                connects.load(), LinuxLoopbackPeersTableReads() - readsBefore,
                ServerTest::ListenOverflows() - overflowsBefore);
  }
  LinuxLoopbackPeersUseDiagnostics(true);
  for (int fd : idle) close(fd);
  close(listener);
  VelmServerShutdown(server);
  VelmServerRelease(server);
  return 0;
}
