#include "CBaseServer.h"

#include <poll.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iterator>
#include <new>
#include <thread>

#include "CBaseMemoryTrim.h"
#include "CBaseResponse.h"
#include "Base/CBaseLogMgr.h"
#include "Base/CBaseStreamSocket.h"
#include "Base/ServerSocket.h"
#include "Base/CBaseThreadPool.h"
#include "Base/StMutexLocker.h"
#include "Base/TestProbe.h"
#include "LinuxProcessLimits.h"
#include "LinuxSubordinateUsers.h"
#include "VelmLog.h"
#include "VelmSocket.h"
#include "VelmThread.h"
#include "VelmThreadPool.h"

namespace {

using Clock = std::chrono::steady_clock;

// The listening queue's length. While it is full the kernel drops every client's SYN, and the
// client sends it again a second later. One user's threads that connect and close at once
// fill any queue faster than accept loops can accept and close: a short queue costs a few
// clients that second, a long one costs every client a wait behind the whole queue.
constexpr int kListenBacklog = 30;
constexpr unsigned kShutdownPollMs = 250;  // a quarter of a second
constexpr int kFirstBackOffMs = 5;
constexpr int kLongestBackOffMs = 100;
// The longest wait of an accept loop that does not poll the listening socket.
constexpr int kParkedPollMs = 1000;
// Clients accepted in one go before the loop looks at its waiting clients again.
constexpr int kAcceptsPerWake = 64;
constexpr UInt64 kMaxBodyBytes = UInt64{256} << 20;
// The peer user of a client whose user could not be learnt.
constexpr long long kUnknownUser = -1;
// Such clients share one small bucket: this part of the connection limit and of the body
// budget (every known user's share is half of them).
constexpr CFIndex kUnknownUserPart = 16;
// The last sixteenth of the connection limit is kept for users holding fewer than this many
// connections: a user at its share, or two, leave room for the others.
constexpr CFIndex kReservePart = 16;
constexpr CFIndex kFewConnections = 4;
// Rounds of reading the socket tables for the users of waiting clients: after a round, the
// next waits this many times as long as it took, at least the shortest pause and at most the
// longest, so that one user's connects cannot keep the tables read (at most half the time of
// one pool thread, 20 rounds a second).
constexpr int kResolvePauseFactor = 1;
constexpr int kShortestResolvePauseMs = 50;
constexpr int kLongestResolvePauseMs = 1000;
// Descriptors and threads the process keeps beyond what its clients may take: the server's
// own (the accept loop, rounds of the socket tables, claims' searches, the broadcaster) and
// the embedding program's.
constexpr size_t kDescriptorReserve = 16;
constexpr size_t kThreadReserve = 16;
// The limits are read again when a client comes this long after the last reading, and a
// change of the connection limit they set is said at most once a period.
constexpr auto kLimitsReadPeriod = std::chrono::seconds(1);
constexpr auto kLimitLinePeriod = std::chrono::seconds(10);
// Clients whose user is not known yet are as many as the connection limit at most: beyond
// it the accept loop leaves clients in the listening socket's queue until a round of the
// socket tables has placed (or refused) those it holds.
// The HTTP status of a request refused for want of room in the body budget.
constexpr SInt32 kStatusServiceUnavailable = 503;
// A refused body is read and dropped in pieces of this many bytes.
constexpr UInt64 kDrainPieceSize = UInt64{64} << 10;

// The clients ended by an allocation failure, once a period: a server's among its own peer
// lines; listeners' (which know no server) across the process, immortal, as a listener's
// delivery job may end after its server.
constexpr char kEndedOutOfMemory[] = "out of memory while reading or handling their messages";
CBasePeerLines& OutOfMemoryLines() {
  static CBasePeerLines* const lines = new CBasePeerLines;
  return *lines;
}

void SayOutOfMemoryCount(long count) {
  VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer ended %ld more clients: %s"), count,
                    kEndedOutOfMemory);
}

// Why the server closed a client, or refused a listener: the kinds of the lines a peer can
// make it write (each said once a period, with a count, see CBasePeerLines).
constexpr char kMissedWrite[] = "it did not take an answer within the time limit";
constexpr char kFirstRequestLate[] = "its first request was not complete within the time limit";
constexpr char kMessageLate[] = "its message was not complete within the time limit";
constexpr char kTooLong[] = "its message was too long";
constexpr char kUnreadable[] = "its message could not be read";
constexpr char kNoThread[] = "no thread was free to serve it";
constexpr char kNotTheClient[] = "its peer is not the connection's client";
constexpr char kSearchBound[] = "its peer's process was not found within the bound of the search";
constexpr char kNoConnection[] = "no connection has its identifier";
constexpr char kConnectionEnded[] = "its connection ended while the claim was checked";
// The claimant's processes are another user's, whose descriptors only root or a process with
// CAP_SYS_PTRACE may read.
constexpr char kCannotLook[] = "the server cannot look at another user's processes";
// Root's sockets are looked for among root's processes only: a process that made them as root
// and has changed user since holds them under another user.
constexpr char kRootSockets[] =
    "its peer's sockets were made by root, and no process of root's holds both within the bound of the search "
    "(a process that has changed user since is not looked for)";
constexpr char kNoDescriptor[] = "no descriptor was free to serve it";
constexpr char kGaveWay[] = "it was silent while a user holding few connections found no room";
constexpr char kGaveWayMidMessage[] =
    "its message was not complete while a user holding few connections found no room";
// Requests refused for want of room in the body budget (or with too many parameters); the
// first line of a period says what was refused, the count line "refused <n> more requests".
constexpr char kRefusedParameters[] = "more parameters than a request may have";
constexpr char kRefusedHead[] = "no room in the body budget for their start lines";
constexpr char kRefusedFields[] = "no room in the body budget for the fields of their bodies";
constexpr char kRefusedAnswer[] = "no room in the body budget while their answers are written";
constexpr char kRefusedBody[] = "no room in the body budget for their bodies";
// The accept loop's own failures, which a flood of clients can bring about.
constexpr char kAcceptFailing[] = "accept failed; retrying with a back-off";
constexpr char kAcceptOutOfMemory[] = "out of memory; retrying with a back-off";
// Why a new client was refused: said in the count lines of refusals (their first line of a
// period names the limit met).
constexpr char kOverConnectionLimit[] = "over the connection limit";
constexpr char kOverUserLimit[] = "over their user's limit";

bool IsListenerReason(const char* reason) {
  return reason == kNotTheClient || reason == kSearchBound || reason == kNoConnection || reason == kRootSockets ||
         reason == kConnectionEnded || reason == kCannotLook;
}
bool IsRefusalReason(const char* reason) { return reason == kOverConnectionLimit || reason == kOverUserLimit; }
bool IsRefusedRequestReason(const char* reason) {
  return reason == kRefusedParameters || reason == kRefusedHead || reason == kRefusedFields ||
         reason == kRefusedAnswer || reason == kRefusedBody;
}
bool IsAcceptReason(const char* reason) { return reason == kAcceptFailing || reason == kAcceptOutOfMemory; }

CFMutableArrayRef NewCoreArray() { return CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks); }

CBaseCore* CoreAt(CFArrayRef array, CFIndex index) {
  return static_cast<CBaseCore*>(const_cast<void*>(CFArrayGetValueAtIndex(array, index)));
}

using ServerSocket::After;
using ServerSocket::MillisecondsOf;
using ServerSocket::SocketOf;

// Failures of accept that are the listening socket's own: they end the accept loop. Every
// other failure (EMFILE, ENFILE, ENOBUFS, ENOMEM, ECONNABORTED, EINTR, EPROTO, EPERM, ...)
// passes: the loop backs off and tries again.
constexpr int kListenerFailures[] = {EBADF, EINVAL, ENOTSOCK, EOPNOTSUPP};

bool IsTransientAcceptError(int err) {
  return std::find(std::begin(kListenerFailures), std::end(kListenerFailures), err) == std::end(kListenerFailures);
}

// Milliseconds from now until then for poll: at least 0, rounded up.
int MillisecondsUntil(Clock::time_point then, Clock::time_point now) {
  if (then <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
  return static_cast<int>(std::min<decltype(wait)>(wait, INT32_MAX));
}

// Why the server closed a client, from the status of its last read (0 when no read failed)
// and its socket; null when the server did not close it (the peer left, Shutdown, or a
// refused body, which is logged on its own).
const char* CloseReason(int readStatus, const CBaseSocket* socket, bool firstRequest) {
  if (socket != nullptr && socket->MissedWriteTimeLimit()) return kMissedWrite;
  switch (readStatus) {
    case ETIMEDOUT:
      return firstRequest ? kFirstRequestLate : kMessageLate;
    case kVelmErrCorruptData:
      return kTooLong;
    case kVelmErrCannotMakeValue:
    case -1:
      return kUnreadable;
    default:
      return nullptr;
  }
}

}  // namespace

