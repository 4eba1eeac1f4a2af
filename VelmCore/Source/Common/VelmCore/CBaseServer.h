#pragma once
// The local message server: listens on a loopback port, reads the first request of every
// client (the connect handshake, a listener connection, or a plain request) and keeps the
// command connections, each of which runs on a pool thread of its own.
//
// Its files: CBaseServer.cpp (its life, the accept loop, first requests, reading messages and
// refusing them for the body budget, the list of connections), CBaseServerAdmission.cpp (the
// limits, the users' shares of connections and bodies, the reserve, the give-way, the rounds of
// the socket tables), CBaseServerClaims.cpp (listener claims), CBaseServerLines.cpp (the lines
// a peer can make it write and their counts), and CBaseServerParts.h (what they share: the
// constants, the kinds of those lines, the private types).
//
// Safety: the server binds 127.0.0.1 whatever address is asked for; messages are read with
// the bounds of CHTTPMessage; writes never raise SIGPIPE. The accept loop (one pool thread)
// waits with poll on the listening socket and on the clients that have sent nothing yet, so
// an idle client holds no thread; a client's first request is read on a pool thread once
// bytes arrive, and its bytes must all be in within the first-request time limit, else the
// client is dropped (its fields are made afterwards, without a limit). The limit is judged by
// what has arrived: past it, the bytes already there are still read (they came in time
// while the server did not run, stopped say), and only a wait for more fails. At most the
// connection limit of sockets (clients waiting or connected, and the listener sockets
// attached to connections) are open at once, and at most the per-user limit of them from
// one peer user (the owner of the peer socket, or the account whose subordinate range in
// /etc/subuid holds it: the ids an account maps in user namespaces of its own are that account;
// a client not placed yet counts for no user).
// Peers whose user is unknown share one bucket of a sixteenth of the connection limit and of
// the body budget, of whose connections and bodies alike the clients of one peer id (or of the
// ids of the ranges of the accounts that overlaps join, and their ids not answered yet, see
// LinuxAccountOfUser) take at most a quarter, and requests whose sender has gone a half. A
// client whose peer's account is looked up for the first time waits for the answer, not placed
// (as below) and not read, at most 3 s: the accept loop never waits on the password
// database (the answer wakes it), and a client placed before its answer moves once it comes; the last
// sixteenth of the connection limit is kept for users holding fewer than 4 connections. A
// client of such a user that finds no room all the same is
// admitted when a connection or client gives way: a silent command connection (waiting for
// its next message, no byte in) or a client that has sent nothing yet, of the user holding the
// most among the users that have one, more than 4 (its busy connections counted), else one
// whose message is arriving (its message dropped), of the user holding the most among those
// that have one, so that messages held in their middle keep nobody out either. A connection
// being handled never gives way: a user whose connections are all busy gives none, and the
// cut falls on the next user holding more than 4. It is closed and counts for nobody
// from then on ("... it was silent while a user holding few connections found no room", or
// "... its message was not complete while ...", said as closes are). Beyond any of these a new client is accepted and closed at once, and the
// refusals are logged once a period per limit with their count (as closes are). Both
// limits are bounded by what the server holds and what the process's descriptor, thread and
// address-space limits leave (less a reserve of 16 descriptors and 16 threads), read at the
// start and again when a client comes a second or more after the last reading: the
// connection limit by half the descriptors (clients not placed yet may hold as many again)
// and by the threads, counting a thread's stack and, while the allocator may make arenas, an
// arena against RLIMIT_AS; each user's by half of that; logged when it binds and when it
// changes, at most once every 10 s. A client that arrives when the process is out of descriptors is accepted with a
// spare descriptor kept for it and closed at once; one that arrives while the pool cannot
// make a thread is closed at once, and one that waited past its first-request time limit
// for a thread that could not be made is closed as such ("no descriptor/thread was free to serve it",
// logged as a close). The connection limit is checked before the peer's user is learnt, so
// a refused client costs no look-up unless a silent connection might give way to it. A
// client whose peer has already gone when it is accepted (it ended its stream
// before sending anything, or no process holds its socket) is closed at once, neither
// counted nor logged, unless it left bytes to read: a request sent before the close is read
// and answered (the answer may find nobody) as of the unknown user. Where only the machine's socket tables can tell the
// user (the kernel's socket diagnostics cannot answer), the accept loop does not read them:
// the client is not placed yet (it counts against neither limit, only against as many clients
// not placed yet as the connection limit: while they are that many, new clients wait in the
// listening socket's queue) and is not read until a pool thread has read the tables, once for all such clients, in
// rounds at least 50 ms apart and idle as long as they took (at most 1 s); a client then over
// its user's limit, or the connection limit, is refused, logged as above. The accept
// loop decides whether it may accept after it has dropped the clients past their time limit;
// every end of a round wakes it, and while it does not poll the listening socket it looks
// again at least once a second.
// Transient accept failures (out of descriptors or memory, aborted connections) are logged
// at the start of a burst, said as closes are (below), and retried after a back-off of up
// to 100 ms; only Shutdown or the
// listening socket's own failure ends the loop; a client for which the pool has no thread
// is closed. An allocation failure of the accept loop is logged and the loop backs off and
// goes on; one while a client is admitted, or in a round of the socket tables, ends the
// clients it was for (logged); none ends the process. A listener connection attaches to a
// connection only when its peer is the process whose command connection received that
// identifier (asked with the peer sockets learnt when both clients were placed, so a claim
// reads no socket table; the search for the process holding both looks at a bounded number
// of the user's processes and descriptors, the newest processes first, one search of a user at
// a time, and a claim whose process is not found within the bound is refused, saying so). A
// claim that attaches nothing (an identifier of no connection, or of one that ended while the
// claim was checked, another process's, a search that met its bound, a claimant whose
// processes the server may not read: another user's, or its own user's of another group, not
// dumpable or of its namespaces, to a server that is not root and lacks CAP_SYS_PTRACE) is answered -6970 whatever the reason, the reason logged, and its
// socket closed; one that attaches is answered 0. Its client leaves the waiting
// clients and counts as a listener before it is answered, until the listener is detached
// (its socket is then closed) or its connection ends. It joins the broadcaster before the
// answer, so that no broadcast sent after the answer is missed, but its pushes are held
// back until the answer has been written: the answer is always its first message. A
// listener whose answer cannot be written, or for which memory runs out before it is
// answered, is detached: a claim is made whole or undone. Claims are made one at a time, so
// a listener replaced by a later claim of its connection is detached and leaves the
// broadcaster. A listener's socket is closed only once no thread uses it (see
// CBaseBroadcastConn): a detach while the claim's answer is written lets the answer out
// first. A listener's answers to pushes are read within its user's share of the body budget.
//
// After the first request, a connection waits for its next message without a time limit (a
// silent client stays connected; the per-user limit bounds what one user holds); a message
// must be complete within the message time limit of its first byte, else the connection is
// closed. Every write to a client (answers, and pushes to listeners) must be done within the
// message time limit, else the client is closed, what is queued for it dropped (the connection
// is reset, so a peer that takes nothing holds nothing in the kernel): a message is one write, so a long answer
// needs a reader that takes it whole within the limit (by default, at 1 MB/s, about 10 MB
// and what the socket buffers hold). The messages being read and handled take what they
// hold from the body budget and from their peer user's share of it (half; the budget's last
// sixteenth is reached into only by a share holding, with the take, no more than the budget
// leaves free after it, see CHTTPBodyBudget): a long head (its
// start line, parameters and header lines), the body's announced length, and the fields
// made from a body that holds fields (no content type, XML or packed), which are made before
// the request is handled (see CHTTPMessage), those of one share's messages one message at a
// time, so that bodies of one user at once do not all fail each holding part of the share;
// and an answer, while it is written, what writing it makes (see
// CHTTPMessage::SendResponse). A message that does not fit, or has more parameters than a
// request may, is not kept: the client is answered with 503, the sending side is shut, what
// the client still sends of an unread body is read and dropped (up to the announced length,
// for at most the message time limit), and the client is closed; an answer that does not
// fit is not written, and its client is answered and closed alike once the request has been
// handled. Refusals are said as closes are (below), per kind (too many parameters, no room
// for a head, a body, its fields or an answer), the count as "CBaseServer refused <n> more
// requests: <why>". An allocation failure while a client's
// message is read, its fields are made or it is handled ends that client alone, unanswered
// (logged through the failure trail, said as closes are; a listener's counted across the
// process).
//
// Every close of a client by the server is logged with its reason (at most one line per
// reason every 10 s, the closes in between counted and said later, see CBasePeerLines: the
// accept loop looks for counts due at least once every 10 s, whether clients come or not; so
// are refused listeners): "CBaseServer closed
// <connection or 'a client'>: <reason>" for a missed write time limit, a message (or first
// request) not complete within its time limit, a message beyond the bounds of CHTTPMessage
// or one that cannot be read, and "... no thread was free to serve it"; a client ended by an
// allocation failure is logged as "CBaseServer ended <connection or 'a client'>: out of memory
// while reading or handling its message"; refused listeners and detached listeners have lines
// of their own, said alike (detached listeners' counts across the process, see
// CBaseBroadcastConn; the accept loop and Shutdown say those due too). So have new clients refused over a limit ("CBaseServer refusing clients: <n>
// connections open", "CBaseServer refusing clients of user <u>: <n> of their connections
// open", and the bucket's own, which name it in words and the uid refused, or clients whose
// sender had gone), said as the closes are, the count as "CBaseServer refused <n> more clients: over the
// connection limit" (or "over their user's limit", or the bucket's, counted apart): a peer that alternates admitted and
// refused clients makes no more lines than one that is refused throughout. A peer that
// leaves, and Shutdown, are not logged.
//
// Locks: the connections lock guards the connections, their users and listeners, the waiting
// clients, the body shares, the limits and the flags. Order: the
// connections lock, then a listener's own lock (asked whether it is detached); a
// connection's broadcast lock and a listener's lock are never held while the connections lock
// is taken. A user's claim-search lock is taken with no other lock held, and only the
// connections lock is taken under it. The claim lock (one claim at a time) comes before all of
// them and the broadcaster's: it is held while a new listener joins the broadcaster and its
// connection, and never taken under another lock. A share's making lock (CHTTPBodyBudget) is
// taken with no lock of the server held, and none is taken under it; so is the peer lines'
// lock (CBasePeerLines), and no line is written under it; so is the trims' lock
// (CBaseMemoryTrim), which is never held while memory is trimmed. The body budget is shared
// without a lock (CHTTPBodyBudget).
#include <CoreFoundation/CFRef.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "CBaseConnection.h"
#include "CBaseConnectionFactory.h"
#include "CBaseMsgBroadcaster.h"
#include "CBasePeerLines.h"
#include "Base/CBaseMutex.h"
#include "Base/CBaseSocket.h"
#include "VelmServer.h"

