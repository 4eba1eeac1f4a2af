#include "VelmCore/VelmSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "Base/CBaseSocket.h"
#include "LogCapture.h"

namespace velm_socket_tests {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one socket reference.
struct Sock {
  explicit Sock(__VelmSocket* s = VelmSocketCreate()) : s(s) {}
  ~Sock() { VelmSocketRelease(s); }
  Sock(const Sock&) = delete;
  Sock& operator=(const Sock&) = delete;
  operator __VelmSocket*() const { return s; }
  __VelmSocket* s;
};

// A listener on 127.0.0.1 with a free port, a connected client and the accepted server end.
struct Connection {
  Connection() {
    EXPECT_EQ(VelmSocketSetAddressLoopback(listener, 0), 0);
    EXPECT_EQ(VelmSocketListen(listener, 0, 4), 0);
    port = VelmSocketGetPort(listener);
    VelmSocketSetAddressLoopback(client, port);
    EXPECT_EQ(VelmSocketOpen(client), 0);
    __VelmSocket* accepted = nullptr;
    EXPECT_EQ(VelmSocketAccept(listener, &accepted), 0);
    server.s = accepted;
  }
  Sock listener, client;
  Sock server{nullptr};
  UInt16 port = 0;
};

// A listener whose accept queue (of one) is full with first's connection, and second
// addressed to it.
struct FullQueue {
  FullQueue() {
    EXPECT_EQ(VelmSocketSetAddressLoopback(listener, 0), 0);
    EXPECT_EQ(VelmSocketListen(listener, 0, 0), 0);
    VelmSocketSetAddressLoopback(first, VelmSocketGetPort(listener));
    EXPECT_EQ(VelmSocketOpen(first), 0);
    VelmSocketSetAddressLoopback(second, VelmSocketGetPort(listener));
  }
  Sock listener, first, second;
};

int Send(__VelmSocket* s, const std::string& bytes) {
  size_t length = bytes.size();
  const int status = VelmSocketWriteChunk(s, bytes.data(), &length);
  EXPECT_EQ(length, status == 0 ? bytes.size() : length);
  return status;
}

sockaddr_in AddressOf(__VelmSocket* s) {
  sockaddr_in address{};
  CFDataRef data = VelmSocketGetAddressData(s);
  EXPECT_NE(data, nullptr);
  if (data != nullptr && CFDataGetLength(data) == sizeof address) std::memcpy(&address, CFDataGetBytePtr(data), sizeof address);
  return address;
}

std::string Dotted(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

TEST(VelmSocket, ListenOnPortZeroBindsAFreePortAndExchangesData) {
  Connection c;
  EXPECT_NE(c.port, 0);
  ASSERT_NE(c.server.s, nullptr);
  EXPECT_EQ(VelmSocketGetAddressData(c.server), nullptr);  // accepted sockets have no peer address

  ASSERT_EQ(Send(c.client, "hello"), 0);
  char buffer[5];
  size_t length = sizeof buffer;
  ASSERT_EQ(VelmSocketReadChunk(c.server, buffer, true, &length), 0);
  EXPECT_EQ(std::string(buffer, length), "hello");

  ASSERT_EQ(Send(c.server, "back"), 0);
  length = 4;
  ASSERT_EQ(VelmSocketReadChunk(c.client, buffer, true, &length), 0);
  EXPECT_EQ(std::string(buffer, length), "back");
}

// The listening socket is bound to 127.0.0.1, as the system's table of TCP sockets shows.
TEST(VelmSocket, LoopbackListenerBindsOnlyTheLoopbackAddress) {
  Sock listener;
  VelmSocketSetAddressLoopback(listener, 0);
  ASSERT_EQ(VelmSocketListen(listener, 0, 1), 0);
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", VelmSocketGetPort(listener));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  bool found = false;
  while (std::getline(table, line)) found = found || line.find(wanted) != std::string::npos;
  EXPECT_TRUE(found) << wanted;
}

TEST(VelmSocket, SecondListenerOnABusyPortFailsAndLogs) {
  Sock first, second;
  VelmSocketSetAddressLoopback(first, 0);
  ASSERT_EQ(VelmSocketListen(first, 0, 1), 0);
  LogCapture log;
  VelmSocketSetAddressLoopback(second, 0);
  EXPECT_EQ(VelmSocketListen(second, VelmSocketGetPort(first), 1), EADDRINUSE);
  bool logged = false;
  for (const std::string& line : log.Lines()) logged = logged || line.find("bind Failed") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(VelmSocket, ConnectingToAClosedPortIsRefusedQuickly) {
  UInt16 port;
  {
    Sock probe;
    VelmSocketSetAddressLoopback(probe, 0);
    ASSERT_EQ(VelmSocketListen(probe, 0, 1), 0);
    port = VelmSocketGetPort(probe);
  }
  Sock client;
  VelmSocketSetAddressLoopback(client, port);
  const auto start = Clock::now();
  EXPECT_EQ(VelmSocketOpen(client), ECONNREFUSED);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));  // well before the 10-second limit
}

// A listener whose accept queue is full drops further connection requests, so the connect
// never completes and gives up after its 10-second limit.
TEST(VelmSocket, ConnectGivesUpAfterTenSeconds) {
  FullQueue full;
  const auto start = Clock::now();
  EXPECT_EQ(VelmSocketOpen(full.second), ETIMEDOUT);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(9900));
  EXPECT_LT(waited, std::chrono::seconds(15));
}