// An accepted client until its first request has been read.
struct CBaseServer::Client {
  CoreRef<CBaseSocket> socket;
  CoreRef<CBaseStream> stream;
  Clock::time_point deadline;
  long long user = kUnknownUser;  // the account the peer socket's owner belongs to
  long long uid = kUnknownUser;   // the peer socket's owner
  // The peer's socket, learnt with the user; 0 when not known.
  unsigned long peerSocket = 0;
  bool reading = false;      // handed to a pool thread
  bool resolving = false;    // its user is being read from the socket tables: not read yet
  bool complete = false;     // the first request has been read: no time limit any more
  bool interrupted = false;  // its deadline passed while it was being read
  bool started = false;      // a pool thread has begun serving it
  bool yielding = false;     // gave way: it is being closed, it counts for nobody
};

// A connection made for a first request leaves the server again when an allocation failure
// ends the request before the connection has started.
struct CBaseServer::UnstartedConnection {
  CBaseServer* server;
  CBaseConnection* connection;
  int exceptions = std::uncaught_exceptions();
  ~UnstartedConnection() {
    if (std::uncaught_exceptions() > exceptions) server->RemoveConnection(connection);
  }
};

// The first request of one client, served on a pool thread.
struct CBaseServer::FirstRequest {
  CBaseServer* server;
  std::shared_ptr<Client> client;
};

// What the accept loop remembers between passes: back-off after transient failures and
// the bursts of failures and refusals, each logged once.
class CBaseServer::AcceptState {
 public:
  Clock::time_point acceptAt{};
  int backOffMs = 0;
  bool failing = false;
};

CBaseServer::CBaseServer()
    : fConnections(CFRef<CFMutableArrayRef>::Adopt(NewCoreArray())),
      fBodyBudget(std::make_shared<CHTTPBodyBudget>(kMaxBodyBytes)) {
  fBodyBudget->SetReserve(kMaxBodyBytes / kReservePart);
}

CBaseServer::~CBaseServer() { Shutdown(); }

int CBaseServer::Initialize(CBaseMsgBroadcaster* broadcaster, CBaseConnectionFactory* factory) {
  return Initialize(broadcaster, factory, 0);
}

int CBaseServer::Initialize(CBaseMsgBroadcaster* broadcaster, CBaseConnectionFactory* factory, int apiVersion) {
  if (!fConnectionsLock) fConnectionsLock = CoreRef<CBaseMutex>::Adopt(new CBaseMutex());
  VELM_TRY(VelmSocketInitialize());
  SetConnFactory(factory);
  SetMsgBroacaster(broadcaster);
  fAPIVersion = apiVersion;
  return kVelmNoErr;
}

void CBaseServer::SetConnFactory(CBaseConnectionFactory* factory) {
  fFactory = CoreRef<CBaseConnectionFactory>(factory);
}

void CBaseServer::SetMsgBroacaster(CBaseMsgBroadcaster* broadcaster) {
  fBroadcaster = CoreRef<CBaseMsgBroadcaster>(broadcaster);
}

template <class T>
T CBaseServer::GetLimit(const T& limit) {
  if (!fConnectionsLock) return limit;
  StMutexLocker locker(fConnectionsLock.get());
  return limit;
}

template <class T>
void CBaseServer::SetLimit(T& limit, T value) {
  if (!fConnectionsLock) return;
  StMutexLocker locker(fConnectionsLock.get());
  limit = value;
}

void CBaseServer::SetFirstRequestTimeLimit(double seconds) {
  if (seconds > 0) SetLimit(fFirstRequestTimeLimit, seconds);
}

double CBaseServer::GetFirstRequestTimeLimit() { return GetLimit(fFirstRequestTimeLimit); }

void CBaseServer::SetMaxConnections(CFIndex count) {
  if (count >= 1) SetLimit(fMaxConnections, count);
}

CFIndex CBaseServer::GetMaxConnections() {
  if (!fConnectionsLock) return fMaxConnections;
  StMutexLocker locker(fConnectionsLock.get());
  return ConnectionLimit();
}

void CBaseServer::SetMaxConnectionsPerUser(CFIndex count) {
  if (count >= 1) SetLimit(fMaxConnectionsPerUser, count);
}

CFIndex CBaseServer::GetMaxConnectionsPerUser() {
  if (!fConnectionsLock) return fMaxConnectionsPerUser;
  StMutexLocker locker(fConnectionsLock.get());
  return UserLimit();
}

CFIndex CBaseServer::ConnectionLimit() const { return std::min(fMaxConnections, fProcessLimit); }

CFIndex CBaseServer::UserLimit() const {
  return std::min(fMaxConnectionsPerUser, std::max<CFIndex>(1, fProcessLimit / 2));
}

CFIndex CBaseServer::UnplacedLimit() const { return ConnectionLimit(); }

CFIndex CBaseServer::LimitOfUser(long long user) const {
  return user == kUnknownUser ? std::max<CFIndex>(1, ConnectionLimit() / kUnknownUserPart) : UserLimit();
}

bool CBaseServer::OverConnectionLimit(long long user) const {
  const CFIndex open = OpenNow();
  const CFIndex limit = ConnectionLimit();
  if (open >= limit) return true;
  // The reserve: only for a user holding few connections.
  const CFIndex reserve = std::max<CFIndex>(1, limit / kReservePart);
  return open >= limit - reserve && OpenOfUser(user) >= kFewConnections;
}

void CBaseServer::ReadProcessLimits() {
  // Every client socket takes a descriptor, and every connection (and a client being read, or
  // a listener being pushed to) a thread with its stack and, in an address space of bounded
  // size, perhaps an arena: the connection limit fits what the server holds now and what is
  // left of each, less a reserve, with room for the clients not placed yet. Read again as
  // clients come, so that limits lowered later, or taken by the process's other work, bound
  // it too.
  const size_t descriptors = LinuxDescriptorsLeft();
  const size_t threads = LinuxThreadsLeft();
  const size_t addressThreads = LinuxThreadsLeftInAddressSpace(kThreadReserve * LinuxDefaultThreadStack());
  const CFIndex idle = CBaseThreadPool::GetSharedInstance()->GetIdleThreadCount();
  constexpr CFIndex kNoBound = std::numeric_limits<CFIndex>::max();
  // What the server holds and what is left, less the reserve; no bound without a limit.
  const auto room = [](CFIndex held, size_t left, size_t reserve) {
    if (left == SIZE_MAX) return kNoBound;
    const size_t all = static_cast<size_t>(held) + std::min<size_t>(left, static_cast<size_t>(kNoBound / 2));
    return static_cast<CFIndex>(all > reserve ? all - reserve : 0);
  };
  CFIndex connections = 0, perUser = 0;
  bool say = false;
  {
    StMutexLocker locker(fConnectionsLock.get());
    // The descriptors of the server's clients, and its threads: the connections', the first
    // requests' and the pool's idle ones, which it may use again.
    const CFIndex sockets = OpenNow() + UnplacedNow();
    const CFIndex held = CFArrayGetCount(fConnections) + fFirstRequestJobs + idle;
    // Clients not placed yet may hold as many descriptors again.
    const CFIndex byDescriptors = room(sockets, descriptors, kDescriptorReserve) / 2;
    const CFIndex limit = std::max<CFIndex>(
        2, std::min({byDescriptors, room(held, threads, kThreadReserve), room(held, addressThreads, 0)}));
    fProcessLimit = limit;
    connections = ConnectionLimit();
    perUser = UserLimit();
    // Said when it binds, and again when it has changed, at most once a period.
    const Clock::time_point now = Clock::now();
    say = limit < fMaxConnections && connections != fLimitSaid &&
          (fLimitSaid < 0 || now >= fLimitSaidAt + kLimitLinePeriod);
    if (say) {
      fLimitSaid = connections;
      fLimitSaidAt = now;
    }
    fLimitsDue = now + kLimitsReadPeriod;
  }
  const auto figure = [](size_t left) { return left == SIZE_MAX ? -1L : static_cast<long>(left); };
  if (say)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer takes %ld connections at once, %ld per user: the process may open %ld more "
                            "descriptors and start %ld more threads, %ld within its address space"),
                      static_cast<long>(connections), static_cast<long>(perUser), figure(descriptors),
                      figure(threads), figure(addressThreads));
}

void CBaseServer::SetMessageTimeLimit(double seconds) {
  if (seconds > 0) SetLimit(fMessageTimeLimit, seconds);
}

void CBaseServer::SetMaxBodyBytes(UInt64 bytes) {
  fBodyBudget->SetCeiling(bytes);
  fBodyBudget->SetReserve(bytes / kReservePart);
  if (!fConnectionsLock) return;
  StMutexLocker locker(fConnectionsLock.get());
  for (auto& share : fBodyShares) share.second->SetCeiling(ShareCeiling(share.first, bytes));
}

long long CBaseServer::AccountOf(unsigned uid) { return static_cast<long long>(LinuxAccountOfUser(uid)); }

