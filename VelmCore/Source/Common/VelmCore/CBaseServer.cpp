#include "CBaseServerParts.h"

// The server's life, its accept loop, first requests, the reading of messages (and refusals for
// want of room in the body budget) and the list of connections.

using namespace CBaseServerParts;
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

void CBaseServer::SetMessageTimeLimit(double seconds) {
  if (seconds > 0) SetLimit(fMessageTimeLimit, seconds);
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
  // The first reading of the subordinate ranges (its owners' names asked of the password
  // database) is the caller's, not the accept loop's.
  LinuxSubordinateUsersCheck();
  {
    StMutexLocker locker(fConnectionsLock.get());
    fSpareDescriptor = spare;
    fSocket = socket;
    fWake = wake;
    fAccepting = true;
    fShuttingDown = false;
  }
  // Answers of the password database and readings of the subordinate ranges wake the loop
  // (else it looks again within a second).
  LinuxSubordinateUsersWakeOnChange(&CBaseServer::WakeCallback, this);
  const int err = VelmThreadPoolPush(&CBaseServer::ListenCallback, this);
  if (err != 0) LinuxSubordinateUsersStopWaking(this);
  return err;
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
  for (;;) {
    try {
      const Clock::time_point now = Clock::now();
      if (!PreparePass(state, now)) break;
      for (; state.late > 0; --state.late) LogClose(nullptr, nullptr, ETIMEDOUT);
      for (; state.starved > 0; --state.starved) LogNoThread(nullptr, kVelmErrOutOfMemory);
      // The counts of peer lines a burst left unsaid are said when they fall due.
      SayDueCounts(false);
      ApplyUsersRead();
      const int ready = poll(state.descriptors.data(), state.descriptors.size(), PassTimeout(state, now));
      if (ready < 0) {
        if (errno != EINTR) VelmThreadSleep(kLongestBackOffMs);
        continue;
      }
      if (state.descriptors[0].revents != 0) {
        uint64_t count = 0;
        if (read(fWake, &count, sizeof count) < 0) count = 0;
      }
      {
        StMutexLocker locker(fConnectionsLock.get());
        if (fShuttingDown) break;
      }
      HandOutReadyClients(state);
      if (state.acceptNow && state.descriptors[1].revents != 0 && !AcceptClients(state)) break;
    } catch (const std::bad_alloc&) {
      // What was being done is done again on the next pass; a client past its time limit
      // is dropped as usual.
      LogAcceptLoopOutOfMemory();
      VelmThreadSleep(kLongestBackOffMs);
    }
  }
  EndAcceptLoop();
}

bool CBaseServer::PreparePass(AcceptState& state, Clock::time_point now) {
  state.backingOff = now < state.acceptAt;
  state.acceptNow = !state.backingOff;
  state.timeout = -1;
  state.late = 0;
  state.starved = 0;
  state.descriptors.clear();
  state.polled.clear();
  StMutexLocker locker(fConnectionsLock.get());
  if (fShuttingDown) return false;
  state.descriptors.push_back({fWake, POLLIN, 0});
  // The listening socket's slot: set once the late clients are gone (-1: not polled).
  state.descriptors.push_back({-1, POLLIN, 0});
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
      // Past its time limit. A client being read is its reader's to judge (the bytes that had
      // arrived are read, nothing more is waited for), unless no thread can be made to read
      // it: that, not the client, is why it is then closed. An idle client with nothing to
      // read is dropped here; one whose bytes came while this loop did not run (the process
      // was stopped, say) goes to a reader, which takes only what is there.
      if (client.reading) {
        if (!client.interrupted && !client.started && CBaseThreadPool::GetSharedInstance()->IsFailingToMakeThreads()) {
          client.interrupted = true;
          client.socket->Interrupt();
          ++state.starved;
        }
      } else if (client.socket->WaitReadable(0) == 0) {
        state.timeout = 0;
        state.descriptors.push_back({client.socket->GetDescriptor(), POLLIN, 0});
        state.polled.push_back(*it);
      } else {
        it = fWaiting.erase(it);
        ++state.late;
        continue;
      }
    } else {
      const int left = MillisecondsUntil(client.deadline, now);
      state.timeout = state.timeout < 0 ? left : std::min(state.timeout, left);
      if (!client.reading && !client.resolving) {
        state.descriptors.push_back({client.socket->GetDescriptor(), POLLIN, 0});
        state.polled.push_back(*it);
      }
    }
    ++it;
  }
  // Clients waiting for their account's look-up are placed when it answers (a wake), or when
  // they have waited their bound.
  if (fLookUpDue != Clock::time_point::max()) {
    const int left = MillisecondsUntil(fLookUpDue, now);
    state.timeout = state.timeout < 0 ? left : std::min(state.timeout, left);
  }
  // Decided after the erasures: the late clients may have been all that held the loop.
  state.acceptNow = state.acceptNow && UnplacedNow() < UnplacedLimit();
  if (state.acceptNow) state.descriptors[1].fd = fSocket->GetDescriptor();
  return true;
}