// A request dropped by a full queue is sent again by the kernel only at 1 s and then at 2 s or
// 3 s (linear or doubling timeouts); a loopback connect makes it again itself, so it completes
// soon after the queue has room.
TEST(VelmSocket, ALoopbackConnectDroppedByAFullQueueIsMadeAgainSoonAfterItHasRoom) {
  FullQueue full;
  Sock& listener = full.listener;
  Sock& second = full.second;
  std::atomic<Clock::rep> asked{0};
  int opened = -1;
  Clock::time_point done{};
  std::thread opener([&] {
    asked.store(Clock::now().time_since_epoch().count());
    opened = VelmSocketOpen(second);
    done = Clock::now();
  });
  while (asked.load() == 0) std::this_thread::yield();
  // Just past the kernel's first resend, which the full queue drops too.
  std::this_thread::sleep_until(Clock::time_point(Clock::duration(asked.load())) + std::chrono::milliseconds(1100));
  __VelmSocket* accepted = nullptr;
  ASSERT_EQ(VelmSocketAccept(listener, &accepted), 0);
  Sock firstServer(accepted);
  const Clock::time_point roomMade = Clock::now();
  opener.join();
  EXPECT_EQ(opened, 0);
  EXPECT_GT(done, roomMade);
  // The kernel alone would complete it at its next resend, 0.9 s or more after the room was made.
  EXPECT_LT(done - roomMade, std::chrono::milliseconds(600));
  accepted = nullptr;
  EXPECT_EQ(VelmSocketAccept(listener, &accepted), 0);
  Sock secondServer(accepted);
}

// When no fresh socket can be made for another attempt (no descriptor number left), the
// connect ends with that error at once instead of trying until its limit.
TEST(VelmSocket, ALoopbackConnectThatCannotMakeAFreshSocketEndsWithItsError) {
  FullQueue full;
  const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  // The lowest free number is the connect's first socket's; none is left for a second.
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(lowest) + 1;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const auto start = Clock::now();
  const int opened = VelmSocketOpen(full.second);
  const auto waited = Clock::now() - start;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(opened, EMFILE);
  EXPECT_LT(waited, std::chrono::seconds(5));  // well before the 10-second limit
}

TEST(VelmSocket, ReadCharHandsOutBytesThenReportsTheClosedPeer) {
  Connection c;
  ASSERT_EQ(Send(c.client, "abc"), 0);
  VelmSocketClose(c.client);
  std::string got;
  char ch;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(VelmSocketReadChar(c.server, &ch), 0);
    got += ch;
  }
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(VelmSocketReadChar(c.server, &ch), ENOTCONN);
}

// Fills the server's read-ahead with one character read, leaving the rest buffered.
void BufferTwenty(Connection& c) {
  ASSERT_EQ(Send(c.client, "#ABCDEFGHIJKLMNOPQRST"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  char ch;
  ASSERT_EQ(VelmSocketReadChar(c.server, &ch), 0);
  ASSERT_EQ(ch, '#');
}

TEST(VelmSocket, SmallBlockReadKeepsTheRestOfTheReadAhead) {
  Connection c;
  BufferTwenty(c);
  char buffer[10];
  size_t length = sizeof buffer;
  ASSERT_EQ(VelmSocketReadChunk(c.server, buffer, false, &length), 0);
  EXPECT_EQ(std::string(buffer, length), "ABCDEFGHIJ");
  length = sizeof buffer;
  ASSERT_EQ(VelmSocketReadChunk(c.server, buffer, true, &length), 0);
  EXPECT_EQ(std::string(buffer, length), "KLMNOPQRST");
}

TEST(VelmSocket, FullReadTakesTheReadAheadAndThenWaitsForTheRest) {
  Connection c;
  BufferTwenty(c);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Send(c.client, "0123456789");
  });
  char buffer[30];
  size_t length = sizeof buffer;
  EXPECT_EQ(VelmSocketReadChunk(c.server, buffer, true, &length), 0);
  later.join();
  EXPECT_EQ(std::string(buffer, length), "ABCDEFGHIJKLMNOPQRST0123456789");
}

TEST(VelmSocket, PartialReadReturnsWhatIsBufferedWithoutWaiting) {
  Connection c;
  BufferTwenty(c);
  char buffer[30];
  size_t length = sizeof buffer;
  const auto start = Clock::now();
  EXPECT_EQ(VelmSocketReadChunk(c.server, buffer, false, &length), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));  // a wait would last for ever
  EXPECT_EQ(std::string(buffer, length), "ABCDEFGHIJKLMNOPQRST");
}

