#include "VelmCore/VelmServer.h"

#include <CoreFoundation/CFRef.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "VelmCore/CBaseBroadcastConn.h"
#include "VelmCore/CBaseMsg.h"
#include "VelmCore/CBasePeerLines.h"
#include "VelmCore/CBaseResponse.h"
#include "Base/CBaseStreamSocket.h"
#include "Base/ServerSocket.h"
#include "VelmCore/HTTPMessage.h"
#include "LinuxLoopbackPeers.h"
#include "LinuxProcessLimits.h"
#include "LinuxSubordinateUsers.h"
#include "LogCapture.h"
#include "ReportingChild.h"
#include "Server/ServerBroadcaster.h"
#include "Server/ServerConnection.h"
#include "Server/ServerMgr.h"
#include "VelmCore/VelmHttpMessage.h"
#include "VelmCore/VelmSocket.h"
#include "ServerTestSupport.h"
#include "StalledFuseMount.h"
#include "SubordinateUsersFaults.h"
#include "TestProbeSupport.h"
#include "ResidentMemory.h"
#include "TestRoot.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A client socket stream to the server's port on 127.0.0.1; reads give up after kAnswerSeconds.
CoreRef<CBaseStream> Connect(UInt16 port) {
  CoreRef<CBaseStream> stream = ServerTest::StreamTo(port);
  EXPECT_EQ(VelmStreamOpen(stream.get()), 0);
  return stream;
}

CoreRef<CHTTPMessage> Request(CFStringRef path, CFStringRef command) {
  return CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMethodGet, path, command));
}

// Writes the request and reads the reply; null when either fails.
CoreRef<CHTTPMessage> Exchange(CBaseStream* stream, CHTTPMessage* request) {
  if (request->Write(stream) != 0) return nullptr;
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  if (reply->Read(stream) != 0) return nullptr;
  return reply;
}

using ServerTest::Text;

using ServerTest::BecomeUser;
using ServerTest::ChildKiller;
using ServerTest::ClosedByPeer;
using ServerTest::Occurrences;
using ServerTest::RawConnect;
using ServerTest::SendText;
using ServerTest::ServerSideSockets;
using ServerTest::WaitUntil;
using ServerTest::ReadMessage;

using ServerTest::RawClients;

// Everything the peer sends until it closes (or the socket's read limit passes without a byte).
std::string ReadToEnd(int fd) {
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<size_t>(n));
  return all;
}

// How many closes (or refused listeners) the log says were for the reason: a line of its own
// ("... closed <who>: <reason>") counts one, a count line ("... closed <n> more clients:
// <reason>") its n.
long SaidFor(const std::string& log, const std::string& reason) {
  long said = 0;
  for (size_t at = log.find(": " + reason); at != std::string::npos; at = log.find(": " + reason, at + 1)) {
    const size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    const std::string head = log.substr(start, at - start);
    long count = 0;
    char noun[16] = {};
    const size_t verb = head.find("CBaseServer ");
    if (verb != std::string::npos &&
        std::sscanf(head.c_str() + verb, "CBaseServer %*s %ld more %15s", &count, noun) == 2)
      said += count;
    else
      ++said;
  }
  return said;
}

// How many clients the log says were refused over a limit: each line holding line (the first
// of a period, "... refusing clients...: ...") counts one, each count line ("... refused <n>
// more clients: <reason>") its n.
long RefusalsSaid(const std::string& log, const std::string& line, const std::string& reason) {
  return static_cast<long>(Occurrences(log, line)) + SaidFor(log, reason);
}

// A plain client whose first request has been answered, so that it is a connection; -1 on failure.
int ConnectedClient(UInt16 port) {
  const int fd = RawConnect(port);
  if (fd >= 0 && (!SendText(fd, "GET /status HTTP/1.1\r\n\r\n") || ReadMessage(fd).empty())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A client whose first request must beat a short first-request limit: made by make (its
// connect and first exchange; whether it was answered) until one is answered. On a loaded
// machine this thread may send its request after the limit, and the server then closes that
// client for it; a client closed before the limit had passed is a fault. The late tries, or
// -1 on a fault or when every try was late.
template <typename Make>
int TriesUntilInTime(std::chrono::duration<double> limit, Make make) {
  constexpr int kTries = 20;
  for (int late = 0; late < kTries; ++late) {
    const auto connecting = Clock::now();  // ahead of the server's clock, which starts at the accept
    if (make()) return late;
    if (Clock::now() - connecting < limit) return -1;
  }
  return -1;
}

// A plain client with a small receive buffer (set before it connects, so that its window
// stays small): a long answer soon fills all the kernel holds for it; -1 on failure.
int SmallBufferClient(UInt16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when a byte, or the peer's end, can be read from fd now.
bool Readable(int fd) {
  pollfd descriptor{fd, POLLIN, 0};
  return ::poll(&descriptor, 1, 0) == 1;
}


int DescriptorOf(CBaseStream* stream) {
  CBaseSocket* socket = ServerSocket::SocketOf(stream);
  return socket != nullptr ? socket->GetDescriptor() : -1;
}

int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

long ResidentKiB() {
  const int64_t bytes = VelmTest::ResidentBytes();
  return bytes < 0 ? -1 : static_cast<long>(bytes / 1024);
}

// The process's resident memory has grown by less than limitKiB since before, where the
// growth is measured.
void ExpectResidentGrowthBelow(long before, long limitKiB) {
  if (!VelmTest::kResidentGrowthIsMeasured) {
    VelmTest::NoteResidentGrowthUnmeasured();
    return;
  }
  EXPECT_LT(ResidentKiB() - before, limitKiB);
}

// What the test's callbacks saw.
struct Seen {
  std::atomic<int> created{0};
  std::atomic<int> requests{0};
  std::atomic<int> ended{0};
  std::atomic<int> createResult{0};
  std::atomic<int> requestResult{0};
  std::atomic<bool> installCallbacks{true};
  std::atomic<__VelmServerConnection*> lastConnection{nullptr};
  std::atomic<long> lastBodyLength{-1};
  std::atomic<size_t> answerPadding{0};  // when not 0, each answer is a binary body of this many bytes
  std::atomic<int> handleMs{0};          // each request is handled this long
  std::atomic<int> handling{0};          // requests being handled now
  std::atomic<int> mostHandling{0};      // the most handled at once
  std::atomic<bool> hold{false};         // while set, each request is handled until it is cleared
  std::atomic<bool> logPeerText{false};  // each request's path, "v" and body logged as a product would
};

int OnRequest(__VelmServerConnection* connection, __VelmHttpMessage* request, void* context) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->requests;
  seen->lastConnection = connection;
  if (const int ms = seen->handleMs) {
    const int now = ++seen->handling;
    for (int most = seen->mostHandling; now > most && !seen->mostHandling.compare_exchange_weak(most, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    --seen->handling;
  }
  if (seen->hold) {
    ++seen->handling;
    ServerTest::WaitUntil([seen] { return !seen->hold; });
    --seen->handling;
  }
  CFDataRef body = VelmHttpMessageGetRawContent(request);
  seen->lastBodyLength = body != nullptr ? static_cast<long>(CFDataGetLength(body)) : 0;
  if (seen->logPeerText) {
    CFTypeRef value = VelmHttpMessageGetParamString(request, CFSTR("v"));
    const auto path = CFRef<CFStringRef>::Adopt(VelmLogCopyPeerText(VelmHttpMessageGetUri(request)));
    const auto shownValue = CFRef<CFStringRef>::Adopt(VelmLogCopyPeerText(
        value != nullptr && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr));
    const auto excerpt = CFRef<CFStringRef>::Adopt(
        body != nullptr ? VelmLogCopyPeerBytes(CFDataGetBytePtr(body), static_cast<size_t>(CFDataGetLength(body)))
                        : nullptr);
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("handler: path %@, v %@, body %@"),
                      path ? path.get() : CFSTR("-"), shownValue ? shownValue.get() : CFSTR("-"),
                      excerpt ? excerpt.get() : CFSTR("-"));
  }
  if (seen->requestResult != 0) return seen->requestResult;
  // Echo the path and the number of requests so far.
  __VelmHttpMessage* response = VelmHttpMessageCreateResponse();
  VelmHttpMessageSetContentString(response, CFSTR("path"), VelmHttpMessageGetUri(request));
  VelmHttpMessageSetContentInt(response, CFSTR("count"), seen->requests);
  if (const size_t padding = seen->answerPadding) {
    const std::string bytes(padding, 'p');
    CFRef<CFDataRef> body = CFRef<CFDataRef>::Adopt(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    VelmHttpMessageSetContentBinary(response, body.get());
  }
  VelmHttpMessageSendResponse(request, response);
  VelmHttpMessageRelease(response);
  return 0;
}

void OnEnd(__VelmServerConnection*, void* context) { ++static_cast<Seen*>(context)->ended; }

int OnCreate(__VelmServerConnection* connection, __VelmHttpMessage*, void* context) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->created;
  if (seen->installCallbacks) {
    VelmServerConnectionCallbacks callbacks{nullptr, &OnRequest, &OnEnd};
    VelmServerConnectionSetCallbacks(connection, &callbacks, seen);
  }
  return seen->createResult;
}

class VelmServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = VelmServerCreate();
    ASSERT_EQ(VelmServerInitialize(server), 0);
    VelmServerSetConnectionCreateCB(server, &OnCreate, &seen);
    ASSERT_EQ(VelmServerStartListening(server, kVelmServerListenLoopback, 0), 0);
    port = VelmServerGetListeningPort(server);
    ASSERT_NE(port, 0);
  }
  void TearDown() override {
    EXPECT_EQ(VelmServerShutdown(server), 0);
    VelmServerSetConnectionCreateCB(server, nullptr, nullptr);
    VelmServerRelease(server);
  }

  CServer* Impl() const { return server->GetServer(); }

  // The connect handshake with the given protocol version; the reply's record.
  CoreRef<CHTTPMessage> Handshake(CBaseStream* stream, int version) {
    CoreRef<CHTTPMessage> request = Request(kURIServer, kCmdConnect);
    request->SetParam(kParamAPIVersion, version);
    return Exchange(stream, request.get());
  }

  __VelmServer* server = nullptr;
  UInt16 port = 0;
  Seen seen;
};

TEST_F(VelmServerTest, HandshakeChecksTheProtocolVersion) {
  CoreRef<CBaseStream> client = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(client.get(), 0);
  ASSERT_TRUE(reply);
  ASSERT_NE(reply->GetBaseResponse(), nullptr);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);
  EXPECT_EQ(Text(reply->GetBaseResponse()->GetConnectionID()), "connection-id-0");

  CoreRef<CBaseStream> other = Connect(port);
  reply = Handshake(other.get(), 1);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), kVelmServerErrAPIVersionMismatch);
  EXPECT_EQ(Text(reply->GetBaseResponse()->GetConnectionID()), "connection-id-1");
  // The mismatched connection lives until its client closes it.
  EXPECT_EQ(Impl()->GetConnectionCount(), 2);
  EXPECT_NE(Impl()->GetConnectionByID(CFSTR("connection-id-1")), nullptr);
  other->Close();
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 1; }));
  EXPECT_EQ(Impl()->GetConnectionByID(CFSTR("connection-id-1")), nullptr);
}

TEST_F(VelmServerTest, PlainRequestsGoToTheCallbacksOfOneConnection) {
  CoreRef<CBaseStream> client = Connect(port);
  for (int round = 1; round <= 2; ++round) {
    CoreRef<CHTTPMessage> reply = Exchange(client.get(), Request(CFSTR("status"), nullptr).get());
    ASSERT_TRUE(reply);
    CFDictionaryRef content = reply->GetResponse();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(Text(CFDictionaryGetValue(content, CFSTR("path"))), "status");
    EXPECT_EQ(reply->GetBaseResponse()->GetFieldInt(CFSTR("count")), round);
  }
  EXPECT_EQ(seen.created, 1);  // one connection served both requests
  EXPECT_EQ(Impl()->GetConnectionCount(), 1);
}

TEST_F(VelmServerTest, NonZeroCallbackResultsAreSentAsTheResult) {
  struct Case {
    bool install;
    int createResult;
    int requestResult;
    int expected;
  } cases[] = {
      {true, 0, 42, 42},    // the request callback's value
      {true, 7, 0, 7},      // the create callback refuses: its value, the request callback is skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    seen.installCallbacks = c.install;
    seen.createResult = c.createResult;
    seen.requestResult = c.requestResult;
    const int requestsBefore = seen.requests;
    CoreRef<CBaseStream> client = Connect(port);
    CoreRef<CHTTPMessage> reply = Exchange(client.get(), Request(CFSTR("anything"), nullptr).get());
    ASSERT_TRUE(reply);
    ASSERT_NE(reply->GetBaseResponse(), nullptr);
    EXPECT_EQ(reply->GetBaseResponse()->GetResult(), c.expected);
    EXPECT_EQ(seen.requests - requestsBefore, c.install && c.createResult == 0 ? 1 : 0);
    // The connection goes on after a non-zero result.
    seen.createResult = 0;
    reply = Exchange(client.get(), Request(CFSTR("again"), nullptr).get());
    ASSERT_TRUE(reply);
  }
}

TEST_F(VelmServerTest, ConnectionsWithoutCallbacksAnswerMinusOne) {
  VelmServerSetConnectionCreateCB(server, nullptr, nullptr);
  CoreRef<CBaseStream> client = Connect(port);
  for (int round = 0; round < 2; ++round) {
    CoreRef<CHTTPMessage> reply = Exchange(client.get(), Request(CFSTR("anything"), nullptr).get());
    ASSERT_TRUE(reply);
    ASSERT_NE(reply->GetBaseResponse(), nullptr);
    EXPECT_EQ(reply->GetBaseResponse()->GetResult(), -1);
  }
}

TEST_F(VelmServerTest, UnknownServerCommandIsNotAnsweredAndTheSocketCloses) {
  CoreRef<CBaseStream> client = Connect(port);
  ASSERT_EQ(Request(kURIServer, kCmdMessage)->Write(client.get()), 0);
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  EXPECT_EQ(reply->Read(client.get()), ENOTCONN);
  EXPECT_EQ(Impl()->GetConnectionCount(), 0);
}

TEST_F(VelmServerTest, ListenerConnectionsReceiveBroadcastsUnlessDirect) {
  CoreRef<CBaseStream> command = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(command.get(), 0);
  ASSERT_TRUE(reply);
  CFRef<CFStringRef> id = CFRef<CFStringRef>(reply->GetBaseResponse()->GetConnectionID());

  // An identifier that names no connection attaches nothing, and is answered so.
  CoreRef<CBaseStream> stray = Connect(port);
  CoreRef<CHTTPMessage> listen = Request(kURIServer, kCmdConnectListener);
  listen->SetParam(kParamConnectionID, CFSTR("connection-id-99"));
  reply = Exchange(stray.get(), listen.get());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), kVelmServerErrListenerRefused);

  CBaseConnection* connection = Impl()->GetConnectionByID(id);
  ASSERT_NE(connection, nullptr);
  auto* serverConnection = static_cast<__VelmServerConnection*>(connection);
  EXPECT_EQ(VelmServerConnectionGetListeningStream(serverConnection), nullptr);

  CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
  const CFIndex listenersBefore = broadcaster->ListenerCount();
  CoreRef<CBaseStream> listener = Connect(port);
  listen = Request(kURIServer, kCmdConnectListener);
  listen->SetParam(kParamConnectionID, id.get());
  reply = Exchange(listener.get(), listen.get());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);
  EXPECT_NE(VelmServerConnectionGetListeningStream(serverConnection), nullptr);
  EXPECT_EQ(broadcaster->ListenerCount(), listenersBefore + 1);

  // A broadcast arrives as a "message" request, which the client answers.
  CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("news")));
  message->SetField(CFSTR("value"), 5);
  ASSERT_EQ(broadcaster->SendMessage(message.get()), 0);
  CoreRef<CHTTPMessage> pushed = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  ASSERT_EQ(pushed->Read(listener.get()), 0);
  EXPECT_EQ(Text(pushed->GetUri()), "server");
  EXPECT_EQ(Text(pushed->GetParamCmd()), "message");
  ASSERT_NE(pushed->GetResponse(), nullptr);
  EXPECT_EQ(Text(CFDictionaryGetValue(pushed->GetResponse(), kParamMsgName)), "news");
  CBaseResponse ok;
  ASSERT_EQ(pushed->SendResponse(ok), 0);

  // A direct listener replaces it: attached, but out of the broadcaster.
  CoreRef<CBaseStream> direct = Connect(port);
  listen = Request(kURIServer, kCmdConnectListener);
  listen->SetParam(kParamConnectionID, id.get());
  listen->SetParam(kParamDirect, 1);
  ASSERT_TRUE(Exchange(direct.get(), listen.get()));
  EXPECT_EQ(broadcaster->ListenerCount(), listenersBefore);
  __VelmStream* directStream = VelmServerConnectionGetListeningStream(serverConnection);
  ASSERT_NE(directStream, nullptr);

  // The product writes to it directly.
  CoreRef<CHTTPMessage> own = Request(kURIServer, kCmdMessage);
  ASSERT_EQ(own->Write(directStream), 0);
  CoreRef<CHTTPMessage> received = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  ASSERT_EQ(received->Read(direct.get()), 0);
  EXPECT_EQ(Text(received->GetParamCmd()), "message");

  // When the command connection ends, its listener leaves the broadcaster with it.
  command->Close();
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0; }));
  EXPECT_EQ(broadcaster->ListenerCount(), listenersBefore);
}

TEST_F(VelmServerTest, PeersThatLeaveOrStaySilentDoNotStopTheServer) {
  {
    CoreRef<CBaseStream> leaver = Connect(port);
    leaver->Close();  // connects and closes without a word
  }
  {
    CoreRef<CBaseStream> cut = Connect(port);
    const char partial[] = "GET /server?cmd=conn";
    ASSERT_EQ(VelmStreamWrite(cut.get(), partial, sizeof partial - 1), 0);
  }
  CoreRef<CBaseStream> silent = Connect(port);  // stays open and sends nothing
  CoreRef<CBaseStream> client = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(client.get(), 0);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);

  // A client that goes away before reading its answer does not hurt the server either.
  {
    CoreRef<CBaseStream> rude = Connect(port);
    ASSERT_EQ(Request(CFSTR("status"), nullptr)->Write(rude.get()), 0);
  }
  CoreRef<CBaseStream> next = Connect(port);
  EXPECT_TRUE(Exchange(next.get(), Request(CFSTR("status"), nullptr).get()));
}

TEST_F(VelmServerTest, ShutdownReturnsWhenEveryConnectionHasEnded) {
  std::vector<CoreRef<CBaseStream>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(Connect(port));
    ASSERT_TRUE(Handshake(clients.back().get(), 0));
  }
  clients.push_back(Connect(port));  // still in its first request
  EXPECT_EQ(VelmServerShutdown(server), 0);
  EXPECT_EQ(Impl()->GetConnectionCount(), 0);
  EXPECT_EQ(seen.ended, 0);  // the handshake connections never reached the create callback
  // No new client gets in.
  __VelmSocket* socket = VelmSocketCreate();
  VelmSocketSetAddressLoopback(socket, port);
  EXPECT_EQ(VelmSocketOpen(socket), ECONNREFUSED);
  VelmSocketRelease(socket);
}

TEST_F(VelmServerTest, EndCallbackRunsBeforeShutdownReturns) {
  CoreRef<CBaseStream> client = Connect(port);
  ASSERT_TRUE(Exchange(client.get(), Request(CFSTR("status"), nullptr).get()));
  EXPECT_EQ(VelmServerShutdown(server), 0);
  EXPECT_EQ(seen.ended, 1);
}

TEST_F(VelmServerTest, IdleClientsHoldNoThreadAndClientsOverTheLimitAreRefused) {
  constexpr int kLimit = 32;
  // The last sixteenth is kept for users holding few connections: not for the flood's.
  constexpr int kHeld = kLimit - kLimit / 16;
  constexpr int kFlood = 500;
  Impl()->SetMaxConnections(kLimit);
  Impl()->SetFirstRequestTimeLimit(600);  // the flood stays until the test closes it
  LogCapture log;
  const int threadsBefore = ThreadCount();
  RawClients flood;
  for (int i = 1; i <= kFlood; ++i) {
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0) << i;
    flood.fds.push_back(fd);
    // Paced by the server, so that the accept queue (30) never overflows.
    if (i % 20 == 0 || i == kFlood) {
      ASSERT_TRUE(WaitUntil([&] { return Impl()->GetRefusedCount() + Impl()->GetWaitingCount() == i; })) << i;
    }
  }
  EXPECT_EQ(Impl()->GetRefusedCount(), kFlood - kHeld);
  EXPECT_EQ(Impl()->GetWaitingCount(), kHeld);
  // Clients that send nothing wait in the accept loop, not on threads of their own.
  EXPECT_LT(ThreadCount(), threadsBefore + kHeld);
  EXPECT_NE(log.All().find("refusing clients"), std::string::npos) << log.All();

  // Once the flood has gone, a client gets in, and the log counts every refusal (the count
  // once its period has passed, or at the end).
  flood.CloseAll();
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 0; }));
  CoreRef<CBaseStream> client = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(client.get(), 0);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);
  client->Close();
  EXPECT_EQ(Impl()->Shutdown(), 0);
  EXPECT_EQ(RefusalsSaid(log.All(), "CBaseServer refusing clients: " + std::to_string(kLimit) + " connections open",
                         "over the connection limit"),
            kFlood - kHeld)
      << log.All();
}

// What a client sends of a request before it stops.
struct CutMessage {
  const char* name;
  const char* sent;
};
constexpr CutMessage kCutMessages[] = {
    {"part of the request line", "GET /server?cmd=conn"},
    {"headers without their end", "GET /status HTTP/1.1\r\nContent-Type: text/xml\r\n"},
    {"body cut short", "GET /status HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"},
};