std::shared_ptr<CHTTPBodyBudget> CBaseServer::ShareOf(long long user) {
  std::shared_ptr<CHTTPBodyBudget>& share = fBodyShares[user];
  if (!share) share = std::make_shared<CHTTPBodyBudget>(ShareCeiling(user, fBodyBudget->GetCeiling()), fBodyBudget);
  return share;
}

UInt64 CBaseServer::ShareCeiling(long long user, UInt64 budget) {
  return user == kUnknownUser ? budget / kUnknownUserPart : budget / 2;
}

std::shared_ptr<CHTTPBodyBudget> CBaseServer::BudgetOfStream(__VelmStream* stream) {
  if (fConnectionsLock) {
    StMutexLocker locker(fConnectionsLock.get());
    for (const auto& client : fWaiting)
      if (client->stream.get() == stream) return ShareOf(client->user);
  }
  return fBodyBudget;
}

std::shared_ptr<CHTTPBodyBudget> CBaseServer::BudgetOfConnection(const CBaseConnection& connection) {
  if (fConnectionsLock) {
    StMutexLocker locker(fConnectionsLock.get());
    const auto found = fHeld.find(&connection);
    if (found != fHeld.end()) return ShareOf(found->second.user);
  }
  return fBodyBudget;
}

int CBaseServer::StartListening(UInt16 port) { return StartListening2(kVelmServerListenAny, port); }

int CBaseServer::StartListening2(VelmServerListenAddress, UInt16 port) {
  if (!fConnectionsLock || !fFactory) return VELM_TRAIL(kVelmErrCannotOperate);
  // Bodies and answers of megabytes come and go: what the server frees goes back to the system.
  LinuxKeepAllocatorLean();
  {
    StMutexLocker locker(fConnectionsLock.get());
    if (fAccepting) return VELM_TRAIL(kVelmErrCannotOperate);
  }
  // Clients are processes of this machine: loopback only, whatever was asked for.
  CoreRef<CBaseSocket> socket = CoreRef<CBaseSocket>::Adopt(new CBaseSocket());
  socket->SetAddressLoopback(port);
  if (int err = VelmSocketListen(socket.get(), port, kListenBacklog)) {
    VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("CBaseServer::StartListening2 VelmSocketListen"));
    return err;
  }
  // The loop accepts until nobody is waiting, then goes back to poll.
  if (int err = socket->SetBlocking(false)) return VELM_TRAIL(err);
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return VELM_TRAIL(errno);
  fPort = VelmSocketGetPort(socket.get());
  // Kept for the moment the process runs out of descriptors: it is given up to accept a
  // client and refuse it at once.
  const int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ReadProcessLimits();
  {
    StMutexLocker locker(fConnectionsLock.get());
    fSpareDescriptor = spare;
    fSocket = socket;
    fWake = wake;
    fAccepting = true;
    fShuttingDown = false;
  }
  return VelmThreadPoolPush(&CBaseServer::ListenCallback, this);
}

void CBaseServer::ListenCallback(void* context) { static_cast<CBaseServer*>(context)->Listen(); }

void CBaseServer::WakeAcceptLoop() {
  if (fWake < 0) return;
  const uint64_t one = 1;
  if (write(fWake, &one, sizeof one) < 0) {
    // Already signalled: the counter is full only when the loop has a wake-up pending.
  }
}

void CBaseServer::Listen() {
  AcceptState state;
  std::vector<pollfd> descriptors;
  std::vector<std::shared_ptr<Client>> polled;
  for (;;) {
    try {
      Clock::time_point now = Clock::now();
      const bool backingOff = now < state.acceptAt;
      bool acceptNow = !backingOff;
      int timeout = -1;
      CFIndex late = 0;
      CFIndex starved = 0;
      descriptors.clear();
      polled.clear();
      {
        StMutexLocker locker(fConnectionsLock.get());
        if (fShuttingDown) break;
        descriptors.push_back({fWake, POLLIN, 0});
        // The listening socket's slot: set once the late clients are gone (-1: not polled).
        descriptors.push_back({-1, POLLIN, 0});
        for (auto it = fWaiting.begin(); it != fWaiting.end();) {
          Client& client = **it;
          if (client.complete) {
            ++it;
            continue;
          }
          // Gave way before a reader took it: closed here, logged by whoever it gave way to.
          if (client.yielding && !client.reading) {
            it = fWaiting.erase(it);
            continue;
          }
          if (now >= client.deadline) {
            // Too slow: an idle client is dropped here, one being read is woken and dropped
            // by its reader.
            if (!client.reading) {
              it = fWaiting.erase(it);
              ++late;
              continue;
            }
            if (!client.interrupted) {
              client.interrupted = true;
              client.socket->Interrupt();
              // Still waiting for a pool thread: that, not the client, is why it is closed.
              if (!client.started) ++starved;
            }
          } else {
            const int left = MillisecondsUntil(client.deadline, now);
            timeout = timeout < 0 ? left : std::min(timeout, left);
            if (!client.reading && !client.resolving) {
              descriptors.push_back({client.socket->GetDescriptor(), POLLIN, 0});
              polled.push_back(*it);
            }
          }
          ++it;
        }
        // Decided after the erasures: the late clients may have been all that held the loop.
        acceptNow = acceptNow && UnplacedNow() < UnplacedLimit();
        if (acceptNow) descriptors[1].fd = fSocket->GetDescriptor();
      }
      for (; late > 0; --late) LogClose(nullptr, nullptr, ETIMEDOUT);
      for (; starved > 0; --starved) LogNoThread(nullptr, kVelmErrOutOfMemory);
      // The counts of peer lines a burst left unsaid are said when they fall due.
      SayDueCounts(false);
      const Clock::time_point due = std::min(
          {fPeerLines.NextDue(), OutOfMemoryLines().NextDue(), CBaseBroadcastConn::NextDetachCountDue()});
      if (due != Clock::time_point::max()) {
        const int left = MillisecondsUntil(due, now);
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
      if (backingOff) {
        const int left = MillisecondsUntil(state.acceptAt, now);
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
      // Other threads hold lines back (a connection's close, a listener's detach) without a
      // wake: the loop looks again at least once a period, so their counts are said.
      const int period = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(CBasePeerLines::kPeriod).count());
      timeout = timeout < 0 ? period : std::min(timeout, period);
      // A loop held by the unplaced clients' limit is woken by the round that places them,
      // and looks again within the backstop whatever happens.
      if (!acceptNow && !backingOff) timeout = timeout < 0 ? kParkedPollMs : std::min(timeout, kParkedPollMs);
      const int ready = poll(descriptors.data(), descriptors.size(), timeout);
      if (ready < 0) {
        if (errno != EINTR) VelmThreadSleep(kLongestBackOffMs);
        continue;
      }
      if (descriptors[0].revents != 0) {
        uint64_t count = 0;
        if (read(fWake, &count, sizeof count) < 0) count = 0;
      }
      {
        StMutexLocker locker(fConnectionsLock.get());
        if (fShuttingDown) break;
      }
      // Clients with bytes (or a hang-up) to read go to pool threads.
      const size_t firstClient = 2;
      for (size_t i = 0; i < polled.size(); ++i) {
        if (descriptors[firstClient + i].revents == 0) continue;
        TestProbe::At(TestProbe::Step::kAccept, nullptr);
        auto job = std::make_unique<FirstRequest>(FirstRequest{this, polled[i]});
        {
          StMutexLocker locker(fConnectionsLock.get());
          // Gave way meanwhile: the next pass closes it.
          if (polled[i]->yielding) continue;
          polled[i]->reading = true;
          ++fFirstRequestJobs;
        }
        if (const int err = VelmThreadPoolPush(&CBaseServer::FirstRequestCallback, job.get())) {
          // No thread: the client is closed.
          {
            StMutexLocker locker(fConnectionsLock.get());
            --fFirstRequestJobs;
            fWaiting.erase(std::remove(fWaiting.begin(), fWaiting.end(), polled[i]), fWaiting.end());
          }
          polled[i]->socket->Close();
          LogNoThread(nullptr, err);
        } else {
          job.release();
        }
      }
      if (acceptNow && descriptors[1].revents != 0 && !AcceptClients(state)) break;
    } catch (const std::bad_alloc&) {
      // What was being done is done again on the next pass; a client past its time limit
      // is dropped as usual.
      LogAcceptLoopOutOfMemory();
      VelmThreadSleep(kLongestBackOffMs);
    }
  }
  // The refusals' counts left unsaid are said by Shutdown.
  // Shutdown may destroy the server once the flag is clear; the lock outlives this frame.
  CoreRef<CBaseMutex> lock = fConnectionsLock;
  StMutexLocker locker(lock.get());
  // Idle clients close here; those being read are dropped by their readers.
  fWaiting.erase(std::remove_if(fWaiting.begin(), fWaiting.end(), [](const auto& c) { return !c->reading; }),
                 fWaiting.end());
  close(fWake);
  fWake = -1;
  if (fSpareDescriptor >= 0) close(fSpareDescriptor);
  fSpareDescriptor = -1;
  fAccepting = false;
}

bool CBaseServer::AcceptClients(AcceptState& state) {
  for (int i = 0; i < kAcceptsPerWake; ++i) {
    {
      // Clients not placed yet wait in the listening socket's queue while their limit is met.
      StMutexLocker locker(fConnectionsLock.get());
      if (UnplacedNow() >= UnplacedLimit()) return true;
    }
    CBaseSocket* accepted = nullptr;
    const int err = fSocket->TryAccept(accepted);
    if (err == EAGAIN || err == EWOULDBLOCK) return true;
    if ((err == EMFILE || err == ENFILE) && RefuseWithSpareDescriptor()) {
      // Refused at once rather than left waiting in the queue.
      {
        StMutexLocker locker(fConnectionsLock.get());
        ++fRefused;
      }
      LogPeerLine(kNoDescriptor, nullptr, err);
      continue;
    }
    if (err != 0) {
      if (!IsTransientAcceptError(err)) {
        VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("CBaseServer::Listen accept failed"));
        return false;
      }
      if (!state.failing && NotePeerLine(kAcceptFailing))
        VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("CBaseServer::Listen %s"), kAcceptFailing);
      state.failing = true;
      state.backOffMs = state.backOffMs == 0 ? kFirstBackOffMs : std::min(2 * state.backOffMs, kLongestBackOffMs);
      state.acceptAt = Clock::now() + std::chrono::milliseconds(state.backOffMs);
      return true;
    }
    state.failing = false;
    state.backOffMs = 0;
    try {
      Admit(CoreRef<CBaseSocket>::Adopt(accepted));
    } catch (const std::bad_alloc&) {
      // The client's socket has closed with its last reference.
      LogOutOfMemory(this, nullptr, __FILE__, __LINE__);
    }
  }
  return true;
}

