// What one message makes the local server hold, its head's parameters and the fields made
// from its body as well as its bytes, comes out of its peer user's share of the body budget;
// a message beyond it is answered with 503; an allocation failure ends its client alone.
#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "VelmCore/CBaseResponse.h"
#include "VelmCore/CBasePeerLines.h"
#include "VelmCore/CBaseServer.h"
#include "VelmCore/HTTPMessage.h"
#include "VelmCore/VelmHttpMessage.h"
#include "VelmCore/VelmServer.h"
#include "VelmCore/VelmStream.h"
#include "HostilePropertyLists.h"
#include "LogCapture.h"
#include "Server/Server.h"
#include "Server/ServerMgr.h"
#include "ServerTestSupport.h"
#include "TestProbeSupport.h"

extern "C" {
// The sanitizers' allocator figure (its header is not installed with GCC); null without one.
size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
}

namespace server_message_budget_tests {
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

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// How many events of a kind the log says: each line holding line (the first of a period)
// counts one, each count line ("CBaseServer <verb> <n> more <noun>: <reason>") its n.
long Said(const std::string& log, const std::string& line, const std::string& reason) {
  long said = static_cast<long>(Occurrences(log, line));
  for (size_t at = log.find(": " + reason); at != std::string::npos; at = log.find(": " + reason, at + 1)) {
    const size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    const size_t verb = log.find("CBaseServer ", start);
    long count = 0;
    if (verb < at && std::sscanf(log.c_str() + verb, "CBaseServer %*s %ld more", &count) == 1) said += count;
  }
  return said;
}

// The parameters of the attack: as many as a start line holds.
std::string ParameterLadenQuery(size_t count) { return Repeated("a=1&", count - 1) + "a=1"; }

// A client of the server: raw text out, messages in; reads give up after the given seconds.
struct Client {
  explicit Client(UInt16 port, int seconds = ServerTest::kAnswerSeconds) : stream(ServerTest::StreamTo(port, seconds)) {
    opened = VelmStreamOpen(stream.get()) == 0;
  }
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

// What the handler saw, and the document it answers "document" with.
struct Seen {
  std::atomic<int> requests{0};
  std::atomic<int> withFields{0};
  CFRef<CFDataRef> document;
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
  if (CFEqual(PathOf(request), CFSTR("document")) && seen->document)
    VelmHttpMessageSetContentBinary(response, seen->document.get());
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
  std::unique_ptr<Client> Connected(int seconds = ServerTest::kAnswerSeconds) {
    auto client = std::make_unique<Client>(port, seconds);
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

// The heap the process holds now: the sanitizers' allocator figure, or glibc's.
int64_t HeapInUse() {
  if (__sanitizer_get_current_allocated_bytes != nullptr)
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// The attacks of the memory figures at a small size, each message held open on a client of
// its own by one user: a head of one parameter made of "=", a start line of one-letter words,
// and bodies held before their last byte. While they are held, each is charged what its head
// (beyond the free head bytes) and its announced body take, and the server's heap holds no
// more than the charges and, for each client, its free head bytes and its connection's own
// objects; another client is served meanwhile, each is answered once it ends, and the share
// is whole again afterwards.
TEST_F(ServerMessageBudgetTest, HeldMessagesAreChargedAndAnsweredOnceTheyEnd) {
  struct Case {
    const char* name;
    std::string startLine;
    std::string rest;  // after the start line, held
    UInt64 parameters;
    UInt64 body;
    std::string ending;
    int clients;
  };
  const std::string body = "<array>" + Repeated("<dict/>", 20000) + "</array> ";
  const std::string bodyHead = "Content-Type: text/xml; charset=UTF8\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\n\r\n";
  const Case cases[] = {
      {"equals", "GET /p?a=" + std::string(64 << 10, '=') + " HTTP/1.1", "X-Slow: 1\r\n", 1, 0, "\r\n", 4},
      {"words", "GET /p" + Repeated(" a", 32 << 10) + " HTTP/1.1", "X-Slow: 1\r\n", 0, 0, "\r\n", 4},
      {"held bodies", "GET /fields HTTP/1.1", bodyHead + body.substr(0, body.size() - 1), 0, body.size(), " ", 3},
  };
  Impl()->SetMessageTimeLimit(120);  // the messages stay unfinished until the test ends them
  std::unique_ptr<Client> bystander = Connected();
  constexpr int64_t kPerClient = int64_t{192} << 10;  // a connection's own objects, with room
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UInt64 head = CHTTPMessage::kHeadBytesPerLineByte * c.startLine.size() + CHTTPMessage::kParameterBytes * c.parameters;
    const UInt64 charge = (head > CHTTPMessage::kFreeHeadBytes ? head - CHTTPMessage::kFreeHeadBytes : 0) + c.body;
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < c.clients; ++i) held.push_back(Connected());
    const int64_t before = HeapInUse();
    for (auto& client : held) ASSERT_TRUE(client->Send(c.startLine + "\r\n" + c.rest));
    EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == c.clients * charge; }))
        << Impl()->GetBodyBytesInUse() << " for " << c.clients << " x " << charge;
    const int64_t grown = HeapInUse() - before;
    EXPECT_LE(grown, static_cast<int64_t>(c.clients * (charge + CHTTPMessage::kFreeHeadBytes)) + c.clients * kPerClient)
        << "charged " << Impl()->GetBodyBytesInUse();
    EXPECT_EQ(bystander->Ask(kStatus), 200);
    for (auto& client : held) {
      ASSERT_TRUE(client->Send(c.ending));
      CoreRef<CHTTPMessage> reply = client->Answer();
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->GetResponseCode(), 200);
    }
    held.clear();
    EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
  }
}

