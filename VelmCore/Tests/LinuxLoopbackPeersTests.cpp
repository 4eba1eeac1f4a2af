// Learning the user at the other end of a loopback TCP connection, with the kernel's socket
// diagnostics and with the socket tables only.
#include "LinuxLoopbackPeers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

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

// LinuxPeerUser, asked again while the socket tables' rate bound says EAGAIN (10 s at most).
int PeerUserWithinBound(int fd, unsigned* user) {
  int result = EAGAIN;
  for (auto end = std::chrono::steady_clock::now() + 10s; result == EAGAIN && std::chrono::steady_clock::now() < end;) {
    result = LinuxPeerUser(fd, user);
    if (result == EAGAIN) std::this_thread::sleep_for(20ms);
  }
  return result;
}

// A peer that has gone by the time it is accepted is known as gone; the socket tables are
// read for it only where nothing else can tell.
TEST(LinuxLoopbackPeers, PeersThatHaveGoneAreKnownWithoutReadingTheSocketTables) {
  struct Case {
    const char* name;
    std::function<void(Fd&)> leave;  // what the client does before it is accepted
    bool tablesWithoutDiagnostics;   // the socket tables have to tell when there are no diagnostics
  };
  const Case cases[] = {
      {"closed", [](Fd& client) { client.Close(); }, false},
      {"shut its sending side", [](Fd& client) { ::shutdown(client.Get(), SHUT_WR); }, false},
      {"reset", [](Fd& client) {
         const linger now{1, 0};
         ::setsockopt(client.Get(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
         client.Close();
       },
       false},
      {"sent a request, then closed", [](Fd& client) {
         const std::string request = "GET /status HTTP/1.1\r\n\r\n";
         ::send(client.Get(), request.data(), request.size(), MSG_NOSIGNAL);
         client.Close();
       },
       true},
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
      const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
      unsigned user = 12345;
      EXPECT_EQ(PeerUserWithinBound(accepted.Get(), &user), ENOTCONN) << c.name << " " << diagnostics;
      EXPECT_EQ(user, 12345u) << c.name;
      if (diagnostics || !c.tablesWithoutDiagnostics) {
        EXPECT_EQ(LinuxLoopbackPeersTableReads(), readsBefore) << c.name << " " << diagnostics;
      }
    }
  }
}

// A live peer is attributed to the owner of its socket: this process's user, and another
// user's process (as root).
TEST(LinuxLoopbackPeers, LivePeersAreAttributedToTheirUser) {
  Loopback loopback;
  ASSERT_TRUE(loopback.Listening());
  const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
  for (bool diagnostics : {true, false}) {
    const ServerTest::UseDiagnostics use(diagnostics);
    Fd client = loopback.Connect();
    ASSERT_GE(client.Get(), 0);
    Fd accepted = loopback.Accept();
    ASSERT_GE(accepted.Get(), 0);
    const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
    unsigned user = 12345;
    EXPECT_EQ(PeerUserWithinBound(accepted.Get(), &user), 0) << diagnostics;
    EXPECT_EQ(user, ::geteuid()) << diagnostics;
    if (diagnostics) {
      EXPECT_EQ(LinuxLoopbackPeersTableReads(), readsBefore);
    }
    if (nobody == nullptr) continue;
    VelmTest::ReportingChild other(
        [&] {
          // The connection stays open until the child is killed.
          return ServerTest::BecomeUser(*nobody) && loopback.Connect().Release() >= 0;
        },
        true);
    ASSERT_TRUE(other.Succeeded()) << diagnostics;
    Fd fromOther = loopback.Accept();
    ASSERT_GE(fromOther.Get(), 0) << diagnostics;
    user = 12345;
    EXPECT_EQ(PeerUserWithinBound(fromOther.Get(), &user), 0) << diagnostics;
    EXPECT_EQ(user, nobody->pw_uid) << diagnostics;
    EXPECT_TRUE(other.End());
  }
}

// Without the diagnostics, look-ups in a row read the socket tables no more often than
// their rate bound allows; past it the answer is EAGAIN.
TEST(LinuxLoopbackPeers, SocketTableReadsAreRateBound) {
  constexpr int kLookUps = 40;
  Loopback loopback;
  ASSERT_TRUE(loopback.Listening());
  const ServerTest::UseDiagnostics use(false);
  const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
  const auto start = std::chrono::steady_clock::now();
  int learnt = 0, refused = 0;
  for (int i = 0; i < kLookUps; ++i) {
    Fd client = loopback.Connect();
    ASSERT_GE(client.Get(), 0) << i;
    Fd accepted = loopback.Accept();
    ASSERT_GE(accepted.Get(), 0) << i;
    unsigned user = 12345;
    const int result = LinuxPeerUser(accepted.Get(), &user);
    ASSERT_TRUE(result == 0 || result == EAGAIN) << i << " " << result;
    if (result == 0) {
      EXPECT_EQ(user, ::geteuid()) << i;
    }
    ++(result == 0 ? learnt : refused);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const unsigned long reads = LinuxLoopbackPeersTableReads() - readsBefore;
  EXPECT_LE(static_cast<double>(reads), ServerTest::MostTableReads(seconds)) << seconds << " s";
  EXPECT_GE(learnt, 1);
  EXPECT_GE(refused, 1) << "40 look-ups in " << seconds << " s";
}

}  // namespace