CFIndex CBaseServer::OpenNow() const {
  // A client not placed yet counts against the limit of such clients only.
  CFIndex open = CFArrayGetCount(fConnections) - UnplacedNow();
  for (const auto& client : fWaiting) open += !client->yielding;
  for (const auto& entry : fHeld) {
    // A connection giving way no longer counts: its thread is ending.
    if (entry.second.yielding)
      --open;
    else
      open += entry.second.listener && !entry.second.listener->IsDetached();
  }
  return open;
}

CFIndex CBaseServer::UnplacedNow() const {
  return static_cast<CFIndex>(
      std::count_if(fWaiting.begin(), fWaiting.end(), [](const auto& client) { return client->resolving; }));
}

CFIndex CBaseServer::OpenOfUser(long long user) const {
  CFIndex open = 0;
  // A client not placed yet counts for nobody.
  for (const auto& client : fWaiting) open += !client->resolving && !client->yielding && client->user == user;
  for (const auto& entry : fHeld) {
    if (entry.second.user != user || entry.second.yielding) continue;
    open += 1 + (entry.second.listener && !entry.second.listener->IsDetached());
  }
  return open;
}

bool CBaseServer::MayGiveWay() const {
  return std::any_of(fHeld.begin(), fHeld.end(),
                     [](const auto& entry) {
                       return (entry.second.silent || entry.second.reading) && !entry.second.yielding;
                     }) ||
         std::any_of(fWaiting.begin(), fWaiting.end(),
                     [](const auto& client) { return !client->resolving && !client->complete && !client->yielding; });
}

bool CBaseServer::RoomFor(long long user, GaveWay* gaveWay) {
  if (!OverConnectionLimit(user)) return true;
  if (user == kUnknownUser || fShuttingDown || OpenOfUser(user) >= kFewConnections || !MayGiveWay()) return false;
  // One connection gives way for one client: none while more than the limit are open (it
  // was lowered), which would close connections without making room.
  if (OpenNow() > ConnectionLimit()) return false;
  // What each user holds; the one holding the most, beyond few, gives way: with a silent
  // command connection or a client that has sent nothing yet (no bytes waiting: nothing is
  // lost), else with a connection or client whose message is arriving (it is dropped), so
  // that holding messages in their middle keeps nobody out either.
  std::unordered_map<long long, CFIndex> held;
  for (const auto& client : fWaiting)
    if (!client->resolving && !client->yielding) ++held[client->user];
  for (const auto& entry : fHeld)
    if (!entry.second.yielding)
      held[entry.second.user] += 1 + (entry.second.listener && !entry.second.listener->IsDetached());
  // Clients found with bytes waiting in the first pass (looked at once).
  std::vector<const Client*> notSilent;
  for (const bool midMessage : {false, true}) {
    for (;;) {
      Held* chosen = nullptr;
      const CBaseConnection* chosenConnection = nullptr;
      Client* chosenClient = nullptr;
      CFIndex most = kFewConnections;
      for (auto& entry : fHeld) {
        if (entry.second.yielding || !(midMessage ? entry.second.reading : entry.second.silent)) continue;
        const CFIndex holds = held[entry.second.user];
        if (holds <= most) continue;
        most = holds;
        chosen = &entry.second;
        chosenConnection = entry.first;
      }
      for (const auto& client : fWaiting) {
        if (client->resolving || client->complete || client->yielding || client->reading != midMessage) continue;
        if (!midMessage && std::find(notSilent.begin(), notSilent.end(), client.get()) != notSilent.end()) continue;
        const CFIndex holds = held[client->user];
        if (holds <= most) continue;
        most = holds;
        chosen = nullptr;
        chosenClient = client.get();
      }
      if (chosenClient != nullptr) {
        // Bytes that came meanwhile are read: the client is not silent any more.
        if (!midMessage && chosenClient->socket->WaitReadable(0) != ETIMEDOUT) {
          notSilent.push_back(chosenClient);
          continue;
        }
        // Closed by its reader, or by the accept loop when none reads it.
        chosenClient->yielding = true;
        chosenClient->socket->Interrupt();
        WakeAcceptLoop();
        *gaveWay = GaveWay{nullptr, midMessage ? kGaveWayMidMessage : kGaveWay};
        return !OverConnectionLimit(user);
      }
      if (chosen == nullptr) break;
      CBaseSocket* socket = SocketOf(chosenConnection->GetStream());
      if (midMessage) {
        chosen->reading = false;
        if (socket == nullptr) continue;
      } else {
        // Bytes that came meanwhile are read: the connection is not silent any more.
        chosen->silent = false;
        if (socket == nullptr || socket->WaitReadable(0) != ETIMEDOUT) continue;
      }
      chosen->yielding = true;
      socket->Interrupt();
      *gaveWay = GaveWay{CFRef<CFStringRef>(chosenConnection->GetID()), midMessage ? kGaveWayMidMessage : kGaveWay};
      return !OverConnectionLimit(user);
    }
  }
  return false;
}

bool CBaseServer::NoteSilent(const CBaseConnection& connection, bool silent) {
  StMutexLocker locker(fConnectionsLock.get());
  const auto held = fHeld.find(&connection);
  if (held == fHeld.end()) return true;
  held->second.silent = silent && !held->second.yielding;
  // Once silence ends, a message arrives.
  held->second.reading = !silent && !held->second.yielding;
  return !held->second.yielding;
}

bool CBaseServer::NoteMessageIn(const CBaseConnection& connection) {
  StMutexLocker locker(fConnectionsLock.get());
  const auto held = fHeld.find(&connection);
  if (held == fHeld.end()) return true;
  held->second.reading = false;
  return !held->second.yielding;
}

bool CBaseServer::GaveWayWhileFirst(__VelmStream* stream) {
  if (!fConnectionsLock) return false;
  StMutexLocker locker(fConnectionsLock.get());
  for (const auto& client : fWaiting)
    if (client->stream.get() == stream) return client->yielding;
  return false;
}