// Answers that wait for their readers: what writing each makes (the block written) is held
// from its user's share until its reader has taken it. An answer beyond the share's room is
// not written: its client is answered with 503 and closed, and the others are served; the
// share is whole again once the answers are read.
TEST_F(ServerMessageBudgetTest, AnswersWaitingForTheirReadersAreChargedToTheUsersShare) {
  // A document of 12 MiB, answered as it is: far more than the socket buffers take unread.
  const std::vector<UInt8> bytes(12 << 20, 0x5A);
  seen.document.reset(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
  Impl()->SetMessageTimeLimit(120);  // the readers take their answers when the test says
  LogCapture log;
  const std::string ask = "GET /document HTTP/1.1\r\n\r\n";
  // What one answer holds while it waits.
  std::unique_ptr<Client> first = Connected();
  ASSERT_TRUE(first->Send(ask));
  ASSERT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() > 0; }));
  const UInt64 charge = Impl()->GetBodyBytesInUse();
  CoreRef<CHTTPMessage> answer = first->Answer();
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->GetResponseCode(), 200);
  const UInt64 body = static_cast<UInt64>(CFDataGetLength(answer->GetRawContent()));
  EXPECT_EQ(body, bytes.size());
  // The block written (the head and the body), beyond the free bytes.
  EXPECT_GE(charge, body - CHTTPMessage::kFreeAnswerBytes);
  EXPECT_LE(charge, body + 1024 - CHTTPMessage::kFreeAnswerBytes);
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));

  // A share of two answers and a half.
  Impl()->SetMaxBodyBytes(2 * (2 * charge + charge / 2));
  std::vector<std::unique_ptr<Client>> readers;
  for (int i = 1; i <= 2; ++i) {
    readers.push_back(Connected());
    ASSERT_TRUE(readers.back()->Send(ask));
    ASSERT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == i * charge; })) << i;
  }
  std::unique_ptr<Client> over = Connected();
  ASSERT_TRUE(over->Send(ask));
  ExpectRefused(*over);
  EXPECT_EQ(Impl()->GetBodyBytesInUse(), 2 * charge);
  // Short answers still pass meanwhile.
  std::unique_ptr<Client> other = Connected();
  EXPECT_EQ(other->Ask(kStatus), 200);
  for (auto& reader : readers) {
    CoreRef<CHTTPMessage> reply = reader->Answer();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetResponseCode(), 200);
    EXPECT_EQ(static_cast<UInt64>(CFDataGetLength(reply->GetRawContent())), body);
  }
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
  EXPECT_NE(log.All().find("CBaseServer refusing answers: no room in the body budget"), std::string::npos) << log.All();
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
  const TestProbeSupport::ProbeSet probe([](TestProbe::Step step, CFStringRef name) {
    const std::string path = TestProbeSupport::NameText(name);
    if ((step == TestProbe::Step::kStartLine && path == "fail-reading") ||
        (step == TestProbe::Step::kFields && path == "fail-fields"))
      throw std::bad_alloc();
  });
  LogCapture log;
  std::unique_ptr<Client> bystander = Connected();
  const std::string fields = "<dict><key>a</key><string>b</string></dict>";
  const std::string requests[] = {"GET /fail-reading HTTP/1.1\r\n\r\n", "GET /fail-handling HTTP/1.1\r\n\r\n",
                                  XmlRequest("fail-fields", fields)};
  const int handled = seen.requests;
  for (const std::string& request : requests) {
    for (bool connected : {true, false}) {
      SCOPED_TRACE(request.substr(0, request.find(' ', 4)) + (connected ? " on a connection" : " as a first request"));
      std::unique_ptr<Client> client = connected ? Connected() : std::make_unique<Client>(port);
      ASSERT_TRUE(client->Send(request));
      EXPECT_FALSE(client->Answer());
      EXPECT_EQ(bystander->Ask(kStatus), 200);
    }
  }
  // No handler saw a request whose fields could not be made, nor of course one not read.
  EXPECT_EQ(seen.requests, handled + 9);  // the status requests of three connections and six of the bystander
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetConnectionCount() == 1 && Impl()->GetWaitingCount() == 0; }));
  // Each client ended is said, whether its message was being read, made or handled: the
  // first at once, the others counted by the end.
  EXPECT_EQ(Occurrences(log.All(), "out of memory while reading or handling its message"), 1u) << log.All();
  EXPECT_EQ(Impl()->Shutdown(), 0);
  EXPECT_EQ(Said(log.All(), "out of memory while reading or handling its message",
                 "out of memory while reading or handling their messages"),
            6)
      << log.All();
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
}