class CBaseServer {
 public:
  CBaseServer();
  CBaseServer(const CBaseServer&) = delete;
  CBaseServer& operator=(const CBaseServer&) = delete;
  // Shuts the server down when it is still running.
  virtual ~CBaseServer();

  // Reads and serves the first request of a new client (see CBaseServer.cpp).
  virtual int StartConnection(__VelmStream* stream);
  // Protocol version 0.
  virtual int Initialize(CBaseMsgBroadcaster* broadcaster, CBaseConnectionFactory* factory);
  virtual int Initialize(CBaseMsgBroadcaster* broadcaster, CBaseConnectionFactory* factory, int apiVersion);
  virtual void RemoveConnection(CBaseConnection* connection);

  void SetConnFactory(CBaseConnectionFactory* factory);
  void SetMsgBroacaster(CBaseMsgBroadcaster* broadcaster);
  CBaseMsgBroadcaster* GetBroadcaster() const { return fBroadcaster.get(); }
  int GetAPIVersion() const { return fAPIVersion; }

  int StartListening(UInt16 port);
  // Listens on 127.0.0.1 for either kind of address.
  int StartListening2(VelmServerListenAddress address, UInt16 port);
  UInt16 GetListeningPort() const { return fPort; }
  // Stops accepting, wakes every connection and waits until each has ended: 0.
  int Shutdown();