void CBaseServer::Admit(CoreRef<CBaseSocket> socket) {
  CFIndex limit = 0;
  const char* refused = nullptr;  // why the client was refused, or null
  long long user = kUnknownUser, uid = kUnknownUser;
  unsigned long peerSocket = 0;
  bool full = false;
  bool resolve = false;
  bool startResolver = false;
  GaveWay gaveWay;
  bool readLimits = false;
  {
    StMutexLocker locker(fConnectionsLock.get());
    readLimits = Clock::now() >= fLimitsDue;
  }
  if (readLimits) ReadProcessLimits();
  {
    // The connection limit first: a refused client costs no look-up of its user, unless a
    // silent connection may give way to a user holding few.
    StMutexLocker locker(fConnectionsLock.get());
    full = fShuttingDown || (OpenNow() >= ConnectionLimit() && !MayGiveWay());
  }
  if (!full && CBaseThreadPool::GetSharedInstance()->IsFailingToMakeThreads()) {
    // Nothing could read its request: refused at once.
    {
      StMutexLocker locker(fConnectionsLock.get());
      ++fRefused;
    }
    LogNoThread(nullptr, kVelmErrOutOfMemory);
    return;
  }
  if (!full) {
    unsigned peer = 0;
    const int looked = socket->GetPeerUser(peer, &peerSocket);
    // Nobody would read an answer: closed at once, neither counted nor logged.
    if (looked == ENOTCONN) return;
    // Only the socket tables can tell: they are read on a pool thread (ResolvePeerUsers),
    // and until then the client counts for no user's share (the connection limit holds it).
    resolve = looked == EAGAIN;
    if (looked == 0) {
      uid = static_cast<long long>(peer);
      user = AccountOf(peer);
    }
    socket->SetWriteTimeLimit(MillisecondsOf(GetLimit(fMessageTimeLimit)));
  }
  {
    StMutexLocker locker(fConnectionsLock.get());
    // A client over its user's own limit is refused without anyone giving way to it.
    const bool overUser = !full && !resolve && OpenOfUser(user) >= LimitOfUser(user);
    if (full || fShuttingDown || (!resolve && (overUser ? OverConnectionLimit(user) : !RoomFor(user, &gaveWay)))) {
      ++fRefused;
      refused = kOverConnectionLimit;
      limit = ConnectionLimit();
    } else if (overUser) {
      ++fRefused;
      refused = kOverUserLimit;
      limit = LimitOfUser(user);
    } else {
      TestProbe::At(TestProbe::Step::kAdmit, nullptr);
      auto client = std::make_shared<Client>();
      client->socket = socket;
      client->stream = CoreRef<CBaseStream>::Adopt(new CBaseStreamSocket(socket.get()));
      client->deadline = After(fFirstRequestTimeLimit);
      client->user = user;
      client->uid = uid;
      client->peerSocket = peerSocket;
      client->resolving = resolve;
      fWaiting.push_back(std::move(client));
      if (resolve && !fResolving) {
        fResolving = true;
        ++fFirstRequestJobs;
        startResolver = true;
      }
    }
  }
  if (startResolver && VelmThreadPoolPush(&CBaseServer::ResolveCallback, this) != 0) {
    // No thread: the clients stay of the unknown user (and count as such from now on).
    StMutexLocker locker(fConnectionsLock.get());
    for (const auto& client : fWaiting) client->resolving = false;
    fResolving = false;
    --fFirstRequestJobs;
    WakeAcceptLoop();
  }
  if (gaveWay.reason != nullptr) LogPeerLine(gaveWay.reason, gaveWay.name.get(), 0);
  if (refused != nullptr) LogRefusal(refused, user, limit);
  // A refused client's socket closes with the last reference, here.
}

bool CBaseServer::RefuseWithSpareDescriptor() {
  if (fSpareDescriptor < 0) return false;
  close(fSpareDescriptor);
  fSpareDescriptor = -1;
  const int accepted = accept4(fSocket->GetDescriptor(), nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted >= 0) close(accepted);
  fSpareDescriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
  return accepted >= 0;
}

void CBaseServer::ResolveCallback(void* context) { static_cast<CBaseServer*>(context)->ResolvePeerUsers(); }

void CBaseServer::ResolvePeerUsers() {
  CoreRef<CBaseMutex> lock = fConnectionsLock;
  TestProbe::At(TestProbe::Step::kResolveStart, nullptr);
  for (;;) {
    try {
      std::vector<std::shared_ptr<Client>> asked;
      std::vector<CBaseSocket*> sockets;
      Clock::time_point after;
      {
        StMutexLocker locker(lock.get());
        if (!fShuttingDown) {
          for (const auto& client : fWaiting) {
            if (!client->resolving) continue;
            asked.push_back(client);
            sockets.push_back(client->socket.get());
          }
        }
        if (asked.empty()) {
          for (const auto& client : fWaiting) client->resolving = false;
          fResolving = false;
          // Every exit wakes the loop: the clients it waited for may have gone meanwhile.
          WakeAcceptLoop();
          // The last access to the server: Shutdown may end it once the count is 0.
          --fFirstRequestJobs;
          return;
        }
        after = fResolveAfter;
      }
      std::this_thread::sleep_until(after);
      const Clock::time_point start = Clock::now();
      TestProbe::At(TestProbe::Step::kResolve, nullptr);
      const std::vector<CBaseSocket::PeerUser> found = CBaseSocket::ReadPeerUsers(sockets);
      const Clock::time_point end = Clock::now();
      const auto pause = std::clamp<Clock::duration>((end - start) * kResolvePauseFactor,
                                                     std::chrono::milliseconds(kShortestResolvePauseMs),
                                                     std::chrono::milliseconds(kLongestResolvePauseMs));
      // The round's refusals: why, of which user, and the limit met.
      struct Refusal {
        const char* reason;
        long long user;
        CFIndex limit;
      };
      std::vector<Refusal> refused;
      refused.reserve(asked.size());
      std::vector<GaveWay> gaveWay;
      gaveWay.reserve(asked.size());
      {
        StMutexLocker locker(lock.get());
        fResolveAfter = end + pause;
        for (size_t i = 0; i < asked.size(); ++i) {
          const auto waiting = std::find(fWaiting.begin(), fWaiting.end(), asked[i]);
          if (waiting == fWaiting.end()) continue;
          Client& client = *asked[i];
          if (found[i].result == ENOTCONN) {
            fWaiting.erase(waiting);
            continue;
          }
          // Until now of no user; a client whose user cannot be learnt (a request left behind
          // by a peer that has gone, say) is of the unknown user.
          const long long user = found[i].result == 0 ? AccountOf(found[i].user) : kUnknownUser;
          const bool overUser = OpenOfUser(user) >= LimitOfUser(user);
          GaveWay yielded;
          const bool room = !overUser && RoomFor(user, &yielded);
          if (yielded.reason != nullptr) gaveWay.push_back(std::move(yielded));
          if (!room) {
            ++fRefused;
            refused.push_back(overUser ? Refusal{kOverUserLimit, user, LimitOfUser(user)}
                                       : Refusal{kOverConnectionLimit, user, ConnectionLimit()});
            fWaiting.erase(waiting);
          } else {
            client.user = user;
            client.uid = found[i].result == 0 ? static_cast<long long>(found[i].user) : kUnknownUser;
            client.peerSocket = found[i].socket;
            client.resolving = false;
          }
        }
        WakeAcceptLoop();
      }
      for (const GaveWay& g : gaveWay) LogPeerLine(g.reason, g.name.get(), 0);
      for (const Refusal& r : refused) LogRefusal(r.reason, r.user, r.limit);
      // The sockets of the clients closed here close with the last reference, here.
    } catch (const std::bad_alloc&) {
      // The clients waiting to be placed end.
      CFIndex ended = 0;
      {
        StMutexLocker locker(lock.get());
        const auto unplaced = std::remove_if(fWaiting.begin(), fWaiting.end(),
                                             [](const auto& client) { return client->resolving; });
        ended = static_cast<CFIndex>(fWaiting.end() - unplaced);
        fWaiting.erase(unplaced, fWaiting.end());
        WakeAcceptLoop();
      }
      for (; ended > 0; --ended) LogOutOfMemory(this, nullptr, __FILE__, __LINE__);
    }
  }
}

void CBaseServer::FirstRequestCallback(void* context) {
  auto* job = static_cast<FirstRequest*>(context);
  CBaseServer* server = job->server;
  bool late = false;
  {
    StMutexLocker locker(server->fConnectionsLock.get());
    job->client->started = true;
    late = job->client->interrupted;
  }
  // A client whose first request fails, or runs out of memory, is dropped; the server keeps
  // accepting. One that waited past its time limit for this thread was logged and is closed.
  try {
    if (!late) server->StartConnection(job->client->stream.get());
  } catch (const std::bad_alloc&) {
    LogOutOfMemory(server, nullptr, __FILE__, __LINE__);
  }
  CoreRef<CBaseMutex> lock = server->fConnectionsLock;
  {
    StMutexLocker locker(lock.get());
    auto& waiting = server->fWaiting;
    waiting.erase(std::remove(waiting.begin(), waiting.end(), job->client), waiting.end());
    // The last access to the server: Shutdown may end it once the count is 0.
    --server->fFirstRequestJobs;
  }
  delete job;
}

bool CBaseServer::FirstRequestRead(__VelmStream* stream) {
  if (!fConnectionsLock) return true;
  StMutexLocker locker(fConnectionsLock.get());
  for (const auto& client : fWaiting) {
    if (client->stream.get() != stream) continue;
    client->complete = true;
    return !client->interrupted && !client->yielding;
  }
  return true;
}

CFIndex CBaseServer::GetWaitingCount() {
  if (!fConnectionsLock) return 0;
  StMutexLocker locker(fConnectionsLock.get());
  return static_cast<CFIndex>(fWaiting.size());
}

CFIndex CBaseServer::GetRefusedCount() {
  if (!fConnectionsLock) return 0;
  StMutexLocker locker(fConnectionsLock.get());
  return fRefused;
}


void CBaseServer::LogAcceptLoopOutOfMemory() noexcept {
  try {
    if (NotePeerLine(kAcceptOutOfMemory))
      VelmLogWithParams(kVelmLogLevelError, nullptr, VELM_TRAIL(kVelmErrOutOfMemory), CFSTR("CBaseServer::Listen %s"),
                        kAcceptOutOfMemory);
  } catch (const std::bad_alloc&) {
    // Nothing is left to say it with.
  }
}

