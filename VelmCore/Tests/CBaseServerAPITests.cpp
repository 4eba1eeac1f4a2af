/*
 * Runs the CBaseServerAPI client against a real VelmServer on loopback and against scripted peers.
 * The fixture starts a server on a free port. Each test gives the client a command stream and
 * optionally a message stream, then calls Connect with a protocol version. On success the client
 * holds a connection identifier that the server knows. Every failing Connect shown leaves the
 * client with no command stream, and where checked no message stream or identifier either. A
 * message stream is bound to a connection by claiming its identifier. The scripted peers, run on a
 * thread, answer the handshake with hand-built HTTP replies, which shows how Connect turns
 * refusals and malformed replies into status codes.
 */
#include "VelmCore/CBaseServerAPI.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "VelmCore/CBaseMsg.h"
#include "VelmCore/CBaseResponse.h"
#include "VelmCore/HTTPMessage.h"
#include "Server/ServerBroadcaster.h"
#include "Server/ServerMgr.h"
#include "VelmCore/VelmServer.h"
#include "VelmCore/VelmSocket.h"
#include "Base/ServerSocket.h"
#include "LogCapture.h"
#include "ReportingChild.h"
#include "ServerTestSupport.h"

namespace c_base_server_api_tests {
namespace {

using ServerTest::StreamTo;
using ServerTest::Text;

class CBaseServerAPITest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = VelmServerCreate();
    ASSERT_EQ(VelmServerInitialize(server), 0);
    // Port 0 lets the system choose a free port, which is read back on the next line for the
    // clients.
    ASSERT_EQ(VelmServerStartListening(server, kVelmServerListenLoopback, 0), 0);
    port = VelmServerGetListeningPort(server);
  }
  void TearDown() override {
    client = nullptr;
    VelmServerShutdown(server);
    VelmServerRelease(server);
  }

  __VelmServer* server = nullptr;
  UInt16 port = 0;
  // Adopt takes the reference made by new, so the fixture's single reference is dropped in
  // TearDown.
  CoreRef<CBaseServerAPI> client = CoreRef<CBaseServerAPI>::Adopt(new CBaseServerAPI());
};

TEST_F(CBaseServerAPITest, ConnectsAndReceivesPushedMessages) {
  // Two separate connections to the same port: one carries commands and the other carries messages
  // the server pushes.
  client->SetCmdStream(StreamTo(port).get());
  client->SetMsgStream(StreamTo(port).get());
  ASSERT_EQ(client->Connect(0), 0);
  // The first connection on a freshly started server is given "connection-id-0".
  EXPECT_EQ(Text(client->GetConnectionID()), "connection-id-0");
  ASSERT_NE(server->GetServer()->GetConnectionByID(client->GetConnectionID()), nullptr);

  CoreRef<CBaseMsg> message = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(CFSTR("hello")));
  // The broadcast reaches the client over its message stream as an HTTP request whose command is
  // "message" and whose parameters carry the name under kParamMsgName.
  ASSERT_EQ(CServerBroadcaster::GetSharedInstance()->SendMessage(message.get()), 0);
  CoreRef<CHTTPMessage> pushed = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  ASSERT_EQ(pushed->Read(client->GetMsgStream()), 0);
  EXPECT_EQ(Text(pushed->GetParamCmd()), "message");
  EXPECT_EQ(Text(CFDictionaryGetValue(pushed->GetResponse(), kParamMsgName)), "hello");
  CBaseResponse ok;
  // The push is answered with a default response, whose result reads as 0.
  EXPECT_EQ(pushed->SendResponse(ok), 0);

  // Disconnect clears both streams and the identifier.
  EXPECT_EQ(client->Disconnect(), 0);
  EXPECT_EQ(client->GetCmdStream(), nullptr);
  EXPECT_EQ(client->GetMsgStream(), nullptr);
  EXPECT_EQ(client->GetConnectionID(), nullptr);
}

TEST_F(CBaseServerAPITest, AnotherProtocolVersionIsRefused) {
  client->SetCmdStream(StreamTo(port).get());
  client->SetMsgStream(StreamTo(port).get());
  // Version 1 is refused with the mismatch error, and the client drops both streams and its
  // identifier as on any failed Connect.
  EXPECT_EQ(client->Connect(1), kVelmServerErrAPIVersionMismatch);
  EXPECT_EQ(client->GetCmdStream(), nullptr);
  EXPECT_EQ(client->GetMsgStream(), nullptr);
  EXPECT_EQ(client->GetConnectionID(), nullptr);
}