  // The connection with that identifier (borrowed: it may end at once unless the caller
  // holds it otherwise), or null.
  CBaseConnection* GetConnectionByID(CFStringRef identifier);
  CFIndex GetConnectionCount();
  // Accepted clients whose first request has not been read yet, and (for tests) those of them
  // not placed yet (their peer's user or account being learnt).
  CFIndex GetWaitingCount();
  CFIndex GetUnplacedCount();
  // Clients closed at once because the connection limit was reached.
  CFIndex GetRefusedCount();
  // For tests: the body shares and claim locks of peer users the server keeps (those of users
  // holding nothing are let go once a second).
  CFIndex GetUserStateCount();

  // Limits, read when a client arrives. A first request must be complete this many seconds
  // after its client was accepted (default 10).
  void SetFirstRequestTimeLimit(double seconds);
  double GetFirstRequestTimeLimit();
  // Clients open at once, waiting or connected (default 256).
  void SetMaxConnections(CFIndex count);
  CFIndex GetMaxConnections();
  // Clients of one peer user open at once (default 128, half the connection limit).
  void SetMaxConnectionsPerUser(CFIndex count);
  CFIndex GetMaxConnectionsPerUser();
  // A later message must be complete this many seconds after its first byte, and a write to
  // a client done this many seconds after its start (default 10).
  void SetMessageTimeLimit(double seconds);
  // Bytes of bodies read and handled at once, across all clients (default 256 MiB); one peer
  // user's share is half of it, the unknown user's a sixteenth.
  void SetMaxBodyBytes(UInt64 bytes);
  // Bytes of bodies taken from the body budget now.
  UInt64 GetBodyBytesInUse() const { return fBodyBudget->GetInUse(); }
  // Reads the next request of a connection (see above): 0, or the status that ends it.
  int ReadRequest(CBaseConnection& connection, CHTTPMessage& request);
  // After a request was handled: when an answer to it did not fit in the body budget (its
  // refusal is kAnswer), answers it with 503 and closes its client (see above).
  void RefuseAnswer(CHTTPMessage& request);
  // A new connection over the stream, in the list; one reference for the caller.
  CoreRef<CBaseConnection> CreateConnection(__VelmStream* stream);
  // Logs, through the failure trail, that the client (null: a client not yet connected) was
  // ended by an allocation failure, once a period with a count, among the server's peer lines
  // (without a server, a listener's: across the process); says nothing when there is no
  // memory to say it with.
  static void LogOutOfMemory(CBaseServer* server, CFStringRef client, const char* file, int line) noexcept;
  // Logs why the server closed a client (the connection's name, or null for a client still
  // in its first request) from the status of its last read (0 when none failed) and its
  // stream; nothing when the server did not close it (the peer left, Shutdown) or the close
  // is logged elsewhere (a refused body).
  // Peer-caused lines are said once a period per reason, with a count (CBasePeerLines).
  void LogClose(CFStringRef name, __VelmStream* stream, int readStatus);

