// Listeners of the local server: claims made at once, answers to pushes read within their
// user's share, and allocation failures on the claim, queue, push and broadcast paths.
#include <CoreFoundation/CFRef.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VelmCore/CBaseMsg.h"
#include "TestProbeSupport.h"
#include "VelmCore/VelmHttpMessage.h"
#include "VelmCore/VelmServer.h"
#include "LogCapture.h"
#include "Server/Server.h"
#include "Server/ServerBroadcaster.h"
#include "Server/ServerMgr.h"
#include "ServerTestSupport.h"

namespace server_listener_tests {
namespace {

using namespace std::chrono_literals;
using ServerTest::ClosedByPeer;
using ServerTest::kAnswerSeconds;
using ServerTest::Occurrences;
using ServerTest::RawConnect;
using ServerTest::ReadMessage;
using ServerTest::SendText;
using ServerTest::ServerSideSockets;
using ServerTest::WaitUntil;

bool IsClaimAnswer(const std::string& message) {
  return message.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && message.find("<integer>0</integer>") != std::string::npos;
}

// Any answer to a claim: attached (0) or not (-6970).
bool IsAnyClaimAnswer(const std::string& message) {
  return IsClaimAnswer(message) || (message.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 &&
                                    message.find("<integer>" + std::to_string(kVelmServerErrListenerRefused) +
                                                 "</integer>") != std::string::npos);
}

bool IsPush(const std::string& message) { return message.rfind("GET /server?cmd=message", 0) == 0; }

// True when the peer ends (or resets) either connection within kAnswerSeconds; what it sends
// meanwhile is read and dropped.
bool EitherClosedByPeer(int a, int b) {
  char buffer[4096];
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kAnswerSeconds);
       std::chrono::steady_clock::now() < end;) {
    pollfd descriptors[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (::poll(descriptors, 2, 100) < 1) continue;
    for (const pollfd& descriptor : descriptors) {
      if (descriptor.revents == 0) continue;
      const ssize_t n = ::recv(descriptor.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    }
  }
  return false;
}

// The text of the first <string> after <key>name</key>; empty when there is none.
std::string StringField(const std::string& body, const std::string& name) {
  const size_t key = body.find("<key>" + name + "</key>");
  const size_t start = key == std::string::npos ? key : body.find("<string>", key);
  const size_t end = start == std::string::npos ? start : body.find("</string>", start);
  return end == std::string::npos ? "" : body.substr(start + 8, end - start - 8);
}

using ServerTest::AtExit;
using ServerTest::RawClients;

int OnRequest(__VelmServerConnection*, __VelmHttpMessage* request, void*) {
  __VelmHttpMessage* response = VelmHttpMessageCreateResponse();
  VelmHttpMessageSendResponse(request, response);
  VelmHttpMessageRelease(response);
  return 0;
}

int OnCreate(__VelmServerConnection* connection, __VelmHttpMessage*, void*) {
  VelmServerConnectionCallbacks callbacks{nullptr, &OnRequest, nullptr};
  VelmServerConnectionSetCallbacks(connection, &callbacks, nullptr);
  return 0;
}

const std::string kPushAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

std::string ClaimText(const std::string& id) {
  return "GET /server?cmd=connect_listener&connection-id=" + id + " HTTP/1.1\r\n\r\n";
}

class ServerListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(port, 0);
    listenersBefore = broadcaster->ListenerCount();
  }
  CServer* Impl() const { return listening.server->GetServer(); }

  // A command connection: its socket and identifier (empty on failure).
  std::string Connect(int& fd) {
    fd = RawConnect(port);
    if (fd < 0 || !SendText(fd, "GET /server?cmd=connect HTTP/1.1\r\n\r\n")) return "";
    return StringField(ReadMessage(fd), "connection-id");
  }
  // A listener claimed for the identifier whose answer came first, or -1.
  int Claim(const std::string& id) {
    const int fd = RawConnect(port);
    if (fd >= 0 && SendText(fd, ClaimText(id)) && IsClaimAnswer(ReadMessage(fd))) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }
  void Broadcast(CFStringRef name) {
    CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(name));
    ASSERT_EQ(broadcaster->SendMessage(message.get()), 0);
  }

  ServerTest::ListeningServer listening{&OnCreate, nullptr};
  const UInt16 port = listening.port;
  CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
  CFIndex listenersBefore = 0;
};