// A flood of each kind of refused request, and of clients ended by an allocation failure:
// each kind writes its first line, and the rest are counted and said by the end.
TEST_F(ServerMessageBudgetTest, AFloodOfRefusalsAndFailuresWritesFewLinesThatCountEveryOne) {
  Impl()->SetMaxBodyBytes(1 << 20);  // a share of 512 KiB
  const std::string document(3 << 19, 'd');
  seen.document = CFRef<CFDataRef>::Adopt(CFDataCreate(
      nullptr, reinterpret_cast<const UInt8*>(document.data()), static_cast<CFIndex>(document.size())));
  struct Case {
    const char* name;
    std::string request;
    bool refused;        // answered 503; else ended unanswered
    const char* line;    // the first line of the kind
    const char* reason;  // the count line's
  };
  const Case cases[] = {
      {"parameters", "GET /p?" + ParameterLadenQuery(1025) + " HTTP/1.1\r\n\r\n", true,
       "CBaseServer refusing requests: more than 1024 parameters", "more parameters than a request may have"},
      {"head", "GET /" + std::string(200 << 10, 'h') + " HTTP/1.1\r\n\r\n", true,
       "CBaseServer refusing requests: no room in the body budget for their start lines",
       "no room in the body budget for their start lines"},
      {"body", "GET /upload HTTP/1.1\r\nContent-Length: 2097152\r\n\r\n", true,
       "CBaseServer refusing bodies: no room in the body budget for 2097152 bytes",
       "no room in the body budget for their bodies"},
      {"fields", XmlRequest("dicts", "<dict><key>list</key><array>" + Repeated("<dict/>", 40000) + "</array></dict>"),
       true, "CBaseServer refusing bodies: no room in the body budget for the fields of",
       "no room in the body budget for the fields of their bodies"},
      {"answer", "GET /document HTTP/1.1\r\n\r\n", true,
       "CBaseServer refusing answers: no room in the body budget while they are written",
       "no room in the body budget while their answers are written"},
      {"out of memory", "GET /fail-handling HTTP/1.1\r\n\r\n", false,
       "out of memory while reading or handling its message", "out of memory while reading or handling their messages"},
  };
  constexpr long kEach = 5;
  LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  // How long each kind's events took: a first line is said again once a period has passed
  // since the kind's last line, so a kind says one per period its events span at most.
  std::vector<std::chrono::steady_clock::duration> spans;
  for (const Case& c : cases) {
    const auto kindStart = std::chrono::steady_clock::now();
    for (long i = 0; i < kEach; ++i) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(i));
      Client client(port);
      ASSERT_TRUE(client.opened);
      ASSERT_TRUE(client.Send(c.request));
      if (c.refused)
        ExpectRefused(client);
      else
        EXPECT_FALSE(client.Answer());
      // The next one finds the budget as this one found it (else a body may be refused for
      // what the last one still held, not for its fields).
      ASSERT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
    }
    spans.push_back(std::chrono::steady_clock::now() - kindStart);
  }
  EXPECT_EQ(Impl()->Shutdown(), 0);
  const std::string all = log.All();
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const auto firstLines = 1 + static_cast<size_t>(spans[k] / CBasePeerLines::kPeriod);
    EXPECT_GE(Occurrences(all, c.line), 1u) << c.name << "\n" << all;
    EXPECT_LE(Occurrences(all, c.line), firstLines) << c.name << "\n" << all;
    EXPECT_EQ(Said(all, c.line, c.reason), kEach) << c.name << "\n" << all;
  }
  // Each kind: its first line (with a failure's trail line), a count line a period, and the
  // count at the end.
  const auto periods = static_cast<size_t>((std::chrono::steady_clock::now() - start) / std::chrono::seconds(10));
  EXPECT_LE(log.Lines().size(), std::size(cases) * (3 + periods)) << all;
}