TEST_F(VelmServerTest, FirstRequestsMustArriveWithinTheTimeLimit) {
  Impl()->SetFirstRequestTimeLimit(0.3);
  std::vector<CutMessage> cases = {{"silent", ""}};
  cases.insert(cases.end(), std::begin(kCutMessages), std::end(kCutMessages));
  LogCapture log;
  for (const auto& c : cases) {
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0) << c.name;
    ASSERT_TRUE(SendText(fd, c.sent)) << c.name;
    // The server closes the connection without an answer.
    EXPECT_EQ(ReadToEnd(fd), "") << c.name;
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << c.name << ": closed, not timed out";
    ::close(fd);
  }
  // The first close is logged with its reason at once; the rest are counted and said.
  EXPECT_TRUE(WaitUntil([&] {
    return Occurrences(log.All(),
                       "CBaseServer closed a client: its first request was not complete within the time limit") == 1;
  })) << log.All();
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 0; }));
  EXPECT_EQ(Impl()->GetConnectionCount(), 0);
  // A connection made in time has no limit on its later requests.
  CoreRef<CBaseStream> client;
  const int late = TriesUntilInTime(300ms, [&] {
    if (client) client->Close();
    client = Connect(port);
    return static_cast<bool>(Exchange(client.get(), Request(CFSTR("status"), nullptr).get()));
  });
  ASSERT_GE(late, 0) << log.All();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Exchange(client.get(), Request(CFSTR("status"), nullptr).get()));
  client->Close();
  EXPECT_EQ(Impl()->Shutdown(), 0);
  // Each is closed at the limit, and said: for its first request, or, for one that sent bytes
  // when no pool thread came to read them before the limit passed (a loaded machine), for
  // want of a thread. A late try may be said too, or may have given up reading first.
  const long said = SaidFor(log.All(), "its first request was not complete within the time limit") +
                    SaidFor(log.All(), "no thread was free to serve it");
  EXPECT_GE(said, static_cast<long>(cases.size())) << log.All();
  EXPECT_LE(said, static_cast<long>(cases.size()) + late) << log.All();
}

TEST_F(VelmServerTest, LaterMessagesMustBeCompleteWithinTheTimeLimitOfTheirFirstByte) {
  Impl()->SetMessageTimeLimit(0.5);
  // Silence between messages is allowed, longer than the limit.
  CoreRef<CBaseStream> patient = Connect(port);
  ASSERT_TRUE(Exchange(patient.get(), Request(CFSTR("status"), nullptr).get()));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(Exchange(patient.get(), Request(CFSTR("status"), nullptr).get()));

  LogCapture log;
  for (const auto& c : kCutMessages) {
    const int fd = ConnectedClient(port);
    ASSERT_GE(fd, 0) << c.name;
    ASSERT_TRUE(SendText(fd, c.sent)) << c.name;
    EXPECT_TRUE(ClosedByPeer(fd)) << c.name;
    ::close(fd);
  }
  // The first close is logged with its reason at once; the rest are counted and said.
  EXPECT_TRUE(WaitUntil([&] {
    return Occurrences(log.All(), ": its message was not complete within the time limit") == 1;
  })) << log.All();

  // A message trickled a byte at a time is timed from its first byte, not from the last.
  const int fd = ConnectedClient(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendText(fd, "GET /"));
  bool closed = false;
  for (int i = 0; i < 100 && !closed; ++i) {
    std::this_thread::sleep_for(50ms);
    closed = !SendText(fd, "a") || (Readable(fd) && ClosedByPeer(fd));
  }
  EXPECT_TRUE(closed) << "5 s of trickling";
  ::close(fd);
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 1; }));
  patient->Close();
  EXPECT_EQ(Impl()->Shutdown(), 0);
  EXPECT_EQ(SaidFor(log.All(), "its message was not complete within the time limit"),
            static_cast<long>(std::size(kCutMessages)) + 1)
      << log.All();
}

TEST_F(VelmServerTest, ClientsOfOneUserBeyondTheirShareAreRefused) {
  Impl()->SetMaxConnections(8);
  Impl()->SetMaxConnectionsPerUser(4);
  Impl()->SetFirstRequestTimeLimit(600);  // the silent clients stay until the test closes them
  LogCapture log;
  RawClients clients;
  for (int i = 1; i <= 6; ++i) {
    clients.fds.push_back(RawConnect(port));
    ASSERT_GE(clients.fds.back(), 0);
    ASSERT_TRUE(WaitUntil([&] { return Impl()->GetRefusedCount() + Impl()->GetWaitingCount() == i; })) << i;
  }
  EXPECT_EQ(Impl()->GetWaitingCount(), 4);
  EXPECT_EQ(Impl()->GetRefusedCount(), 2);
  EXPECT_TRUE(ClosedByPeer(clients.fds[5]));
  EXPECT_NE(log.All().find("refusing clients of user " + std::to_string(::getuid()) + ": 4 of their connections open"),
            std::string::npos)
      << log.All();

  // One leaves: a place for the user again, taken by a connection; then none.
  ::close(clients.fds[0]);
  clients.fds.erase(clients.fds.begin());
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 3; }));
  CoreRef<CBaseStream> command = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(command.get(), 0);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);
  const int over = RawConnect(port);
  ASSERT_GE(over, 0);
  clients.fds.push_back(over);
  EXPECT_TRUE(ClosedByPeer(over));
  EXPECT_EQ(Impl()->GetRefusedCount(), 3);
  // The connection's end gives its place back.
  command->Close();
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0; }));
  clients.fds.push_back(RawConnect(port));
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 4; }));
  EXPECT_EQ(Impl()->GetRefusedCount(), 3);
}

// The attack at full size: another user's process opens as many connections as the server
// takes and holds them.
TEST_F(VelmServerTest, AnotherUserHoldingItsShareLeavesRoomForOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold the connections as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t user = nobody->pw_uid;
  constexpr int kBatch = 16;
  const CFIndex cap = Impl()->GetMaxConnections();
  const CFIndex share = Impl()->GetMaxConnectionsPerUser();
  ASSERT_EQ(cap, 256);
  ASSERT_EQ(share, 128);
  Impl()->SetFirstRequestTimeLimit(600);  // the silent clients stay until the child ends
  LogCapture log;
  // The child connects a batch, says so, and waits for the go-ahead once the server has
  // taken or refused it, so that the accept queue never overflows.
  int batchDone[2], goOn[2];
  ASSERT_EQ(::pipe(batchDone), 0);
  ASSERT_EQ(::pipe(goOn), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte = 0;
    if (!BecomeUser(*nobody)) ::_exit(1);
    for (int i = 0; i < 256; ++i) {
      if (RawConnect(port) < 0) ::_exit(2);  // held until the child is killed
      if ((i + 1) % kBatch == 0 && (::write(batchDone[1], &byte, 1) != 1 || ::read(goOn[0], &byte, 1) != 1)) ::_exit(3);
    }
    ::pause();
    ::_exit(0);
  }
  const ChildKiller killer{child};
  for (int done = kBatch; done <= cap; done += kBatch) {
    char byte = 0;
    ASSERT_EQ(::read(batchDone[0], &byte, 1), 1) << done;
    ASSERT_TRUE(WaitUntil([&] { return Impl()->GetRefusedCount() + Impl()->GetWaitingCount() == done; })) << done;
    ASSERT_EQ(::write(goOn[1], &byte, 1), 1);
  }
  for (int fd : {batchDone[0], batchDone[1], goOn[0], goOn[1]}) ::close(fd);
  EXPECT_EQ(Impl()->GetWaitingCount(), share);
  EXPECT_EQ(Impl()->GetRefusedCount(), cap - share);
  EXPECT_NE(log.All().find("refusing clients of user " + std::to_string(user)), std::string::npos) << log.All();
  // A client of this user is served meanwhile.
  CoreRef<CBaseStream> client = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(client.get(), 0);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);
  EXPECT_TRUE(Exchange(client.get(), Request(CFSTR("status"), nullptr).get()));
  // Once the user's process has gone, so have its clients.
  ::kill(child, SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 0; }));
  EXPECT_EQ(Impl()->GetConnectionCount(), 1);
}

// The file of subordinate ranges the server reads while it lives, holding text.
class SubordinateUsersFile {
 public:
  explicit SubordinateUsersFile(const std::string& text) {
    char path[] = "/tmp/velm-subuid-XXXXXX";
    const int fd = ::mkstemp(path);
    fPath = path;
    fWritten = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    LinuxSubordinateUsersUseFile(fPath.c_str());
  }
  ~SubordinateUsersFile() {
    LinuxSubordinateUsersUseFile(nullptr);
    ::unlink(fPath.c_str());
  }
  SubordinateUsersFile(const SubordinateUsersFile&) = delete;
  SubordinateUsersFile& operator=(const SubordinateUsersFile&) = delete;
  bool Written() const { return fWritten; }
  // Replaces the text (a new file under the name): the server's looks find the change.
  bool Replace(const std::string& text) {
    const std::string next = fPath + ".new";
    std::ofstream(next, std::ios::binary) << text;
    return std::rename(next.c_str(), fPath.c_str()) == 0;
  }

 private:
  std::string fPath;
  bool fWritten = false;
};

// A child become the user, in a user namespace of its own whose ids 0 to count - 1 the test
// maps to first onwards (as newuidmap would): it runs work, which acts as those ids (or ends the
// child on a failure), reports work's byte and stays until it is killed (here, at the latest).
class MappedIdsChild {
 public:
  MappedIdsChild(const passwd& user, unsigned first, int count, const std::function<char()>& work) {
    int toParent[2], toChild[2];
    if (::pipe2(toParent, O_CLOEXEC) != 0) return;
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
      ::close(toParent[0]);
      ::close(toParent[1]);
      return;
    }
    VelmTest::WaitForOtherThreadsAsleep();
    fPid = ::fork();
    if (fPid == 0) {
      char byte = 'u';
      if (!BecomeUser(user) || ::unshare(CLONE_NEWUSER) != 0) {
        (void)!::write(toParent[1], &byte, 1);
        ::_exit(1);
      }
      byte = 'r';
      if (::write(toParent[1], &byte, 1) != 1 || ::read(toChild[0], &byte, 1) != 1) ::_exit(2);
      byte = work();
      if (::write(toParent[1], &byte, 1) != 1) ::_exit(5);
      ::pause();
      ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    char byte = 0;
    if (fPid > 0 && ::read(toParent[0], &byte, 1) == 1) {
      fNoNamespace = byte == 'u';
      if (byte == 'r') {
        std::ofstream uidMap("/proc/" + std::to_string(fPid) + "/uid_map");
        uidMap << "0 " << first << " " << count << "\n";
        uidMap.flush();
        fReported = uidMap.good() && ::write(toChild[1], &byte, 1) == 1 && ::read(toParent[0], &fResult, 1) == 1;
      }
    }
    ::close(toParent[0]);
    ::close(toChild[1]);
  }
  ~MappedIdsChild() { Kill(); }
  MappedIdsChild(const MappedIdsChild&) = delete;
  MappedIdsChild& operator=(const MappedIdsChild&) = delete;
  // This machine lets no user namespace be made.
  bool NoNamespace() const { return fNoNamespace; }
  pid_t Pid() const { return fPid; }
  // work's byte, when it was reported.
  bool Reported() const { return fReported; }
  char Result() const { return fResult; }
  void Kill() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
    fPid = -1;
  }

 private:
  pid_t fPid = -1;
  bool fNoNamespace = false;
  bool fReported = false;
  char fResult = 0;
};

// The attack: an account maps the ids of its subordinate range in a user namespace of its own
// (as newuidmap lets it; here root writes the map, as newuidmap would) and opens sockets as
// each of them, silent ones and bodies announced whole. It holds one user's share, and
// another user's clients and 1 MiB bodies are all answered meanwhile.
TEST_F(VelmServerTest, AnAccountsMappedIdsCountAsThatAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to map another account's subordinate ids";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr unsigned kFirstId = 200000;
  constexpr int kIds = 32;
  const SubordinateUsersFile ranges("daemon:100000:65536\nnobody:" + std::to_string(kFirstId) + ":65536\n");
  ASSERT_TRUE(ranges.Written());
  constexpr CFIndex kShare = 16;
  constexpr size_t kBody = size_t{1} << 20;
  Impl()->SetMaxConnections(4 * kShare);
  Impl()->SetMaxConnectionsPerUser(kShare);
  Impl()->SetMaxBodyBytes(8 * kBody);  // each user's share 4 MiB
  Impl()->SetFirstRequestTimeLimit(600);  // the silent clients stay until the child ends
  Impl()->SetMessageTimeLimit(2);         // refused bodies are dropped within 2 s
  LogCapture log;
  const std::string head = "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n";
  MappedIdsChild child(*nobody, kFirstId, kIds, [&] {
    // Each id of the namespace owns a body's socket and a silent one.
    for (int id = 0; id < kIds; ++id) {
      ::setfsuid(static_cast<uid_t>(id));
      if (::setfsuid(static_cast<uid_t>(-1)) != id) ::_exit(3);
      const int body = RawConnect(port);
      if (body < 0 || !SendText(body, head) || RawConnect(port) < 0) ::_exit(4);  // held until killed
    }
    return 'd';
  });
  if (child.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
  ASSERT_TRUE(child.Reported());
  ASSERT_EQ(child.Result(), 'd');
  // One user's share of connections and of the body budget, the rest refused as the account's.
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() <= kShare; }, 30s)) << Impl()->GetWaitingCount();
  EXPECT_LE(Impl()->GetBodyBytesInUse(), 4 * kBody);
  EXPECT_NE(log.All().find("counted as user " + std::to_string(nobody->pw_uid)), std::string::npos) << log.All();
  // Another user's clients, and their bodies one after another, are answered.
  RawClients victims;
  for (int i = 0; i < 8; ++i) {
    victims.fds.push_back(ConnectedClient(port));
    ASSERT_GE(victims.fds.back(), 0) << i;
  }
  for (int fd : victims.fds) {
    ASSERT_TRUE(SendText(fd, head + std::string(kBody, 'b')));
    EXPECT_EQ(ReadMessage(fd).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  }
  EXPECT_EQ(seen.lastBodyLength, static_cast<long>(kBody));
  child.Kill();
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 0; }));
}

// A change of /etc/subuid made while its readings fail for a cause that passes (the process out
// of descriptors; the password database failing): an account's mapped ids still count as that
// account (one user's share held, the rest refused as its, neither the bucket of users that
// cannot be told apart nor users of their own), and once the cause has gone the change applies.
TEST_F(VelmServerTest, AnAccountsMappedIdsCountAsThatAccountWhileReadingsOfTheRangesFail) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to map another account's subordinate ids";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr unsigned kFirstId = 200000;
  constexpr int kIds = 24;
  constexpr CFIndex kShare = 8;
  Impl()->SetMaxConnections(4 * kShare);
  Impl()->SetMaxConnectionsPerUser(kShare);
  Impl()->SetFirstRequestTimeLimit(600);  // the silent clients stay until the child ends
  for (const SubordinateUsersFaults::Fault& c : {SubordinateUsersFaults::kNoDescriptor,
                                                  SubordinateUsersFaults::kDatabaseFailing}) {
    SCOPED_TRACE(c.name);
    const SubordinateUsersFaults::Faults faults;
    // The owner by its name: a reading asks the password database.
    SubordinateUsersFile ranges("nobody:" + std::to_string(kFirstId) + ":65536\n");
    ASSERT_TRUE(ranges.Written());
    const unsigned long generation = LinuxSubordinateUsersGeneration();
    *c.fault = c.err;
    const int before = c.calls->load();
    ASSERT_TRUE(ranges.Replace("# edited\nnobody:" + std::to_string(kFirstId) + ":65536\n"));
    // The server's looks found the change and met the fault.
    ASSERT_TRUE(WaitUntil([&] { return c.calls->load() > before; }, 30s));
    const CFIndex refused = Impl()->GetRefusedCount();
    MappedIdsChild child(*nobody, kFirstId, kIds, [&] {
      for (int id = 0; id < kIds; ++id) {
        ::setfsuid(static_cast<uid_t>(id));
        if (::setfsuid(static_cast<uid_t>(-1)) != id) ::_exit(3);
        if (RawConnect(port) < 0) ::_exit(4);  // held until killed
      }
      return 'd';
    });
    if (child.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
    ASSERT_TRUE(child.Reported());
    ASSERT_EQ(child.Result(), 'd');
    // Placed once their accounts' look-ups have answered.
    EXPECT_TRUE(WaitUntil([&] {
      return Impl()->GetRefusedCount() - refused + Impl()->GetWaitingCount() == kIds && Impl()->GetUnplacedCount() == 0;
    }));
    EXPECT_EQ(Impl()->GetWaitingCount(), kShare);
    EXPECT_EQ(LinuxSubordinateUsersGeneration(), generation);
    *c.fault = 0;
    EXPECT_TRUE(WaitUntil([&] { return LinuxSubordinateUsersGeneration() != generation; }, 20s));
    EXPECT_EQ(Impl()->GetWaitingCount(), kShare);
    child.Kill();
    EXPECT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 0; }));
  }
}

TEST_F(VelmServerTest, BodiesBeyondTheBodyBudgetAreAnsweredWith503) {
  Impl()->SetMaxBodyBytes(2 << 20);
  LogCapture log;
  // A connected client's body under way holds three quarters of its user's share (half the
  // budget).
  CoreRef<CBaseStream> uploader = Connect(port);
  ASSERT_TRUE(Exchange(uploader.get(), Request(CFSTR("status"), nullptr).get()));
  const std::string body(768 << 10, 'u');
  const std::string head = "GET /upload HTTP/1.1\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  ASSERT_EQ(VelmStreamWrite(uploader.get(), head.data(), static_cast<SInt64>(head.size())), 0);
  ASSERT_EQ(VelmStreamWrite(uploader.get(), body.data(), 100000), 0);
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == body.size(); }));

  // A body that does not fit is answered with 503 and its client closed, on a connection
  // and as a first request.
  for (bool connected : {true, false}) {
    const int fd = connected ? ConnectedClient(port) : RawConnect(port);
    ASSERT_GE(fd, 0) << connected;
    ASSERT_TRUE(SendText(fd, "GET /upload HTTP/1.1\r\nContent-Length: 524288\r\n\r\n"));
    const std::string answer = ReadMessage(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("<integer>1002</integer>"), std::string::npos) << answer;
    EXPECT_TRUE(ClosedByPeer(fd)) << connected;
    ::close(fd);
  }
  EXPECT_EQ(Impl()->GetBodyBytesInUse(), body.size());
  // The burst of refusals is logged once.
  const std::string logged = log.All();
  const size_t first = logged.find("refusing bodies");
  EXPECT_NE(first, std::string::npos) << logged;
  EXPECT_EQ(logged.find("refusing bodies", first + 1), std::string::npos) << logged;

  // The body under way is read whole, and its bytes go back when it has been handled.
  ASSERT_EQ(VelmStreamWrite(uploader.get(), body.data() + 100000, static_cast<SInt64>(body.size()) - 100000), 0);
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  ASSERT_EQ(reply->Read(uploader.get()), 0);
  EXPECT_EQ(Text(CFDictionaryGetValue(reply->GetResponse(), CFSTR("path"))), "upload");
  EXPECT_EQ(seen.lastBodyLength, static_cast<long>(body.size()));
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == 0; }));
  // Room again.
  const int fd = ConnectedClient(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendText(fd, "GET /upload HTTP/1.1\r\nContent-Length: 524288\r\n\r\n" + std::string(524288, 'v')));
  EXPECT_EQ(ReadMessage(fd).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(seen.lastBodyLength, 524288);
  ::close(fd);
}

// The attack scaled down: many connected clients each start a large body and stall.
TEST_F(VelmServerTest, StalledBodiesHoldNoMoreThanTheBudgetAndEndAtTheTimeLimit) {
  constexpr int kClients = 20;
  constexpr size_t kAnnounced = (size_t{1} << 20) - 1;
  constexpr int kFitting = 4;
  // One user's share, half the budget, holds the fitting bodies.
  Impl()->SetMaxBodyBytes(2 * kFitting << 20);
  const long residentBefore = ResidentKiB();
  RawClients clients;
  for (int i = 0; i < kClients; ++i) {
    clients.fds.push_back(ConnectedClient(port));
    ASSERT_GE(clients.fds.back(), 0) << i;
  }
  // Set after the set-up, and wide enough for the waits below on a loaded machine; each
  // body is timed from its first byte.
  Impl()->SetMessageTimeLimit(8);
  const std::string head = "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(kAnnounced) + "\r\n\r\n";
  for (int fd : clients.fds) ASSERT_TRUE(SendText(fd, head));
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == kFitting * kAnnounced; }));
  // Every other client has its 503 and its end.
  auto answered = [&] {
    return std::count_if(clients.fds.begin(), clients.fds.end(), [](int fd) { return Readable(fd); });
  };
  ASSERT_TRUE(WaitUntil([&] { return answered() == kClients - kFitting; }));
  const std::string part(kAnnounced / 2, 'p');
  std::vector<int> underWay;
  for (int fd : clients.fds) {
    if (Readable(fd)) {
      EXPECT_EQ(ReadMessage(fd).rfind("HTTP/1.1 503 OK\r\n", 0), 0u);
    } else {
      underWay.push_back(fd);
      ASSERT_TRUE(SendText(fd, part));
    }
  }
  ASSERT_EQ(underWay.size(), size_t{kFitting});
  EXPECT_EQ(Impl()->GetBodyBytesInUse(), kFitting * kAnnounced);
  ExpectResidentGrowthBelow(residentBefore, 32 * 1024);
  // Not complete within the time limit: closed, and the budget is free again.
  for (int fd : underWay) EXPECT_TRUE(ClosedByPeer(fd));
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == 0; }));
  EXPECT_EQ(seen.requests, kClients);  // the first requests alone
}

TEST_F(VelmServerTest, AnnouncedBodiesTakeMemoryOnlyAsTheyArrive) {
  constexpr int kClients = 40;
  // A body budget whose share for this user admits every announced body: none is allocated
  // up front even so.
  Impl()->SetMaxBodyBytes(2 * UInt64{kClients + 1} * CHTTPMessage::kMaxContentLength);
  // The bodies stay announced until the test closes their clients: the readers, which run at
  // the pool's lowest priority, may start seconds apart on a loaded machine.
  Impl()->SetFirstRequestTimeLimit(600);
  const long residentBefore = ResidentKiB();
  RawClients clients;
  for (int i = 1; i <= kClients; ++i) {
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0);
    clients.fds.push_back(fd);
    ASSERT_TRUE(SendText(fd, "GET /upload HTTP/1.1\r\nContent-Length: 67108864\r\n\r\n"));
    // Every client's reader has taken its announced body and waits for it (one client at a
    // time, so that the accept queue never overflows and each wait has a bound of its own).
    ASSERT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == UInt64(i) * CHTTPMessage::kMaxContentLength; }))
        << i << " " << Impl()->GetBodyBytesInUse();
  }
  std::this_thread::sleep_for(200ms);
  ExpectResidentGrowthBelow(residentBefore, 16 * 1024);
  // A body that does arrive, in pieces, is read whole.
  const std::string body(3 * CHTTPMessage::kBodyPieceSize / 2 + 7, 'b');
  CoreRef<CBaseStream> client = Connect(port);
  const std::string head = "GET /upload HTTP/1.1\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  ASSERT_EQ(VelmStreamWrite(client.get(), head.data(), static_cast<SInt64>(head.size())), 0);
  ASSERT_EQ(VelmStreamWrite(client.get(), body.data(), 1000), 0);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(VelmStreamWrite(client.get(), body.data() + 1000, static_cast<SInt64>(body.size()) - 1000), 0);
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  ASSERT_EQ(reply->Read(client.get()), 0);
  EXPECT_EQ(Text(CFDictionaryGetValue(reply->GetResponse(), CFSTR("path"))), "upload");
  EXPECT_EQ(seen.requests, 1);
}

