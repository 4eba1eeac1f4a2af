// What one message makes the local server hold, its head's parameters and the fields made
// from its body as well as its bytes, comes out of its peer user's share of the body budget;
// a message beyond it is answered with 503; an allocation failure ends its client alone.
#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "VelmCore/CBaseResponse.h"
#include "VelmCore/HTTPMessage.h"
#include "VelmCore/VelmHttpMessage.h"
#include "VelmCore/VelmServer.h"
#include "VelmCore/VelmStream.h"
#include "LogCapture.h"
#include "Server/Server.h"
#include "Server/ServerMgr.h"
#include "ServerTestSupport.h"

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& condition) {
  for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

std::string Repeated(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The parameters of the attack: as many as a start line holds.
std::string ParameterLadenQuery(size_t count) { return Repeated("a=1&", count - 1) + "a=1"; }

// A client of the server: raw text out, messages in. Reads wait up to 60 s: the server does
// much with each message here, on a machine that may be busy.
struct Client {
  explicit Client(UInt16 port) : stream(ServerTest::StreamTo(port, 60)) { opened = VelmStreamOpen(stream.get()) == 0; }
  bool Send(const std::string& text) {
    return VelmStreamWrite(stream.get(), text.data(), static_cast<SInt64>(text.size())) == 0;
  }
  // The next response, or null when the server ended the client first.
  CoreRef<CHTTPMessage> Answer() {
    CoreRef<CHTTPMessage> reply = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
    return reply->Read(stream.get()) == 0 ? reply : CoreRef<CHTTPMessage>();
  }
  // Sends a request and reads its answer's status code; 0 when none came.
  int Ask(const std::string& request) {
    if (!Send(request)) return 0;
    CoreRef<CHTTPMessage> reply = Answer();
    return reply ? static_cast<int>(reply->GetResponseCode()) : 0;
  }
  CoreRef<CBaseStream> stream;
  bool opened = false;
};

const std::string kStatus = "GET /status HTTP/1.1\r\n\r\n";

std::string XmlRequest(const std::string& path, const std::string& body) {
  return "GET /" + path + " HTTP/1.1\r\nContent-Type: text/xml; charset=UTF8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What the handler saw.
struct Seen {
  std::atomic<int> requests{0};
  std::atomic<int> withFields{0};
};

CFStringRef PathOf(__VelmHttpMessage* request) {
  CFStringRef path = VelmHttpMessageGetUri(request);
  return path != nullptr ? path : CFSTR("");
}

int OnRequest(__VelmServerConnection*, __VelmHttpMessage* request, void* context) {
  auto* seen = static_cast<Seen*>(context);
  if (CFEqual(PathOf(request), CFSTR("fail-handling"))) throw std::bad_alloc();
  ++seen->requests;
  seen->withFields += VelmHttpMessageGetContent(request) != nullptr;
  __VelmHttpMessage* response = VelmHttpMessageCreateResponse();
  VelmHttpMessageSetContentString(response, CFSTR("path"), PathOf(request));
  VelmHttpMessageSendResponse(request, response);
  VelmHttpMessageRelease(response);
  return 0;
}

int OnCreate(__VelmServerConnection* connection, __VelmHttpMessage*, void* context) {
  VelmServerConnectionCallbacks callbacks{nullptr, &OnRequest, nullptr};
  VelmServerConnectionSetCallbacks(connection, &callbacks, context);
  return 0;
}

class ServerMessageBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(port, 0); }
  CServer* Impl() const { return listening.server->GetServer(); }

  // A client whose first request has been answered: a connection.
  std::unique_ptr<Client> Connected() {
    auto client = std::make_unique<Client>(port);
    EXPECT_TRUE(client->opened);
    EXPECT_EQ(client->Ask(kStatus), 200);
    return client;
  }

  // The client gets a 503 with the result 1002, then its end.
  static void ExpectRefused(Client& client) {
    CoreRef<CHTTPMessage> reply = client.Answer();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetResponseCode(), 503);
    ASSERT_NE(reply->GetBaseResponse(), nullptr);
    EXPECT_EQ(reply->GetBaseResponse()->GetResult(), kVelmErrOutOfMemory);
    EXPECT_FALSE(client.Answer());
  }

  Seen seen;
  ServerTest::ListeningServer listening{&OnCreate, &seen};
  const UInt16 port = listening.port;
};

// The attack at full size: a start line of as many parameters as it holds, on a connection
// and as a first request.
TEST_F(ServerMessageBudgetTest, StartLinesWithTooManyParametersAreAnsweredWith503) {
  LogCapture log;
  std::unique_ptr<Client> bystander = Connected();
  const std::string request =
      "GET /p?" + ParameterLadenQuery(262000) + " HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody";
  ASSERT_LT(request.find("\r\n"), CBaseStream::kMaxLineLength);
  for (bool connected : {true, false}) {
    SCOPED_TRACE(connected);
    std::unique_ptr<Client> attacker = connected ? Connected() : std::make_unique<Client>(port);
    ASSERT_TRUE(attacker->Send(request));
    ExpectRefused(*attacker);
    // Others are served meanwhile.
    EXPECT_EQ(bystander->Ask(kStatus), 200);
  }
  EXPECT_EQ(seen.requests, 4);  // the status requests alone
  EXPECT_EQ(Impl()->GetBodyBytesInUse(), 0u);
  const std::string logged = log.All();
  const size_t first = logged.find("refusing requests: more than 1024 parameters");
  EXPECT_NE(first, std::string::npos) << logged;
  EXPECT_EQ(logged.find("refusing requests", first + 1), std::string::npos) << logged;
}