// An allocation failure of the accept loop, of a client's admission or of a round of the
// socket tables ends at most the client it was for, is logged, and the server goes on.
TEST_F(ServerMessageBudgetTest, AllocationFailuresOfTheAcceptLoopAndTheResolverEndOneClientAtMost) {
  struct Case {
    TestProbe::Step step;
    bool diagnostics;  // without them every client waits for a round of the socket tables
    bool answered;     // the client is served all the same (the loop tries again)
    const char* logged;
  };
  const Case cases[] = {
      {TestProbe::Step::kAccept, true, true, "CBaseServer::Listen out of memory; retrying with a back-off"},
      {TestProbe::Step::kAdmit, true, false, "CBaseServer ended a client: out of memory"},
      {TestProbe::Step::kResolve, false, false, "CBaseServer ended a client: out of memory"},
  };
  std::unique_ptr<Client> bystander = Connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    const ServerTest::UseDiagnostics use(c.diagnostics);
    LogCapture log;
    const TestProbeSupport::FailingStep failing(c.step, "");
    Client client(port);
    ASSERT_TRUE(client.opened);
    EXPECT_EQ(client.Ask(kStatus), c.answered ? 200 : 0);
    EXPECT_EQ(TestProbeSupport::FailingStep::Left(), 0);  // the failure happened
    // Said at once, or counted when another was said within the period (by its end).
    EXPECT_TRUE(WaitFor([&] {
      return log.All().find(c.logged) != std::string::npos ||
             Said(log.All(), c.logged, "out of memory while reading or handling their messages") > 0;
    })) << log.All();
    EXPECT_EQ(bystander->Ask(kStatus), 200);
    std::unique_ptr<Client> next = Connected();
  }
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetConnectionCount() == 1 && Impl()->GetWaitingCount() == 0; }));
}

// The time limit of a first request is its bytes': one that arrived in time is answered
// however long its fields then take to make (a busy machine), and handled once.
TEST_F(ServerMessageBudgetTest, AFirstRequestWhoseBytesArrivedInTimeIsAnswered) {
  constexpr double kLimit = 1;
  Impl()->SetFirstRequestTimeLimit(kLimit);
  const TestProbeSupport::ProbeSet probe([](TestProbe::Step step, CFStringRef name) {
    if (step == TestProbe::Step::kRequestRead && TestProbeSupport::NameText(name) == "slow")
      std::this_thread::sleep_for(std::chrono::duration<double>(2 * kLimit));
  });
  LogCapture log;
  Client client(port);
  ASSERT_TRUE(client.opened);
  const int before = seen.requests;
  EXPECT_EQ(client.Ask(XmlRequest("slow", "<dict><key>a</key><string>b</string></dict>")), 200);
  EXPECT_EQ(seen.requests, before + 1);
  EXPECT_EQ(seen.withFields, 1);
  EXPECT_EQ(log.All().find("CBaseServer closed"), std::string::npos) << log.All();
}