int CBaseServer::PassTimeout(const AcceptState& state, Clock::time_point now) {
  int timeout = state.timeout;
  const Clock::time_point due =
      std::min({fPeerLines.NextDue(), OutOfMemoryLines().NextDue(), CBaseBroadcastConn::NextDetachCountDue()});
  if (due != Clock::time_point::max()) {
    const int left = MillisecondsUntil(due, now);
    timeout = timeout < 0 ? left : std::min(timeout, left);
  }
  if (state.backingOff) {
    const int left = MillisecondsUntil(state.acceptAt, now);
    timeout = timeout < 0 ? left : std::min(timeout, left);
  }
  // Other threads hold lines back (a connection's close, a listener's detach) without a
  // wake: the loop looks again at least once a period, so their counts are said.
  const int period =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(CBasePeerLines::kPeriod).count());
  timeout = timeout < 0 ? period : std::min(timeout, period);
  timeout = std::min(timeout, kUsersCheckMs);
  // A loop held by the unplaced clients' limit is woken by the round that places them, and
  // looks again within the backstop whatever happens.
  if (!state.acceptNow && !state.backingOff) timeout = timeout < 0 ? kParkedPollMs : std::min(timeout, kParkedPollMs);
  return timeout;
}

void CBaseServer::HandOutReadyClients(const AcceptState& state) {
  // Clients with bytes (or a hang-up) to read go to pool threads.
  const size_t firstClient = 2;
  for (size_t i = 0; i < state.polled.size(); ++i) {
    if (state.descriptors[firstClient + i].revents == 0) continue;
    const std::shared_ptr<Client>& client = state.polled[i];
    TestProbe::At(TestProbe::Step::kAccept, nullptr);
    auto job = std::make_unique<FirstRequest>(FirstRequest{this, client});
    {
      StMutexLocker locker(fConnectionsLock.get());
      // Gave way meanwhile: the next pass closes it.
      if (client->yielding) continue;
      client->reading = true;
      ++fFirstRequestJobs;
    }
    if (const int err = VelmThreadPoolPush(&CBaseServer::FirstRequestCallback, job.get())) {
      // No thread: the client is closed.
      {
        StMutexLocker locker(fConnectionsLock.get());
        --fFirstRequestJobs;
        fWaiting.erase(std::remove(fWaiting.begin(), fWaiting.end(), client), fWaiting.end());
      }
      client->socket->Close();
      LogNoThread(nullptr, err);
    } else {
      job.release();
    }
  }
}

void CBaseServer::EndAcceptLoop() {
  // No wake writes to the descriptor once it is closed.
  LinuxSubordinateUsersStopWaking(this);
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
  // accepting. One that waited past its time limit for a thread that could not be made was
  // logged and is closed. The time limit is the reads' own (see FirstRequestRead).
  try {
    job->client->socket->SetReadDeadline(job->client->deadline);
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
    // Called on the reader's thread: later reads have time limits of their own.
    client->socket->SetReadDeadline(Clock::time_point{});
    return !client->interrupted && !client->yielding;
  }
  return true;
}

CFIndex CBaseServer::GetWaitingCount() {
  if (!fConnectionsLock) return 0;
  StMutexLocker locker(fConnectionsLock.get());
  return static_cast<CFIndex>(fWaiting.size());
}

CFIndex CBaseServer::GetUnplacedCount() {
  if (!fConnectionsLock) return 0;
  StMutexLocker locker(fConnectionsLock.get());
  return UnplacedNow();
}

CFIndex CBaseServer::GetRefusedCount() {
  if (!fConnectionsLock) return 0;
  StMutexLocker locker(fConnectionsLock.get());
  return fRefused;
}

CFIndex CBaseServer::GetUserStateCount() {
  if (!fConnectionsLock) return 0;
  StMutexLocker locker(fConnectionsLock.get());
  return static_cast<CFIndex>(fBodyShares.size() + fClaimSearches.size());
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
  // client that gave way (or whose thread came too late) just after its last byte cannot be
  // answered any more.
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
    if (CFStringCompare(command, kCmdConnect, 0) == kCFCompareEqualTo)
      return StartCommandConnection(*request.get(), stream);
    if (CFStringCompare(command, kCmdConnectListener, 0) == kCFCompareEqualTo)
      return AnswerClaim(*request.get(), stream);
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

int CBaseServer::StartCommandConnection(CHTTPMessage& request, __VelmStream* stream) {
  CoreRef<CBaseConnection> connection = CreateConnection(stream);
  if (!connection) {
    LogOutOfMemory(this, nullptr, __FILE__, __LINE__);
    return kVelmErrOutOfMemory;
  }
  const UnstartedConnection unstarted{this, connection.get()};
  // A version mismatch still starts the connection: the client decides to close it.
  const int result = request.GetParamInt(kParamAPIVersion) == fAPIVersion ? 0 : kVelmServerErrAPIVersionMismatch;
  if (int err = SendResult(request, result, connection->GetID())) {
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

bool CBaseServer::FirstRequestInterrupted(__VelmStream* stream) {
  if (!fConnectionsLock) return false;
  StMutexLocker locker(fConnectionsLock.get());
  for (const auto& client : fWaiting)
    if (client->stream.get() == stream) return client->interrupted;
  return false;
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
    fHeld[connection.get()] = Held{(*it)->user, (*it)->uid, (*it)->peerSocket, nullptr, (*it)->sharer};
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