TEST_F(VelmServerTest, ListenersAreClaimedOnlyByTheirConnectionsProcess) {
  CoreRef<CBaseStream> command = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(command.get(), 0);
  ASSERT_TRUE(reply);
  CFRef<CFStringRef> id = CFRef<CFStringRef>(reply->GetBaseResponse()->GetConnectionID());
  auto* connection = static_cast<__VelmServerConnection*>(Impl()->GetConnectionByID(id));
  ASSERT_NE(connection, nullptr);
  // The rightful client attaches its listener.
  CoreRef<CBaseStream> listener = Connect(port);
  CoreRef<CHTTPMessage> listen = Request(kURIServer, kCmdConnectListener);
  listen->SetParam(kParamConnectionID, id.get());
  ASSERT_TRUE(Exchange(listener.get(), listen.get()));
  __VelmStream* attached = VelmServerConnectionGetListeningStream(connection);
  ASSERT_NE(attached, nullptr);

  // Another process with the same identifier gets the answer of an identifier of no
  // connection, then a closed socket.
  LogCapture log;
  const std::string claim = "GET /server?cmd=connect_listener&connection-id=" + Text(id.get()) + " HTTP/1.1\r\n\r\n";
  const int inherited[] = {DescriptorOf(command.get()), DescriptorOf(listener.get())};
  VelmTest::ReportingChild other(
      [&] {
        for (int fd : inherited) ::close(fd);  // the child holds none of the rightful client's sockets
        // Refused once the search has met its bound: seconds on a loaded machine.
        const int fd = RawConnect(port);
        if (fd < 0 || !SendText(fd, claim)) return false;
        const std::string answer = ReadToEnd(fd);  // ends when the server closes the socket
        char byte;
        return answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 &&
               answer.find("<integer>" + std::to_string(kVelmServerErrListenerRefused) + "</integer>") !=
                   std::string::npos &&
               ::recv(fd, &byte, 1, 0) == 0;
      },
      false);
  EXPECT_TRUE(other.Succeeded());
  EXPECT_TRUE(other.End());
  EXPECT_EQ(VelmServerConnectionGetListeningStream(connection), attached);
  EXPECT_TRUE(WaitUntil([&] { return log.All().find("refused a listener") != std::string::npos; })) << log.All();

  // The rightful listener still receives broadcasts.
  CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("still-here")));
  ASSERT_EQ(CServerBroadcaster::GetSharedInstance()->SendMessage(message.get()), 0);
  CoreRef<CHTTPMessage> pushed = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  ASSERT_EQ(pushed->Read(listener.get()), 0);
  EXPECT_EQ(Text(CFDictionaryGetValue(pushed->GetResponse(), kParamMsgName)), "still-here");
  CBaseResponse ok;
  ASSERT_EQ(pushed->SendResponse(ok), 0);
}

// A claim whose command connection its client closed while the claim was checked is refused
// as such.
TEST_F(VelmServerTest, AClaimWhoseConnectionItsClientClosedIsRefusedAsSuch) {
  CoreRef<CBaseStream> command = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(command.get(), 0);
  ASSERT_TRUE(reply);
  CFRef<CFStringRef> id = CFRef<CFStringRef>(reply->GetBaseResponse()->GetConnectionID());
  // The connection's thread is held in a request while its client closes it and claims, until
  // the claim has been answered.
  seen.hold = true;
  const ServerTest::AtExit release{[&] { seen.hold = false; }};
  ASSERT_EQ(Request(CFSTR("status"), nullptr)->Write(command.get()), 0);
  ASSERT_TRUE(WaitUntil([&] { return seen.handling == 1; }));
  command->Close();
  LogCapture log;
  const int listener = RawConnect(port);
  ASSERT_GE(listener, 0);
  ASSERT_TRUE(SendText(listener, "GET /server?cmd=connect_listener&connection-id=" + Text(id.get()) + " HTTP/1.1\r\n\r\n"));
  EXPECT_NE(ReadToEnd(listener).find("<integer>" + std::to_string(kVelmServerErrListenerRefused) + "</integer>"),
            std::string::npos);
  seen.hold = false;
  ::close(listener);
  EXPECT_TRUE(WaitUntil([&] { return log.All().find("refused a listener") != std::string::npos; })) << log.All();
  EXPECT_NE(log.All().find("refused a listener for connection-id-0: its connection ended while the claim was checked"),
            std::string::npos)
      << log.All();
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0; }));
}

// A command connection and its listener, attached.
struct Attached {
  CoreRef<CBaseStream> command;
  CoreRef<CBaseStream> listener;
  CFRef<CFStringRef> id;
};

Attached AttachListener(UInt16 port) {
  Attached attached;
  attached.command = Connect(port);
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMethodGet, kURIServer, kCmdConnect));
  reply = Exchange(attached.command.get(), reply.get());
  if (!reply || reply->GetBaseResponse() == nullptr) return attached;
  attached.id = CFRef<CFStringRef>(reply->GetBaseResponse()->GetConnectionID());
  attached.listener = ServerTest::StreamTo(port);
  if (VelmStreamOpen(attached.listener.get()) != 0) attached.listener = nullptr;
  if (!attached.listener) return attached;
  CoreRef<CHTTPMessage> listen = Request(kURIServer, kCmdConnectListener);
  listen->SetParam(kParamConnectionID, attached.id.get());
  if (!Exchange(attached.listener.get(), listen.get())) attached.listener = nullptr;
  return attached;
}

int IntField(CFDictionaryRef fields, CFStringRef name) {
  int value = -1;
  CFTypeRef number = fields != nullptr ? CFDictionaryGetValue(fields, name) : nullptr;
  if (number != nullptr && CFGetTypeID(number) == CFNumberGetTypeID())
    CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberIntType, &value);
  return value;
}

// AtExit runs its work however the test ends, so that a failed assertion leaves no thread
// running.
using ServerTest::AtExit;

// The attack: one listener stops taking or answering pushed messages while others listen.
TEST_F(VelmServerTest, ListenersThatStopTakingOrAnsweringMessagesAreDetachedAndOthersGetEveryMessage) {
  constexpr int kMessages = 20;
  struct Case {
    const char* name;
    bool reads;  // reads the pushed messages, but never answers
    size_t firstFiller;  // bytes of filler in the first message
    const char* reason;  // logged when it is detached
  };
  const auto filler = [](size_t bytes) {
    const std::string text(bytes, 'f');
    return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
  };
  const CFRef<CFStringRef> smallFiller = filler(16 << 10);
  // The socket buffers between the server and the listener that never reads are made small,
  // and its first push is larger than they are: the push cannot be written whole and misses
  // the write's time limit.
  const Case cases[] = {
      {"never reads", false, size_t{256} << 10, "it did not take a message within the time limit"},
      {"never answers", true, 16 << 10, "it did not answer a message within the time limit"},
  };
  for (const Case& c : cases) {
    const CFRef<CFStringRef> firstFiller = filler(c.firstFiller);
    Impl()->SetMessageTimeLimit(3);  // taken by the listeners as they attach
    LogCapture log;
    CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
    const CFIndex listenersBefore = broadcaster->ListenerCount();
    Attached silent = AttachListener(port);
    ASSERT_TRUE(silent.listener) << c.name;
    Attached good = AttachListener(port);
    ASSERT_TRUE(good.listener) << c.name;
    ASSERT_EQ(broadcaster->ListenerCount(), listenersBefore + 2) << c.name;
    const int smallBuffer = 4096;
    ::setsockopt(DescriptorOf(silent.listener.get()), SOL_SOCKET, SO_RCVBUF, &smallBuffer, sizeof smallBuffer);
    auto* silentConnection = static_cast<__VelmServerConnection*>(Impl()->GetConnectionByID(silent.id.get()));
    ASSERT_NE(silentConnection, nullptr) << c.name;
    ::setsockopt(DescriptorOf(VelmServerConnectionGetListeningStream(silentConnection)), SOL_SOCKET, SO_SNDBUF,
                 &smallBuffer, sizeof smallBuffer);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
      char buffer[4096];
      const int fd = DescriptorOf(silent.listener.get());
      while (c.reads && !stop) {
        pollfd descriptor{fd, POLLIN, 0};
        if (::poll(&descriptor, 1, 50) == 1 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
      }
    });
    const AtExit joinReader{[&] {
      stop = true;
      if (reader.joinable()) reader.join();
    }};
    for (int i = 0; i < kMessages; ++i) {
      CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("tick")));
      message->SetField(CFSTR("index"), i);
      message->SetField(CFSTR("filler"), i == 0 ? firstFiller.get() : smallFiller.get());
      ASSERT_EQ(broadcaster->SendMessage(message.get()), 0) << c.name;
    }
    // The good listener has every message, in order.
    for (int i = 0; i < kMessages; ++i) {
      CoreRef<CHTTPMessage> pushed = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
      ASSERT_EQ(pushed->Read(good.listener.get()), 0) << c.name << " " << i;
      EXPECT_EQ(IntField(pushed->GetResponse(), CFSTR("index")), i) << c.name;
      CBaseResponse ok;
      ASSERT_EQ(pushed->SendResponse(ok), 0) << c.name;
    }
    // The silent one is detached once, its socket shut down; its connection stays.
    EXPECT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore + 1; })) << c.name;
    stop = true;
    reader.join();
    // The server closed its socket: it holds the two connections and the good listener. The
    // client that reads sees the end; the other one would first have to read what is still
    // on its way through a full window, which takes the kernel's probes of a zero window.
    EXPECT_TRUE(WaitUntil([&] { return ServerSideSockets(port) == 3; })) << c.name << " " << ServerSideSockets(port);
    if (c.reads) {
      EXPECT_TRUE(ClosedByPeer(DescriptorOf(silent.listener.get()))) << c.name;
    }
    // The detach is logged right after the listener leaves the broadcaster.
    const std::string detached = "detached the listener of " + Text(silent.id.get());
    EXPECT_TRUE(WaitUntil([&] { return Occurrences(log.All(), detached) > 0; })) << c.name;
    EXPECT_EQ(Occurrences(log.All(), detached), 1u) << c.name << log.All();
    EXPECT_EQ(Occurrences(log.All(), detached + ": " + c.reason), 1u) << c.name << log.All();
    EXPECT_EQ(log.All().find("detached the listener of " + Text(good.id.get())), std::string::npos) << log.All();
    EXPECT_TRUE(Exchange(silent.command.get(), Request(CFSTR("status"), nullptr).get())) << c.name;
    // The good one still gets what comes next.
    CoreRef<CBaseMsg> later = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("later")));
    ASSERT_EQ(broadcaster->SendMessage(later.get()), 0);
    CoreRef<CHTTPMessage> pushed = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
    ASSERT_EQ(pushed->Read(good.listener.get()), 0) << c.name;
    EXPECT_EQ(Text(CFDictionaryGetValue(pushed->GetResponse(), kParamMsgName)), "later");
    CBaseResponse ok;
    ASSERT_EQ(pushed->SendResponse(ok), 0);
    silent.command->Close();
    good.command->Close();
    ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0; })) << c.name;
    EXPECT_EQ(broadcaster->ListenerCount(), listenersBefore) << c.name;
  }
}

// The attack's queue: broadcasts pile up behind a listener that never answers.
TEST_F(VelmServerTest, AListenerWhoseQueueIsFullIsDetachedAndOthersGetEveryMessage) {
  constexpr int kMessages = static_cast<int>(CBaseBroadcastConn::kMaxQueued) + 2;
  // The queue fills long before the reply's deadline, however slowly a busy machine pushes the
  // messages to the good listener.
  Impl()->SetMessageTimeLimit(600);
  LogCapture log;
  CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
  const CFIndex listenersBefore = broadcaster->ListenerCount();
  Attached silent = AttachListener(port);
  ASSERT_TRUE(silent.listener);
  Attached good = AttachListener(port);
  ASSERT_TRUE(good.listener);
  // The good listener reads as the messages come; the sender stays less than half a queue
  // ahead of it.
  std::atomic<int> received{0};
  std::atomic<bool> inOrder{true};
  std::thread reader([&] {
    for (int i = 0; i < kMessages; ++i) {
      CoreRef<CHTTPMessage> pushed = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
      CBaseResponse ok;
      if (pushed->Read(good.listener.get()) != 0 || pushed->SendResponse(ok) != 0) return;
      if (IntField(pushed->GetResponse(), CFSTR("index")) != i) inOrder = false;
      ++received;
    }
  });
  const AtExit joinReader{[&] {
    if (reader.joinable()) reader.join();
  }};
  for (int i = 0; i < kMessages; ++i) {
    if (!WaitUntil([&] { return i - received < kMessages / 2; }, 60s)) break;  // the reader failed
    CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("tick")));
    message->SetField(CFSTR("index"), i);
    EXPECT_EQ(broadcaster->SendMessage(message.get()), 0);
  }
  reader.join();
  EXPECT_EQ(received, kMessages);
  EXPECT_TRUE(inOrder);
  EXPECT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore + 1; }));
  const std::string detached = "detached the listener of " + Text(silent.id.get()) + ": its queue is full";
  EXPECT_TRUE(WaitUntil([&] { return Occurrences(log.All(), detached) > 0; }));  // logged right after
  EXPECT_EQ(Occurrences(log.All(), detached), 1u) << log.All();
  EXPECT_TRUE(ClosedByPeer(DescriptorOf(silent.listener.get())));
}

// The text of the first <string> after <key>name</key> in a property-list body; empty
// when there is none.
std::string StringField(const std::string& body, const std::string& name) {
  const size_t key = body.find("<key>" + name + "</key>");
  const size_t start = key == std::string::npos ? key : body.find("<string>", key);
  const size_t end = start == std::string::npos ? start : body.find("</string>", start);
  return end == std::string::npos ? "" : body.substr(start + 8, end - start - 8);
}

// A new listener's first message is the answer to its claim, even while broadcasts run: a
// push written first would be taken for the answer by the client. (With a push written
// first, about one claim in eight read it here; each claim costs two look-ups of the peer,
// which bounds how many fit in the time limit.)
TEST_F(VelmServerTest, ClaimsAreAnsweredBeforeAnyPushWhileBroadcastsRun) {
  constexpr int kClaimers = 2;
  constexpr int kClaimsEach = 1000;
  constexpr int kInFlight = 32;  // broadcasts ahead of the reading listener
  CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
  Attached reader = AttachListener(port);
  ASSERT_TRUE(reader.listener);
  std::atomic<bool> stop{false};
  std::atomic<int> received{0};
  // One listener takes every broadcast; the sender stays a few messages ahead of it, so that
  // a broadcast is always on its way.
  std::thread taker([&] {
    while (!stop) {
      CoreRef<CHTTPMessage> pushed = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
      CBaseResponse ok;
      if (pushed->Read(reader.listener.get()) != 0 || pushed->SendResponse(ok) != 0) return;
      ++received;
    }
  });
  std::thread sender([&] {
    for (int sent = 0; !stop; ++sent) {
      while (!stop && sent - received >= kInFlight) std::this_thread::sleep_for(100us);
      CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("tick")));
      broadcaster->SendMessage(message.get());
    }
  });
  const AtExit joinThreads{[&] {
    stop = true;
    if (sender.joinable()) sender.join();
    // Wakes the taker's read; the socket is closed once no thread uses it.
    ServerSocket::SocketOf(reader.listener.get())->Interrupt();
    if (taker.joinable()) taker.join();
    reader.listener->Close();
  }};
  std::atomic<int> claims{0}, answeredFirst{0}, pushedFirst{0}, failed{0};
  std::vector<std::thread> claimers;
  for (int t = 0; t < kClaimers; ++t) {
    claimers.emplace_back([&] {
      for (int i = 0; i < kClaimsEach; ++i) {
        RawClients pair;
        pair.fds.push_back(RawConnect(port));
        if (pair.fds[0] < 0 || !SendText(pair.fds[0], "GET /server?cmd=connect HTTP/1.1\r\n\r\n")) {
          ++failed;
          continue;
        }
        const std::string id = StringField(ReadMessage(pair.fds[0]), "connection-id");
        pair.fds.push_back(RawConnect(port));
        if (id.empty() || pair.fds[1] < 0 ||
            !SendText(pair.fds[1], "GET /server?cmd=connect_listener&connection-id=" + id + " HTTP/1.1\r\n\r\n")) {
          ++failed;
          continue;
        }
        const std::string first = ReadMessage(pair.fds[1]);
        ++claims;
        if (first.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 && first.find("<integer>0</integer>") != std::string::npos)
          ++answeredFirst;
        else if (first.rfind("GET /server?cmd=message", 0) == 0)
          ++pushedFirst;
        else
          ++failed;
      }
    });
  }
  for (std::thread& claimer : claimers) claimer.join();
  stop = true;
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(pushedFirst, 0) << "of " << claims << " claims";
  EXPECT_EQ(answeredFirst, kClaimers * kClaimsEach);
  EXPECT_GT(received, 0);
  std::printf("[ figure ] %d claims while %d broadcasts ran: %d answered first, %d read a push first\n",
              claims.load(), received.load(), answeredFirst.load(), pushedFirst.load());
}

// The attack: a client sends requests and never reads the answers.
TEST_F(VelmServerTest, ClientsThatStopReadingTheirAnswersAreClosedAndTheirThreadFreed) {
  Impl()->SetMessageTimeLimit(1);
  LogCapture log;
  const int fd = SmallBufferClient(port);
  ASSERT_GE(fd, 0);
  // Answers of 1 MiB each: more than every buffer holds.
  seen.answerPadding = size_t{1} << 20;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(SendText(fd, "GET /status HTTP/1.1\r\n\r\n")) << i;
  EXPECT_TRUE(WaitUntil([&] { return seen.ended == 1; }, 60s));
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0; }));
  // Closed at the first answer that did not go out: the requests behind it were not served.
  EXPECT_LT(seen.requests, 16);
  EXPECT_TRUE(WaitUntil([&] {
    return Occurrences(log.All(),
                       "CBaseServer closed connection-id-0: it did not take an answer within the time limit") == 1;
  })) << log.All();
  ::close(fd);
}

// The server's sockets to the client's port in the machine's table, those no process holds any
// more (closed, with what they still have to send) included: their send queues' bytes, or -1
// when none is there.
long QueuedToPeer(UInt16 port, UInt16 peerPort) {
  char local[32], remote[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::snprintf(remote, sizeof remote, "0100007F:%04X", peerPort);
  long queued = -1;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    char address[64], peer[64];
    unsigned long sending = 0;
    if (std::sscanf(line.c_str(), "%*s %63s %63s %*s %lx", address, peer, &sending) != 3) continue;
    if (std::strcmp(address, local) == 0 && std::strcmp(peer, remote) == 0)
      queued = std::max(queued, 0L) + static_cast<long>(sending);
  }
  return queued;
}

// The attack: a client asks for long answers, takes none and keeps its end open. Closed at the
// write limit, it leaves nothing queued in the kernel: the close drops the answer and resets
// the connection.
TEST_F(VelmServerTest, AClientClosedForNotTakingItsAnswerLeavesNothingQueued) {
  Impl()->SetMessageTimeLimit(1);
  const int fd = SmallBufferClient(port);
  ASSERT_GE(fd, 0);
  sockaddr_in own{};
  socklen_t size = sizeof own;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size), 0);
  seen.answerPadding = size_t{4} << 20;
  ASSERT_TRUE(SendText(fd, "GET /status HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(WaitUntil([&] { return QueuedToPeer(port, ntohs(own.sin_port)) > 0; }, 10s));
  EXPECT_TRUE(WaitUntil([&] { return seen.ended == 1; }, 60s));
  // Nothing of the server's side remains, though the client never reads.
  EXPECT_TRUE(WaitUntil([&] { return QueuedToPeer(port, ntohs(own.sin_port)) < 0; }, 10s))
      << QueuedToPeer(port, ntohs(own.sin_port)) << " bytes still queued";
  // The client learns of the reset once it reads what it had taken.
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
  }
  EXPECT_EQ(n, -1);
  EXPECT_EQ(errno, ECONNRESET);
  ::close(fd);
}

// The attack: one user holds connections and listeners; listener sockets count toward both limits.
TEST_F(VelmServerTest, ListenerSocketsCountTowardTheLimitsUntilTheyClose) {
  Impl()->SetMaxConnections(8);
  Impl()->SetMaxConnectionsPerUser(4);
  Attached first = AttachListener(port);
  ASSERT_TRUE(first.listener);
  // The claim's client left the waiting clients before it was answered.
  EXPECT_EQ(Impl()->GetWaitingCount(), 0);
  Attached second = AttachListener(port);
  ASSERT_TRUE(second.listener);
  EXPECT_EQ(Impl()->GetWaitingCount(), 0);
  // Four sockets of this user: the next client is refused.
  const int over = RawConnect(port);
  ASSERT_GE(over, 0);
  EXPECT_TRUE(ClosedByPeer(over));
  ::close(over);
  EXPECT_EQ(Impl()->GetRefusedCount(), 1);
  // A connection's end closes its listener and gives both places back.
  first.command->Close();
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 1; }));
  EXPECT_TRUE(ClosedByPeer(DescriptorOf(first.listener.get())));
  Attached third = AttachListener(port);
  ASSERT_TRUE(third.listener);
  EXPECT_EQ(Impl()->GetRefusedCount(), 1);
}