// The attack: two claims of one connection at once, while broadcasts run, some connections
// reset as their claims are answered. Every claim is answered first; the replaced listener
// leaves the broadcaster and its socket closes. (With the socket closed under the answer,
// about one double claim in ten went unanswered.)
TEST_F(ServerListenerTest, DoubleClaimsAreAnsweredAndLeaveOneListener) {
  constexpr int kRounds = 60;
  // One listener takes every broadcast; the sender stays a few messages ahead of it.
  std::string takerID;
  int takerCommand = -1;
  takerID = Connect(takerCommand);
  ASSERT_FALSE(takerID.empty());
  const int taker = Claim(takerID);
  ASSERT_GE(taker, 0);
  RawClients takerSockets{{takerCommand, taker}};
  std::atomic<bool> stop{false};
  std::atomic<int> received{0};
  std::thread takerThread([&] {
    while (!stop) {
      if (!IsPush(ReadMessage(taker)) || !SendText(taker, kPushAnswer)) return;
      ++received;
    }
  });
  std::thread sender([&] {
    for (int sent = 0; !stop; ++sent) {
      while (!stop && sent - received >= 8) std::this_thread::sleep_for(100us);
      CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("tick")));
      broadcaster->SendMessage(message.get());
    }
  });
  const AtExit joinThreads{[&] {
    stop = true;
    if (sender.joinable()) sender.join();
    ::shutdown(taker, SHUT_RDWR);  // wakes the taker's read
    if (takerThread.joinable()) takerThread.join();
  }};
  std::atomic<int> answered{0}, unanswered{0};
  for (int round = 0; round < kRounds; ++round) {
    RawClients sockets;
    int command = -1;
    const std::string id = Connect(command);
    sockets.fds.push_back(command);
    ASSERT_FALSE(id.empty()) << round;
    // Every third round, the command connection is reset while its claims are answered.
    const bool reset = round % 3 == 2;
    int claims[2] = {-1, -1};
    std::thread claimers[2];
    for (int i = 0; i < 2; ++i) {
      claims[i] = RawConnect(port);
      sockets.fds.push_back(claims[i]);
      claimers[i] = std::thread([&, i] {
        // A claim of a connection reset meanwhile may find it gone: answered so.
        if (claims[i] >= 0 && SendText(claims[i], ClaimText(id)) && IsAnyClaimAnswer(ReadMessage(claims[i])))
          ++answered;
        else
          ++unanswered;
      });
    }
    if (reset) {
      const linger abort{1, 0};
      ::setsockopt(command, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      ::close(command);
      sockets.fds[0] = -1;
    }
    for (std::thread& claimer : claimers) claimer.join();
    if (!reset) {
      // One listener of the two is left, in the broadcaster.
      ASSERT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore + 2; }))
          << round << ": " << broadcaster->ListenerCount() - listenersBefore;
      EXPECT_TRUE(EitherClosedByPeer(claims[0], claims[1])) << round;
    }
  }
  EXPECT_EQ(answered, 2 * kRounds);
  EXPECT_EQ(unanswered, 0);
  // Every connection but the taker's has ended: its listener left the broadcaster, and no
  // socket of theirs is open.
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 1; })) << Impl()->GetConnectionCount();
  EXPECT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore + 1; }))
      << broadcaster->ListenerCount() - listenersBefore;
  EXPECT_TRUE(WaitUntil([&] { return ServerSideSockets(port) == 2; })) << ServerSideSockets(port);
  EXPECT_GT(received, 0);
  std::printf("[ figure ] %d double claims while %d broadcasts ran: %d of %d claims answered\n", kRounds,
              received.load(), answered.load(), 2 * kRounds);
}