TEST(VelmSocket, FullReadFromAPeerThatClosesEarlyFails) {
  Connection c;
  ASSERT_EQ(Send(c.client, "short"), 0);
  VelmSocketClose(c.client);
  char buffer[16];
  size_t length = sizeof buffer;
  EXPECT_EQ(VelmSocketReadChunk(c.server, buffer, true, &length), ENOTCONN);
  EXPECT_EQ(length, 5u);
}

TEST(VelmSocket, ReceiveTimeoutEndsAWaitingRead) {
  Connection c;
  VelmSocketSetTimeouts(c.server, 0, 1);
  char buffer[4];
  size_t length = sizeof buffer;
  const auto start = Clock::now();
  const int status = VelmSocketReadChunk(c.server, buffer, false, &length);
  EXPECT_TRUE(status == EAGAIN || status == EWOULDBLOCK) << status;
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
}

// Writing to a peer that has gone returns an error instead of killing the process.
TEST(VelmSocket, WritingToAClosedPeerFailsWithoutSignal) {
  Connection c;
  VelmSocketClose(c.server);
  const std::string block(65536, 'x');
  int status = 0;
  for (int i = 0; i < 100 && status == 0; ++i) {
    status = Send(c.client, block);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(status == EPIPE || status == ECONNRESET) << status;
}

TEST(VelmSocket, ClosingTheListenerWakesABlockedAccept) {
  Sock listener;
  VelmSocketSetAddressLoopback(listener, 0);
  ASSERT_EQ(VelmSocketListen(listener, 0, 1), 0);
  int status = 0;
  __VelmSocket* accepted = nullptr;
  std::thread acceptor([&] { status = VelmSocketAccept(listener, &accepted); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(VelmSocketClose(listener), 0);
  acceptor.join();
  EXPECT_NE(status, 0);
  EXPECT_EQ(accepted, nullptr);
}

TEST(VelmSocket, CloseDropsTheAddressAndMayBeRepeated) {
  Sock s;
  VelmSocketSetAddressLoopback(s, 80);
  ASSERT_NE(VelmSocketGetAddressData(s), nullptr);
  EXPECT_EQ(VelmSocketClose(s), 0);
  EXPECT_EQ(VelmSocketGetAddressData(s), nullptr);
  EXPECT_EQ(VelmSocketClose(s), 0);
  EXPECT_EQ(VelmSocketOpen(s), EDESTADDRREQ);
}

TEST(VelmSocket, AddressesFromTextNamesAndData) {
  const struct {
    const char* text;
    const char* dotted;
  } cases[] = {{"127.0.0.1", "127.0.0.1"}, {"10.1.2.3", "10.1.2.3"}, {"not an address", "0.0.0.0"}, {"", "0.0.0.0"}};
  for (const auto& t : cases) {
    Sock s;
    CFRef<CFStringRef> text =
        CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, t.text, kCFStringEncodingUTF8));
    VelmSocketSetAddress(s, text, 8080);
    const sockaddr_in address = AddressOf(s);
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(ntohs(address.sin_port), 8080);
    EXPECT_EQ(Dotted(address), t.dotted) << t.text;
  }

  Sock named;
  ASSERT_EQ(VelmSocketSetAddressHostName(named, CFSTR("localhost"), 631), 0);
  EXPECT_EQ(Dotted(AddressOf(named)), "127.0.0.1");
  EXPECT_EQ(ntohs(AddressOf(named).sin_port), 631);

  Sock any;
  VelmSocketSetAddressAny(any, 1);
  EXPECT_EQ(Dotted(AddressOf(any)), "0.0.0.0");
  Sock copy;
  VelmSocketSetAddressData(copy, VelmSocketGetAddressData(named));
  EXPECT_EQ(VelmSocketGetAddressData(copy), VelmSocketGetAddressData(named));
}

TEST(VelmSocket, GetAddrInfoWritesTheFirstIPv4Address) {
  char out[16] = "untouched";
  EXPECT_EQ(VelmSocketGetAddrInfo("localhost", out), 0);
  EXPECT_STREQ(out, "127.0.0.1");
  std::strcpy(out, "untouched");
  EXPECT_EQ(VelmSocketGetAddrInfo("127.0.0.2", out), 0);
  EXPECT_STREQ(out, "127.0.0.2");
}

TEST(VelmSocket, NullHandlesAreRefused) {
  size_t length = 1;
  char c;
  EXPECT_EQ(VelmSocketOpen(nullptr), EINVAL);
  EXPECT_EQ(VelmSocketReadChunk(nullptr, &c, false, &length), EINVAL);
  EXPECT_EQ(VelmSocketWriteChunk(nullptr, &c, &length), EINVAL);
  EXPECT_EQ(VelmSocketGetPort(nullptr), 0);
  EXPECT_EQ(VelmSocketInitialize(), 0);
}

}  // namespace
}  // namespace velm_socket_tests