// The attack: a user's listeners stay silent and are detached, round after round; their
// sockets close with the detach, so the user holds no more than its share.
TEST_F(VelmServerTest, DetachedListenersCloseTheirSockets) {
  constexpr int kShare = 4;
  Impl()->SetMaxConnectionsPerUser(kShare);
  Impl()->SetMessageTimeLimit(1);
  CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
  const CFIndex listenersBefore = broadcaster->ListenerCount();
  std::vector<Attached> held;
  for (int round = 0; round < 2; ++round) {
    // The user fills its share with command connections and listeners.
    while (ServerSideSockets(port) + 2 <= kShare) {
      held.push_back(AttachListener(port));
      ASSERT_TRUE(held.back().listener) << round;
    }
    EXPECT_EQ(ServerSideSockets(port), kShare) << round;
    // Nothing more gets in.
    const int over = RawConnect(port);
    ASSERT_GE(over, 0);
    EXPECT_TRUE(ClosedByPeer(over)) << round;
    ::close(over);
    // A broadcast that nobody answers: every listener is detached and its socket closed.
    CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("unanswered")));
    ASSERT_EQ(broadcaster->SendMessage(message.get()), 0);
    EXPECT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore; })) << round;
    const int connections = static_cast<int>(Impl()->GetConnectionCount());
    EXPECT_TRUE(WaitUntil([&] { return ServerSideSockets(port) == connections; }))
        << round << ": " << ServerSideSockets(port) << " sockets for " << connections << " connections";
  }
}

// The attack: messages beyond the bounds of a message, or not messages at all, on a new
// client and on a connection; each close is logged with its reason.
TEST_F(VelmServerTest, ClientsClosedForTheirMessagesAreLoggedWithTheReason) {
  const std::string tooLong = "GET /" + std::string(CBaseStream::kMaxLineLength + 16, 'a') + " HTTP/1.1\r\n\r\n";
  std::string tooManyHeaders = "GET /status HTTP/1.1\r\n";
  for (int i = 0; i <= CHTTPMessage::kMaxHeaderLines; ++i) tooManyHeaders += "X-Line: " + std::to_string(i) + "\r\n";
  tooManyHeaders += "\r\n";
  const long long beyondLargest = static_cast<long long>(CHTTPMessage::kMaxContentLength) + 1;
  const std::string tooLargeBody =
      "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(beyondLargest) + "\r\n\r\n";
  struct Case {
    const char* name;
    const std::string& sent;
    const char* reason;
  };
  const std::string garbage = "garbage\r\n\r\n";
  const Case cases[] = {
      {"a request line too long", tooLong, "its message was too long"},
      {"too many header lines", tooManyHeaders, "its message was too long"},
      {"a body beyond the largest", tooLargeBody, "its message was too long"},
      {"not a request", garbage, "its message could not be read"},
  };
  LogCapture log;
  std::map<std::string, long> closes;
  for (const Case& c : cases) {
    for (bool connected : {false, true}) {
      const int fd = connected ? ConnectedClient(port) : RawConnect(port);
      ASSERT_GE(fd, 0) << c.name;
      SendText(fd, c.sent);  // the server may close before it has read everything
      EXPECT_TRUE(ClosedByPeer(fd)) << c.name << " " << connected;
      ::close(fd);
      // The first close of a reason is logged at once.
      if (closes[c.reason]++ == 0) {
        EXPECT_TRUE(WaitUntil([&] { return SaidFor(log.All(), c.reason) == 1; })) << c.name << log.All();
      }
    }
  }
  // The others are counted, and said by the end.
  EXPECT_EQ(Impl()->Shutdown(), 0);
  for (const auto& [reason, count] : closes) EXPECT_EQ(SaidFor(log.All(), reason), count) << reason << log.All();
}

// Closes whose lines are held back while no client comes: their count is said all the same,
// once its period has passed, not only at the end.
TEST_F(VelmServerTest, ACountOfClosesHeldBackIsSaidWhileNoClientComes) {
  const std::string tooLong = "GET /" + std::string(CBaseStream::kMaxLineLength + 16, 'a') + " HTTP/1.1\r\n\r\n";
  Impl()->SetFirstRequestTimeLimit(0.2);
  Impl()->SetMessageTimeLimit(600);  // a loaded machine reads the long lines slowly: their close is for their length
  LogCapture log;
  RawClients clients;
  for (int i = 0; i < 2; ++i) {
    int fd = -1;
    ASSERT_GE(TriesUntilInTime(200ms, [&] { return (fd = ConnectedClient(port)) >= 0; }), 0) << log.All();
    clients.fds.push_back(fd);
  }
  // Past the first requests' time limit the accept loop has nothing left to wait for.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (int fd : clients.fds) {
    SendText(fd, tooLong);
    EXPECT_TRUE(ClosedByPeer(fd));
  }
  // The first said at once, the second counted and said once the period has passed.
  EXPECT_TRUE(WaitUntil([&] { return SaidFor(log.All(), "its message was too long") == 2; },
                        std::chrono::seconds(60)))
      << log.All();
}

// A peer's CR, LF, ESC, NUL and bytes that are not UTF-8 in every field it sends: the
// request line and path, a parameter, header names and values (the user agent among them),
// a claim's identifier, the body. Every event logged is one line (the server's own lines,
// and a handler's that logs what the peer sent through the peer-text escape), with no
// control byte but its end.
TEST_F(VelmServerTest, APeersControlBytesInAnyFieldMakeOneLineAnEvent) {
  seen.logPeerText = true;
  Impl()->SetMaxBodyBytes(1 << 20);
  // A loaded machine reads the long line slowly: its close is for its length.
  Impl()->SetFirstRequestTimeLimit(600);
  LogCapture log;
  static const char kRaw[] = "\x1B[2J\0\xFF\xC0\r\n2026-01-01 0:00:00 Velm - forged";
  const std::string raw(kRaw, sizeof kRaw - 1);
  const std::string rawInLine("\x1B[2J\0\xFF\xC0", 7);  // no line end: it would end the line
  const std::string escaped = "%0D%0A2026-01-01%200:00:00%20Velm%20-%20forged%1B";
  const std::string headers =
      "User-Agent: " + rawInLine + "\r\nX-" + rawInLine + ": " + rawInLine + "\r\nHost: " + rawInLine + "\r\n";
  struct Case {
    const char* name;
    std::string sent;
    const char* said;  // what the one line of the event holds
  };
  const Case cases[] = {
      {"handled", "GET /p\x1B[2Jq?v=" + escaped + " HTTP/1.1\r\n" + headers + "Content-Length: " +
                      std::to_string(raw.size()) + "\r\n\r\n" + raw,
       "handler: path p\\x1B[2Jq, v \\x0D\\x0A2026-01-01 0:00:00 Velm - forged\\x1B, body \\x1B[2J\\x00\\xFF\\xC0"
       "\\x0D\\x0A2026-01-01 0:00:00 Velm - forged"},
      {"too long", "GET /" + rawInLine + std::string(CBaseStream::kMaxLineLength + 16, 'a') + " HTTP/1.1\r\n\r\n",
       "its message was too long"},
      {"not a request", rawInLine + " " + rawInLine + "\r\n" + headers + "\r\n", "its message could not be read"},
      {"a claim", "GET /server?cmd=connect_listener&connection-id=" + escaped + " HTTP/1.1\r\n" + headers + "\r\n",
       "refused a listener for a claim: no connection has its identifier"},
      {"a refused body", "GET /" + rawInLine + " HTTP/1.1\r\n" + headers + "Content-Length: 2097152\r\n\r\n",
       "CBaseServer refusing bodies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0);
    SendText(fd, c.sent);  // the server may close before it has read everything
    ReadMessage(fd);       // an answer, or the end
    ::close(fd);
    EXPECT_TRUE(WaitUntil([&] { return Occurrences(log.All(), c.said) == 1; })) << log.All();
  }
  EXPECT_EQ(Impl()->Shutdown(), 0);
  const std::vector<std::string> lines = log.Lines();
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_TRUE(std::none_of(line.begin(), line.end() - 1, [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == 0x7F || byte == 0xFF || byte == 0xC0;
    })) << line;
  }
  for (const Case& c : cases) EXPECT_EQ(Occurrences(log.All(), c.said), 1u) << c.name << "\n" << log.All();
}

// The attack: refused bodies alternate with accepted ones; the burst is logged once.
TEST_F(VelmServerTest, RefusedBodiesAreLoggedOncePerBurst) {
  Impl()->SetMaxBodyBytes(1 << 20);
  LogCapture log;
  const std::string refused = "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(2 << 20) + "\r\n\r\n";
  const std::string accepted = "GET /upload HTTP/1.1\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'b');
  for (int i = 0; i < 4; ++i) {
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendText(fd, refused));
    EXPECT_EQ(ReadMessage(fd).rfind("HTTP/1.1 503 OK\r\n", 0), 0u) << i;
    ::close(fd);
    const int next = ConnectedClient(port);
    ASSERT_GE(next, 0);
    ASSERT_TRUE(SendText(next, accepted));
    EXPECT_EQ(ReadMessage(next).rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << i;
    ::close(next);
  }
  EXPECT_EQ(Occurrences(log.All(), "CBaseServer refusing bodies"), 1u) << log.All();
}

// The attack at full size, on the body budget: another user's process takes its share of it
// and asks for more.
TEST_F(VelmServerTest, AnotherUserHoldingItsBodyShareLeavesRoomForOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send bodies as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr size_t kShare = size_t{1} << 20;
  Impl()->SetMaxBodyBytes(2 * kShare);
  Impl()->SetFirstRequestTimeLimit(600);  // the hog's body stays under way until it ends
  const std::string head = "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(kShare) + "\r\n\r\n";
  // The hog announces its whole share and stays.
  VelmTest::ReportingChild hog(
      [&] {
        if (!BecomeUser(*nobody)) return false;
        const int fd = RawConnect(port);
        return fd >= 0 && SendText(fd, head);  // held until the child is killed
      },
      true);
  ASSERT_TRUE(hog.Succeeded());
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == kShare; }));
  // More of the same user does not fit its share.
  VelmTest::ReportingChild more(
      [&] {
        if (!BecomeUser(*nobody)) return false;
        const int fd = RawConnect(port);
        return fd >= 0 && SendText(fd, head) && ReadMessage(fd).rfind("HTTP/1.1 503 OK\r\n", 0) == 0;
      },
      false);
  EXPECT_TRUE(more.Succeeded());
  EXPECT_TRUE(more.End());
  // This user's body as large as the rest of the budget outside its reserve (the last
  // sixteenth, kept for users holding little) fits.
  const size_t rest = kShare - 2 * kShare / 16;
  const int fd = RawConnect(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendText(fd, "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(rest) + "\r\n\r\n" +
                               std::string(rest, 'b')));
  EXPECT_EQ(ReadMessage(fd).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(seen.lastBodyLength, static_cast<long>(rest));
  ::close(fd);
  ASSERT_TRUE(hog.End());
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == 0; }));
}

// The attack: a refused body is sent whole; the client still reads the answer.
TEST_F(VelmServerTest, RefusedBodiesAreReadAndDroppedSoTheClientGetsThe503) {
  Impl()->SetMaxBodyBytes(1 << 20);
  constexpr size_t kBody = size_t{16} << 20;
  const std::string message =
      "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n" + std::string(kBody, 'x');
  for (bool connected : {false, true}) {
    const int fd = connected ? ConnectedClient(port) : RawConnect(port);
    ASSERT_GE(fd, 0) << connected;
    // Sent whole before anything is read.
    for (size_t sent = 0; sent < message.size();) {
      const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
      ASSERT_GT(n, 0) << connected << " " << std::strerror(errno) << " after " << sent;
      sent += static_cast<size_t>(n);
    }
    const std::string answer = ReadMessage(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("<integer>1002</integer>"), std::string::npos) << answer;
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << connected;
    ::close(fd);
  }
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0 && Impl()->GetWaitingCount() == 0; }));
  EXPECT_EQ(Impl()->GetBodyBytesInUse(), 0u);
}

// The attack: a flood of connects where the peer's user can only be found in the socket
// tables. Clients beyond the limit are refused without a look-up.
TEST_F(VelmServerTest, ClientsOverTheLimitAreRefusedWithoutLookingUpTheirUser) {
  constexpr int kLimit = 64;
  constexpr int kFlood = 1000;
  const ServerTest::UseDiagnostics withoutDiagnostics(false);
  Impl()->SetMaxConnections(kLimit);
  Impl()->SetFirstRequestTimeLimit(600);  // the flood stays until the test closes it
  const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
  const auto start = std::chrono::steady_clock::now();
  RawClients flood;
  for (int i = 1; i <= kFlood; ++i) {
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0) << i;
    flood.fds.push_back(fd);
    // Paced by the server, so that the accept queue (30) never overflows.
    if (i % 20 == 0 || i == kFlood) {
      ASSERT_TRUE(WaitUntil([&] { return Impl()->GetRefusedCount() + Impl()->GetWaitingCount() == i; })) << i;
    }
  }
  // The last sixteenth is kept for users holding few connections: clients that arrive while
  // only it is left are placed in a round (one read for all of them) and refused there.
  constexpr int kHeld = kLimit - kLimit / 16;
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == kHeld; })) << Impl()->GetWaitingCount();
  const auto settled = std::chrono::steady_clock::now();
  // Refused clients are never looked up; admitted ones are read from the tables in rounds,
  // once for all the clients waiting for it, off the accept loop.
  EXPECT_LE(LinuxLoopbackPeersTableReads() - readsBefore, 2ul * kLimit);
  flood.CloseAll();
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 0; }));
  const auto asked = std::chrono::steady_clock::now();
  CoreRef<CBaseStream> client = Connect(port);
  EXPECT_TRUE(Exchange(client.get(), Request(CFSTR("status"), nullptr).get()));
  const auto answered = std::chrono::steady_clock::now();
  // The last client was read once its user had been read from the tables.
  EXPECT_GE(LinuxLoopbackPeersTableReads() - readsBefore, 1ul);
  using Ms = std::chrono::duration<double, std::milli>;
  std::printf("[ figure ] flood of %d connects (limit %d, socket tables only): settled in %.0f ms; "
              "a request afterwards answered in %.1f ms; %lu table reads\n",
              kFlood, kLimit, Ms(settled - start).count(), Ms(answered - asked).count(),
              LinuxLoopbackPeersTableReads() - readsBefore);
}

// Without the kernel's diagnostics a client's user is read from the socket tables before
// its first request is: a client over its user's share is refused then.
TEST_F(VelmServerTest, WithoutTheSocketDiagnosticsClientsCountForTheirUserOnceTheTablesAreRead) {
  const ServerTest::UseDiagnostics use(false);
  Impl()->SetMaxConnectionsPerUser(2);
  LogCapture log;
  const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
  CoreRef<CBaseStream> first = Connect(port);
  CoreRef<CHTTPMessage> reply = Handshake(first.get(), 0);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);
  const int second = ConnectedClient(port);
  ASSERT_GE(second, 0);
  EXPECT_GE(LinuxLoopbackPeersTableReads() - readsBefore, 2ul);
  // Two of this user's: the third is refused once its user is known (as one of the unknown
  // user it would be served).
  const int third = RawConnect(port);
  ASSERT_GE(third, 0);
  ASSERT_TRUE(SendText(third, "GET /status HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(ClosedByPeer(third));
  ::close(third);
  EXPECT_EQ(Impl()->GetRefusedCount(), 1);
  EXPECT_NE(log.All().find("refusing clients of user " + std::to_string(::getuid()) + ": 2 of their connections open"),
            std::string::npos)
      << log.All();
  // One leaves: room for the user again.
  ::close(second);
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 1; }));
  const int again = ConnectedClient(port);
  EXPECT_GE(again, 0);
  if (again >= 0) ::close(again);
}

// In a forked child (it allocates nothing): how many clients wait in the accept queue of the
// socket listening on port, as the kernel's socket diagnostics tell; -1 when they do not.
int AcceptQueueOf(int port) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return -1;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_INET;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = 1u << TCP_LISTEN;
  int queued = -1;
  if (::send(fd, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
    alignas(nlmsghdr) static char answer[1 << 16];
    for (bool more = true; more;) {
      ssize_t n = ::recv(fd, answer, sizeof answer, 0);
      if (n <= 0) break;
      for (auto* header = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(header, n); header = NLMSG_NEXT(header, n)) {
        if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
          more = false;
          break;
        }
        // A listening socket's read queue is its accept queue.
        const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        if (ntohs(socket->id.idiag_sport) == port) queued = static_cast<int>(socket->idiag_rqueue);
      }
    }
  }
  ::close(fd);
  return queued;
}

// In a forked child: becomes user and keeps connecting to port for ever, holding the newest
// held clients and closing the oldest, one connect every pace, and none while a few clients
// wait in the accept queue (so that the attack goes no faster than the server takes clients,
// and the kernel's queue, which drops connects when full, for everybody, is not what is
// tried); writes a byte to started once it holds them.
[[noreturn]] void KeepConnectingAs(const passwd& user, int port, size_t held, int started,
                                   std::chrono::milliseconds pace) {
  constexpr int kQueued = 8;  // of the listening socket's 30
  if (!BecomeUser(user)) ::_exit(1);
  std::vector<int> clients;
  for (size_t connects = 1;; ++connects) {
    while (AcceptQueueOf(port) >= kQueued) std::this_thread::sleep_for(pace);
    const int fd = RawConnect(port);
    if (fd >= 0) clients.push_back(fd);
    if (clients.size() > held) {
      ::close(clients.front());
      clients.erase(clients.begin());
    }
    const char byte = 0;
    if (connects == held && ::write(started, &byte, 1) != 1) ::_exit(2);
    std::this_thread::sleep_for(pace);
  }
}

// Without the kernel's diagnostics a client waits for a round of the socket tables before its
// user is known, and meanwhile counts for no user's share: another user that keeps connecting
// (beyond its share, refused once the tables are read) never gets this user's clients refused.
TEST_F(VelmServerTest, ClientsNotYetPlacedCountForNoUsersShare) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const ServerTest::UseDiagnostics use(false);
  constexpr CFIndex kShare = 2;
  constexpr size_t kHeld = 16;  // the other user's clients open at once, the oldest closed first
  constexpr int kOwnClients = 20;
  Impl()->SetMaxConnectionsPerUser(kShare);
  // Room for what the other user's closed clients hold until a round sees them gone, however
  // long rounds take on a busy machine: the connection limit is not what is tried here.
  Impl()->SetMaxConnections(512);
  Impl()->SetFirstRequestTimeLimit(600);
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) KeepConnectingAs(*nobody, port, kHeld, started[1], 10ms);
  const ChildKiller killer{child};
  char byte = 0;
  ASSERT_EQ(::read(started[0], &byte, 1), 1);
  ::close(started[0]);
  ::close(started[1]);
  for (int i = 0; i < kOwnClients; ++i) {
    const int fd = ConnectedClient(port);
    EXPECT_GE(fd, 0) << i;
    if (fd >= 0) ::close(fd);
    // This user's share is free again before the next.
    ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0; })) << i;
  }
  // The other user did go beyond its share.
  EXPECT_GT(Impl()->GetRefusedCount(), 0);
}

// The attack at a small size, with the diagnostics and without: another user keeps connecting
// from several threads, each holding many clients, far beyond the connection limit. Clients
// not placed yet count against a limit of their own, not the connection limit: this user's
// requests are all served.
TEST_F(VelmServerTest, AnotherUsersUnplacedClientsGetNobodyRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr int kThreads = 4;
  constexpr size_t kHeldPerThread = 50;
  constexpr int kOwnRequests = 20;
  Impl()->SetMaxConnections(64);
  Impl()->SetMaxConnectionsPerUser(32);
  static_assert(kThreads * kHeldPerThread > 64, "the other user goes far beyond the connection limit");
  Impl()->SetFirstRequestTimeLimit(600);
  for (bool diagnostics : {true, false}) {
    SCOPED_TRACE(diagnostics);
    const ServerTest::UseDiagnostics use(diagnostics);
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    // One process for each connecting thread of the attack (a child of this threaded process
    // starts no threads of its own).
    std::vector<std::unique_ptr<ChildKiller>> killers;
    for (int t = 0; t < kThreads; ++t) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) KeepConnectingAs(*nobody, port, kHeldPerThread, started[1], 5ms);
      killers.push_back(std::unique_ptr<ChildKiller>(new ChildKiller{child}));
    }
    for (int t = 0; t < kThreads; ++t) {
      char byte = 0;
      ASSERT_EQ(::read(started[0], &byte, 1), 1);
    }
    ::close(started[0]);
    ::close(started[1]);
    // A refused client is closed at once; an answer may take long on a busy machine.
    int refused = 0;
    for (int i = 0; i < kOwnRequests; ++i) {
      const int fd = RawConnect(port);
      refused += fd < 0 || !SendText(fd, "GET /status HTTP/1.1\r\n\r\n") || ReadMessage(fd).empty();
      if (fd >= 0) ::close(fd);
    }
    EXPECT_EQ(refused, 0);
    // The other user did go beyond what it may hold.
    EXPECT_GT(Impl()->GetRefusedCount(), 0);
  }
}

// Without the kernel's diagnostics, a listener's claim is checked against the peers learnt
// when its socket and its connection's were placed: the claims themselves read no socket
// table, and a claim of another process's connection is still refused.
TEST_F(VelmServerTest, ClaimsReadNoSocketTableBeyondTheRoundsThatPlacedTheirClients) {
  constexpr int kClaims = 4;
  const ServerTest::UseDiagnostics use(false);
  // The listeners' clients send their claims once every command connection is made: seconds
  // later on a busy machine.
  Impl()->SetFirstRequestTimeLimit(600);
  std::vector<CoreRef<CBaseStream>> commands, listeners;
  std::vector<CFRef<CFStringRef>> ids;
  for (int i = 0; i < kClaims; ++i) {
    commands.push_back(Connect(port));
    CoreRef<CHTTPMessage> reply = Handshake(commands.back().get(), 0);
    ASSERT_TRUE(reply);
    ids.push_back(CFRef<CFStringRef>(reply->GetBaseResponse()->GetConnectionID()));
    listeners.push_back(Connect(port));
  }
  // Once the listeners' clients are placed, no round is under way.
  unsigned long reads = LinuxLoopbackPeersTableReads();
  for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(500ms);
    const unsigned long now = LinuxLoopbackPeersTableReads();
    if (now == reads) break;
    reads = now;
  }
  for (int i = 0; i < kClaims; ++i) {
    CoreRef<CHTTPMessage> listen = Request(kURIServer, kCmdConnectListener);
    listen->SetParam(kParamConnectionID, ids[i].get());
    EXPECT_TRUE(Exchange(listeners[i].get(), listen.get())) << i;
    EXPECT_NE(VelmServerConnectionGetListeningStream(
                  static_cast<__VelmServerConnection*>(Impl()->GetConnectionByID(ids[i].get()))),
              nullptr)
        << i;
  }
  EXPECT_EQ(LinuxLoopbackPeersTableReads(), reads);
  // Another process claiming one of them is refused: the usual answer, then a closed socket.
  LogCapture log;
  std::vector<int> inherited;
  for (int i = 0; i < kClaims; ++i) {
    inherited.push_back(DescriptorOf(commands[i].get()));
    inherited.push_back(DescriptorOf(listeners[i].get()));
  }
  const std::string claim = "GET /server?cmd=connect_listener&connection-id=" + Text(ids[0].get()) + " HTTP/1.1\r\n\r\n";
  VelmTest::ReportingChild other(
      [&] {
        for (int fd : inherited) ::close(fd);  // the child holds none of the rightful clients' sockets
        // Refused once the search has met its bound: seconds on a loaded machine.
        const int fd = RawConnect(port);
        return fd >= 0 && SendText(fd, claim) && ReadToEnd(fd).rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
      },
      false);
  EXPECT_TRUE(other.Succeeded());
  EXPECT_TRUE(other.End());
  EXPECT_TRUE(WaitUntil([&] { return log.All().find("refused a listener") != std::string::npos; })) << log.All();
}