// The attack at a small size: listeners answer pushes with long status lines or bodies.
// Answers are read within their user's share, their heads charged: what does not fit
// detaches the listener, and every charge is given back.
TEST_F(ServerListenerTest, AnswersToPushesAreReadWithinTheUsersShare) {
  // A share of 32 KiB: less than a reply may hold.
  Impl()->SetMaxBodyBytes(64 << 10);
  struct Case {
    const char* name;
    std::string answer;
    bool detached;
  };
  const std::string words = [] {
    std::string line;
    for (int i = 0; i < (128 << 10); ++i) line += "a ";
    return line;
  }();
  const Case cases[] = {
      {"a short answer", kPushAnswer, false},
      {"a status line of 256 KiB of one-letter words", "HTTP/1.1 200 " + words + "\r\nContent-Length: 0\r\n\r\n",
       true},
      {"a body of 48 KiB", "HTTP/1.1 200 OK\r\nContent-Length: 49152\r\n\r\n" + std::string(48 << 10, 'b'), true},
  };
  LogCapture log;
  int detaches = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int command = -1;
    const std::string id = Connect(command);
    RawClients sockets{{command}};
    ASSERT_FALSE(id.empty());
    const int listener = Claim(id);
    sockets.fds.push_back(listener);
    ASSERT_GE(listener, 0);
    const CFIndex attached = broadcaster->ListenerCount();
    Broadcast(CFSTR("first"));
    ASSERT_TRUE(IsPush(ReadMessage(listener)));
    ASSERT_TRUE(SendText(listener, c.answer));
    const std::string line = "detached the listener of " + id + ": its answer was too large";
    if (c.detached) {
      EXPECT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == attached - 1; }));
      EXPECT_TRUE(ClosedByPeer(listener));
      // Said at once the first time; a second detach for the reason within the period is
      // counted and said at the end.
      ++detaches;
      if (detaches == 1) {
        EXPECT_TRUE(WaitUntil([&] { return Occurrences(log.All(), line) == 1; })) << log.All();
      }
    } else {
      // Still attached: it gets the next message.
      Broadcast(CFSTR("second"));
      const std::string next = ReadMessage(listener);
      EXPECT_NE(next.find("second"), std::string::npos) << next;
      EXPECT_TRUE(SendText(listener, kPushAnswer));
      EXPECT_EQ(broadcaster->ListenerCount(), attached);
      EXPECT_EQ(Occurrences(log.All(), line), 0u);
    }
    EXPECT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == 0; })) << Impl()->GetBodyBytesInUse();
  }
  EXPECT_EQ(Impl()->Shutdown(), 0);
  // Every detach is said: a line of its own, or in a count line.
  long said = 0;
  for (const std::string& l : log.Lines()) {
    if (l.find(": its answer was too large") == std::string::npos) continue;
    long count = 0;
    const size_t at = l.find("CBaseServer detached ");
    said += at != std::string::npos && std::sscanf(l.c_str() + at, "CBaseServer detached %ld more", &count) == 1
                ? count
                : 1;
  }
  EXPECT_EQ(said, detaches) << log.All();
}

using TestProbeSupport::FailingStep;

// An allocation failure after a claim undoes it: the client gets no answer, the listener is
// detached, not counted and closed; the connection claims again and hears broadcasts.
TEST_F(ServerListenerTest, AnAllocationFailureAfterAClaimUndoesIt) {
  LogCapture log;
  int command = -1;
  const std::string id = Connect(command);
  RawClients sockets{{command}};
  ASSERT_FALSE(id.empty());
  {
    const FailingStep failing(TestProbe::Step::kClaimAnswer, id);
    const int fd = RawConnect(port);
    sockets.fds.push_back(fd);
    ASSERT_TRUE(SendText(fd, ClaimText(id)));
    EXPECT_EQ(ReadMessage(fd), "");
    EXPECT_TRUE(ClosedByPeer(fd));
  }
  EXPECT_EQ(broadcaster->ListenerCount(), listenersBefore);
  EXPECT_TRUE(WaitUntil([&] { return ServerSideSockets(port) == 1; })) << ServerSideSockets(port);
  EXPECT_TRUE(WaitUntil([&] { return log.All().find("out of memory") != std::string::npos; })) << log.All();
  const int listener = Claim(id);
  sockets.fds.push_back(listener);
  ASSERT_GE(listener, 0);
  EXPECT_EQ(broadcaster->ListenerCount(), listenersBefore + 1);
  Broadcast(CFSTR("after"));
  EXPECT_TRUE(IsPush(ReadMessage(listener)));
  EXPECT_TRUE(SendText(listener, kPushAnswer));
}