void CBaseServer::LogOutOfMemory(CBaseServer* server, CFStringRef client, const char* file, int line) noexcept {
  try {
    long unsaid = 0;
    CBasePeerLines& lines = server != nullptr ? server->fPeerLines : OutOfMemoryLines();
    if (!lines.Note(kEndedOutOfMemory, Clock::now(), &unsaid)) return;
    if (unsaid > 0) SayOutOfMemoryCount(unsaid);
    const auto shown = CFRef<CFStringRef>::Adopt(CBaseLogMgr::CopyEscapedPeerText(client));
    VelmLogWithParams(kVelmLogLevelError, nullptr, VelmTrail(kVelmErrOutOfMemory, file, line),
                      CFSTR("CBaseServer ended %@: out of memory while reading or handling its message"),
                      shown ? shown.get() : CFSTR("a client"));
  } catch (const std::bad_alloc&) {
    // Nothing is left to say it with.
  }
}

void CBaseServer::RefuseAnswer(CHTTPMessage& request) {
  if (request.GetRefusal() == HTTPRefusal::kAnswer) RefuseBody(request);
}

void CBaseServer::RefuseBody(CHTTPMessage& request) {
  // The fields made before the refusal are freed by now, but glibc keeps what each thread's
  // arena freed resident: seven refused 16 MiB bodies on seven pool threads would hold
  // twice their share. Give it back (within the trims' period).
  if (request.GetRefusal() == HTTPRefusal::kFields || request.GetRefusal() == HTTPRefusal::kAnswer)
    CBaseMemoryTrim::Ask();
  const char* reason = nullptr;
  switch (request.GetRefusal()) {
    case HTTPRefusal::kParameters:
      reason = kRefusedParameters;
      break;
    case HTTPRefusal::kHead:
      reason = kRefusedHead;
      break;
    case HTTPRefusal::kFields:
      reason = kRefusedFields;
      break;
    case HTTPRefusal::kAnswer:
      reason = kRefusedAnswer;
      break;
    default:
      reason = kRefusedBody;
  }
  // Once a period per kind, the refusals in between counted.
  if (NotePeerLine(reason)) {
    const long length = static_cast<long>(request.GetContentLength());
    if (reason == kRefusedParameters)
      VelmLogWithParams(kVelmLogLevelError, nullptr, kVelmErrOutOfMemory,
                        CFSTR("CBaseServer refusing requests: more than %ld parameters"),
                        static_cast<long>(CHTTPMessage::kMaxParameters));
    else if (reason == kRefusedHead)
      VelmLogWithParams(kVelmLogLevelError, nullptr, kVelmErrOutOfMemory,
                        CFSTR("CBaseServer refusing requests: no room in the body budget for their start lines"));
    else if (reason == kRefusedFields)
      VelmLogWithParams(kVelmLogLevelError, nullptr, kVelmErrOutOfMemory,
                        CFSTR("CBaseServer refusing bodies: no room in the body budget for the fields of %ld bytes"),
                        length);
    else if (reason == kRefusedAnswer)
      VelmLogWithParams(kVelmLogLevelError, nullptr, kVelmErrOutOfMemory,
                        CFSTR("CBaseServer refusing answers: no room in the body budget while they are written"));
    else
      VelmLogWithParams(kVelmLogLevelError, nullptr, kVelmErrOutOfMemory,
                        CFSTR("CBaseServer refusing bodies: no room in the body budget for %ld bytes"), length);
  }
  CoreRef<CBaseResponse> record = CoreRef<CBaseResponse>::Adopt(new CBaseResponse());
  record->SetResult(kVelmErrOutOfMemory);
  CoreRef<CHTTPMessage> response = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageResponse));
  response->SetResponseCode(kStatusServiceUnavailable);
  response->SetContent(*record.get());
  CBaseStream* stream = request.GetStream();
  CBaseSocket* socket = SocketOf(stream);
  // Written as it is: the answer that was refused, if any, is not.
  if (socket == nullptr) {
    response->Write(stream);
    return;
  }
  const double limit = GetLimit(fMessageTimeLimit);
  socket->SetWriteTimeLimit(MillisecondsOf(limit));
  // The body was not read: the stream cannot go on with the next message. The answer is
  // followed by the end of what the server sends; the body the client is still sending is
  // read and dropped, so that the client is not reset before it has read the answer.
  if (response->Write(stream) == kVelmNoErr && socket->ShutdownWrite() == 0) {
    socket->SetReadDeadline(After(limit));
    std::unique_ptr<char[]> sink(new (std::nothrow) char[kDrainPieceSize]);
    // A body read already (its fields were refused) has nothing left to drop.
    const UInt64 unread = request.GetRawContent() != nullptr ? 0 : static_cast<UInt64>(request.GetContentLength());
    for (UInt64 left = unread; sink && left > 0;) {
      UInt64 count = std::min<UInt64>(left, kDrainPieceSize);
      if (stream->ReadChunk(sink.get(), false, count) != kVelmNoErr || count == 0) break;
      left -= count;
    }
    socket->SetReadDeadline(Clock::time_point{});
  }
  // The descriptor closes with the stream's last reference.
  socket->Interrupt();
}

int CBaseServer::ReadWithinBudget(CHTTPMessage& request, __VelmStream* stream,
                                  std::shared_ptr<CHTTPBodyBudget> budget) {
  CHTTPBodyBudget* fieldsBudget = budget.get();
  request.SetBodyBudget(std::move(budget));
  const int err = request.Read(stream);
  return err != kVelmNoErr ? err : MakeFields(request, fieldsBudget);
}

int CBaseServer::MakeFields(CHTTPMessage& request, CHTTPBodyBudget* budget) {
  // The fields are made before the request is handled, so that a body whose fields do not fit
  // is refused as one that does not fit itself.
  if (!request.HasFieldsBody() || request.GetRawContent() == nullptr) return kVelmNoErr;
  TestProbe::At(TestProbe::Step::kRequestRead, request.GetUri());
  // One request's fields at a time per share: bodies of one user that would each fit alone
  // do not all fail together, each holding part of the share.
  std::unique_lock<std::mutex> making;
  if (budget != nullptr) making = std::unique_lock<std::mutex>(budget->MakingLock());
  // 1002: refused (the request's refusal says so), or an allocation failed; either ends the
  // client before any handler sees the request.
  return request.MakeResponse();
}

int CBaseServer::ReadRequest(CBaseConnection& connection, CHTTPMessage& request) {
  __VelmStream* stream = connection.GetStream();
  std::shared_ptr<CHTTPBodyBudget> budget = BudgetOfConnection(connection);
  // Streams that are not sockets come from the embedding code: no time limits.
  CBaseSocket* socket = SocketOf(stream);
  if (socket == nullptr) {
    const int err = ReadWithinBudget(request, stream, std::move(budget));
    if (request.GetRefusal() != HTTPRefusal::kNone) {
      RefuseBody(request);
    } else if (err == kVelmErrOutOfMemory) {
      LogOutOfMemory(this, connection.GetID(), __FILE__, __LINE__);
    }
    return err;
  }
  // Silence between messages has no limit; Shutdown wakes the wait, and so does a user
  // holding few that finds no room while this connection is silent (it gives way).
  if (!NoteSilent(connection, true)) return ENOTCONN;
  int waited = socket->WaitReadable(-1);
  if (!NoteSilent(connection, false) && waited == 0) waited = ENOTCONN;
  if (waited != 0) return waited;
  const double limit = GetLimit(fMessageTimeLimit);
  socket->SetWriteTimeLimit(MillisecondsOf(limit));
  socket->SetReadDeadline(After(limit));
  CHTTPBodyBudget* fieldsBudget = budget.get();
  request.SetBodyBudget(std::move(budget));
  int err = request.Read(stream);
  socket->SetReadDeadline(Clock::time_point{});
  // A connection that gave way while its message arrived ends here, the message dropped
  // (logged by whoever it gave way to).
  if (!NoteMessageIn(connection)) return ENOTCONN;
  if (err == kVelmNoErr) err = MakeFields(request, fieldsBudget);
  if (request.GetRefusal() != HTTPRefusal::kNone) {
    RefuseBody(request);
  } else if (err == kVelmErrOutOfMemory) {
    LogOutOfMemory(this, connection.GetID(), __FILE__, __LINE__);
  }
  return err;
}

int CBaseServer::SendResult(CHTTPMessage& request, int result, CFStringRef connectionID) {
  CoreRef<CBaseResponse> response = CoreRef<CBaseResponse>::Adopt(new CBaseResponse());
  response->SetResult(result);
  if (connectionID != nullptr) response->SetConnectionID(connectionID);
  return request.SendResponse(*response.get());
}