// Realistic bodies of one user at once, each of whose fields fit the share alone but not two
// at a time: their fields are made one at a time, so that they do not all fail together
// each holding part of the share. The first is served; every one is answered.
TEST_F(ServerMessageBudgetTest, BodiesOfOneUserAtOnceAreNotAllRefused) {
  constexpr int kBodies = 3;
  const std::string body = "<dict><key>list</key><array>" + Repeated("<string>abcdefgh</string>", 20000) + "</array></dict>";
  const std::string request = XmlRequest("list", body);
  // What one such request holds while it is handled.
  UInt64 cost = 0;
  {
    auto budget = std::make_shared<CHTTPBodyBudget>(UInt64{1} << 32);
    CFRef<CFDataRef> bytes = CFRef<CFDataRef>::Adopt(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(request.data()), static_cast<CFIndex>(request.size())));
    CoreRef<CBaseStream> stream = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForData(bytes.get()));
    ASSERT_EQ(VelmStreamOpen(stream.get()), 0);
    CoreRef<CHTTPMessage> message = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
    message->SetBodyBudget(budget);
    ASSERT_EQ(message->Read(stream.get()), 0);
    ASSERT_NE(message->GetResponse(), nullptr);
    cost = budget->GetInUse();
  }
  const UInt64 fields = cost - body.size();
  ASSERT_GT(fields, body.size());
  // The share holds every body and one request's fields, not two requests' fields.
  const UInt64 share = kBodies * body.size() + fields + fields / 2;
  Impl()->SetMaxBodyBytes(2 * share);
  // Every body is in before any fields are made.
  static std::atomic<int> arrived{0};
  arrived = 0;
  const TestProbeSupport::ProbeSet probe([](TestProbe::Step step, CFStringRef) {
    if (step != TestProbe::Step::kRequestRead) return;
    ++arrived;
    for (auto end = std::chrono::steady_clock::now() + 10s; arrived < kBodies && std::chrono::steady_clock::now() < end;)
      std::this_thread::sleep_for(5ms);
  });
  // The fields are made one request at a time, each taking seconds of the server's processor
  // time: minutes apart on a busy machine, where the server's threads get a sliver of a core.
  constexpr int kFieldsSeconds = 300;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kBodies; ++i) clients.push_back(Connected(kFieldsSeconds));
  for (auto& client : clients) ASSERT_TRUE(client->Send(request));
  int served = 0, refused = 0;
  for (auto& client : clients) {
    CoreRef<CHTTPMessage> reply = client->Answer();
    ASSERT_TRUE(reply);
    served += reply->GetResponseCode() == 200;
    refused += reply->GetResponseCode() == 503;
  }
  EXPECT_GE(served, 1);
  EXPECT_EQ(served + refused, kBodies);
  EXPECT_EQ(seen.withFields, served);
  clients.clear();
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
}

// Bodies of binary lists whose dictionary reuses long keys (one key object for every entry,
// or two of one text alternating) cost work linear in their length: their fields are made,
// and another request of the same user is answered meanwhile.
TEST_F(ServerMessageBudgetTest, BodiesThatReuseLongKeysHaveFieldsAndTheUsersOtherRequestsAnswered) {
  const struct {
    const char* name;
    uint32_t keyObjects;
    uint32_t keyLength;
  } shapes[] = {{"one key object used by every entry", 1, 64000}, {"two key objects of equal text alternating", 2, 32000}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string body = VelmTest::ReusedKeyList(32000, shape.keyObjects, shape.keyLength);
    std::unique_ptr<Client> sender = Connected();
    std::unique_ptr<Client> other = Connected();
    const int withFields = seen.withFields;
    ASSERT_TRUE(sender->Send(XmlRequest("keys", body)));
    EXPECT_EQ(other->Ask(kStatus), 200);
    CoreRef<CHTTPMessage> reply = sender->Answer();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetResponseCode(), 200);
    EXPECT_EQ(seen.withFields, withFields + 1);
  }
  EXPECT_TRUE(WaitFor([&] { return Impl()->GetBodyBytesInUse() == 0; }));
}

}  // namespace
}  // namespace server_message_budget_tests