 protected:
  void Listen();
  static void ListenCallback(void* context);

 private:
  struct Client;
  struct FirstRequest;
  struct UnstartedConnection;
  class AcceptState;
  static void FirstRequestCallback(void* context);
  // A pass of the accept loop: drops the clients past their time limit and lists what to
  // poll (false when the server shuts down), the wait, the clients handed to pool threads,
  // and the loop's end.
  bool PreparePass(AcceptState& state, std::chrono::steady_clock::time_point now);
  int PassTimeout(const AcceptState& state, std::chrono::steady_clock::time_point now);
  void HandOutReadyClients(const AcceptState& state);
  void EndAcceptLoop();
  // Accepts what is waiting; false when the listening socket failed for good.
  bool AcceptClients(AcceptState& state);
  // Admits a new client, or closes it when the limit is reached.
  void Admit(CoreRef<CBaseSocket> socket);
  // Before a new client's user is looked up: reads the process limits when due and whether
  // the connection limit is met (*full); false when the client was refused at once (no thread
  // can be made to read it).
  bool CheckBeforeLookUp(bool* full);
  // Starts the rounds of the socket tables on a pool thread; without one, the clients waiting
  // for them count as of the unknown user.
  void StartResolver();
  // Reads the users of the clients whose user only the socket tables can tell, in rounds
  // (on one pool thread at a time), and refuses those over their user's limit.
  static void ResolveCallback(void* context);
  void ResolvePeerUsers();
  // A round's clients, those not placed yet, and when it may start (under lock, the server's
  // connections lock): false when there are none, the rounds then ended (the server may be
  // gone once it returns). After an allocation failure in a round, its clients end.
  bool TakeUnplaced(CBaseMutex* lock, std::vector<std::shared_ptr<Client>>& asked, std::vector<CBaseSocket*>& sockets,
                    std::chrono::steady_clock::time_point* after);
  void EndUnplaced(CBaseMutex* lock);
  // A limit read or set under the connections lock (set only once Initialize has made it).
  template <class T>
  T GetLimit(const T& limit);
  template <class T>
  void SetLimit(T& limit, T value);
  // Sockets open now: placed waiting clients, connections and attached listeners; under the
  // connections lock.
  CFIndex OpenNow() const;
  // Waiting clients not placed yet (their user is read in a round of the socket tables);
  // under the connections lock.
  CFIndex UnplacedNow() const;
  // The limits in force, under the connections lock: the ones set, within what the process's
  // descriptor and thread limits left at the start (ReadProcessLimits); and how many clients
  // may wait to be placed.
  CFIndex ConnectionLimit() const;
  CFIndex UserLimit() const;
  CFIndex UnplacedLimit() const;
  // Connections the peer user may hold (the unknown user's bucket is smaller); and whether a
  // client of the user finds no room in the connection limit (the reserve kept for users
  // holding few); under the connections lock.
  CFIndex LimitOfUser(long long user) const;
  // Why a client of the user (and, in the bucket of users that cannot be told apart, of the
  // sharer) finds no room of its own: null, or the reason with the limit met (*limit); under
  // the connections lock.
  const char* OverOwnLimit(long long user, long long sharer, CFIndex* limit) const;
  // Sockets of the sharer open now in that bucket; under the connections lock.
  CFIndex OpenOfSharer(long long sharer) const;
  bool OverConnectionLimit(long long user) const;
  // What gave way to a client: the connection's name (null for a client before its first
  // request) and why; no reason when nothing did.
  struct GaveWay {
    CFRef<CFStringRef> name;
    const char* reason = nullptr;
  };
  // Whether a client of the user finds room in the connection limit, a connection or client
  // of the user holding the most giving way to a user holding few (*gaveWay says which): a
  // silent one first, else one whose message is arriving; under the connections lock.
  bool RoomFor(long long user, GaveWay* gaveWay);
  // Whether any connection or client may give way now; under the connections lock.
  bool MayGiveWay() const;
  // Notes that the connection waits for its next message (or no longer does: its message is
  // arriving): false when it has given way meanwhile.
  bool NoteSilent(const CBaseConnection& connection, bool silent);
  // Notes that the connection's message is in (or its read failed): false when it has given
  // way while it arrived.
  bool NoteMessageIn(const CBaseConnection& connection);
  // True when the client on stream gave way before its first request was read.
  bool GaveWayWhileFirst(__VelmStream* stream);
  // The ceiling of the user's share of a body budget of the given size.
  static UInt64 ShareCeiling(long long user, UInt64 budget);
  // Sizes the connection limits to what the server holds and the descriptors, threads and
  // address space the process has left; at the start and when a client comes a period later.
  void ReadProcessLimits();
  // Out of descriptors: accepts one client with the spare descriptor and closes it; false
  // when none could be accepted.
  bool RefuseWithSpareDescriptor();
  // Sockets of the peer user open now, as above; under the connections lock.
  CFIndex OpenOfUser(long long user) const;
  // The user a peer socket's owner counts as: the account whose subordinate range holds it, or
  // itself; and whom it counts as within the bucket of users that cannot be told apart. Never
  // waits on the password database: *pending is set when the id's account is being looked up
  // for the first time.
  static long long AccountOf(unsigned uid, long long* sharer, bool* pending);
  // The body budget share of the user, and in the bucket of users that cannot be told apart
  // the sharer's part of it; under the connections lock.
  std::shared_ptr<CHTTPBodyBudget> ShareOf(long long user, long long sharer);
  // A new client's refusal: why, of which user, and the limit met.
  struct Refusal {
    const char* reason;
    long long user;
    long long uid;
    CFIndex limit;
  };
  // Under the connections lock: places a client not placed yet as of the user (and sharer),
  // or refuses it (it leaves the waiting clients; *refused and *gaveWay note what to log).
  void PlaceOrRefuse(const std::shared_ptr<Client>& client, long long user, long long uid, long long sharer,
                     unsigned long peerSocket, std::vector<Refusal>* refused, std::vector<GaveWay>* gaveWay);
  // Under the connections lock: the client (not placed) waits for its peer's account's first
  // look-up, at most kAccountWaitMs.
  void AwaitAccount(Client& client);
  // On the accept loop: places the clients whose account was being looked up, once it is
  // answered, or once they have waited their bound; and when the next falls due.
  void PlaceLookedUp(std::chrono::steady_clock::time_point now);
  static void WakeCallback(void* context);
  // The budget for a body read from the stream of a waiting client, or of the connection.
  std::shared_ptr<CHTTPBodyBudget> BudgetOfStream(__VelmStream* stream);
  std::shared_ptr<CHTTPBodyBudget> BudgetOfConnection(const CBaseConnection& connection);
  // The first request of the client on stream is complete: no time limit from now on. False
  // when the accept loop had already woken it at its time limit.
  bool FirstRequestRead(__VelmStream* stream);
  // A first request that is the connect handshake: starts its command connection; and one that
  // claims a listener: answers it, attached or not (the end of its socket).
  int StartCommandConnection(CHTTPMessage& request, __VelmStream* stream);
  int AnswerClaim(CHTTPMessage& request, __VelmStream* stream);
  // Attaches the listener stream to the connection (and, unless direct, to the broadcaster,
  // its pushes held back until the claim is answered) when its peer is the connection's
  // client: the listener, or null.
  CoreRef<CBaseBroadcastConn> ClaimListener(CBaseConnection& connection, __VelmStream* listener, int direct);
  // True when one process holds the peers of the connection's socket and of the listener
  // client's (both sockets); *bounded is set when the search met its bound first.
  // *root: the peers' sockets are root's (made by root, whose processes may have changed user
  // since: those are not looked for). *unreadable: the search could not read the processes of
  // the sockets' owner (another user's, to a server that is not root and lacks CAP_SYS_PTRACE;
  // or its own user's, of another group or not dumpable). *own: the owner counts as the
  // server's own user.
  bool SamePeerProcess(const CBaseConnection& connection, __VelmStream* listener, bool* bounded, bool* root,
                       bool* unreadable, bool* own);
  // True when the connection has left the server.
  bool HasLeft(const CBaseConnection& connection);
  // True when the first request on the stream was woken at its time limit.
  bool FirstRequestInterrupted(__VelmStream* stream);
  // The connection with that identifier, retained while it is looked up; null when none.
  CoreRef<CBaseConnection> CopyConnectionByID(CFStringRef identifier);
  int SendResult(CHTTPMessage& request, int result, CFStringRef connectionID);
  // Reads a request with its head, body and fields taken from the budget; 1002 when they do
  // not fit (the request's refusal says which).
  int ReadWithinBudget(CHTTPMessage& request, __VelmStream* stream, std::shared_ptr<CHTTPBodyBudget> budget);
  // Makes the fields of a request read whole, one request of a budget at a time: 1002 when
  // they do not fit.
  int MakeFields(CHTTPMessage& request, CHTTPBodyBudget* budget);
  // Answers a request refused for want of room in the body budget with 503, reads and drops
  // what the client still sends of its body and shuts the socket down (see above).
  void RefuseBody(CHTTPMessage& request);
  bool IsIdle();
  void WakeAcceptLoop();
  // A client closed for want of a pool thread to serve it.
  void LogNoThread(CFStringRef client, int err);
  // The line of an event a peer caused (a close or a refused listener) with its reason, or
  // its count later; SayDueCounts says the counts due (all of them with all).
  void LogPeerLine(const char* reason, CFStringRef name, int err);
  // The same for a new client refused (the reason names the limit met): the line names the
  // limit, and the user (the peer socket's owner, and the user it counts as) when it is theirs.
  void LogRefusal(const char* reason, long long user, long long uid, CFIndex limit);
  // On the accept loop: the clients waiting for their account's look-up are placed (see
  // PlaceLookedUp); once the subordinate ranges read or the answers of the password database
  // have changed, and once a second, every client and connection counts for the user its
  // peer's id counts as now (an id looked up for the first time keeps its place until
  // answered); and, at most once a second, the body shares and claim locks of users holding
  // nothing are let go.
  void ApplyUsersRead();
  // Notes an event of the kind: true when its line is to be written now (the count of the
  // kind's earlier events, when any, said first).
  bool NotePeerLine(const char* reason);
  void SayUnsaid(const char* reason, long count);
  void SayDueCounts(bool all);
  // An allocation failure of the accept loop itself (no client is ended), said as above.
  void LogAcceptLoopOutOfMemory() noexcept;