// An allocation failure while a message is queued for a listener, or pushed to it, ends
// that listener alone (logged); the others get every message, and the process goes on.
TEST_F(ServerListenerTest, AnAllocationFailureWhileAMessageIsQueuedOrPushedEndsThatListenerAlone) {
  const struct {
    const char* name;
    TestProbe::Step step;
  } cases[] = {{"queued", TestProbe::Step::kQueue}, {"pushed", TestProbe::Step::kPush}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    RawClients sockets;
    int commands[2] = {-1, -1};
    std::string ids[2];
    int listeners[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
      ids[i] = Connect(commands[i]);
      sockets.fds.push_back(commands[i]);
      ASSERT_FALSE(ids[i].empty());
      listeners[i] = Claim(ids[i]);
      sockets.fds.push_back(listeners[i]);
      ASSERT_GE(listeners[i], 0);
    }
    {
      const FailingStep failing(c.step, ids[0]);
      Broadcast(CFSTR("one"));
      const std::string pushed = ReadMessage(listeners[1]);
      EXPECT_NE(pushed.find("one"), std::string::npos) << pushed;
      EXPECT_TRUE(SendText(listeners[1], kPushAnswer));
      EXPECT_TRUE(ClosedByPeer(listeners[0]));
    }
    EXPECT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore + 1; }));
    // Said at once, or (another said within the period) counted once the period has passed.
    EXPECT_TRUE(WaitUntil([&] {
      return Occurrences(log.All(), "CBaseServer ended " + ids[0] + ": out of memory") == 1 ||
             Occurrences(log.All(), "CBaseServer ended 1 more clients: out of memory") == 1;
    })) << log.All();
    Broadcast(CFSTR("two"));
    const std::string pushed = ReadMessage(listeners[1]);
    EXPECT_NE(pushed.find("two"), std::string::npos) << pushed;
    EXPECT_TRUE(SendText(listeners[1], kPushAnswer));
    // Both connections end; the next case starts from none.
    for (int fd : commands) ::shutdown(fd, SHUT_RDWR);
    EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore; }));
  }
}

// An allocation failure while a message is handed to the broadcaster drops that message
// (1002); the next one reaches the listeners.
TEST_F(ServerListenerTest, AnAllocationFailureWhileAMessageIsBroadcastDropsIt) {
  int command = -1;
  const std::string id = Connect(command);
  RawClients sockets{{command}};
  ASSERT_FALSE(id.empty());
  const int listener = Claim(id);
  sockets.fds.push_back(listener);
  ASSERT_GE(listener, 0);
  {
    const FailingStep failing(TestProbe::Step::kBroadcast, "");
    CoreRef<CBaseMsg> dropped = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("dropped")));
    EXPECT_EQ(broadcaster->SendMessage(dropped.get()), kVelmErrOutOfMemory);
  }
  Broadcast(CFSTR("kept"));
  const std::string pushed = ReadMessage(listener);
  EXPECT_NE(pushed.find("kept"), std::string::npos) << pushed;
  EXPECT_EQ(pushed.find("dropped"), std::string::npos) << pushed;
  EXPECT_TRUE(SendText(listener, kPushAnswer));
}


// The connection of a claim ends just after the claim has looked it up: the connection's
// command client leaves at that step, and the step goes on once the connection's thread has
// let its reference go. The claim holds what it found (it is answered), never an object freed.
struct EndAtClaimLookup {
  static inline CServer* server = nullptr;
  static inline CBaseConnection* connection = nullptr;
  static inline int command = -1;
  static inline std::atomic<bool> reached{false};