// Opens count descriptors of /dev/null: true when all were opened.
bool HoldDescriptors(size_t count) {
  const rlim_t limit = std::max<rlim_t>(count + 64, 320);  // room for number 255 too
  const rlimit room{limit, limit};
  if (::setrlimit(RLIMIT_NOFILE, &room) != 0) return false;
  for (size_t i = 0; i < count; ++i)
    if (::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0) return false;
  return true;
}

// Becomes the user as a process the user started would be (its /proc folder the user's).
bool BecomeOrdinaryUser(const passwd& user) { return BecomeUser(user) && ::prctl(PR_SET_DUMPABLE, 1) == 0; }

// A command connection's handshake and a claim of its listener on another socket: true when
// the claim was answered and the listener stays open (attached) or, when attached is false,
// is closed after its answer (refused).
bool ClaimAndSee(UInt16 port, bool attached) {
  const int command = RawConnect(port);
  if (command < 0 || !SendText(command, "GET /server?cmd=connect&api-version=0 HTTP/1.1\r\n\r\n")) return false;
  const std::string answer = ReadMessage(command);
  const size_t at = answer.find("connection-id-");
  if (at == std::string::npos) return false;
  const std::string id = answer.substr(at, answer.find_first_not_of("connection-id0123456789", at) - at);
  const int listener = RawConnect(port);
  if (listener < 0 || !SendText(listener, "GET /server?cmd=connect_listener&connection-id=" + id + " HTTP/1.1\r\n\r\n") ||
      ReadMessage(listener).empty())
    return false;
  return attached ? !Readable(listener) : ClosedByPeer(listener);
}


// The claiming user's processes, oldest first (the search looks at the newest first): the
// claimers start and prepare, then the others start and prepare; each claimer claims when it
// is asked to, and stays. The children are killed when the set ends.
class ClaimersBehindOthers {
 public:
  ClaimersBehindOthers(UInt16 port, const passwd& user, const std::vector<std::function<bool()>>& claimersReady,
                       size_t others, const std::function<bool()>& otherReady)
      : fClaimers(claimersReady.size()) {
    for (size_t c = 0; c < fClaimers.size(); ++c) {
      Claimer& claimer = fClaimers[c];
      if (::pipe(claimer.go) != 0 || ::pipe(claimer.done) != 0) return;
      // The server's threads ending the last case's connections are let finish first: a child
      // forked while one of them holds the sanitizer's allocator lock would hang.
      VelmTest::WaitForOtherThreadsAsleep();
      claimer.pid = ::fork();
      if (claimer.pid < 0) return;
      if (claimer.pid == 0) {
        // The go byte says whether the claim is to be attached.
        char byte = 0;
        const bool ready = BecomeOrdinaryUser(user) && claimersReady[c]() && ::read(claimer.go[0], &byte, 1) == 1;
        byte = ready && ClaimAndSee(port, byte == 1) ? 1 : 0;
        if (::write(claimer.done[1], &byte, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
      }
    }
    for (size_t i = 0; i < others; ++i) {
      fOthers.push_back(std::make_unique<VelmTest::ReportingChild>(
          [&] { return BecomeOrdinaryUser(user) && otherReady(); }, true));
      if (!fOthers.back()->Succeeded()) return;
    }
    fReady = true;
  }
  ~ClaimersBehindOthers() {
    fOthers.clear();
    for (Claimer& claimer : fClaimers) {
      if (claimer.pid > 0) {
        ::kill(claimer.pid, SIGKILL);
        ::waitpid(claimer.pid, nullptr, 0);
      }
      for (int fd : {claimer.go[0], claimer.go[1], claimer.done[0], claimer.done[1]})
        if (fd >= 0) ::close(fd);
    }
  }
  ClaimersBehindOthers(const ClaimersBehindOthers&) = delete;
  ClaimersBehindOthers& operator=(const ClaimersBehindOthers&) = delete;

  // Claimer c claims: true when every process was ready and the claim was attached (or, when
  // attached is false, refused); *lookups gets the look-ups the search took.
  bool Claim(size_t c, bool attached, unsigned long* lookups) {
    const unsigned long before = LinuxLoopbackPeersHolderLookups();
    char byte = attached ? 1 : 0;
    const bool claimed = fReady && ::write(fClaimers[c].go[1], &byte, 1) == 1 &&
                         ::read(fClaimers[c].done[0], &byte, 1) == 1 && byte == 1;
    *lookups = LinuxLoopbackPeersHolderLookups() - before;
    return claimed;
  }

 private:
  struct Claimer {
    int go[2] = {-1, -1};
    int done[2] = {-1, -1};
    pid_t pid = -1;
  };
  std::vector<Claimer> fClaimers;
  std::vector<std::unique_ptr<VelmTest::ReportingChild>> fOthers;
  bool fReady = false;
};

// A claim from the oldest of the user's processes: true when the claim was attached (or, when
// attached is false, refused); *lookups gets the look-ups the search took.
bool ClaimFromTheOldest(UInt16 port, const passwd& user, const std::function<bool()>& claimerReady, size_t others,
                        const std::function<bool()>& otherReady, bool attached, unsigned long* lookups) {
  ClaimersBehindOthers processes(port, user, {claimerReady}, others, otherReady);
  return processes.Claim(0, attached, lookups);
}

// The attack at a small size: the claiming user's processes hold many descriptors. A claim's
// search for the process holding both its sockets looks at no more than its bound, whatever
// they hold: a small process's claim is found among large ones, and so is a large one's whose
// sockets are its newest descriptors, while one whose sockets lie among more descriptors than
// the bound reaches is refused, saying so, after no more look-ups than the bound.
TEST_F(VelmServerTest, AClaimCostsTheSameWhateverTheClaimersProcessesHold) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to claim as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr size_t kLarge = 4;
  constexpr size_t kHeld = 18000;  // within the hard limit of descriptors here (20000)
  constexpr unsigned long kBound = 8192;
  static_assert(kLarge * kHeld > kBound, "a whole look would read more than the bound");
  struct Case {
    const char* name;
    size_t held;  // descriptors the claiming process holds before its sockets
    bool among;   // two of them halfway are closed, so that its sockets take their numbers
    bool attached;
  };
  const Case cases[] = {{"a small process", 0, false, true},
                        {"sockets behind the descriptors", kHeld, false, true},
                        {"sockets among the descriptors", kHeld, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    unsigned long lookups = 0;
    const auto claimerReady = [&] {
      if (!HoldDescriptors(c.held)) return false;
      const int halfway = static_cast<int>(c.held / 2);
      return !c.among || (::close(halfway) == 0 && ::close(halfway + 1) == 0);
    };
    EXPECT_TRUE(ClaimFromTheOldest(port, *nobody, claimerReady, kLarge, [&] { return HoldDescriptors(kHeld); },
                                   c.attached, &lookups));
    EXPECT_LE(lookups, kBound);
    EXPECT_EQ(log.All().find("was not found within the bound of the search") != std::string::npos, !c.attached)
        << log.All();
  }
}

// The job of the rounds that place clients starts past the first-request limit (its pool
// thread held), without the kernel's diagnostics: the accept loop, held by the unplaced
// clients' limit until the only such client ran out of time, takes the next client, and that
// client is answered within 2 s of the round.
std::atomic<bool> gHoldRound{false};
std::atomic<Clock::rep> gRoundReleased{0};

void HoldRoundStart(TestProbe::Step step, CFStringRef) {
  if (step != TestProbe::Step::kResolveStart || !gHoldRound.exchange(false)) return;
  std::this_thread::sleep_for(2500ms);
  gRoundReleased = Clock::now().time_since_epoch().count();
}

TEST_F(VelmServerTest, AnAcceptLoopHeldByARoundThatStartsLateStillAnswers) {
  const ServerTest::UseDiagnostics use(false);
  Impl()->SetMaxConnections(1);
  Impl()->SetFirstRequestTimeLimit(2);
  gHoldRound = true;
  gRoundReleased = 0;
  const TestProbeSupport::ProbeSet probe(&HoldRoundStart);
  const int idle = RawConnect(port);
  ASSERT_GE(idle, 0);
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 1; }));
  const int asking = RawConnect(port);
  ASSERT_GE(asking, 0);
  ASSERT_TRUE(SendText(asking, "GET /status HTTP/1.1\r\n\r\n"));
  const std::string answer = ReadMessage(asking);
  const auto answered = Clock::now();
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  ASSERT_NE(gRoundReleased.load(), 0);
  EXPECT_LT(answered - Clock::time_point(Clock::duration(gRoundReleased.load())), 2s);
  ::close(asking);
  ::close(idle);
}

// The attack: one user's threads send the 5-byte message that is not a request on fresh
// connections, as fast as the server closes them. Each close is said, once a period with a
// count: the lines stay few and still add up to every close.
TEST_F(VelmServerTest, AFloodOfBadMessagesWritesFewLinesThatCountEveryClose) {
  constexpr int kThreads = 4;
  constexpr long kMessages = 400;
  const std::string message("\0\r\n\r\n", 5);
  LogCapture log;
  std::atomic<long> sent{0};
  std::vector<std::thread> flood;
  const auto start = Clock::now();
  const auto end = start + 60s;
  for (int t = 0; t < kThreads; ++t) {
    flood.emplace_back([&] {
      while (sent < kMessages && Clock::now() < end) {
        const int fd = RawConnect(port);
        if (fd < 0) continue;
        if (SendText(fd, message)) {
          ReadToEnd(fd);
          ++sent;
        }
        ::close(fd);
      }
    });
  }
  for (std::thread& thread : flood) thread.join();
  ASSERT_GE(sent.load(), kMessages);
  EXPECT_EQ(Impl()->Shutdown(), 0);
  const std::string all = log.All();
  EXPECT_LE(all.size(), 64u << 10);
  // The first line, a count line every 10 s of the flood at most, and the rest at the end.
  const auto periods = static_cast<size_t>((Clock::now() - start) / CBasePeerLines::kPeriod);
  EXPECT_LE(log.Lines().size(), 2 + periods) << all;
  EXPECT_EQ(SaidFor(all, "its message could not be read"), sent.load()) << all;
}

// The attack through a product that broadcasts every 100 ms: a user claims 64 listeners and
// closes them all at once, again and again. Each failed push detaches its listener; the
// detaches are said once a period per reason, with a count: the log stays small and its lines
// still add up to every detach.
TEST_F(VelmServerTest, ListenersThatCloseAtOnceWhileBroadcastsRunWriteFewLinesThatCountEveryDetach) {
  constexpr int kListeners = 64;
  constexpr int kRounds = 10;
  Impl()->SetMaxConnectionsPerUser(4 * kListeners);
  Impl()->SetMaxConnections(8 * kListeners);
  CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
  const CFIndex listenersBefore = broadcaster->ListenerCount();
  std::vector<CoreRef<CBaseStream>> commands;
  std::vector<CFRef<CFStringRef>> ids;
  for (int i = 0; i < kListeners; ++i) {
    commands.push_back(Connect(port));
    CoreRef<CHTTPMessage> reply = Handshake(commands.back().get(), 0);
    ASSERT_TRUE(reply && reply->GetBaseResponse());
    ids.push_back(CFRef<CFStringRef>(reply->GetBaseResponse()->GetConnectionID()));
  }
  LogCapture log;
  std::atomic<bool> stop{false};
  std::thread product([&] {
    while (!stop) {
      CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("tick")));
      broadcaster->SendMessage(message.get());
      std::this_thread::sleep_for(100ms);
    }
  });
  const AtExit stopProduct{[&] {
    stop = true;
    if (product.joinable()) product.join();
  }};
  const auto start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    std::vector<CoreRef<CBaseStream>> listeners;
    for (int i = 0; i < kListeners; ++i) {
      CoreRef<CBaseStream> listener = ServerTest::StreamTo(port);
      ASSERT_EQ(VelmStreamOpen(listener.get()), 0);
      CoreRef<CHTTPMessage> listen = Request(kURIServer, kCmdConnectListener);
      listen->SetParam(kParamConnectionID, ids[static_cast<size_t>(i)].get());
      CoreRef<CHTTPMessage> reply = Exchange(listener.get(), listen.get());
      ASSERT_TRUE(reply && reply->GetBaseResponse()) << round << " " << i;
      ASSERT_EQ(reply->GetBaseResponse()->GetResult(), 0) << round << " " << i << log.All();
      listeners.push_back(listener);
    }
    for (const auto& listener : listeners) listener->Close();
    ASSERT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore; })) << round;
  }
  stop = true;
  product.join();
  EXPECT_EQ(Impl()->Shutdown(), 0);
  const std::string all = log.All();
  EXPECT_LE(all.size(), 64u << 10);
  // Per reason, the first line, a count line every 10 s at most, and the rest at the end.
  const auto periods = static_cast<size_t>((Clock::now() - start) / CBasePeerLines::kPeriod);
  size_t detachLines = 0;
  for (const std::string& line : log.Lines()) detachLines += line.find("CBaseServer detached") != std::string::npos;
  constexpr size_t kReasons = 3;  // not written, not answered, answer unreadable
  EXPECT_LE(detachLines, kReasons * (2 + periods)) << all;
  long said = 0;
  for (const char* reason : {"a message could not be written", "its answer could not be read",
                             "it did not answer a message within the time limit",
                             "it did not take a message within the time limit"})
    said += SaidFor(all, reason);
  EXPECT_EQ(said, long{kListeners} * kRounds) << all;
}

// The attack: a peer at a limit alternates admitted and refused clients (it closes a
// connection, opens another in its place and one more beyond the limit), so that every
// refusal starts a new run of them. The refusals are said as the closes are: one line, a
// count once a period, and the rest at the end; the lines add up to every refusal. Over the
// connection limit, over the user's share, and over it once the socket tables tell the user.
TEST(VelmServer, AlternatingAdmittedAndRefusedClientsWriteFewLinesThatCountEveryRefusal) {
  constexpr int kCycles = 20;
  const std::string uid = std::to_string(::getuid());
  struct Case {
    const char* name;
    bool diagnostics;     // false: the user is read from the socket tables
    CFIndex connections;  // the connection limit
    CFIndex perUser;      // each user's
    int held;             // silent clients held throughout: the peer is one short of the limit
    std::string line;     // the first line of the refusals
    const char* reason;   // said with their count
  };
  const Case cases[] = {
      // The last sixteenth (1) is kept for users holding few connections.
      {"the connection limit", true, 8, 128, 6, "CBaseServer refusing clients: 8 connections open",
       "over the connection limit"},
      {"the user's share", true, 256, 4, 3, "CBaseServer refusing clients of user " + uid + ": 4 of their connections open",
       "over their user's limit"},
      {"the user's share, from the socket tables", false, 256, 4, 3,
       "CBaseServer refusing clients of user " + uid + ": 4 of their connections open", "over their user's limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ServerTest::UseDiagnostics use(c.diagnostics);
    Seen seen;
    ServerTest::ListeningServer listening(&OnCreate, &seen);
    ASSERT_NE(listening.port, 0);
    CServer* server = listening.server->GetServer();
    server->SetMaxConnections(c.connections);
    server->SetMaxConnectionsPerUser(c.perUser);
    server->SetFirstRequestTimeLimit(600);  // the held clients stay until the test closes them
    LogCapture log;
    RawClients held;
    for (int i = 1; i <= c.held; ++i) {
      held.fds.push_back(RawConnect(listening.port));
      ASSERT_GE(held.fds.back(), 0);
      ASSERT_TRUE(WaitUntil([&] { return server->GetWaitingCount() == i; })) << i;
    }
    const auto start = Clock::now();
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      // Answered, so placed (and counted for its user) before the next client comes.
      const int admitted = ConnectedClient(listening.port);
      ASSERT_GE(admitted, 0) << cycle;
      const int refused = RawConnect(listening.port);
      ASSERT_GE(refused, 0) << cycle;
      EXPECT_TRUE(ClosedByPeer(refused)) << cycle;
      ::close(refused);
      ASSERT_EQ(server->GetRefusedCount(), cycle);
      ::close(admitted);
      ASSERT_TRUE(WaitUntil([&] { return server->GetConnectionCount() == 0; })) << cycle;
    }
    held.CloseAll();
    EXPECT_EQ(server->Shutdown(), 0);
    const std::string all = log.All();
    // The first line, a count line every period at most, and the rest at the end.
    const auto periods = static_cast<size_t>((Clock::now() - start) / CBasePeerLines::kPeriod);
    const auto lines = log.Lines();
    EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("CBaseServer refus") != std::string::npos; }),
              static_cast<std::ptrdiff_t>(2 + periods))
        << all;
    EXPECT_EQ(RefusalsSaid(all, c.line, c.reason), kCycles) << all;
  }
}

// The accept loop is held at its next admission (a second) while this is set.
std::atomic<bool> gHoldAdmit{false};

void HoldAdmission(TestProbe::Step step, CFStringRef) {
  if (step == TestProbe::Step::kAdmit && gHoldAdmit.exchange(false)) std::this_thread::sleep_for(1s);
}

// Sent and closed while the accept loop is held (HoldAdmission set): the server finds the
// peers gone.
void LeaveBehind(UInt16 port, const std::vector<std::string>& requests) {
  gHoldAdmit = true;
  const int holder = RawConnect(port);
  EXPECT_TRUE(WaitUntil([&] { return !gHoldAdmit; }));
  for (const std::string& request : requests) {
    const int fd = RawConnect(port);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(SendText(fd, request));
    ::close(fd);
  }
  ::close(holder);
}

// The attack: requests whose senders closed before the server took them are of no user the
// server can tell. They share one part (a half) of one small bucket, a sixteenth of the
// connection limit and of the body budget, however many are sent.
TEST_F(VelmServerTest, ClientsOfNoKnownUserShareOneSmallBucket) {
  constexpr int kLimit = 64;
  constexpr int kLeft = 20;  // within the listening socket's queue
  Impl()->SetMaxConnections(kLimit);
  Impl()->SetMaxConnectionsPerUser(kLimit / 2);
  Impl()->SetMaxBodyBytes(1 << 20);
  seen.handleMs = 1500;
  LogCapture log;
  const TestProbeSupport::ProbeSet probe(&HoldAdmission);
  const auto leaveBehind = [&](const std::vector<std::string>& requests) { LeaveBehind(port, requests); };
  leaveBehind(std::vector<std::string>(kLeft, "GET /left-behind HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetRefusedCount() + seen.requests == kLeft; }))
      << Impl()->GetRefusedCount() << " refused, " << seen.requests << " handled";
  EXPECT_EQ(seen.mostHandling.load(), kLimit / 16 / 2);
  EXPECT_NE(log.All().find("refusing clients whose sender had gone, in the bucket of users that cannot be told "
                           "apart: 2 of its connections open are theirs, their part"),
            std::string::npos)
      << log.All();
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0; }));
  // A body beyond their part of the bucket's sixteenth of the budget (32 KiB) is refused.
  const int before = seen.requests;
  const std::string body(100 << 10, 'b');
  leaveBehind({"GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body});
  EXPECT_TRUE(WaitUntil([&] { return log.All().find("no room in the body budget for 102400 bytes") != std::string::npos; }))
      << log.All();
  EXPECT_EQ(seen.requests, before);
}

// Two other users hold as much as they can; a user holding few connections still finds room
// in the reserve kept for such users.
TEST_F(VelmServerTest, AUserHoldingFewConnectionsFindsRoomWhenOthersHoldTheirShares) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as other users";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr int kLimit = 32;
  Impl()->SetMaxConnections(kLimit);
  Impl()->SetMaxConnectionsPerUser(kLimit / 2);
  RawClients held;
  for (int i = 0; i < kLimit / 2; ++i) {
    const int fd = ConnectedClient(port);
    ASSERT_GE(fd, 0) << i;
    held.fds.push_back(fd);
  }
  VelmTest::ReportingChild other(
      [&] {
        if (!BecomeUser(*nobody)) return false;
        static RawClients theirs;
        for (int i = 0; i < kLimit; ++i) {
          const int fd = ConnectedClient(port);
          if (fd >= 0) theirs.fds.push_back(fd);
        }
        return !theirs.fds.empty();
      },
      true);
  ASSERT_TRUE(other.Succeeded());
  passwd third = *nobody;
  third.pw_uid = nobody->pw_uid - 1;
  third.pw_gid = nobody->pw_gid;
  VelmTest::ReportingChild few(
      [&] {
        if (!BecomeUser(third)) return false;
        const int fd = ConnectedClient(port);
        return fd >= 0 && ::close(fd) == 0;
      },
      false);
  EXPECT_TRUE(few.Succeeded());
}

// The helpers below run in forked children of a test process whose other threads may have
// held the allocator's lock at the fork: they allocate nothing.