int CBaseServer::StartConnection(__VelmStream* stream) {
  CoreRef<CHTTPMessage> request = CoreRef<CHTTPMessage>::Adopt(new CHTTPMessage(kHTTPMessageRequest));
  const std::shared_ptr<CHTTPBodyBudget> budget = BudgetOfStream(stream);
  request->SetBodyBudget(budget);
  int err = request->Read(stream);
  // The time limit is the bytes': once they are all in, the fields are made without one. A
  // read the accept loop woke just after its last byte cannot be answered any more.
  if (err == kVelmNoErr) err = FirstRequestRead(stream) ? MakeFields(*request.get(), budget.get()) : ETIMEDOUT;
  if (err != kVelmNoErr) {
    // Gave way to a user holding few: its end is logged as such.
    if (GaveWayWhileFirst(stream)) return err;
    if (request->GetRefusal() != HTTPRefusal::kNone) {
      // The refusal has time limits of its own.
      FirstRequestRead(stream);
      RefuseBody(*request.get());
    } else if (err == kVelmErrOutOfMemory) {
      LogOutOfMemory(this, nullptr, __FILE__, __LINE__);
      return err;
    }
    // A read woken by the accept loop missed the first-request time limit.
    LogClose(nullptr, stream, FirstRequestInterrupted(stream) ? ETIMEDOUT : err);
    return err;
  }

  CFStringRef path = request->GetUri();
  CFStringRef command = request->GetParamCmd();
  if (path != nullptr && command != nullptr && CFStringCompare(path, kURIServer, 0) == kCFCompareEqualTo) {
    if (CFStringCompare(command, kCmdConnect, 0) == kCFCompareEqualTo) {
      CoreRef<CBaseConnection> connection = CreateConnection(stream);
      if (!connection) {
        LogOutOfMemory(this, nullptr, __FILE__, __LINE__);
        return kVelmErrOutOfMemory;
      }
      const UnstartedConnection unstarted{this, connection.get()};
      // A version mismatch still starts the connection: the client decides to close it.
      const int result = request->GetParamInt(kParamAPIVersion) == fAPIVersion ? 0 : kVelmServerErrAPIVersionMismatch;
      if (int err = SendResult(*request.get(), result, connection->GetID())) {
        LogClose(connection->GetID(), stream, 0);
        RemoveConnection(connection.get());
        return err;
      }
      connection->ConnectionStreamAdded(kVelmConnectionCommand, stream);
      if (int err = connection->Start(nullptr)) {
        LogNoThread(connection->GetID(), err);
        RemoveConnection(connection.get());
        return err;
      }
      return kVelmNoErr;
    }
    if (CFStringCompare(command, kCmdConnectListener, 0) == kCFCompareEqualTo) {
      CFTypeRef identifier = request->GetParam(kParamConnectionID);
      const int direct = request->GetParamInt(kParamDirect);
      CoreRef<CBaseConnection> connection;
      if (identifier != nullptr && CFGetTypeID(identifier) == CFStringGetTypeID())
        connection = CopyConnectionByID(static_cast<CFStringRef>(identifier));
      CoreRef<CBaseBroadcastConn> listener;
      if (connection)
        listener = ClaimListener(*connection.get(), stream, direct);
      else
        LogPeerLine(kNoConnection, nullptr, 0);
      if (!listener) {
        // Attached nothing: one answer whatever the reason (the log says which), so that
        // somebody else's identifier tells no more than one of no connection; then the end.
        // The descriptor closes with the client's last reference.
        const int err = SendResult(*request.get(), kVelmServerErrListenerRefused, nullptr);
        if (CBaseSocket* socket = SocketOf(stream))
          socket->Interrupt();
        else
          stream->Close();
        return err;
      }
      // Until the answer is written this thread uses the listener's socket (its pushes are
      // held); an allocation failure meanwhile undoes the claim: the listener is detached.
      struct Answering {
        CBaseBroadcastConn* listener;
        int exceptions = std::uncaught_exceptions();
        ~Answering() {
          if (listener == nullptr || std::uncaught_exceptions() <= exceptions) return;
          listener->Detach();
          listener->ReleasePushes();
        }
      } answering{listener.get()};
      if (listener) TestProbe::At(TestProbe::Step::kClaimAnswer, connection->GetID());
      // The answer is the listener's first message: nothing is pushed to it before.
      const int err = SendResult(*request.get(), 0, nullptr);
      if (listener && err != kVelmNoErr) {
        LogClose(connection->GetID(), stream, 0);
        listener->Detach();
      } else if (listener) {
        connection->ConnectionStreamAdded(kVelmConnectionListener, stream);
      }
      if (listener) {
        answering.listener = nullptr;
        listener->ReleasePushes();
      }
      return err;
    }
    // Any other command: no answer; the client's socket closes with its last reference.
    return kVelmNoErr;
  }

  CoreRef<CBaseConnection> connection = CreateConnection(stream);
  if (!connection) {
    LogOutOfMemory(this, nullptr, __FILE__, __LINE__);
    return kVelmErrOutOfMemory;
  }
  const UnstartedConnection unstarted{this, connection.get()};
  if (int err = connection->Start(request.get())) {
    LogNoThread(connection->GetID(), err);
    RemoveConnection(connection.get());
    return err;
  }
  return kVelmNoErr;
}

CoreRef<CBaseBroadcastConn> CBaseServer::ClaimListener(CBaseConnection& connection, __VelmStream* listener,
                                                       int direct) {
  CBaseSocket* commandSocket = SocketOf(connection.GetStream());
  CBaseSocket* listenerSocket = SocketOf(listener);
  // Streams that are not sockets come from the embedding code itself.
  bool bounded = false, root = false, unreadable = false;
  if ((commandSocket != nullptr || listenerSocket != nullptr) &&
      (commandSocket == nullptr || listenerSocket == nullptr ||
       !SamePeerProcess(connection, listener, &bounded, &root, &unreadable))) {
    // A connection whose client has ended it meanwhile has no process to find.
    const bool ended = (commandSocket != nullptr && commandSocket->PeerEnded()) || HasLeft(connection);
    LogPeerLine(ended        ? kConnectionEnded
                : unreadable ? kCannotLook
                : root       ? kRootSockets
                : bounded    ? kSearchBound
                             : kNotTheClient,
                connection.GetID(), 0);
    return nullptr;
  }
  TestProbe::At(TestProbe::Step::kClaimAttach, connection.GetID());
  // Whatever can run out of memory comes before the listener is attached anywhere.
  CoreRef<CBaseBroadcastConn> broadcast = CoreRef<CBaseBroadcastConn>::Adopt(new CBaseBroadcastConn());
  broadcast->SetStream(listener);
  broadcast->SetName(connection.GetID());
  broadcast->SetTimeLimit(GetLimit(fMessageTimeLimit));
  // The listener's client is the connection's process: its user's share.
  broadcast->SetReplyBudget(BudgetOfConnection(connection));
  broadcast->HoldPushes();  // until the claim is answered
  // One claim at a time: a listener joins the broadcaster before it can replace (and detach)
  // another, or be replaced.
  std::lock_guard<std::mutex> claiming(fClaimLock);
  if (direct == 0 && fBroadcaster) {
    broadcast->SetBroadcaster(fBroadcaster.get());
    fBroadcaster->AddListener(broadcast.get());
  }
  {
    // The client counts as the connection's listener from now on, no longer as waiting.
    StMutexLocker locker(fConnectionsLock.get());
    const auto held = fHeld.find(&connection);
    if (held != fHeld.end()) {
      held->second.listener = broadcast;
      fWaiting.erase(std::remove_if(fWaiting.begin(), fWaiting.end(),
                                    [&](const auto& client) { return client->stream.get() == listener; }),
                     fWaiting.end());
    }
  }
  // Detaches the listener it replaces.
  connection.SetBroadcastConn(broadcast.get());
  // A connection that has left the server meanwhile takes no listener: one that leaves later
  // finds this one set (RemoveConnection looks again once it has left).
  if (HasLeft(connection)) {
    // Still held for the answer: the claim's thread keeps the socket to answer with.
    broadcast->Detach();
    LogPeerLine(kNoConnection, connection.GetID(), 0);
    return nullptr;
  }
  return broadcast;
}

bool CBaseServer::HasLeft(const CBaseConnection& connection) {
  StMutexLocker locker(fConnectionsLock.get());
  return CFArrayGetFirstIndexOfValue(fConnections, CFRangeMake(0, CFArrayGetCount(fConnections)),
                                     static_cast<const CBaseCore*>(&connection)) < 0;
}

