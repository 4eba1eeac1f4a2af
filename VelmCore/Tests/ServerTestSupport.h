#pragma once
// Test helpers of the server suites: client streams to the local server, the text of
// string values, becoming another user and doing without the kernel's socket diagnostics.
#include <CoreFoundation/CoreFoundation.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Base/CBaseStream.h"
#include "LinuxLoopbackPeers.h"

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmServer.h"
#include "VelmCore/VelmSocket.h"
#include "VelmCore/VelmStream.h"

namespace ServerTest {

// How long a client waits for an answer, or for the server's close, where one is to come. The
// server's threads run at the lowest priority: beside ordinary work on a busy machine they get
// a sliver of a core, and under the thread sanitizer an answer may then take a minute.
constexpr int kAnswerSeconds = 120;

// How long a client waits where no answer is to come (a held body, a silent server), so that
// the test goes on once none has come.
constexpr int kSilenceSeconds = 5;

// A closed socket stream aimed at 127.0.0.1:port; reads give up after the given seconds.
inline CoreRef<CBaseStream> StreamTo(UInt16 port, int seconds = kAnswerSeconds) {
  __VelmSocket* socket = VelmSocketCreate();
  VelmSocketSetAddressLoopback(socket, port);
  VelmSocketSetTimeouts(socket, seconds, seconds);
  CoreRef<CBaseStream> stream = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForSocket(socket));
  VelmSocketRelease(socket);
  return stream;
}

// The UTF-8 text of a string value; "<none>" for anything else.
inline std::string Text(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return "<none>";
  char buffer[256];
  CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// A connection-create callback that gives every new connection the request callback Request
// (with the server's context) and accepts it.
template <VelmServerRequestCB Request>
int AnswerWith(__VelmServerConnection* connection, __VelmHttpMessage*, void* context) {
  VelmServerConnectionCallbacks callbacks{nullptr, Request, nullptr};
  VelmServerConnectionSetCallbacks(connection, &callbacks, context);
  return 0;
}

// A server listening on 127.0.0.1 with a connection-create callback, shut down and
// released with its holder.
struct ListeningServer {
  ListeningServer(VelmServerRequestCB onCreate, void* context) : server(VelmServerCreate()) {
    if (VelmServerInitialize(server) != 0) return;
    VelmServerSetConnectionCreateCB(server, onCreate, context);
    if (VelmServerStartListening(server, kVelmServerListenLoopback, 0) == 0) port = VelmServerGetListeningPort(server);
  }
  ~ListeningServer() {
    VelmServerShutdown(server);
    VelmServerSetConnectionCreateCB(server, nullptr, nullptr);
    VelmServerRelease(server);
  }
  ListeningServer(const ListeningServer&) = delete;
  ListeningServer& operator=(const ListeningServer&) = delete;

  __VelmServer* server;
  UInt16 port = 0;  // 0 when it does not listen
};

// Kills and reaps a child process when the test ends, however it ends.
struct ChildKiller {
  pid_t pid;
  ~ChildKiller() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// Makes the calling process (a forked child) the given user, for the tests that act as
// another user; false when it cannot.
inline bool BecomeUser(const passwd& user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.pw_gid) == 0 && ::setuid(user.pw_uid) == 0;
}

// Peers are looked up with the kernel's socket diagnostics or without them (the socket
// tables only) while it lives; with them again afterwards.
struct UseDiagnostics {
  explicit UseDiagnostics(bool use) { LinuxLoopbackPeersUseDiagnostics(use); }
  ~UseDiagnostics() { LinuxLoopbackPeersUseDiagnostics(true); }
  UseDiagnostics(const UseDiagnostics&) = delete;
  UseDiagnostics& operator=(const UseDiagnostics&) = delete;
};

// Waits, checking every 5 ms, until the condition holds or the limit passes: the condition.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(120)) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// A plain client socket connected to 127.0.0.1:port (in progress when not wait), or -1;
// reads give up after the given seconds.
inline int RawConnect(UInt16 port, bool wait = true, int seconds = kAnswerSeconds) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
  if (fd < 0) return -1;
  timeval limit{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && (wait || errno != EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool SendText(int fd, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// One message (an answer, or a pushed request): its head and as many body bytes as its
// "Content-Length" says; empty when the peer ends (or the socket's read limit passes) first.
inline std::string ReadMessage(int fd) {
  std::string all;
  char byte;
  while (all.find("\r\n\r\n") == std::string::npos) {
    if (::recv(fd, &byte, 1, 0) != 1) return "";
    all.push_back(byte);
  }
  const size_t at = all.find("Content-Length: ");
  size_t length = at == std::string::npos ? 0 : std::strtoul(all.c_str() + at + 16, nullptr, 10);
  for (char buffer[4096]; length > 0;) {
    const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, length), 0);
    if (n <= 0) return "";
    all.append(buffer, static_cast<size_t>(n));
    length -= static_cast<size_t>(n);
  }
  return all;
}

// True when the peer ends (or resets) the connection within kAnswerSeconds; what it still
// sends is read and dropped.
inline bool ClosedByPeer(int fd) {
  char buffer[4096];
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
       std::chrono::steady_clock::now() < end;) {
    pollfd descriptor{fd, POLLIN, 0};
    if (::poll(&descriptor, 1, 100) != 1) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return errno == ECONNRESET;
  }
  return false;
}

// Sockets this process holds open on the server's side of its clients: descriptors whose
// local address is 127.0.0.1 at the server's port (the listening socket aside). Each
// descriptor is asked itself: the machine's table of TCP sockets is read in pieces while
// other processes open and close theirs, and may then list a socket twice or not at all.
inline int ServerSideSockets(UInt16 port) {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  const int listed = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == listed) continue;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    int listening = 0;
    socklen_t flagLength = sizeof listening;
    if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        length != sizeof local || local.sin_family != AF_INET)
      continue;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) != 0 || listening)
      continue;
    count += local.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && local.sin_port == htons(port);
  }
  closedir(dir);
  return count;
}

inline size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Plain client sockets, closed together.
struct RawClients {
  std::vector<int> fds;
  ~RawClients() { CloseAll(); }
  void CloseAll() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
    fds.clear();
  }
};

// The machine's count of connections dropped because a listener's accept queue was full
// (TcpExt ListenOverflows): each costs its client a SYN retransmission, 1 s or more.
inline unsigned long ListenOverflows() {
  std::ifstream netstat("/proc/net/netstat");
  std::string names, values;
  while (std::getline(netstat, names) && std::getline(netstat, values)) {
    if (names.rfind("TcpExt:", 0) != 0) continue;
    std::istringstream name(names), value(values);
    std::string key, number;
    while (name >> key && value >> number)
      if (key == "ListenOverflows") return std::strtoul(number.c_str(), nullptr, 10);
  }
  return 0;
}

// Runs its work when the scope ends, however it ends.
struct AtExit {
  std::function<void()> work;
  ~AtExit() { work(); }
};

}  // namespace ServerTest