// In a forked child: its soft descriptor limit as high as the hard one, so that a limit the
// parent lowered does not bind it.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// In a forked child: a plain client whose status request has been answered whole (a short
// answer), so that it is a connection; -1 on failure. A refused client is closed at once; an
// answer may take long on a busy machine.
int ConnectedClientInChild(UInt16 port) {
  static const char kRequest[] = "GET /status HTTP/1.1\r\n\r\n";
  const int fd = RawConnect(port);
  if (fd < 0) return -1;
  char answer[8192];
  size_t got = 0;
  bool whole = ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1);
  while (whole) {
    const ssize_t n = ::recv(fd, answer + got, sizeof answer - 1 - got, 0);
    if (n <= 0) {
      whole = false;
      break;
    }
    got += static_cast<size_t>(n);
    answer[got] = '\0';
    const char* end = std::strstr(answer, "\r\n\r\n");
    const char* length = std::strstr(answer, "Content-Length: ");
    if (end != nullptr && got >= static_cast<size_t>(end + 4 - answer) +
                                      (length != nullptr ? std::strtoul(length + 16, nullptr, 10) : 0))
      break;
    if (got == sizeof answer - 1) whole = false;
  }
  if (!whole) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Another user (uid below nobody's by offset) in a child that stays: opens up to count
// connections (each answered once, then silent) and holds them.
VelmTest::ReportingChild* HoldConnections(UInt16 port, const passwd& nobody, uid_t offset, int count) {
  passwd user = nobody;
  user.pw_uid = nobody.pw_uid - offset;
  return new VelmTest::ReportingChild(
      [&] {
        RaiseDescriptorLimit();
        if (!BecomeUser(user)) return false;
        int held = 0;  // their descriptors stay open until the child is killed
        for (int i = 0; i < count; ++i) held += ConnectedClientInChild(port) >= 0;
        return held > 0;
      },
      true);
}

// As user nobody less offset, in a child: asks count times, each on a new connection closed
// after its answer; reports whether every request was answered (and prints the slowest).
bool AnsweredEveryTime(UInt16 port, const passwd& nobody, uid_t offset, int count) {
  passwd user = nobody;
  user.pw_uid = nobody.pw_uid - offset;
  VelmTest::ReportingChild asking(
      [&] {
        RaiseDescriptorLimit();
        if (!BecomeUser(user)) return false;
        int answered = 0;
        double slowest = 0;
        for (int i = 0; i < count; ++i) {
          const auto start = Clock::now();
          const int fd = ConnectedClientInChild(port);
          if (fd < 0) continue;
          ++answered;
          slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
          ::close(fd);
        }
        char line[128];
        const int length = std::snprintf(line, sizeof line,
                                         "[ figure ] %d of %d requests answered, the slowest in %.1f ms\n", answered,
                                         count, slowest);
        if (length > 0 && ::write(STDOUT_FILENO, line, static_cast<size_t>(length)) < 0) return false;
        return answered == count;
      },
      false);
  return asking.Succeeded();
}

// The attack at full size: two users hold their shares of the connections and four more 4
// each, all silent; a user holding nothing is still answered every time (a silent connection
// of the user holding the most gives way).
TEST_F(VelmServerTest, SixUsersHoldingSilentConnectionsLeaveRoomForANewcomer) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as other users";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const CFIndex cap = Impl()->GetMaxConnections();
  ASSERT_EQ(cap, 256);
  LogCapture log;
  std::vector<std::unique_ptr<VelmTest::ReportingChild>> holders;
  // The first two try a few more than their shares can hold (beyond them they are refused).
  const int share = static_cast<int>(Impl()->GetMaxConnectionsPerUser());
  const int counts[] = {share + 4, share + 4, 4, 4, 4, 4};
  for (uid_t i = 0; i < std::size(counts); ++i) {
    holders.emplace_back(HoldConnections(port, *nobody, i, counts[i]));
    ASSERT_TRUE(holders.back()->Succeeded()) << i;
  }
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == cap; })) << Impl()->GetConnectionCount();
  EXPECT_TRUE(AnsweredEveryTime(port, *nobody, 6, 20));
  EXPECT_GT(SaidFor(log.All(), "it was silent while a user holding few connections found no room"), 0) << log.All();
  // The holders are not more than the limit.
  EXPECT_LE(Impl()->GetConnectionCount(), cap);
}

// Why the ids first to first + count cannot be mapped to another account's range here (empty
// when they can): only root maps them, and none of them may be an account of its own.
std::string WhyIdsCannotBeMapped(unsigned first, int count) {
  if (::geteuid() != 0) return "needs root to map another account's subordinate ids";
  for (unsigned id = first; id < first + static_cast<unsigned>(count); ++id)
    if (::getpwuid(id) != nullptr) return "the machine has an account of id " + std::to_string(id);
  return std::string();
}

// The attack: an account maps ids that its range shares with another account's (so that they
// fall in the bucket of users that cannot be told apart) and asks, and stays connected, as each
// of them. It gets a user's part of the bucket; another user's requests left behind by senders
// that have gone are all served meanwhile.
TEST_F(VelmServerTest, AnAccountHoldingOverlapIdsTakesOnlyItsPartOfTheBucket) {
  constexpr unsigned kFirstId = 200000;
  constexpr int kIds = 16;
  if (const std::string why = WhyIdsCannotBeMapped(kFirstId, kIds); !why.empty()) GTEST_SKIP() << why;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const SubordinateUsersFile ranges("nobody:" + std::to_string(kFirstId) + ":65536\ndaemon:" +
                                    std::to_string(kFirstId) + ":" + std::to_string(kIds) + "\n");
  ASSERT_TRUE(ranges.Written());
  constexpr CFIndex kLimit = 128, kBucket = kLimit / 16, kPart = kBucket / 4;
  Impl()->SetMaxConnections(kLimit);
  Impl()->SetMaxConnectionsPerUser(kLimit / 4);
  LogCapture log;
  MappedIdsChild child(*nobody, kFirstId, kIds, [&] {
    char answered = 0;
    for (int id = 0; id < kIds; ++id) {
      ::setfsuid(static_cast<uid_t>(id));
      if (::setfsuid(static_cast<uid_t>(-1)) != id) ::_exit(3);
      const int fd = RawConnect(port);  // held until killed
      if (fd < 0 || !SendText(fd, "GET /status HTTP/1.1\r\n\r\n")) ::_exit(4);
      answered += ReadMessage(fd).rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
    }
    return answered;
  });
  if (child.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
  ASSERT_TRUE(child.Reported());
  const char answered = child.Result();
  EXPECT_EQ(answered, kPart);
  EXPECT_NE(log.All().find("in the bucket of users that cannot be told apart: " + std::to_string(kPart) +
                           " of its connections open are theirs or of ids of the same ranges"),
            std::string::npos)
      << log.All();
  // Another user's requests left behind by senders that have gone are all served.
  constexpr int kLeft = 4;
  const int before = seen.requests;
  const CFIndex refused = Impl()->GetRefusedCount();
  {
    const TestProbeSupport::ProbeSet probe(&HoldAdmission);
    LeaveBehind(port, std::vector<std::string>(kLeft, "GET /left-behind HTTP/1.1\r\n\r\n"));
  }
  EXPECT_TRUE(WaitUntil([&] { return seen.requests == before + kLeft || Impl()->GetRefusedCount() > refused; }));
  EXPECT_TRUE(WaitUntil([&] { return seen.requests == before + kLeft; }, 5s)) << seen.requests - before;
  EXPECT_EQ(Impl()->GetRefusedCount(), refused);
}

// In a child of MappedIdsChild: connects as id of its namespace and sends text (when any): the
// socket (its answers read within seconds), or -1.
int ConnectAs(UInt16 port, int id, const std::string& text, int seconds = ServerTest::kAnswerSeconds) {
  ::setfsuid(static_cast<uid_t>(id));
  if (::setfsuid(static_cast<uid_t>(-1)) != id) return -1;
  const int fd = RawConnect(port, true, seconds);
  if (fd >= 0 && !text.empty() && !SendText(fd, text)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

constexpr char kStatusRequest[] = "GET /status HTTP/1.1\r\n\r\n";

bool Answered(int fd, const char* status = "HTTP/1.1 200 OK\r\n") { return ReadMessage(fd).rfind(status, 0) == 0; }

// This process (an account outside every range) asks count times, each on a new connection:
// how many were answered within limit.
int AnsweredWithin(UInt16 port, int count, std::chrono::seconds limit) {
  int answered = 0;
  double slowest = 0;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    const int fd = RawConnect(port, true, static_cast<int>(limit.count()));
    const bool ok = fd >= 0 && SendText(fd, kStatusRequest) && Answered(fd);
    const auto took = Clock::now() - start;
    if (fd >= 0) ::close(fd);
    answered += ok && took < limit;
    slowest = std::max(slowest, std::chrono::duration<double>(took).count());
  }
  std::printf("[ figure ] %d of %d requests answered within %ld s, the slowest in %.2f s\n", answered, count,
              static_cast<long>(limit.count()), slowest);
  return answered;
}

// A process of the test's own in the user namespace of a MappedIdsChild that connects as each
// of the ids 0 to ids - 1 of it in turn, sending a request, in rounds pauseMs apart (a round's
// sockets closed as the next starts), until it is killed (here, at the latest).
class Flooder {
 public:
  Flooder(pid_t owner, UInt16 port, int ids, int pauseMs) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/ns/user", static_cast<int>(owner));
    VelmTest::WaitForOtherThreadsAsleep();
    fPid = ::fork();
    if (fPid != 0) return;
    const int ns = ::open(path, O_RDONLY | O_CLOEXEC);
    if (ns < 0 || ::setns(ns, CLONE_NEWUSER) != 0) ::_exit(1);
    static const char kRequest[] = "GET /status HTTP/1.1\r\n\r\n";
    int open[64];
    const int count = std::min(ids, 64);
    std::fill(std::begin(open), std::end(open), -1);
    for (;;) {
      for (int id = 0; id < count; ++id) {
        if (open[id] >= 0) ::close(open[id]);
        ::setfsuid(static_cast<uid_t>(id));
        open[id] = RawConnect(port, true, 1);
        if (open[id] >= 0) (void)!::send(open[id], kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
      }
      ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
    }
  }
  ~Flooder() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
  }
  Flooder(const Flooder&) = delete;
  Flooder& operator=(const Flooder&) = delete;
  bool Started() const { return fPid > 0; }

 private:
  pid_t fPid = -1;
};

// The attack: while the password database is slow (it answers after 0.3 s) or failing (after
// 2 s, as a directory service timing out), ids of an account's range connect several times a
// second, each needing a look-up. The accept loop never waits on the database: another
// account is answered within 3 s at least 9 times in 10.
TEST_F(VelmServerTest, AnotherAccountIsAnsweredWhileThePasswordDatabaseIsSlowForARangesIds) {
  constexpr unsigned kFirstId = 200000;
  constexpr int kIds = 40;
  if (const std::string why = WhyIdsCannotBeMapped(kFirstId, kIds); !why.empty()) GTEST_SKIP() << why;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const SubordinateUsersFile ranges("nobody:" + std::to_string(kFirstId) + ":65536\n");
  ASSERT_TRUE(ranges.Written());
  Impl()->SetMaxConnections(256);
  Impl()->SetMaxConnectionsPerUser(128);
  const struct {
    const char* name;
    int delayMs;
    int err;
    int ids;
    int pauseMs;  // between rounds of the ids' connects
  } cases[] = {{"the database answering after 0.3 s", 300, 0, kIds, 1000},
               {"the database failing after 2 s", 2000, EIO, 1, 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SubordinateUsersFaults::Faults faults;  // no answer kept
    SubordinateUsersFaults::gIdDelayMs = c.delayMs;
    SubordinateUsersFaults::gIdFault = c.err;
    const int before = SubordinateUsersFaults::gIdCalls.load();
    MappedIdsChild child(*nobody, kFirstId, c.ids, [] { return 'd'; });
    if (child.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
    ASSERT_TRUE(child.Reported());
    ASSERT_EQ(child.Result(), 'd');
    const Flooder flooder(child.Pid(), port, c.ids, c.pauseMs);
    ASSERT_TRUE(flooder.Started());
    ASSERT_TRUE(WaitUntil([&] { return SubordinateUsersFaults::gIdCalls.load() > before; }, 30s));
    EXPECT_GE(AnsweredWithin(port, 10, 3s), 9);
    child.Kill();
  }
}

// The system refuses the thread that would ask the password database (the process out of
// threads): that is ours, no verdict on the clients. A range's ids whose accounts are not known
// wait their bounded time and are answered, counted with the range's owners, none refused;
// another account is answered at once; the refusal is said once. Once a thread can be made,
// the held ids are looked up without another client.
TEST_F(VelmServerTest, ClientsWhoseLookUpThreadIsRefusedAreAnsweredNotJudged) {
  constexpr unsigned kFirstId = 200000;
  constexpr int kIds = 2;
  if (const std::string why = WhyIdsCannotBeMapped(kFirstId, kIds); !why.empty()) GTEST_SKIP() << why;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const SubordinateUsersFile ranges("nobody:" + std::to_string(kFirstId) + ":65536\n");
  ASSERT_TRUE(ranges.Written());
  LogCapture log;
  const SubordinateUsersFaults::Faults faults;  // no answer kept
  const int before = SubordinateUsersFaults::gIdCalls.load();
  const CFIndex refused = Impl()->GetRefusedCount();
  const std::string kRefused = "no thread could be made to look up user ids";
  // An earlier look's thread ends first (it would take the ids).
  ASSERT_TRUE(WaitUntil([] { return !LinuxAccountLookUpsRunning(); }, 30s));
  std::optional<MappedIdsChild> child;
  {
    const TestProbeSupport::FailingStep noThread(TestProbe::Step::kLookUpStart, "", 1 << 30);
    child.emplace(*nobody, kFirstId, kIds, [&] {
      char answered = 0;
      for (int id = 0; id < kIds; ++id) {
        const int fd = ConnectAs(port, id, kStatusRequest);  // held until killed
        answered += fd >= 0 && Answered(fd);
      }
      return answered;
    });
    if (child->NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
    ASSERT_TRUE(child->Reported());
    EXPECT_EQ(child->Result(), kIds);
    EXPECT_LT(TestProbeSupport::FailingStep::Left(), 1 << 30) << "a look-up thread was asked for";
    EXPECT_EQ(AnsweredWithin(port, 3, 3s), 3);
    EXPECT_EQ(Impl()->GetRefusedCount(), refused);
    EXPECT_EQ(SubordinateUsersFaults::gIdCalls.load(), before) << "nothing was asked";
    EXPECT_EQ(Occurrences(log.All(), kRefused), 1u) << log.All();
  }
  EXPECT_TRUE(WaitUntil([&] { return SubordinateUsersFaults::gIdCalls.load() >= before + kIds; }, 30s))
      << SubordinateUsersFaults::gIdCalls.load() - before;
  EXPECT_EQ(Impl()->GetRefusedCount(), refused);
  EXPECT_EQ(Occurrences(log.All(), kRefused), 1u) << log.All();
  child->Kill();
}

// The attack: the account's held ids (over a hundred) must all be placed again after an edit
// of /etc/subuid while the password database is slow. New clients are answered meanwhile.
TEST_F(VelmServerTest, AnEditWhileManyIdsAreConnectedDoesNotStopNewClients) {
  constexpr unsigned kFirstId = 200000;
  constexpr int kIds = 120;
  if (const std::string why = WhyIdsCannotBeMapped(kFirstId, kIds); !why.empty()) GTEST_SKIP() << why;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  SubordinateUsersFile ranges("nobody:" + std::to_string(kFirstId) + ":65536\n");
  ASSERT_TRUE(ranges.Written());
  Impl()->SetMaxConnections(512);
  Impl()->SetMaxConnectionsPerUser(256);
  Impl()->SetFirstRequestTimeLimit(600);  // the silent clients stay until the child ends
  MappedIdsChild child(*nobody, kFirstId, kIds, [&] {
    for (int id = 0; id < kIds; ++id)
      if (ConnectAs(port, id, "") < 0) return 'f';  // held until killed
    return 'd';
  });
  if (child.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
  ASSERT_TRUE(child.Reported());
  ASSERT_EQ(child.Result(), 'd');
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == kIds && Impl()->GetUnplacedCount() == 0; }, 60s))
      << Impl()->GetWaitingCount();
  const SubordinateUsersFaults::Faults faults;  // no answer kept: each id is asked again
  SubordinateUsersFaults::gIdDelayMs = 300;
  const unsigned long generation = LinuxSubordinateUsersGeneration();
  ASSERT_TRUE(ranges.Replace("# edited\nnobody:" + std::to_string(kFirstId) + ":65536\n"));
  ASSERT_TRUE(WaitUntil([&] { return LinuxSubordinateUsersGeneration() != generation; }, 30s));
  EXPECT_GE(AnsweredWithin(port, 10, 3s), 9);
  EXPECT_EQ(Impl()->GetWaitingCount(), kIds);
  child.Kill();
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 0; }));
}

// Accounts the tests name in ranges: skipped without them.
bool HaveAccounts(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (::getpwnam(name) == nullptr) return false;
  return true;
}

// The attack: an account's ids that overlaps with others' ranges put in the bucket of users
// that cannot be told apart, spread over several overlaps (its ranges inside another's, or one
// range holding others'), ask and stay connected. They take one part of the bucket: another
// pair's overlap id is answered, and another user's requests left behind by senders that have
// gone are all served.
TEST_F(VelmServerTest, AnAccountOverlappingManyRangesTakesOnePartOfTheBucket) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to map another account's subordinate ids";
  if (!HaveAccounts({"nobody", "daemon", "bin", "sys", "sync", "games", "man"}))
    GTEST_SKIP() << "the machine lacks an account the ranges name";
  const passwd nobody = *::getpwnam("nobody");
  for (unsigned id : {200000u, 200001u, 200010u, 200011u, 200020u, 200021u, 200030u, 200031u, 200040u, 200041u,
                      300005u})
    if (::getpwuid(id) != nullptr) GTEST_SKIP() << "the machine has an account of id " << id;
  constexpr CFIndex kLimit = 128, kBucket = kLimit / 16, kPart = kBucket / 4;
  constexpr int kLeft = 4;
  Impl()->SetMaxConnections(kLimit);
  Impl()->SetMaxConnectionsPerUser(kLimit / 4);
  const struct {
    const char* name;
    const char* ranges;
    int overlaps;  // the first ids of the overlaps, 10 apart from 200000
  } cases[] = {{"its five ranges inside another's",
                "daemon:200000:2\ndaemon:200010:2\ndaemon:200020:2\ndaemon:200030:2\ndaemon:200040:2\n", 5},
               {"one range holding four others'", "daemon:200000:2\nbin:200010:2\nsys:200020:2\nsync:200030:2\n", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SubordinateUsersFile ranges(std::string("nobody:200000:65536\n") + c.ranges + "games:300000:16\nman:300000:16\n");
    ASSERT_TRUE(ranges.Written());
    MappedIdsChild attacker(nobody, 200000, 64, [&] {
      char answered = 0;
      for (int overlap = 0; overlap < c.overlaps; ++overlap)
        for (int id = overlap * 10; id < overlap * 10 + 2; ++id)
          for (int again = 0; again < 2; ++again) {
            const int fd = ConnectAs(port, id, kStatusRequest);  // held until killed
            answered += fd >= 0 && Answered(fd);
          }
      return answered;
    });
    if (attacker.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
    ASSERT_TRUE(attacker.Reported());
    EXPECT_EQ(attacker.Result(), kPart);
    // Another pair's overlap id.
    MappedIdsChild other(nobody, 300000, 16, [&] {
      const int fd = ConnectAs(port, 5, kStatusRequest);
      return fd >= 0 && Answered(fd) ? 'y' : 'n';
    });
    ASSERT_TRUE(other.Reported());
    EXPECT_EQ(other.Result(), 'y');
    // Another user's requests left behind.
    const int before = seen.requests;
    {
      const TestProbeSupport::ProbeSet probe(&HoldAdmission);
      LeaveBehind(port, std::vector<std::string>(kLeft, "GET /left-behind HTTP/1.1\r\n\r\n"));
    }
    EXPECT_TRUE(WaitUntil([&] { return seen.requests == before + kLeft; }, 10s)) << seen.requests - before;
    attacker.Kill();
    other.Kill();
    EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0 && Impl()->GetWaitingCount() == 0; }));
  }
}

// The attack: while the look-ups of its ids fail, an account's fresh ids (never answered) ask
// and stay connected. They count with the owner of the range that holds them, one part of the
// bucket, so another pair's overlap id is answered; once the database answers again they move
// to the owner's share: it then holds them, and the account's next ids find its share less them.
TEST_F(VelmServerTest, FreshIdsWhoseLookUpsFailTakeTheirOwnersPartAndMoveOnceAnswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to map another account's subordinate ids";
  if (!HaveAccounts({"nobody", "games", "man"})) GTEST_SKIP() << "the machine lacks an account";
  const passwd nobody = *::getpwnam("nobody");
  constexpr int kFresh = 8, kLater = 4;
  for (unsigned id = 200000; id < 200000 + kFresh + kLater; ++id)
    if (::getpwuid(id) != nullptr) GTEST_SKIP() << "the machine has an account of id " << id;
  if (::getpwuid(300005) != nullptr) GTEST_SKIP() << "the machine has an account of id 300005";
  const SubordinateUsersFile ranges("nobody:200000:65536\ngames:300000:16\nman:300000:16\n");
  ASSERT_TRUE(ranges.Written());
  constexpr CFIndex kLimit = 128, kPart = kLimit / 16 / 4, kShare = 4;
  Impl()->SetMaxConnections(kLimit);
  Impl()->SetMaxConnectionsPerUser(kShare);
  const SubordinateUsersFaults::Faults faults;
  SubordinateUsersFaults::gIdFault = EIO;
  MappedIdsChild fresh(nobody, 200000, 64, [&] {
    char answered = 0;
    for (int id = 0; id < kFresh; ++id) {
      const int fd = ConnectAs(port, id, kStatusRequest);  // held until killed
      answered += fd >= 0 && Answered(fd);
    }
    return answered;
  });
  if (fresh.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
  ASSERT_TRUE(fresh.Reported());
  EXPECT_EQ(fresh.Result(), kPart);
  MappedIdsChild other(nobody, 300000, 16, [&] {
    const int fd = ConnectAs(port, 5, kStatusRequest);  // held until killed
    return fd >= 0 && Answered(fd) ? 'y' : 'n';
  });
  ASSERT_TRUE(other.Reported());
  EXPECT_EQ(other.Result(), 'y');
  const CFIndex held = kPart + 1;
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == held; }));
  SubordinateUsersFaults::gIdFault = 0;
  // The account's later ids (answered at once) find its share less the fresh ones once these
  // have moved.
  const auto back = Clock::now();
  char later = 0;
  while (Clock::now() < back + 30s) {
    MappedIdsChild probe(nobody, 200000, 64, [&] {
      char answered = 0;
      for (int id = kFresh; id < kFresh + kLater; ++id) {
        const int fd = ConnectAs(port, id, kStatusRequest);  // held until killed
        answered += fd >= 0 && Answered(fd);
      }
      return answered;
    });
    ASSERT_TRUE(probe.Reported());
    later = probe.Result();
    probe.Kill();
    ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == held && Impl()->GetWaitingCount() == 0; }));
    if (later == kShare - kPart) break;
    std::this_thread::sleep_for(200ms);
  }
  std::printf("[ figure ] the fresh ids moved to their account %.1f s after the database answered again\n",
              std::chrono::duration<double>(Clock::now() - back).count());
  EXPECT_EQ(later, kShare - kPart);
}