bool CBaseServer::SamePeerProcess(const CBaseConnection& connection, __VelmStream* listener, bool* bounded,
                                  bool* root, bool* unreadable) {
  bool placed = false;
  long long commandUser = kUnknownUser, commandUid = kUnknownUser, listenerUid = kUnknownUser;
  unsigned long commandPeer = 0, listenerPeer = 0;
  std::shared_ptr<std::mutex> searching;
  {
    StMutexLocker locker(fConnectionsLock.get());
    const auto held = fHeld.find(&connection);
    const auto waiting = std::find_if(fWaiting.begin(), fWaiting.end(),
                                      [&](const auto& client) { return client->stream.get() == listener; });
    if (held != fHeld.end() && waiting != fWaiting.end()) {
      placed = true;
      commandUser = held->second.user;
      commandUid = held->second.uid;
      commandPeer = held->second.peerSocket;
      listenerUid = (*waiting)->uid;
      listenerPeer = (*waiting)->peerSocket;
      // The processes of the sockets' owner are searched, one search of its account at a time.
      if (commandUid == listenerUid && commandUid != kUnknownUser) {
        std::shared_ptr<std::mutex>& lock = fClaimSearches[commandUser];
        if (!lock) lock = std::make_shared<std::mutex>();
        searching = lock;
      }
    }
  }
  // Sockets the server accepted were placed before their first request was read: the peers
  // learnt then are asked for, and the socket tables are not read again. The search for
  // the process holding both is bounded, and one user's searches run one at a time.
  if (placed) {
    if (!searching) return false;
    *root = commandUid == 0;
    const std::lock_guard<std::mutex> oneAtATime(*searching);
    return CBaseSocket::SamePeerProcess(static_cast<unsigned>(commandUid), commandPeer, listenerPeer, bounded,
                                        unreadable);
  }
  return CBaseSocket::SamePeerProcess(*SocketOf(connection.GetStream()), *SocketOf(listener));
}

bool CBaseServer::FirstRequestInterrupted(__VelmStream* stream) {
  if (!fConnectionsLock) return false;
  StMutexLocker locker(fConnectionsLock.get());
  for (const auto& client : fWaiting)
    if (client->stream.get() == stream) return client->interrupted;
  return false;
}

void CBaseServer::LogClose(CFStringRef name, __VelmStream* stream, int readStatus) {
  const char* reason = CloseReason(readStatus, SocketOf(stream), name == nullptr);
  if (reason != nullptr) LogPeerLine(reason, name, readStatus);
}

void CBaseServer::LogNoThread(CFStringRef client, int err) { LogPeerLine(kNoThread, client, err); }

bool CBaseServer::NotePeerLine(const char* reason) {
  long unsaid = 0;
  if (!fPeerLines.Note(reason, Clock::now(), &unsaid)) return false;
  if (unsaid > 0) SayUnsaid(reason, unsaid);
  return true;
}

void CBaseServer::LogPeerLine(const char* reason, CFStringRef name, int err) {
  if (!NotePeerLine(reason)) return;
  // A name is the server's, or whatever the embedding code gave its connection: one line.
  const auto shown = CFRef<CFStringRef>::Adopt(CBaseLogMgr::CopyEscapedPeerText(name));
  if (IsListenerReason(reason))
    VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("CBaseServer refused a listener for %@: %s"),
                      shown ? shown.get() : CFSTR("a claim"), reason);
  else
    VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("CBaseServer closed %@: %s"),
                      shown ? shown.get() : CFSTR("a client"), reason);
}

void CBaseServer::LogRefusal(const char* reason, long long user, CFIndex limit) {
  if (!NotePeerLine(reason)) return;
  if (reason == kOverUserLimit)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer refusing clients of user %lld: %ld of their connections open"), user,
                      static_cast<long>(limit));
  else
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer refusing clients: %ld connections open"),
                      static_cast<long>(limit));
}

void CBaseServer::SayUnsaid(const char* reason, long count) {
  if (reason == kEndedOutOfMemory)
    SayOutOfMemoryCount(count);
  else if (IsListenerReason(reason))
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer refused %ld more listeners: %s"), count,
                      reason);
  else if (IsRefusalReason(reason))
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer refused %ld more clients: %s"), count,
                      reason);
  else if (IsRefusedRequestReason(reason))
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer refused %ld more requests: %s"), count,
                      reason);
  else if (IsAcceptReason(reason))
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer::Listen %ld more times: %s"), count,
                      reason);
  else
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer closed %ld more clients: %s"), count,
                      reason);
}

void CBaseServer::SayDueCounts(bool all) {
  const char* reason = nullptr;
  long count = 0;
  while (fPeerLines.TakeDue(Clock::now(), all, &reason, &count)) SayUnsaid(reason, count);
  while (OutOfMemoryLines().TakeDue(Clock::now(), all, &reason, &count)) SayOutOfMemoryCount(count);
  CBaseBroadcastConn::SayDueDetachCounts(all);
}

CoreRef<CBaseConnection> CBaseServer::CreateConnection(__VelmStream* stream) {
  if (!fFactory || !fConnectionsLock) return nullptr;
  StMutexLocker locker(fConnectionsLock.get());
  CoreRef<CBaseConnection> connection = CoreRef<CBaseConnection>::Adopt(fFactory->CreateInstance());
  if (!connection) return nullptr;
  CFRef<CFStringRef> identifier = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@-%d"), kParamConnectionID, fNextConnection++));
  connection->SetID(identifier);
  connection->SetStream(stream);
  connection->SetServer(this);
  connection->SetBroadcaster(fBroadcaster.get());
  CFArrayAppendValue(fConnections, static_cast<CBaseCore*>(connection.get()));
  // A connection over an accepted client's stream counts for the client's user from now on,
  // no longer as a waiting client.
  for (auto it = fWaiting.begin(); it != fWaiting.end(); ++it) {
    if ((*it)->stream.get() != stream) continue;
    fHeld[connection.get()] = Held{(*it)->user, (*it)->uid, (*it)->peerSocket, nullptr};
    fWaiting.erase(it);
    break;
  }
  return connection;
}

void CBaseServer::RemoveConnection(CBaseConnection* connection) {
  if (connection == nullptr || !fConnectionsLock) return;
  CoreRef<CBaseConnection> keep(connection);  // the list may hold the last reference
  // The listener ends with its connection.
  if (CoreRef<CBaseBroadcastConn> listener = connection->GetBroadcastConn()) listener->Detach();
  {
    CoreRef<CBaseMutex> lock = fConnectionsLock;  // Shutdown may end the server once it is empty
    StMutexLocker locker(lock.get());
    const CFIndex index = CFArrayGetFirstIndexOfValue(fConnections, CFRangeMake(0, CFArrayGetCount(fConnections)),
                                                      static_cast<CBaseCore*>(connection));
    if (index >= 0) CFArrayRemoveValueAtIndex(fConnections, index);
    fHeld.erase(connection);
  }
  // A claim may have set a listener since the look above; one that sets it later finds the
  // connection gone (ClaimListener). Detaching twice is once. The server is not touched here.
  if (CoreRef<CBaseBroadcastConn> listener = connection->GetBroadcastConn()) listener->Detach();
}

CoreRef<CBaseConnection> CBaseServer::CopyConnectionByID(CFStringRef identifier) {
  CoreRef<CBaseConnection> found;
  if (identifier == nullptr || !fConnectionsLock) return found;
  {
    // Retained under the lock: once the lock is left the connection may end and its thread
    // let the last reference go.
    StMutexLocker locker(fConnectionsLock.get());
    for (CFIndex i = 0; i < CFArrayGetCount(fConnections); ++i) {
      auto* connection = static_cast<CBaseConnection*>(CoreAt(fConnections, i));
      if (connection->GetID() && CFEqual(connection->GetID(), identifier)) {
        found = CoreRef<CBaseConnection>(connection);
        break;
      }
    }
  }
  TestProbe::At(TestProbe::Step::kClaimLookup, identifier);
  return found;
}

CBaseConnection* CBaseServer::GetConnectionByID(CFStringRef identifier) {
  if (identifier == nullptr || !fConnectionsLock) return nullptr;
  StMutexLocker locker(fConnectionsLock.get());
  for (CFIndex i = 0; i < CFArrayGetCount(fConnections); ++i) {
    auto* connection = static_cast<CBaseConnection*>(CoreAt(fConnections, i));
    if (connection->GetID() && CFEqual(connection->GetID(), identifier)) return connection;
  }
  return nullptr;
}

CFIndex CBaseServer::GetConnectionCount() {
  if (!fConnectionsLock) return 0;
  StMutexLocker locker(fConnectionsLock.get());
  return CFArrayGetCount(fConnections);
}

bool CBaseServer::IsIdle() {
  StMutexLocker locker(fConnectionsLock.get());
  return !fAccepting && CFArrayGetCount(fConnections) == 0 && fWaiting.empty() && fFirstRequestJobs == 0;
}

int CBaseServer::Shutdown() {
  if (!fConnectionsLock) return kVelmNoErr;
  {
    StMutexLocker locker(fConnectionsLock.get());
    fShuttingDown = true;
    // The blocked accept fails and the accept loop ends.
    if (fSocket) fSocket->Close();
    // Every reader wakes; its read fails and its thread ends.
    for (CFIndex i = 0; i < CFArrayGetCount(fConnections); ++i)
      static_cast<CBaseConnection*>(CoreAt(fConnections, i))->Interrupt();
    for (const auto& client : fWaiting)
      if (client->reading) client->socket->Interrupt();
    WakeAcceptLoop();
  }
  while (!IsIdle()) VelmThreadSleep(kShutdownPollMs);
  SayDueCounts(true);
  return kVelmNoErr;
}