TEST_F(CBaseServerAPITest, WithoutAMessageStreamOnlyTheCommandConnectionOpens) {
  client->SetCmdStream(StreamTo(port).get());
  ASSERT_EQ(client->Connect(0), 0);
  EXPECT_NE(client->GetConnectionID(), nullptr);
  CBaseConnection* connection = server->GetServer()->GetConnectionByID(client->GetConnectionID());
  ASSERT_NE(connection, nullptr);
  // Without a message stream the server's connection gets no broadcast listener.
  EXPECT_FALSE(connection->GetBroadcastConn());
}

TEST_F(CBaseServerAPITest, FailuresLeaveNoStreams) {
  // With no command stream set, Connect answers 1005.
  EXPECT_EQ(client->Connect(0), 1005);  // no command stream

  // Nothing listens on a port that was just closed.
  __VelmSocket* probe = VelmSocketCreate();
  VelmSocketSetAddressLoopback(probe, 0);
  // The probe listens on a free port and is released at once, so the port it got has no listener
  // and the connect below is refused; the errno comes back as the status.
  ASSERT_EQ(VelmSocketListen(probe, 0, 1), 0);
  const UInt16 closedPort = VelmSocketGetPort(probe);
  VelmSocketRelease(probe);
  client->SetCmdStream(StreamTo(closedPort).get());
  EXPECT_EQ(client->Connect(0), ECONNREFUSED);
  EXPECT_EQ(client->GetCmdStream(), nullptr);
}

// A claim that attaches nothing is an error for the client, the same whether its identifier
// names no connection or another process's connection (which learns no more than from its
// own failed claim); the server's log says which.
TEST_F(CBaseServerAPITest, AListenerTheServerDidNotAttachIsAnError) {
  client->SetCmdStream(StreamTo(port).get());
  ASSERT_EQ(client->Connect(0), 0);
  const std::string rightful = Text(client->GetConnectionID());
  struct Case {
    const char* name;
    std::string id;
    bool fromAnotherProcess;
    std::string reason;  // in the server's log
  };
  // The first case claims an identifier the server never issued; the second claims the rightful
  // client's identifier from a separate process.
  const Case cases[] = {
      {"an identifier of no connection", "connection-id-99", false, "no connection has its identifier"},
      {"another process's identifier", rightful, true, "refused a listener for " + rightful},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // Builds a fresh client that has only a message stream and the case's identifier, and reports
    // whether ConnectListener answered kVelmServerErrListenerRefused.
    const auto claim = [&] {
      CoreRef<CBaseServerAPI> claimer = CoreRef<CBaseServerAPI>::Adopt(new CBaseServerAPI());
      const CFRef<CFStringRef> id =
          CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, c.id.c_str(), kCFStringEncodingUTF8));
      claimer->SetConnectionID(id.get());
      claimer->SetMsgStream(StreamTo(port).get());
      return claimer->ConnectListener() == kVelmServerErrListenerRefused;
    };
    if (c.fromAnotherProcess) {
      // The descriptor of the rightful client's command socket, which the other process closes
      // before claiming.
      const int inherited = ServerSocket::SocketOf(client->GetCmdStream())->GetDescriptor();
      VelmTest::ReportingChild other(
          [&] {
            ::close(inherited);  // the child holds none of the rightful client's sockets
            return claim();
          },
          false);
      EXPECT_TRUE(other.Succeeded());
    } else {
      EXPECT_TRUE(claim());
    }
    // The server's log line may come after the client has its answer, so the test polls for it and
    // prints the whole log on failure.
    EXPECT_TRUE(ServerTest::WaitUntil([&] { return log.All().find(c.reason) != std::string::npos; })) << log.All();
    CBaseConnection* connection = server->GetServer()->GetConnectionByID(client->GetConnectionID());
    ASSERT_NE(connection, nullptr);
    // After each refused claim, the rightful connection still has no broadcast listener.
    EXPECT_FALSE(connection->GetBroadcastConn());
  }
}