// The attack scaled down: long start lines held open by a client that never ends its head
// take their room in the share; the one beyond it is answered with 503, and a short request
// still passes.
TEST_F(ServerMessageBudgetTest, StartLinesHeldOpenAreChargedToTheUsersShare) {
  const std::string startLine =
      "GET /p?" + ParameterLadenQuery(CHTTPMessage::kMaxParameters - 1) + "&v=" + std::string(128 << 10, 'v') +
      " HTTP/1.1\r\n";
  const UInt64 charge = CHTTPMessage::kHeadBytesPerLineByte * (startLine.size() - 2) +
                        CHTTPMessage::kParameterBytes * CHTTPMessage::kMaxParameters - CHTTPMessage::kFreeHeadBytes;
  constexpr int kFitting = 3;
  Impl()->SetMaxBodyBytes(2 * (kFitting * charge + charge / 2));
  Impl()->SetMessageTimeLimit(120);  // the heads stay unfinished until the test ends them
  std::vector<std::unique_ptr<Client>> holders;
  for (int i = 1; i <= kFitting; ++i) {
    holders.push_back(Connected());
    ASSERT_TRUE(holders.back()->Send(startLine + "X-Slow: 1\r\n"));
    ASSERT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == i * charge; })) << i;
  }
  std::unique_ptr<Client> over = Connected();
  ASSERT_TRUE(over->Send(startLine + "\r\n"));
  ExpectRefused(*over);
  EXPECT_EQ(Impl()->GetBodyBytesInUse(), kFitting * charge);
  std::unique_ptr<Client> other = Connected();
  EXPECT_EQ(other->Ask(kStatus), 200);
  // A head ended is handled, and its room goes back.
  ASSERT_TRUE(holders[0]->Send("\r\n"));
  CoreRef<CHTTPMessage> reply = holders[0]->Answer();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->GetResponseCode(), 200);
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == (kFitting - 1) * charge; }));
  holders.clear();
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
}

// A body of empty dictionaries makes some fifty times its size in fields: beyond the share's
// room it is answered with 503 before any handler sees it, on a connection and as a first
// request; a body whose fields fit reaches the handler with them.
TEST_F(ServerMessageBudgetTest, BodiesWhoseFieldsDoNotFitAreAnsweredWith503) {
  Impl()->SetMaxBodyBytes(8 << 20);
  LogCapture log;
  const std::string dicts = "<dict><key>list</key><array>" + Repeated("<dict/>", 40000) + "</array></dict>";
  for (bool connected : {true, false}) {
    SCOPED_TRACE(connected);
    std::unique_ptr<Client> client = connected ? Connected() : std::make_unique<Client>(port);
    const int before = seen.requests;
    ASSERT_TRUE(client->Send(XmlRequest("dicts", dicts)));
    ExpectRefused(*client);
    EXPECT_EQ(seen.requests, before);
  }
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
  const std::string logged = log.All();
  EXPECT_NE(logged.find("refusing bodies: no room in the body budget for the fields of " +
                        std::to_string(dicts.size()) + " bytes"),
            std::string::npos)
      << logged;
  // Fields that fit.
  std::unique_ptr<Client> client = Connected();
  const int withFields = seen.withFields;
  EXPECT_EQ(client->Ask(XmlRequest("small", "<dict><key>a</key><string>b</string></dict>")), 200);
  EXPECT_EQ(seen.withFields, withFields + 1);
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
}

// An allocation failure while a client's message is read or handled ends that client, with
// no answer, and the server serves the others.
TEST_F(ServerMessageBudgetTest, AnAllocationFailureEndsItsClientAlone) {
  CHTTPMessage::SetReadProbeForTesting([](const CHTTPMessage& message) {
    if (message.GetUri() != nullptr && CFEqual(message.GetUri(), CFSTR("fail-reading"))) throw std::bad_alloc();
  });
  struct ProbeRemover {
    ~ProbeRemover() { CHTTPMessage::SetReadProbeForTesting(nullptr); }
  } remover;
  LogCapture log;
  std::unique_ptr<Client> bystander = Connected();
  for (const char* path : {"fail-reading", "fail-handling"}) {
    for (bool connected : {true, false}) {
      SCOPED_TRACE(std::string(path) + (connected ? " on a connection" : " as a first request"));
      std::unique_ptr<Client> client = connected ? Connected() : std::make_unique<Client>(port);
      ASSERT_TRUE(client->Send("GET /" + std::string(path) + " HTTP/1.1\r\n\r\n"));
      EXPECT_FALSE(client->Answer());
      EXPECT_EQ(bystander->Ask(kStatus), 200);
    }
  }
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetConnectionCount() == 1 && Impl()->GetWaitingCount() == 0; }));
  EXPECT_NE(log.All().find("out of memory while reading or handling its message"), std::string::npos) << log.All();
}

}  // namespace
