#pragma once
// What the files of the local message server share (see CBaseServer.h, whose comment says
// which file holds what): the server's constants, the kinds of the lines a peer can make it
// write, and its private types. Included by the server's own files only.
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

namespace CBaseServerParts {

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
// Within that bucket, the clients of one id (or of the ids of the ranges of the accounts that
// overlaps in /etc/subuid join) take at most this part of its connections and of its body
// budget, so that nobody holds it alone.
constexpr CFIndex kBucketSharerPart = 4;
// Requests whose sender has gone (no sharer: its peer could not be told) take at most this part
// of the bucket, a burst of them left at once mostly served.
constexpr CFIndex kGoneSendersPart = 2;
// The part of the bucket the sharer's clients take: 1 / PartsOf(sharer).
constexpr CFIndex PartsOf(long long sharer) { return sharer == kUnknownUser ? kGoneSendersPart : kBucketSharerPart; }
// A client whose peer's account is looked up for the first time waits for the answer at most
// this long (not placed, not read: it counts against the limit of clients not placed yet), then
// counts as an id whose account is not answered yet. A burst of an account's new ids is looked
// up one at a time: the wait leaves room for a loaded machine's look-ups.
constexpr int kAccountWaitMs = 3000;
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
// The accept loop looks at least this often whether the subordinate ranges have changed (then
// every client counts for the user it counts as now), and lets go of the body shares and claim
// locks of users holding nothing.
constexpr int kUsersCheckMs = 1000;
constexpr auto kUsersPrunePeriod = std::chrono::milliseconds(kUsersCheckMs);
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
inline constexpr char kEndedOutOfMemory[] = "out of memory while reading or handling their messages";
inline CBasePeerLines& OutOfMemoryLines() {
  static CBasePeerLines* const lines = new CBasePeerLines;
  return *lines;
}

inline void SayOutOfMemoryCount(long count) {
  VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer ended %ld more clients: %s"), count,
                    kEndedOutOfMemory);
}

// Why the server closed a client, or refused a listener: the kinds of the lines a peer can
// make it write (each said once a period, with a count, see CBasePeerLines).
inline constexpr char kMissedWrite[] = "it did not take an answer within the time limit";
inline constexpr char kFirstRequestLate[] = "its first request was not complete within the time limit";
inline constexpr char kMessageLate[] = "its message was not complete within the time limit";
inline constexpr char kTooLong[] = "its message was too long";
inline constexpr char kUnreadable[] = "its message could not be read";
inline constexpr char kNoThread[] = "no thread was free to serve it";
inline constexpr char kNotTheClient[] = "its peer is not the connection's client";
inline constexpr char kSearchBound[] = "its peer's process was not found within the bound of the search";
inline constexpr char kNoConnection[] = "no connection has its identifier";
inline constexpr char kConnectionEnded[] = "its connection ended while the claim was checked";
// The claimant's processes are another user's, whose descriptors only root or a process with
// CAP_SYS_PTRACE may read.
inline constexpr char kCannotLook[] = "the server cannot look at another user's processes";
// The claimant counts as the server's own user, but its process cannot be read by the server:
// of another group, not dumpable, or of an id of the user's namespaces.
inline constexpr char kCannotRead[] =
    "the server cannot read its peer's process, though it counts as the server's own user (of another group, not "
    "dumpable, or an id of the user's namespaces: reading it needs root or CAP_SYS_PTRACE)";
// Root's sockets are looked for among root's processes only: a process that made them as root
// and has changed user since holds them under another user.
inline constexpr char kRootSockets[] =
    "its peer's sockets were made by root, and no process of root's holds both within the bound of the search "
    "(a process that has changed user since is not looked for)";
inline constexpr char kNoDescriptor[] = "no descriptor was free to serve it";
inline constexpr char kGaveWay[] = "it was silent while a user holding few connections found no room";
inline constexpr char kGaveWayMidMessage[] =
    "its message was not complete while a user holding few connections found no room";