// The attack: a member of the bucket announces bodies as large as the bucket's whole body
// budget (from one connection, or a quarter from each of four), sending 3 bytes of each.
// Another member's small bodies are all taken: the budget is parted as the connections are.
TEST_F(VelmServerTest, ABucketMembersAnnouncedBodiesLeaveAnotherMemberItsSmallBodies) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to map another account's subordinate ids";
  if (!HaveAccounts({"nobody", "daemon", "games", "man"})) GTEST_SKIP() << "the machine lacks an account";
  const passwd nobody = *::getpwnam("nobody");
  for (unsigned id : {200000u, 200001u, 200002u, 200003u, 300005u})
    if (::getpwuid(id) != nullptr) GTEST_SKIP() << "the machine has an account of id " << id;
  const SubordinateUsersFile ranges("nobody:200000:65536\ndaemon:200000:16\ngames:300000:16\nman:300000:16\n");
  ASSERT_TRUE(ranges.Written());
  constexpr UInt64 kBudget = UInt64{16} << 20, kBucketBudget = kBudget / 16;
  constexpr int kSmall = 10;
  Impl()->SetMaxConnections(128);
  Impl()->SetMaxConnectionsPerUser(32);
  Impl()->SetMaxBodyBytes(kBudget);
  Impl()->SetMessageTimeLimit(60);  // the announced bodies stay while the other member sends
  const struct {
    const char* name;
    int connections;
  } cases[] = {{"one connection announcing the whole", 1}, {"four announcing a quarter each", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const std::string head =
        "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(kBucketBudget / c.connections) + "\r\n\r\nabc";
    MappedIdsChild announcer(nobody, 200000, 16, [&] {
      for (int id = 0; id < c.connections; ++id)
        if (ConnectAs(port, id, head) < 0) return 'f';  // held until killed
      return 'd';
    });
    if (announcer.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
    ASSERT_TRUE(announcer.Reported());
    ASSERT_EQ(announcer.Result(), 'd');
    // Taken, or refused.
    EXPECT_TRUE(WaitUntil([&] {
      return Impl()->GetBodyBytesInUse() > 0 || log.All().find("no room in the body budget") != std::string::npos;
    }));
    WaitUntil([&] { return Impl()->GetBodyBytesInUse() >= kBucketBudget; }, 2s);
    MappedIdsChild other(nobody, 300000, 16, [&] {
      // One after another on one connection.
      const std::string request = "GET /upload HTTP/1.1\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'b');
      const int fd = ConnectAs(port, 5, "");
      char taken = 0;
      for (int i = 0; i < kSmall && fd >= 0; ++i) taken += SendText(fd, request) && Answered(fd);
      return taken;
    });
    ASSERT_TRUE(other.Reported());
    EXPECT_EQ(other.Result(), kSmall);
    announcer.Kill();
    EXPECT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == 0 && Impl()->GetWaitingCount() == 0; }));
  }
}

// The attack: any local user sends requests to a slow handler and closes at once (fire and
// forget): their senders gone, they fall in the bucket. They take their part of it only: a
// member of the bucket (another pair's overlap id) is answered meanwhile.
TEST_F(VelmServerTest, RequestsWhoseSenderHasGoneLeaveTheBucketsMembersRoom) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to map another account's subordinate ids";
  if (!HaveAccounts({"nobody", "games", "man"})) GTEST_SKIP() << "the machine lacks an account";
  const passwd nobody = *::getpwnam("nobody");
  if (::getpwuid(300005) != nullptr) GTEST_SKIP() << "the machine has an account of id 300005";
  const SubordinateUsersFile ranges("games:300000:16\nman:300000:16\n");
  ASSERT_TRUE(ranges.Written());
  constexpr CFIndex kLimit = 128, kBucket = kLimit / 16;
  constexpr int kLeft = 20;
  Impl()->SetMaxConnections(kLimit);
  Impl()->SetMaxConnectionsPerUser(kLimit / 4);
  seen.handleMs = 3000;
  {
    const TestProbeSupport::ProbeSet probe(&HoldAdmission);
    LeaveBehind(port, std::vector<std::string>(kLeft, "GET /left-behind HTTP/1.1\r\n\r\n"));
  }
  ASSERT_TRUE(WaitUntil([&] { return seen.handling.load() > 0; }));
  MappedIdsChild member(nobody, 300000, 16, [&] {
    const int fd = ConnectAs(port, 5, kStatusRequest);
    return fd >= 0 && Answered(fd) ? 'y' : 'n';
  });
  if (member.NoNamespace()) GTEST_SKIP() << "this machine lets no user namespace be made";
  ASSERT_TRUE(member.Reported());
  EXPECT_EQ(member.Result(), 'y');
  EXPECT_LE(seen.mostHandling.load(), kBucket / 2 + 1);
  seen.handleMs = 0;
}

// A range handed out over the id of a real account (a directory account, a hand-numbered
// one): that account is its own user, answered while the range's owner holds its share and an
// id of the range without an account is refused as the owner's.
TEST_F(VelmServerTest, AnAccountInAnotherAccountsRangeIsAnsweredWhileTheOwnerHoldsItsShare) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as other users";
  // Copies: the look-ups share one entry.
  const passwd* found = ::getpwnam("nobody");
  ASSERT_NE(found, nullptr);
  const passwd nobodyEntry = *found;
  const passwd* nobody = &nobodyEntry;
  found = ::getpwnam("daemon");
  ASSERT_NE(found, nullptr);
  const passwd daemonEntry = *found;
  const passwd* daemon = &daemonEntry;
  const uid_t rangeId = nobody->pw_uid - 1;
  if (::getpwuid(rangeId) != nullptr) GTEST_SKIP() << "the machine has an account of id " << rangeId;
  const SubordinateUsersFile ranges("daemon:" + std::to_string(nobody->pw_uid - 100) + ":200\n");
  ASSERT_TRUE(ranges.Written());
  constexpr int kShare = 16;
  Impl()->SetMaxConnections(4 * kShare);
  Impl()->SetMaxConnectionsPerUser(kShare);
  LogCapture log;
  const std::unique_ptr<VelmTest::ReportingChild> owner(
      HoldConnections(port, *nobody, nobody->pw_uid - daemon->pw_uid, kShare));
  ASSERT_TRUE(owner->Succeeded());
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == kShare; }));
  EXPECT_FALSE(AnsweredEveryTime(port, *nobody, 1, 1));
  EXPECT_NE(log.All().find("refusing clients of user " + std::to_string(rangeId) + ", counted as user " +
                           std::to_string(daemon->pw_uid) + ": 16 of their connections open"),
            std::string::npos)
      << log.All();
  EXPECT_TRUE(AnsweredEveryTime(port, *nobody, 0, 20));
}

// A repaired file applies to the clients already placed: ids that were users of their own
// count as the range owner's once the file gives them to it, and a silent connection of theirs
// gives way to a newcomer that found no room before.
TEST_F(VelmServerTest, AChangedRangesFileAppliesToConnectionsAlreadyPlaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as other users";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr int kIds = 16, kEach = 4;
  constexpr uid_t kFirstOffset = 100;
  for (uid_t i = 0; i < kIds; ++i)
    if (::getpwuid(nobody->pw_uid - kFirstOffset - i) != nullptr) GTEST_SKIP() << "the machine has accounts of the ids";
  SubordinateUsersFile ranges("");
  ASSERT_TRUE(ranges.Written());
  Impl()->SetMaxConnections(kIds * kEach);
  Impl()->SetMaxConnectionsPerUser(kIds);
  std::vector<std::unique_ptr<VelmTest::ReportingChild>> holders;
  for (uid_t i = 0; i < kIds; ++i) {
    holders.emplace_back(HoldConnections(port, *nobody, kFirstOffset + i, kEach));
    ASSERT_TRUE(holders.back()->Succeeded()) << i;
  }
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == kIds * kEach; }));
  // Each holds few: nobody gives way.
  EXPECT_FALSE(AnsweredEveryTime(port, *nobody, 6, 1));
  ASSERT_TRUE(ranges.Replace("daemon:" + std::to_string(nobody->pw_uid - kFirstOffset - kIds + 1) + ":" +
                             std::to_string(kIds) + "\n"));
  const auto changed = Clock::now();
  bool answered = false;
  while (!answered && Clock::now() < changed + 120s) {
    answered = AnsweredEveryTime(port, *nobody, 6, 1);
    if (!answered) std::this_thread::sleep_for(200ms);
  }
  std::printf("[ figure ] the change applied within %.1f s\n",
              std::chrono::duration<double>(Clock::now() - changed).count());
  EXPECT_TRUE(answered);
  EXPECT_TRUE(AnsweredEveryTime(port, *nobody, 6, 20));
}

// Users that have left leave nothing behind: their body shares go.
TEST_F(VelmServerTest, UsersThatHaveLeftLeaveNoStateBehind) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as other users";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr uid_t kUsers = 12;
  const CFIndex before = Impl()->GetUserStateCount();
  for (uid_t i = 0; i < kUsers; ++i) ASSERT_TRUE(AnsweredEveryTime(port, *nobody, 200 + i, 1)) << i;
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetUserStateCount() <= before; }))
      << Impl()->GetUserStateCount() << " " << before;
}

// A client over its own user's limit finds the connection limit met: it is refused, and
// nobody's silent connection gives way to it (the limit of each user lowered after they
// connected, as a lower process limit read again would).
TEST_F(VelmServerTest, AClientOverItsUsersLimitMakesNobodyGiveWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr int kLimit = 10, kHeld = 7;
  Impl()->SetMaxConnections(kLimit);
  ASSERT_EQ(Impl()->GetMaxConnections(), kLimit);
  LogCapture log;
  // Another user holds most of the connections, silent; this one the rest.
  std::unique_ptr<VelmTest::ReportingChild> holder(HoldConnections(port, *nobody, 0, kHeld));
  ASSERT_TRUE(holder->Succeeded());
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == kHeld; })) << Impl()->GetConnectionCount();
  RawClients own;
  for (int i = kHeld; i < kLimit; ++i) {
    own.fds.push_back(ConnectedClientInChild(port));
    ASSERT_GE(own.fds.back(), 0) << i;
  }
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == kLimit; })) << Impl()->GetConnectionCount();
  Impl()->SetMaxConnectionsPerUser(kLimit - kHeld);
  // This user's next client is closed at once, and the other user's connections stay.
  const int fd = RawConnect(port);
  own.fds.push_back(fd);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(ClosedByPeer(fd));
  EXPECT_NE(log.All().find("CBaseServer refusing clients"), std::string::npos) << log.All();
  EXPECT_EQ(SaidFor(log.All(), "it was silent while a user holding few connections found no room"), 0)
      << log.All();
  EXPECT_EQ(Impl()->GetConnectionCount(), kLimit);
}

// How a holder's clients hold their place: the head of a message sent and its body held
// back, after a first request answered or as the first request; or nothing sent at all.
enum class Holding { kMidMessage, kMidFirstRequest, kNothingSent };

// Another user (uid below nobody's by offset) in a child that stays: opens up to count
// clients that each hold their place as asked, and holds them.
VelmTest::ReportingChild* HoldMidMessage(UInt16 port, const passwd& nobody, uid_t offset, int count, Holding how) {
  passwd user = nobody;
  user.pw_uid = nobody.pw_uid - offset;
  return new VelmTest::ReportingChild(
      [&] {
        static const char kHead[] = "GET /upload HTTP/1.1\r\nContent-Length: 16\r\n\r\n";
        RaiseDescriptorLimit();
        if (!BecomeUser(user)) return false;
        int held = 0;  // their descriptors stay open until the child is killed
        for (int i = 0; i < count; ++i) {
          const int fd = how == Holding::kMidMessage ? ConnectedClientInChild(port) : RawConnect(port);
          held += fd >= 0 && (how == Holding::kNothingSent || ::send(fd, kHead, sizeof kHead - 1, MSG_NOSIGNAL) ==
                                                                  static_cast<ssize_t>(sizeof kHead - 1));
        }
        return held > 0;
      },
      true);
}

// The attack of the six users again, with every message held in its middle (the head sent,
// the body held back), on connections and as first requests, or with clients that send
// nothing: the user holding the most gives way with one of them, and the newcomer is answered
// every time.
TEST_F(VelmServerTest, SixUsersHoldingMessagesInTheirMiddleLeaveRoomForANewcomer) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as other users";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const CFIndex cap = Impl()->GetMaxConnections();
  ASSERT_EQ(cap, 256);
  const int share = static_cast<int>(Impl()->GetMaxConnectionsPerUser());
  const int counts[] = {share + 4, share + 4, 4, 4, 4, 4};
  const struct {
    const char* name;
    Holding how;
    const char* gaveWay;
  } cases[] = {
      {"on connections", Holding::kMidMessage,
       "its message was not complete while a user holding few connections found no room"},
      {"as first requests", Holding::kMidFirstRequest,
       "its message was not complete while a user holding few connections found no room"},
      {"nothing sent", Holding::kNothingSent, "it was silent while a user holding few connections found no room"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own for each case: a line the case before said is held back for the
    // rest of its period.
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    // The held messages stay in their middle for the whole case.
    Impl()->SetMessageTimeLimit(300);
    Impl()->SetFirstRequestTimeLimit(300);
    LogCapture log;
    std::vector<std::unique_ptr<VelmTest::ReportingChild>> holders;
    for (uid_t i = 0; i < std::size(counts); ++i) {
      holders.emplace_back(HoldMidMessage(port, *nobody, i, counts[i], c.how));
      ASSERT_TRUE(holders.back()->Succeeded()) << i;
    }
    ASSERT_TRUE(WaitUntil([&] {
      return Impl()->GetConnectionCount() + Impl()->GetWaitingCount() == cap &&
             (c.how == Holding::kNothingSent || Impl()->GetBodyBytesInUse() > 0);
    })) << Impl()->GetConnectionCount() << " " << Impl()->GetWaitingCount();
    EXPECT_TRUE(AnsweredEveryTime(port, *nobody, 6, 20));
    EXPECT_GT(SaidFor(log.All(), c.gaveWay), 0) << log.All();
    holders.clear();  // their clients close
    ASSERT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() + Impl()->GetWaitingCount() == 0; }));
  }
}

// Two other users hold what they can of the body budget: a third user's small body is read,
// and its listener's small answers to pushes keep it attached.
TEST_F(VelmServerTest, TwoUsersHoldingTheirBodySharesLeaveRoomForSmallBodies) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send bodies as other users";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr size_t kKiB = 1024;
  constexpr size_t kShare = 1024 * kKiB;
  Impl()->SetMaxBodyBytes(2 * kShare);  // the last sixteenth, 128 KiB, kept for users holding little
  Impl()->SetFirstRequestTimeLimit(600);  // the bodies stay under way until their children end
  const auto head = [](size_t length) {
    return "GET /upload HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  };
  LogCapture log;
  // The first announces its whole share; the second as much as the rest outside the reserve
  // holds, then more, which is refused (answered at once) or held (not answered within 5 s).
  // Made before the children, which allocate nothing.
  const std::string wholeShare = head(kShare), mostOfTheRest = head(kShare - 128 * kKiB), more = head(128 * kKiB);
  VelmTest::ReportingChild first(
      [&] {
        if (!BecomeUser(*nobody)) return false;
        const int fd = RawConnect(port);
        return fd >= 0 && SendText(fd, wholeShare);
      },
      true);
  ASSERT_TRUE(first.Succeeded());
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == kShare; }));
  passwd second = *nobody;
  second.pw_uid = nobody->pw_uid - 1;
  VelmTest::ReportingChild secondHolds(
      [&] {
        if (!BecomeUser(second)) return false;
        const int fd = RawConnect(port);
        return fd >= 0 && SendText(fd, mostOfTheRest);
      },
      true);
  ASSERT_TRUE(secondHolds.Succeeded());
  ASSERT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == 2 * kShare - 128 * kKiB; }));
  VelmTest::ReportingChild secondTakesMore(
      [&] {
        if (!BecomeUser(second)) return false;
        const int fd = RawConnect(port, true, ServerTest::kSilenceSeconds);
        if (fd < 0 || !SendText(fd, more)) return false;
        // Its refusal, or nothing within 5 s: either way the server has taken the body or not.
        char answer[256];
        ::recv(fd, answer, sizeof answer, 0);
        return true;
      },
      true);
  ASSERT_TRUE(secondTakesMore.Succeeded());
  // This user's small body is read and handled.
  const int fd = RawConnect(port);
  ASSERT_GE(fd, 0);
  const std::string body(32 * kKiB, 'b');
  ASSERT_TRUE(SendText(fd, head(body.size()) + body));
  EXPECT_EQ(ReadMessage(fd).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  ::close(fd);
  // Its listener answers each push with a small body and stays attached.
  CServerBroadcaster* broadcaster = CServerBroadcaster::GetSharedInstance();
  const CFIndex listenersBefore = broadcaster->ListenerCount();
  Attached attached = AttachListener(port);
  ASSERT_TRUE(attached.listener);
  for (int i = 0; i < 3; ++i) {
    CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("tick")));
    message->SetField(CFSTR("index"), i);
    ASSERT_EQ(broadcaster->SendMessage(message.get()), 0);
    CoreRef<CHTTPMessage> pushed = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
    ASSERT_EQ(pushed->Read(attached.listener.get()), 0) << i << log.All();
    EXPECT_EQ(IntField(pushed->GetResponse(), CFSTR("index")), i);
    CBaseResponse ok;
    ASSERT_EQ(pushed->SendResponse(ok), 0) << i;
  }
  EXPECT_EQ(broadcaster->ListenerCount(), listenersBefore + 1);
  EXPECT_EQ(log.All().find("detached the listener"), std::string::npos) << log.All();
  attached.command->Close();
  ASSERT_TRUE(WaitUntil([&] { return broadcaster->ListenerCount() == listenersBefore; }));
  ASSERT_TRUE(secondTakesMore.End());
  ASSERT_TRUE(secondHolds.End());
  ASSERT_TRUE(first.End());
  EXPECT_TRUE(WaitUntil([&] { return Impl()->GetBodyBytesInUse() == 0; }));
}

// The process's descriptor limit is lowered after the server has started, and most of what
// is left is taken by the process's other work: one user holding what it can leaves another
// answered every time.
TEST_F(VelmServerTest, LimitsLoweredAfterTheStartBoundOneUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as other users";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  RawClients otherWork;  // descriptors of the process's other work
  const AtExit restore{[&] {
    otherWork.CloseAll();
    ::setrlimit(RLIMIT_NOFILE, &before);
  }};
  int open = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir)) open += entry->d_name[0] != '.';
    closedir(dir);
  }
  // 400 more descriptors at most, of which the other work takes 340.
  rlimit lowered = before;
  lowered.rlim_cur = static_cast<rlim_t>(open) + 400;
  ASSERT_LE(lowered.rlim_cur, before.rlim_max);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  for (int i = 0; i < 340; ++i) {
    otherWork.fds.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(otherWork.fds.back(), 0) << i;
  }
  // The limits are read again when a client comes once their period has passed.
  std::this_thread::sleep_for(1100ms);
  LogCapture log;
  std::unique_ptr<VelmTest::ReportingChild> holder(HoldConnections(port, *nobody, 0, 100));
  ASSERT_TRUE(holder->Succeeded());
  const CFIndex held = Impl()->GetConnectionCount();
  EXPECT_GT(held, 0);
  EXPECT_LT(held, 30);
  EXPECT_TRUE(AnsweredEveryTime(port, *nobody, 1, 30));
  // Raised again, the limit is said to bind no more (once its line's period has passed),
  // as clients come.
  otherWork.CloseAll();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  holder.reset();
  EXPECT_TRUE(WaitUntil(
      [&] {
        const int fd = ConnectedClient(port);
        if (fd >= 0) ::close(fd);
        std::this_thread::sleep_for(200ms);
        return log.All().find("CBaseServer takes 256 connections at once again, 128 per user") != std::string::npos;
      }))
      << log.All();
}

// Opens count descriptors of /dev/null and one more at number 255, as a shell holds.
bool HoldDescriptorsAndAHighOne(size_t count) {
  if (!HoldDescriptors(count)) return false;
  const int high = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return high >= 0 && ::dup2(high, 255) == 255 && ::close(high) == 0;
}

// An ordinary desktop user: five hundred processes (more than a search that looks at all their
// descriptors could pass through within its bound), each holding a hundred descriptors and one
// at 255. Two claimers are the oldest of them (the search looks at the newest first), one for
// each case, and their sockets lie behind their hundred; each claim is found, the first
// with the kernel's descriptor counts and the second without. The user's processes are made
// once for both cases.
TEST_F(VelmServerTest, AClaimIsFoundAmongHundredsOfTheUsersProcesses) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to claim as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  constexpr size_t kProcesses = 500;
  constexpr size_t kHeld = 100;
  const ServerTest::AtExit counts{[] { LinuxLoopbackPeersUseDescriptorCounts(true); }};
  const auto ordinary = [] { return HoldDescriptorsAndAHighOne(kHeld); };
  ClaimersBehindOthers processes(port, *nobody, {ordinary, ordinary}, kProcesses - 2, ordinary);
  for (bool useCounts : {true, false}) {
    SCOPED_TRACE(useCounts ? "with descriptor counts" : "without");
    LinuxLoopbackPeersUseDescriptorCounts(useCounts);
    LogCapture log;
    unsigned long lookups = 0;
    EXPECT_TRUE(processes.Claim(useCounts ? 0 : 1, true, &lookups)) << log.All();
    EXPECT_EQ(log.All().find("refused a listener"), std::string::npos) << log.All();
  }
}

