#include "VelmServer.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CBaseMsg.h"
#include "CBaseResponse.h"
#include "HTTPMessage.h"
#include "Server/ServerBroadcaster.h"
#include "Server/ServerConnection.h"
#include "Server/ServerMgr.h"
#include "VelmHttpMessage.h"
#include "VelmSocket.h"

namespace {

using namespace std::chrono_literals;

// A client socket stream to the server's port on 127.0.0.1; reads give up after 5 seconds.
CoreRef<CBaseStream> Connect(UInt16 port) {
  __VelmSocket* socket = VelmSocketCreate();
  VelmSocketSetAddressLoopback(socket, port);
  VelmSocketSetTimeouts(socket, 5, 5);
  CoreRef<CBaseStream> stream = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForSocket(socket));
  VelmSocketRelease(socket);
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

std::string Text(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return "<none>";
  char buffer[256];
  CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

bool WaitUntil(const std::function<bool()>& condition) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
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
};

int OnRequest(__VelmServerConnection* connection, __VelmHttpMessage* request, void* context) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->requests;
  seen->lastConnection = connection;
  if (seen->requestResult != 0) return seen->requestResult;
  // Echo the path and the number of requests so far.
  __VelmHttpMessage* response = VelmHttpMessageCreateResponse();
  VelmHttpMessageSetContentString(response, CFSTR("path"), VelmHttpMessageGetUri(request));
  VelmHttpMessageSetContentInt(response, CFSTR("count"), seen->requests);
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

  // An identifier that names no connection is answered with 0 and attaches nothing.
  CoreRef<CBaseStream> stray = Connect(port);
  CoreRef<CHTTPMessage> listen = Request(kURIServer, kCmdConnectListener);
  listen->SetParam(kParamConnectionID, CFSTR("connection-id-99"));
  reply = Exchange(stray.get(), listen.get());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetBaseResponse()->GetResult(), 0);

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