  static bool Freed(const void* object) {
#if defined(__SANITIZE_ADDRESS__)
    return __asan_address_is_poisoned(object) != 0;
#else
    (void)object;
    return false;
#endif
  }
  static void Probe(TestProbe::Step step, CFStringRef) {
    if (step != TestProbe::Step::kClaimLookup || reached.exchange(true)) return;
    ::shutdown(command, SHUT_RDWR);
    WaitUntil([] { return server->GetConnectionCount() == 0; }, 30s);
    // The connection's own references are gone: freed, or held by the claim alone.
    WaitUntil([] { return Freed(connection) || connection->RefCount() == 1; }, 30s);
  }
};

TEST_F(ServerListenerTest, AClaimWhoseConnectionEndsAsItIsLookedUpHoldsIt) {
  int command = -1;
  const std::string id = Connect(command);
  RawClients sockets{{command}};
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 1; }));
  EndAtClaimLookup::server = Impl();
  EndAtClaimLookup::connection = Impl()->GetConnectionByID(CFRef<CFStringRef>::Adopt(
      CFStringCreateWithCString(nullptr, id.c_str(), kCFStringEncodingUTF8)).get());
  ASSERT_NE(EndAtClaimLookup::connection, nullptr);
  EndAtClaimLookup::command = command;
  EndAtClaimLookup::reached = false;
  {
    const TestProbeSupport::ProbeSet probe(&EndAtClaimLookup::Probe);
    const int fd = RawConnect(port);
    sockets.fds.push_back(fd);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendText(fd, ClaimText(id)));
    const std::string answer = ReadMessage(fd);
    EXPECT_TRUE(EndAtClaimLookup::reached.load());
    EXPECT_TRUE(IsAnyClaimAnswer(answer)) << answer;
  }
  EXPECT_EQ(Impl()->GetConnectionCount(), 0);
  // A listener attached to the ended connection leaves with its client at the next push.
  for (int fd : sockets.fds) ::shutdown(fd, SHUT_RDWR);
  Broadcast(CFSTR("after"));
  EXPECT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore; }))
      << broadcaster->ListenerCount();
}


// The connection of a claim ends while the claim is checked (the search for the process that
// holds both sockets can take a while): the claim attaches nothing, and no listener is left
// in the broadcaster for a connection that has gone.
struct EndAtClaimAttach {
  static inline CServer* server = nullptr;
  static inline int command = -1;
  static inline std::atomic<bool> reached{false};

  static void Probe(TestProbe::Step step, CFStringRef) {
    if (step != TestProbe::Step::kClaimAttach || reached.exchange(true)) return;
    ::shutdown(command, SHUT_RDWR);
    WaitUntil([] { return server->GetConnectionCount() == 0; }, 30s);
  }
};

TEST_F(ServerListenerTest, AClaimWhoseConnectionEndsWhileItIsCheckedAttachesNothing) {
  int command = -1;
  const std::string id = Connect(command);
  RawClients sockets{{command}};
  ASSERT_FALSE(id.empty());
  EndAtClaimAttach::server = Impl();
  EndAtClaimAttach::command = command;
  EndAtClaimAttach::reached = false;
  LogCapture log;
  const int fd = RawConnect(port);
  sockets.fds.push_back(fd);
  ASSERT_GE(fd, 0);
  std::string answer;
  {
    const TestProbeSupport::ProbeSet probe(&EndAtClaimAttach::Probe);
    ASSERT_TRUE(SendText(fd, ClaimText(id)));
    answer = ReadMessage(fd);
  }
  ASSERT_TRUE(EndAtClaimAttach::reached.load());
  EXPECT_TRUE(IsAnyClaimAnswer(answer) && !IsClaimAnswer(answer)) << answer;
  EXPECT_EQ(broadcaster->ListenerCount(), listenersBefore);
  EXPECT_TRUE(ClosedByPeer(fd));
  EXPECT_NE(log.All().find("no connection has its identifier"), std::string::npos) << log.All();
}

}  // namespace
}  // namespace server_listener_tests