// The attack's honest twin: a client whose other thread opens and closes files all the time
// (20 at a time, every millisecond), so that its descriptor count changes during every
// search and its sockets lie above or among the files' numbers. Every claim attaches, and is
// answered so, whether or not the kernel's descriptor counts are used. The client is a
// program of its own (see the probe), started as root, that becomes nobody.
TEST_F(VelmServerTest, ClaimsAttachWhileTheClientsOtherThreadsOpenAndCloseFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to claim as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  std::string portText = std::to_string(port), claims = "100", uid = std::to_string(nobody->pw_uid),
              gid = std::to_string(nobody->pw_gid);
  char* const arguments[] = {const_cast<char*>(VELM_CLAIM_PROBE), portText.data(), claims.data(), uid.data(),
                             gid.data(), nullptr};
  const ServerTest::AtExit counts{[] { LinuxLoopbackPeersUseDescriptorCounts(true); }};
  for (bool useCounts : {true, false}) {
    SCOPED_TRACE(useCounts ? "with descriptor counts" : "without");
    LinuxLoopbackPeersUseDescriptorCounts(useCounts);
    LogCapture log;
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, VELM_CLAIM_PROBE, nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    // 100 claims take seconds, minutes under the thread sanitizer on a loaded machine.
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 400s);
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (ended ? "" : "the client did not end within 400 s; ") << "status " << status;
    EXPECT_EQ(log.All().find("refused a listener"), std::string::npos) << log.All();
  }
}

// Reads a byte from fd within the limit: false when none came.
bool ReadByteWithin(int fd, std::chrono::milliseconds limit, char* byte) {
  pollfd descriptor{fd, POLLIN, 0};
  return ::poll(&descriptor, 1, static_cast<int>(limit.count())) == 1 && ::read(fd, byte, 1) == 1;
}

// The attack on a claim's search: a process of the claiming user holds a file on a mount that
// does not answer (a stalled FUSE or network mount), among its newest descriptors, and is the
// user's newest process, so the search looks at that descriptor first. The search reads the
// descriptor's link and never asks the file system about the file it names: the claim is
// answered while the file system stays silent, and nothing was asked of it meanwhile.
TEST_F(VelmServerTest, AClaimIsAnsweredWhileItsUserHoldsAFileOnAStalledMount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system and claim as another user";
  VelmTest::StalledFuseMount mount(VelmTest::TestRoot() + "/stalled");
  if (mount.NotPermitted()) GTEST_SKIP() << mount.Failure();
  ASSERT_TRUE(mount.Mounted()) << mount.Failure();
  const std::string file = mount.FilePath();
  // A user of its own, whose processes are only these two.
  passwd user{};
  user.pw_uid = user.pw_gid = 48000 + static_cast<uid_t>(::getpid() % 1000);
  int go[2], done[2], holding[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  ASSERT_EQ(::pipe(holding), 0);
  const ServerTest::AtExit closed{[&] {
    for (int fd : {go[0], go[1], done[0], done[1], holding[0], holding[1]}) ::close(fd);
  }};
  const pid_t claimer = ::fork();
  ASSERT_GE(claimer, 0);
  if (claimer == 0) {
    char byte = 0;
    const bool ready = BecomeOrdinaryUser(user) && ::read(go[0], &byte, 1) == 1;
    byte = ready && ClaimAndSee(port, true) ? 1 : 0;
    if (::write(done[1], &byte, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  const ChildKiller claimerKiller{claimer};
  // The newer process: it holds the file next to its standard streams, and the pipe it reports
  // on far above them.
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    constexpr int kReport = 200;
    if (::dup2(holding[1], kReport) != kReport || ::close_range(3, kReport - 1, 0) != 0 ||
        ::close_range(kReport + 1, ~0U, 0) != 0)
      ::_exit(1);
    const char held = ::open(file.c_str(), O_RDONLY) >= 0 && BecomeOrdinaryUser(user) ? 1 : 0;
    if (::write(kReport, &held, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  const ChildKiller holderKiller{holder};
  char byte = 0;
  ASSERT_TRUE(ReadByteWithin(holding[0], 20s, &byte)) << "the file could not be opened";
  ASSERT_EQ(byte, 1) << "the file could not be opened";

  mount.Stall();
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  const bool answered = ReadByteWithin(done[0], 15s, &byte);
  EXPECT_TRUE(answered) << "the claim waits on the stalled mount";
  EXPECT_TRUE(answered && byte == 1) << "the claim was not attached";
  EXPECT_EQ(mount.StalledRequests(), 0);
  // The children end first, then the file system (its end fails whatever still waits on it).
}

// A request sent by a peer that closed at once, before the server took its connection, is
// still read and handled (its answer may find nobody), with the diagnostics and without.
TEST_F(VelmServerTest, ARequestLeftBehindByAPeerThatHasGoneIsServed) {
  for (bool diagnostics : {true, false}) {
    SCOPED_TRACE(diagnostics);
    const ServerTest::UseDiagnostics use(diagnostics);
    const int before = seen.requests;
    const int fd = RawConnect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendText(fd, "GET /left-behind HTTP/1.1\r\n\r\n"));
    ::close(fd);
    EXPECT_TRUE(WaitUntil([&] { return seen.requests == before + 1; }));
    EXPECT_TRUE(WaitUntil([&] { return Impl()->GetConnectionCount() == 0 && Impl()->GetWaitingCount() == 0; }));
  }
}

// The attack: one user's threads connect and close at once, as fast as they can. A client
// whose peer has gone is closed without a look at the socket tables; without the kernel's
// diagnostics the tables are read off the accept loop in rounds at least 50 ms apart, not
// once a connect.
TEST_F(VelmServerTest, AFloodOfClientsThatCloseAtOnceReadsNoSocketTableBeyondItsBound) {
  constexpr int kThreads = 2;
  constexpr int kConnectsPerThread = 150;
  for (bool diagnostics : {true, false}) {
    const ServerTest::UseDiagnostics use(diagnostics);
    const unsigned long readsBefore = LinuxLoopbackPeersTableReads();
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> failed{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < kThreads; ++t) {
      flood.emplace_back([&] {
        for (int i = 0; i < kConnectsPerThread; ++i) {
          const int fd = RawConnect(port);
          if (fd < 0) ++failed;
          if (fd >= 0) ::close(fd);
        }
      });
    }
    for (std::thread& thread : flood) thread.join();
    // The accept queue is served in order: once a later client is answered, so is the flood.
    CoreRef<CBaseStream> client = Connect(port);
    EXPECT_TRUE(Exchange(client.get(), Request(CFSTR("status"), nullptr).get())) << diagnostics;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const unsigned long reads = LinuxLoopbackPeersTableReads() - readsBefore;
    EXPECT_EQ(failed.load(), 0) << diagnostics;
    if (diagnostics) {
      EXPECT_EQ(reads, 0ul);
    } else {
      EXPECT_LE(static_cast<double>(reads), 2 * (1 + seconds / 0.05)) << seconds << " s";
    }
    client->Close();
    EXPECT_TRUE(WaitUntil([&] { return Impl()->GetWaitingCount() == 0 && Impl()->GetConnectionCount() == 0; }))
        << diagnostics;
  }
}

// The server runs in its own process limited to 64 descriptors; 100 connections would exhaust
// them.
TEST(VelmServer, AcceptLoopSurvivesRunningOutOfDescriptors) {
  const std::string portFile = VelmTest::TestRoot() + "/port";
  ::unlink(portFile.c_str());  // an earlier run's file names a port nobody listens on
  std::string limit = "64";
  char* const arguments[] = {const_cast<char*>(VELM_SERVER_PROBE), limit.data(), const_cast<char*>(portFile.c_str()),
                             nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, VELM_SERVER_PROBE, nullptr, nullptr, arguments, environ), 0);
  const ChildKiller killer{pid};
  int childPort = 0;
  ASSERT_TRUE(WaitUntil([&] { return std::ifstream(portFile) >> childPort && childPort > 0; }));
  const UInt16 port = static_cast<UInt16>(childPort);
  {
    RawClients flood;
    for (int i = 0; i < 100; ++i) {
      const int fd = RawConnect(port, false);
      ASSERT_GE(fd, 0) << i;
      flood.fds.push_back(fd);
    }
    std::this_thread::sleep_for(300ms);  // the server takes what its limits allow meanwhile
  }
  // Closed again: once the server has seen them go, the next client is served.
  CoreRef<CHTTPMessage> reply;
  EXPECT_TRUE(WaitUntil([&] {
    CoreRef<CBaseStream> client = Connect(port);
    reply = Exchange(client.get(), Request(kURIServer, kCmdConnect).get());
    return reply && reply->GetBaseResponse() != nullptr;
  }));
  ASSERT_TRUE(reply);
  ASSERT_NE(reply->GetBaseResponse(), nullptr);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);
}

// How many of the clients the server on port has accepted and not closed: its ends of them in
// the machine's table that a process holds (a socket still in the accept queue, or closed,
// has no inode).
int AcceptedOf(UInt16 port, const std::vector<int>& clients) {
  std::set<std::string> peers;
  for (int fd : clients) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    char peer[32];
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    std::snprintf(peer, sizeof peer, "0100007F:%04X", ntohs(address.sin_port));
    peers.insert(peer);
  }
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  int count = 0;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    char address[64], remote[64];
    unsigned long inode = 0;
    if (std::sscanf(line.c_str(), "%*s %63s %63s %*s %*s %*s %*s %*s %*s %lu", address, remote, &inode) == 3)
      count += std::strcmp(address, local) == 0 && peers.count(remote) > 0 && inode != 0;
  }
  return count;
}

// A probe server whose first requests must be complete within limit is stopped before its
// clients' deadlines and goes on after them: *answered is how many of the requests of its clients,
// whose bytes were all sent before the stop, were answered, or -1 when this thread did not
// get them all accepted and sent within the limit (a busy machine; the round says nothing).
constexpr int kClientsAcrossTheStop = 12;
void AnsweredAcrossAStop(std::chrono::seconds limit, int* answered) {
  *answered = -1;
  const std::string portFile = VelmTest::TestRoot() + "/stopped-port";
  ::unlink(portFile.c_str());
  char* const arguments[] = {const_cast<char*>(VELM_SERVER_PROBE), const_cast<char*>("0"),
                             const_cast<char*>(portFile.c_str()), nullptr};
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
  std::string limitVariable = "VELM_PROBE_FIRST_REQUEST_SECONDS=" + std::to_string(limit.count());
  environment.push_back(limitVariable.data());
  environment.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, VELM_SERVER_PROBE, nullptr, nullptr, arguments, environment.data()), 0);
  const ChildKiller killer{pid};
  int childPort = 0;
  ASSERT_TRUE(WaitUntil([&] { return std::ifstream(portFile) >> childPort && childPort > 0; }));
  const UInt16 port = static_cast<UInt16>(childPort);
  const std::string firstLine = "GET /status HTTP/1.1\r\n", rest = "Host: here\r\n\r\n";
  // Every deadline falls after start plus the limit, and before accepted plus the limit.
  const auto start = Clock::now();
  RawClients clients;
  for (int i = 0; i < kClientsAcrossTheStop; ++i) {
    clients.fds.push_back(RawConnect(port));  // the answers come after the stop
    ASSERT_GE(clients.fds.back(), 0) << i;
    if (i % 2 == 0) {
      ASSERT_TRUE(SendText(clients.fds.back(), firstLine)) << i;
    }
  }
  // The server has accepted them all (or it was too slow for the limit).
  while (AcceptedOf(port, clients.fds) < kClientsAcrossTheStop && Clock::now() < start + limit)
    std::this_thread::sleep_for(5ms);
  if (AcceptedOf(port, clients.fds) < kClientsAcrossTheStop) return;
  const auto accepted = Clock::now();
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  for (size_t i = 0; i < clients.fds.size(); ++i)
    ASSERT_TRUE(SendText(clients.fds[i], i % 2 == 0 ? rest : firstLine + rest)) << i;
  if (Clock::now() >= start + limit) return;  // the bytes did not all arrive within the limit
  std::this_thread::sleep_until(accepted + limit + 1s);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  *answered = 0;
  for (int fd : clients.fds) *answered += ReadMessage(fd).rfind("HTTP/1.1 200 OK\r\n", 0) == 0;
}

// The server's process is stopped before its clients' first-request time limit and goes on
// after it: every request whose bytes had all arrived in time is answered, those of clients
// already given to a reader (their first line sent before the stop) and those of clients the
// accept loop had not seen send anything. Where this thread cannot get the clients accepted
// and their bytes in within the limit, the round is made again with a limit twice as long.
TEST(VelmServer, RequestsWhoseBytesCameInTimeAreAnsweredThoughTheServerWasStoppedAcrossTheLimit) {
  int answered = -1;
  for (auto limit = 5s; answered < 0 && limit <= 80s; limit *= 2) {
    ASSERT_NO_FATAL_FAILURE(AnsweredAcrossAStop(limit, &answered)) << limit.count();
    if (answered < 0) std::printf("[ figure ] the round was late with a limit of %ld s\n", static_cast<long>(limit.count()));
  }
  EXPECT_EQ(answered, kClientsAcrossTheStop);
}

// The server runs in its own process under a limit of its descriptors, or of its user's
// threads, set before it starts: one user holding as many idle connections as it can (each
// a thread and a descriptor) leaves another user served, as the connection limits fit what
// the process has left.
TEST(VelmServer, OneUserHoldingIdleConnectionsLeavesAnotherServedUnderTheProcessLimits) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  struct Case {
    const char* name;
    const char* descriptors;   // "0": as they are
    const char* threads;       // null: as they are
    const char* addressSpace;  // MiB of address space beyond what is mapped at the start; null: as it is
  };
  // A gibibyte of address space holds about 14 threads with their stacks and arenas.
  const Case cases[] = {{"64 descriptors", "64", nullptr, nullptr},
                        {"60 threads", "0", "60", nullptr},
                        {"a gibibyte of address space", "0", nullptr, "1024"}};
  constexpr int kTries = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string portFile = VelmTest::TestRoot() + "/port";
    ::unlink(portFile.c_str());
    std::vector<char*> arguments = {const_cast<char*>(VELM_SERVER_PROBE), const_cast<char*>(c.descriptors),
                                    const_cast<char*>(portFile.c_str())};
    if (c.threads != nullptr) arguments.push_back(const_cast<char*>(c.threads));
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
    std::string addressSpace = std::string("VELM_PROBE_ADDRESS_SPACE_MIB=") + (c.addressSpace ? c.addressSpace : "");
    if (c.addressSpace != nullptr) environment.push_back(addressSpace.data());
    environment.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, VELM_SERVER_PROBE, nullptr, nullptr, arguments.data(), environment.data()), 0);
    const ChildKiller killer{pid};
    int childPort = 0;
    ASSERT_TRUE(WaitUntil([&] { return std::ifstream(portFile) >> childPort && childPort > 0; }));
    const UInt16 port = static_cast<UInt16>(childPort);
    RawClients held;
    for (int i = 0; i < kTries; ++i) {
      const int fd = ConnectedClient(port);
      if (fd >= 0) held.fds.push_back(fd);
    }
    // Some were taken and held, and the rest refused (not left waiting).
    EXPECT_GT(held.fds.size(), 0u);
    EXPECT_LT(held.fds.size(), static_cast<size_t>(kTries) / 2);
    EXPECT_TRUE(AnsweredEveryTime(port, *nobody, 0, 30));
  }
}

// The server probe, run as a user of its own (the thread limit's), not root, its log lines in a
// file; killed when this ends.
class ProbeOfItsOwnUser {
 public:
  explicit ProbeOfItsOwnUser(const std::string& name)
      : fPortFile(VelmTest::TestRoot() + "/" + name + "-port"), fLogFile(VelmTest::TestRoot() + "/" + name + ".log") {
    ::unlink(fPortFile.c_str());
    ::unlink(fLogFile.c_str());
    std::vector<char*> arguments = {const_cast<char*>(VELM_SERVER_PROBE), const_cast<char*>("0"),
                                    const_cast<char*>(fPortFile.c_str()), const_cast<char*>("4096"), nullptr};
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) environment.push_back(*variable);
    std::string logVariable = "VELM_PROBE_LOG=" + fLogFile;
    environment.push_back(logVariable.data());
    environment.push_back(nullptr);
    if (::posix_spawn(&fPid, VELM_SERVER_PROBE, nullptr, nullptr, arguments.data(), environment.data()) != 0) fPid = -1;
    int port = 0;
    if (fPid > 0 && WaitUntil([&] { return std::ifstream(fPortFile) >> port && port > 0; }))
      fPort = static_cast<UInt16>(port);
  }
  ~ProbeOfItsOwnUser() {
    if (fPid <= 0) return;
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
  }
  ProbeOfItsOwnUser(const ProbeOfItsOwnUser&) = delete;
  ProbeOfItsOwnUser& operator=(const ProbeOfItsOwnUser&) = delete;
  // 0 when it did not start.
  UInt16 Port() const { return fPort; }
  // Its user and group (see the probe).
  uid_t User() const { return 47000 + static_cast<uid_t>(fPid % 1000); }
  std::string Log() const {
    std::ifstream in(fLogFile);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string fPortFile;
  std::string fLogFile;
  pid_t fPid = -1;
  UInt16 fPort = 0;
};

// In a child: connects, claims the listener of its own connection and gives the claim's answer
// ("" on a failure before it).
std::string ClaimOwnListener(UInt16 port) {
  const int command = RawConnect(port);
  if (command < 0 || !SendText(command, "GET /server?cmd=connect&api-version=0 HTTP/1.1\r\n\r\n")) return "";
  const std::string answer = ReadMessage(command);
  const size_t at = answer.find("<key>connection-id</key>");
  if (at == std::string::npos) return "";
  const size_t start = answer.find("<string>", at) + 8, end = answer.find("</string>", at);
  const int listener = RawConnect(port);
  if (listener < 0 || !SendText(listener, "GET /server?cmd=connect_listener&connection-id=" +
                                              answer.substr(start, end - start) + " HTTP/1.1\r\n\r\n"))
    return "";
  return ReadMessage(listener);
}

bool Refused(const std::string& claimAnswer) {
  return claimAnswer.find("<integer>" + std::to_string(kVelmServerErrListenerRefused) + "</integer>") !=
         std::string::npos;
}

// The server runs in its own process as a user that is not root: it cannot read another
// user's processes, so a claim of that user's is refused saying so.
TEST(VelmServer, AClaimTheServerCannotCheckIsRefusedSayingSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the server and its client as other users";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const ProbeOfItsOwnUser probe("claim");
  ASSERT_NE(probe.Port(), 0);
  // The client, another user, claims the listener of its own connection.
  VelmTest::ReportingChild client([&] { return BecomeUser(*nobody) && Refused(ClaimOwnListener(probe.Port())); },
                                  false);
  EXPECT_TRUE(client.Succeeded());
  EXPECT_TRUE(client.End());
  // The probe's own claims come first: the client's connection is its third.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return probe.Log().find(
                   "refused a listener for connection-id-2: the server cannot look at another user's processes") !=
               std::string::npos;
      },
      30s))
      << probe.Log();
  EXPECT_EQ(probe.Log().find("its peer is not the connection's client"), std::string::npos) << probe.Log();
}

// The server runs in its own process as a user that is not root, and its own user's clients
// claim their listeners: one it can read attaches; one it cannot (not dumpable, or of another
// group) is refused saying that the server cannot read the process, not that it is another
// user's.
TEST(VelmServer, AClaimOfTheServersOwnUserItCannotReadIsRefusedSayingWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the server and its clients as another user";
  const ProbeOfItsOwnUser probe("own-claim");
  ASSERT_NE(probe.Port(), 0);
  const uid_t user = probe.User();
  const struct {
    const char* what;
    gid_t group;
    int dumpable;
    bool attached;
  } cases[] = {
      {"its own group, dumpable", user, 1, true},
      {"not dumpable", user, 0, false},
      {"another group", user + 1, 1, false},
  };
  for (const auto& c : cases) {
    VelmTest::ReportingChild client(
        [&] {
          if (::setgroups(0, nullptr) != 0 || ::setresgid(c.group, c.group, c.group) != 0 ||
              ::setresuid(user, user, user) != 0 || ::prctl(PR_SET_DUMPABLE, c.dumpable) != 0)
            return false;
          const std::string answer = ClaimOwnListener(probe.Port());
          return !answer.empty() && Refused(answer) != c.attached;
        },
        false);
    EXPECT_TRUE(client.Succeeded()) << c.what;
    EXPECT_TRUE(client.End()) << c.what;
  }
  EXPECT_TRUE(WaitUntil(
      [&] { return probe.Log().find("the server cannot read its peer's process") != std::string::npos; }, 30s))
      << probe.Log();
  EXPECT_EQ(probe.Log().find("another user's processes"), std::string::npos) << probe.Log();
}

// The listening socket's local address in the kernel's table: 127.0.0.1 only.
TEST(VelmServer, ListensOnLoopbackWhateverAddressIsAsked) {
  __VelmServer* server = VelmServerCreate();
  ASSERT_EQ(VelmServerInitialize(server), 0);
  EXPECT_EQ(VelmServerInitialize(server), 1003);
  ASSERT_EQ(VelmServerStartListening(server, kVelmServerListenAny, 0), 0);
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", VelmServerGetListeningPort(server));
  char anyAddress[32];
  std::snprintf(anyAddress, sizeof anyAddress, "00000000:%04X", VelmServerGetListeningPort(server));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  bool loopback = false, any = false;
  while (std::getline(table, line)) {
    loopback = loopback || line.find(wanted) != std::string::npos;
    any = any || line.find(std::string(anyAddress) + " 00000000:0000 0A") != std::string::npos;
  }
  EXPECT_TRUE(loopback);
  EXPECT_FALSE(any);
  EXPECT_EQ(VelmServerShutdown(server), 0);
  VelmServerRelease(server);
}

TEST(VelmServer, UninitialisedAndNullServers) {
  __VelmServer* server = VelmServerCreate();
  EXPECT_EQ(VelmServerStartListening(server, kVelmServerListenLoopback, 0), 1003);
  EXPECT_EQ(VelmServerGetListeningPort(server), 0);
  EXPECT_EQ(VelmServerShutdown(server), 0);
  VelmServerRelease(server);
  EXPECT_EQ(VelmServerInitialize(nullptr), 1005);
  EXPECT_EQ(VelmServerConnectionGetListeningStream(nullptr), nullptr);
}

TEST(VelmServer, ReleasingAListeningServerShutsItDown) {
  __VelmServer* server = VelmServerCreate();
  ASSERT_EQ(VelmServerInitialize(server), 0);
  ASSERT_EQ(VelmServerStartListening(server, kVelmServerListenLoopback, 0), 0);
  const UInt16 port = VelmServerGetListeningPort(server);
  CoreRef<CBaseStream> client = Connect(port);
  CoreRef<CHTTPMessage> request = Request(kURIServer, kCmdConnect);
  ASSERT_TRUE(Exchange(client.get(), request.get()));
  VelmServerRelease(server);
  CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  EXPECT_NE(reply->Read(client.get()), 0);  // the connection was closed
}

}  // namespace