// Requests refused for want of room in the body budget (or with too many parameters); the
// first line of a period says what was refused, the count line "refused <n> more requests".
inline constexpr char kRefusedParameters[] = "more parameters than a request may have";
inline constexpr char kRefusedHead[] = "no room in the body budget for their start lines";
inline constexpr char kRefusedFields[] = "no room in the body budget for the fields of their bodies";
inline constexpr char kRefusedAnswer[] = "no room in the body budget while their answers are written";
inline constexpr char kRefusedBody[] = "no room in the body budget for their bodies";
// The accept loop's own failures, which a flood of clients can bring about.
inline constexpr char kAcceptFailing[] = "accept failed; retrying with a back-off";
inline constexpr char kAcceptOutOfMemory[] = "out of memory; retrying with a back-off";
// Why a new client was refused: said in the count lines of refusals (their first line of a
// period names the limit met).
inline constexpr char kOverConnectionLimit[] = "over the connection limit";
inline constexpr char kOverUserLimit[] = "over their user's limit";
inline constexpr char kOverBucket[] = "over the bucket of users that cannot be told apart";
inline constexpr char kOverBucketPart[] = "over one user's part of the bucket of users that cannot be told apart";

inline bool IsListenerReason(const char* reason) {
  return reason == kNotTheClient || reason == kSearchBound || reason == kNoConnection || reason == kRootSockets ||
         reason == kConnectionEnded || reason == kCannotLook || reason == kCannotRead;
}
inline bool IsRefusalReason(const char* reason) {
  return reason == kOverConnectionLimit || reason == kOverUserLimit || reason == kOverBucket ||
         reason == kOverBucketPart;
}
inline bool IsRefusedRequestReason(const char* reason) {
  return reason == kRefusedParameters || reason == kRefusedHead || reason == kRefusedFields ||
         reason == kRefusedAnswer || reason == kRefusedBody;
}
inline bool IsAcceptReason(const char* reason) { return reason == kAcceptFailing || reason == kAcceptOutOfMemory; }

inline CFMutableArrayRef NewCoreArray() { return CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks); }

inline CBaseCore* CoreAt(CFArrayRef array, CFIndex index) {
  return static_cast<CBaseCore*>(const_cast<void*>(CFArrayGetValueAtIndex(array, index)));
}

using ServerSocket::After;
using ServerSocket::MillisecondsOf;
using ServerSocket::SocketOf;

// Failures of accept that are the listening socket's own: they end the accept loop. Every
// other failure (EMFILE, ENFILE, ENOBUFS, ENOMEM, ECONNABORTED, EINTR, EPROTO, EPERM, ...)
// passes: the loop backs off and tries again.
inline constexpr int kListenerFailures[] = {EBADF, EINVAL, ENOTSOCK, EOPNOTSUPP};

inline bool IsTransientAcceptError(int err) {
  return std::find(std::begin(kListenerFailures), std::end(kListenerFailures), err) == std::end(kListenerFailures);
}

// Milliseconds from now until then for poll: at least 0, rounded up.
inline int MillisecondsUntil(Clock::time_point then, Clock::time_point now) {
  if (then <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
  return static_cast<int>(std::min<decltype(wait)>(wait, INT32_MAX));
}

// Why the server closed a client, from the status of its last read (0 when no read failed)
// and its socket; null when the server did not close it (the peer left, Shutdown, or a
// refused body, which is logged on its own).
inline const char* CloseReason(int readStatus, const CBaseSocket* socket, bool firstRequest) {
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

}  // namespace CBaseServerParts

// An accepted client until its first request has been read.
struct CBaseServer::Client {
  CoreRef<CBaseSocket> socket;
  CoreRef<CBaseStream> stream;
  CBaseServerParts::Clock::time_point deadline;
  long long user = CBaseServerParts::kUnknownUser;  // the account the peer socket's owner belongs to
  long long uid = CBaseServerParts::kUnknownUser;   // the peer socket's owner
  // Whom it counts as within the bucket of users that cannot be told apart (kUnknownUser: its
  // owner is not known).
  long long sharer = CBaseServerParts::kUnknownUser;
  // The peer's socket, learnt with the user; 0 when not known.
  unsigned long peerSocket = 0;
  bool reading = false;      // handed to a pool thread
  bool resolving = false;    // its user is being read from the socket tables: not read yet
  // Its peer's account is being looked up (resolving is set too: not placed, not read yet), since.
  bool awaiting = false;
  CBaseServerParts::Clock::time_point awaitingSince{};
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
  CBaseServerParts::Clock::time_point acceptAt{};
  int backOffMs = 0;
  bool failing = false;
  // One pass: what is polled (the wake, the listening socket's slot, the clients polled), the
  // wait, whether it accepts, and the clients dropped past their time limit meanwhile.
  std::vector<pollfd> descriptors;
  std::vector<std::shared_ptr<CBaseServer::Client>> polled;
  int timeout = -1;
  bool backingOff = false;
  bool acceptNow = false;
  CFIndex late = 0;
  CFIndex starved = 0;
};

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