  CoreRef<CBaseSocket> fSocket;
  UInt16 fPort = 0;
  CFRef<CFMutableArrayRef> fConnections;
  CoreRef<CBaseMutex> fConnectionsLock;
  SInt32 fNextConnection = 0;
  CoreRef<CBaseMsgBroadcaster> fBroadcaster;
  CoreRef<CBaseConnectionFactory> fFactory;
  SInt32 fAPIVersion = 0;
  // Clients before their first request is read, in arrival order.
  std::vector<std::shared_ptr<Client>> fWaiting;
  CFIndex fRefused = 0;
  double fFirstRequestTimeLimit = 10.0;
  CFIndex fMaxConnections = 256;
  CFIndex fMaxConnectionsPerUser = 128;
  // Connections the process's descriptor and thread limits allow (each user half of them).
  CFIndex fProcessLimit = std::numeric_limits<CFIndex>::max();
  std::chrono::steady_clock::time_point fLimitsDue{};  // when the process limits are read again
  CFIndex fLimitSaid = -1;                              // the connection limit last logged
  std::chrono::steady_clock::time_point fLimitSaidAt{};
  int fSpareDescriptor = -1;  // /dev/null, given up to refuse a client when out of descriptors
  double fMessageTimeLimit = 10.0;
  std::shared_ptr<CHTTPBodyBudget> fBodyBudget;
  // The shares of the body budget, by peer user, and the parts of the bucket's share, by sharer.
  std::unordered_map<long long, std::shared_ptr<CHTTPBodyBudget>> fBodyShares;
  std::unordered_map<long long, std::shared_ptr<CHTTPBodyBudget>> fBodyParts;
  // What each connection that came from an accepted client holds: its peer user
  // (kUnknownUser when it could not be learnt) and its listener, counted until detached.
  struct Held {
    long long user;            // the account of the peer socket's owner
    long long uid;             // the peer socket's owner
    unsigned long peerSocket;  // the peer's socket, learnt with its user; 0 when not known
    CoreRef<CBaseBroadcastConn> listener;
    long long sharer = -1;  // whom it counts as within the unknown user's bucket, as a client's
    bool silent = false;    // waiting for its next message
    bool reading = false;   // its message is arriving
    bool yielding = false;  // gave way: its thread is ending, it counts for nobody
  };
  std::unordered_map<const CBaseConnection*, Held> fHeld;
  // The answers of the password database applied to the clients (see fUsersGeneration).
  unsigned long fAnswersGeneration = 0;
  // When the first client waiting for its account's look-up has waited its bound (max: none).
  std::chrono::steady_clock::time_point fLookUpDue = std::chrono::steady_clock::time_point::max();
  std::mutex fClaimLock;  // one listener claim at a time
  // Held while a claim searches for the process of its peers, by peer user: one user's
  // searches run one at a time.
  std::unordered_map<long long, std::shared_ptr<std::mutex>> fClaimSearches;
  // The accept loop's: the reading of the subordinate ranges the users were counted by, and
  // when the shares of users holding nothing were last let go.
  unsigned long fUsersGeneration = 0;
  std::chrono::steady_clock::time_point fUsersPrunedAt{};
  // First requests being served on pool threads: Shutdown waits for them.
  CFIndex fFirstRequestJobs = 0;
  int fWake = -1;  // eventfd that wakes the accept loop
  bool fAccepting = false;
  // A pool thread runs ResolvePeerUsers (counted in fFirstRequestJobs); its next round
  // starts no sooner than fResolveAfter.
  bool fResolving = false;
  std::chrono::steady_clock::time_point fResolveAfter{};
  bool fShuttingDown = false;
  CBasePeerLines fPeerLines;
};