// Connect answers a listener the server did not attach with that error, and holds no streams.
TEST(CBaseServerAPI, AListenerNotAttachedFailsTheConnect) {
  __VelmSocket* listener = VelmSocketCreate();
  VelmSocketSetAddressLoopback(listener, 0);
  ASSERT_EQ(VelmSocketListen(listener, 0, 2), 0);
  // A server that hands out an identifier and refuses the claim.
  std::thread peer([&] {
    // The first answer accepts the command connection and hands out an identifier; the second
    // answers the listener claim with -6970, for which Connect is expected to return
    // kVelmServerErrListenerRefused.
    const char* answers[] = {
        "<dict><key>result</key><integer>0</integer><key>connection-id</key><string>connection-id-0</string></dict>",
        "<dict><key>result</key><integer>-6970</integer></dict>"};
    // The accepted streams are kept until the thread ends so the connections stay open while the
    // client reads its answers.
    std::vector<CoreRef<CBaseStream>> streams;
    for (const char* answer : answers) {
      __VelmSocket* accepted = nullptr;
      // On an accept or read failure the thread returns early, so join below still finishes.
      if (VelmSocketAccept(listener, &accepted) != 0) return;
      streams.push_back(CoreRef<CBaseStream>::Adopt(VelmStreamCreateForSocket(accepted)));
      VelmSocketRelease(accepted);
      CoreRef<CHTTPMessage> request = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
      if (request->Read(streams.back().get()) != 0) return;
      // The answer is wrapped in an XML property list and sent as an HTTP 200 whose Content-Length
      // matches the body exactly.
      const std::string body = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">") +
                               answer + "</plist>";
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
      VelmStreamWriteString(streams.back().get(), CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(
                                                      nullptr, reply.c_str(), kCFStringEncodingUTF8)).get());
    }
  });
  CoreRef<CBaseServerAPI> client = CoreRef<CBaseServerAPI>::Adopt(new CBaseServerAPI());
  client->SetCmdStream(StreamTo(VelmSocketGetPort(listener)).get());
  client->SetMsgStream(StreamTo(VelmSocketGetPort(listener)).get());
  EXPECT_EQ(client->Connect(0), kVelmServerErrListenerRefused);
  EXPECT_EQ(client->GetCmdStream(), nullptr);
  EXPECT_EQ(client->GetMsgStream(), nullptr);
  // The join comes after Connect, because the peer's second accept waits for the client's message
  // connection.
  peer.join();
  VelmSocketRelease(listener);
}

// A peer that answers the handshake with something other than a response record.
TEST(CBaseServerAPI, RepliesWithoutAResponseRecordFail) {
  // A body that is not a property list and an empty body both give -1; a reply without an HTTP
  // status line gives 1026.
  struct Case {
    const char* reply;
    int status;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", -1},
      {"HTTP/1.1 200 OK\r\n\r\n", -1},
      {"garbage\r\n\r\n", 1026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    __VelmSocket* listener = VelmSocketCreate();
    VelmSocketSetAddressLoopback(listener, 0);
    ASSERT_EQ(VelmSocketListen(listener, 0, 1), 0);
    std::thread peer([&] {
      __VelmSocket* accepted = nullptr;
      if (VelmSocketAccept(listener, &accepted) != 0) return;
      CoreRef<CBaseStream> stream = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForSocket(accepted));
      VelmSocketRelease(accepted);
      CoreRef<CHTTPMessage> request = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
      // The reply is written only after a whole request has been read, so the client's handshake
      // request is always consumed first.
      if (request->Read(stream.get()) == 0) VelmStreamWriteString(stream.get(), CFRef<CFStringRef>::Adopt(
          CFStringCreateWithCString(nullptr, c.reply, kCFStringEncodingUTF8)).get());
    });
    CoreRef<CBaseServerAPI> client = CoreRef<CBaseServerAPI>::Adopt(new CBaseServerAPI());
    client->SetCmdStream(StreamTo(VelmSocketGetPort(listener)).get());
    EXPECT_EQ(client->Connect(0), c.status);
    EXPECT_EQ(client->GetCmdStream(), nullptr);
    peer.join();
    VelmSocketRelease(listener);
  }
}

}  // namespace
}  // namespace c_base_server_api_tests
