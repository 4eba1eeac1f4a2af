#include "CBaseServerParts.h"

// Admission: the limits, the users' shares of connections and of the body budget, the reserve,
// the give-way, and the rounds of the socket tables.

using namespace CBaseServerParts;
CFIndex CBaseServer::ConnectionLimit() const { return std::min(fMaxConnections, fProcessLimit); }

CFIndex CBaseServer::UserLimit() const {
  return std::min(fMaxConnectionsPerUser, std::max<CFIndex>(1, fProcessLimit / 2));
}

CFIndex CBaseServer::UnplacedLimit() const { return ConnectionLimit(); }

CFIndex CBaseServer::LimitOfUser(long long user) const {
  return user == kUnknownUser ? std::max<CFIndex>(1, ConnectionLimit() / kUnknownUserPart) : UserLimit();
}

const char* CBaseServer::OverOwnLimit(long long user, long long sharer, CFIndex* limit) const {
  *limit = LimitOfUser(user);
  if (OpenOfUser(user) >= *limit) return user == kUnknownUser ? kOverBucket : kOverUserLimit;
  // In the bucket, requests whose sender has gone (no sharer) are a part as well.
  if (user != kUnknownUser) return nullptr;
  *limit = std::max<CFIndex>(1, *limit / PartsOf(sharer));
  return OpenOfSharer(sharer) >= *limit ? kOverBucketPart : nullptr;
}

CFIndex CBaseServer::OpenOfSharer(long long sharer) const {
  CFIndex open = 0;
  for (const auto& client : fWaiting)
    open += !client->resolving && !client->yielding && client->user == kUnknownUser && client->sharer == sharer;
  for (const auto& entry : fHeld) {
    if (entry.second.user != kUnknownUser || entry.second.sharer != sharer || entry.second.yielding) continue;
    open += 1 + (entry.second.listener && !entry.second.listener->IsDetached());
  }
  return open;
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
  bool say = false, bound = false;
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
    // Said when it binds, again when it has changed, and when it binds no more, at most once a
    // period.
    const Clock::time_point now = Clock::now();
    bound = limit < fMaxConnections;
    say = (bound || fLimitSaid >= 0) && connections != fLimitSaid &&
          (fLimitSaid < 0 || now >= fLimitSaidAt + kLimitLinePeriod);
    if (say) {
      fLimitSaid = connections;
      fLimitSaidAt = now;
    }
    fLimitsDue = now + kLimitsReadPeriod;
  }
  const auto figure = [](size_t left) { return left == SIZE_MAX ? -1L : static_cast<long>(left); };
  if (say && !bound)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer takes %ld connections at once again, %ld per user: the process's limits "
                            "allow them"),
                      static_cast<long>(connections), static_cast<long>(perUser));
  else if (say)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer takes %ld connections at once, %ld per user: the process may open %ld more "
                            "descriptors and start %ld more threads, %ld within its address space"),
                      static_cast<long>(connections), static_cast<long>(perUser), figure(descriptors),
                      figure(threads), figure(addressThreads));
}

void CBaseServer::SetMaxBodyBytes(UInt64 bytes) {
  fBodyBudget->SetCeiling(bytes);
  fBodyBudget->SetReserve(bytes / kReservePart);
  if (!fConnectionsLock) return;
  StMutexLocker locker(fConnectionsLock.get());
  for (auto& share : fBodyShares) share.second->SetCeiling(ShareCeiling(share.first, bytes));
  for (auto& part : fBodyParts) part.second->SetCeiling(ShareCeiling(kUnknownUser, bytes) / PartsOf(part.first));
}

long long CBaseServer::AccountOf(unsigned uid, long long* sharer, bool* pending) {
  const long long account = LinuxAccountOfUser(uid, sharer, pending);
  return account == kLinuxNoAccount ? kUnknownUser : account;
}

void CBaseServer::WakeCallback(void* context) { static_cast<CBaseServer*>(context)->WakeAcceptLoop(); }

void CBaseServer::PlaceOrRefuse(const std::shared_ptr<Client>& client, long long user, long long uid,
                                long long sharer, unsigned long peerSocket, std::vector<Refusal>* refused,
                                std::vector<GaveWay>* gaveWay) {
  CFIndex ownLimit = 0;
  const char* overOwn = OverOwnLimit(user, sharer, &ownLimit);
  GaveWay yielded;
  const bool room = overOwn == nullptr && RoomFor(user, &yielded);
  if (yielded.reason != nullptr) gaveWay->push_back(std::move(yielded));
  if (!room) {
    ++fRefused;
    refused->push_back(overOwn != nullptr ? Refusal{overOwn, user, uid, ownLimit}
                                          : Refusal{kOverConnectionLimit, user, uid, ConnectionLimit()});
    fWaiting.erase(std::remove(fWaiting.begin(), fWaiting.end(), client), fWaiting.end());
    return;
  }
  client->user = user;
  client->uid = uid;
  client->sharer = sharer;
  client->peerSocket = peerSocket;
  client->resolving = false;
  client->awaiting = false;
}

void CBaseServer::AwaitAccount(Client& client) {
  client.awaiting = true;
  client.awaitingSince = Clock::now();
  fLookUpDue = std::min(fLookUpDue, client.awaitingSince + std::chrono::milliseconds(kAccountWaitMs));
}

void CBaseServer::PlaceLookedUp(Clock::time_point now) {
  std::vector<std::shared_ptr<Client>> awaiting;
  {
    StMutexLocker locker(fConnectionsLock.get());
    fLookUpDue = Clock::time_point::max();
    for (const auto& client : fWaiting)
      if (client->awaiting) awaiting.push_back(client);
  }
  if (awaiting.empty()) return;
  // Asked outside the lock, never waiting on the password database.
  std::vector<long long> users(awaiting.size()), sharers(awaiting.size());
  std::vector<char> pending(awaiting.size());
  for (size_t i = 0; i < awaiting.size(); ++i) {
    bool stillPending = false;
    users[i] = AccountOf(static_cast<unsigned>(awaiting[i]->uid), &sharers[i], &stillPending);
    pending[i] = stillPending;
  }
  std::vector<Refusal> refused;
  std::vector<GaveWay> gaveWay;
  {
    StMutexLocker locker(fConnectionsLock.get());
    for (size_t i = 0; i < awaiting.size(); ++i) {
      Client& client = *awaiting[i];
      // Gone meanwhile, or given up at the end of the loop.
      if (!client.awaiting || std::find(fWaiting.begin(), fWaiting.end(), awaiting[i]) == fWaiting.end()) continue;
      const Clock::time_point due = client.awaitingSince + std::chrono::milliseconds(kAccountWaitMs);
      if (pending[i] && now < due) {
        fLookUpDue = std::min(fLookUpDue, due);
        continue;
      }
      // Answered, or waited its bound: an id not answered yet counts with its range's owners.
      PlaceOrRefuse(awaiting[i], users[i], client.uid, sharers[i], client.peerSocket, &refused, &gaveWay);
    }
  }
  for (const GaveWay& g : gaveWay) LogPeerLine(g.reason, g.name.get(), 0);
  for (const Refusal& r : refused) LogRefusal(r.reason, r.user, r.uid, r.limit);
}

void CBaseServer::ApplyUsersRead() {
  LinuxSubordinateUsersCheck();
  const unsigned long generation = LinuxSubordinateUsersGeneration();
  const unsigned long answers = LinuxAccountAnswersGeneration();
  const Clock::time_point now = Clock::now();
  bool placeDue = false;
  {
    StMutexLocker locker(fConnectionsLock.get());
    placeDue = now >= fLookUpDue;
  }
  if (answers != fAnswersGeneration || placeDue) PlaceLookedUp(now);
  const bool prune = now >= fUsersPrunedAt + kUsersPrunePeriod;
  // Also once a second: the answers kept expire, and an id whose look-up failed is asked again
  // (and moves once answered) only when a look asks for it.
  if (generation == fUsersGeneration && answers == fAnswersGeneration && !prune) return;
  std::vector<long long> uids;
  {
    StMutexLocker locker(fConnectionsLock.get());
    for (const auto& client : fWaiting)
      if (!client->resolving && client->uid != kUnknownUser) uids.push_back(client->uid);
    for (const auto& entry : fHeld)
      if (entry.second.uid != kUnknownUser) uids.push_back(entry.second.uid);
  }
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  // Asked outside the lock, never waiting on the password database: an id looked up for the
  // first time keeps its place until it is answered (the answer wakes the loop).
  std::vector<long long> accounts(uids.size()), sharers(uids.size());
  std::vector<char> pending(uids.size());
  for (size_t i = 0; i < uids.size(); ++i) {
    bool stillPending = false;
    accounts[i] = AccountOf(static_cast<unsigned>(uids[i]), &sharers[i], &stillPending);
    pending[i] = stillPending;
  }
  // The user and sharer the uid counts as now.
  const auto place = [&](long long uid, long long& user, long long& sharer) {
    const auto found = std::lower_bound(uids.begin(), uids.end(), uid);
    if (found == uids.end() || *found != uid || pending[static_cast<size_t>(found - uids.begin())]) return;
    user = accounts[static_cast<size_t>(found - uids.begin())];
    sharer = sharers[static_cast<size_t>(found - uids.begin())];
  };
  StMutexLocker locker(fConnectionsLock.get());
  fUsersGeneration = generation;
  fAnswersGeneration = answers;
  for (const auto& client : fWaiting)
    if (!client->resolving && client->uid != kUnknownUser) place(client->uid, client->user, client->sharer);
  for (auto& entry : fHeld)
    if (entry.second.uid != kUnknownUser) place(entry.second.uid, entry.second.user, entry.second.sharer);
  if (prune) {
    fUsersPrunedAt = now;
    // Nobody else holds them: the next client of the user makes them again. The parts first:
    // each holds the bucket's share.
    for (auto it = fBodyParts.begin(); it != fBodyParts.end();)
      it = it->second.use_count() == 1 && it->second->GetInUse() == 0 ? fBodyParts.erase(it) : std::next(it);
    for (auto it = fBodyShares.begin(); it != fBodyShares.end();)
      it = it->second.use_count() == 1 && it->second->GetInUse() == 0 ? fBodyShares.erase(it) : std::next(it);
    for (auto it = fClaimSearches.begin(); it != fClaimSearches.end();)
      it = it->second.use_count() == 1 ? fClaimSearches.erase(it) : std::next(it);
  }
}

std::shared_ptr<CHTTPBodyBudget> CBaseServer::ShareOf(long long user, long long sharer) {
  std::shared_ptr<CHTTPBodyBudget>& share = fBodyShares[user];
  if (!share) share = std::make_shared<CHTTPBodyBudget>(ShareCeiling(user, fBodyBudget->GetCeiling()), fBodyBudget);
  if (user != kUnknownUser) return share;
  // The bucket's share is parted as its connections are (requests whose sender has gone
  // included): one part's bodies leave the others theirs.
  std::shared_ptr<CHTTPBodyBudget>& part = fBodyParts[sharer];
  if (!part)
    part = std::make_shared<CHTTPBodyBudget>(ShareCeiling(kUnknownUser, fBodyBudget->GetCeiling()) / PartsOf(sharer),
                                             share);
  return part;
}

UInt64 CBaseServer::ShareCeiling(long long user, UInt64 budget) {
  return user == kUnknownUser ? budget / kUnknownUserPart : budget / 2;
}

std::shared_ptr<CHTTPBodyBudget> CBaseServer::BudgetOfStream(__VelmStream* stream) {
  if (fConnectionsLock) {
    StMutexLocker locker(fConnectionsLock.get());
    for (const auto& client : fWaiting)
      if (client->stream.get() == stream) return ShareOf(client->user, client->sharer);
  }
  return fBodyBudget;
}

std::shared_ptr<CHTTPBodyBudget> CBaseServer::BudgetOfConnection(const CBaseConnection& connection) {
  if (fConnectionsLock) {
    StMutexLocker locker(fConnectionsLock.get());
    const auto found = fHeld.find(&connection);
    if (found != fHeld.end()) return ShareOf(found->second.user, found->second.sharer);
  }
  return fBodyBudget;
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

bool CBaseServer::CheckBeforeLookUp(bool* full) {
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
    *full = fShuttingDown || (OpenNow() >= ConnectionLimit() && !MayGiveWay());
  }
  if (!*full && CBaseThreadPool::GetSharedInstance()->IsFailingToMakeThreads()) {
    // Nothing could read its request: refused at once.
    {
      StMutexLocker locker(fConnectionsLock.get());
      ++fRefused;
    }
    LogNoThread(nullptr, kVelmErrOutOfMemory);
    return false;
  }
  return true;
}

void CBaseServer::StartResolver() {
  if (VelmThreadPoolPush(&CBaseServer::ResolveCallback, this) == 0) return;
  // No thread: the clients stay of the unknown user (and count as such from now on).
  StMutexLocker locker(fConnectionsLock.get());
  for (const auto& client : fWaiting) client->resolving = client->awaiting;
  fResolving = false;
  --fFirstRequestJobs;
  WakeAcceptLoop();
}

void CBaseServer::Admit(CoreRef<CBaseSocket> socket) {
  CFIndex limit = 0;
  const char* refused = nullptr;  // why the client was refused, or null
  long long user = kUnknownUser, uid = kUnknownUser, sharer = kUnknownUser;
  unsigned long peerSocket = 0;
  bool full = false;
  bool resolve = false;
  bool awaiting = false;
  bool startResolver = false;
  GaveWay gaveWay;
  if (!CheckBeforeLookUp(&full)) return;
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
      // An account looked up for the first time: the client waits, not placed, for the answer.
      user = AccountOf(peer, &sharer, &awaiting);
    }
    socket->SetWriteTimeLimit(MillisecondsOf(GetLimit(fMessageTimeLimit)));
  }
  {
    StMutexLocker locker(fConnectionsLock.get());
    // A client over its user's own limit is refused without anyone giving way to it.
    CFIndex ownLimit = 0;
    const bool unplaced = resolve || awaiting;
    const char* overOwn = !full && !unplaced ? OverOwnLimit(user, sharer, &ownLimit) : nullptr;
    const bool overUser = overOwn != nullptr;
    if (full || fShuttingDown || (!unplaced && (overUser ? OverConnectionLimit(user) : !RoomFor(user, &gaveWay)))) {
      ++fRefused;
      refused = kOverConnectionLimit;
      limit = ConnectionLimit();
    } else if (overUser) {
      ++fRefused;
      refused = overOwn;
      limit = ownLimit;
    } else {
      TestProbe::At(TestProbe::Step::kAdmit, nullptr);
      auto client = std::make_shared<Client>();
      client->socket = socket;
      client->stream = CoreRef<CBaseStream>::Adopt(new CBaseStreamSocket(socket.get()));
      client->deadline = After(fFirstRequestTimeLimit);
      client->user = user;
      client->uid = uid;
      client->sharer = sharer;
      client->peerSocket = peerSocket;
      client->resolving = unplaced;
      if (awaiting) AwaitAccount(*client);
      fWaiting.push_back(std::move(client));
      if (resolve && !fResolving) {
        fResolving = true;
        ++fFirstRequestJobs;
        startResolver = true;
      }
    }
  }
  if (startResolver) StartResolver();
  if (gaveWay.reason != nullptr) LogPeerLine(gaveWay.reason, gaveWay.name.get(), 0);
  if (refused != nullptr) LogRefusal(refused, user, uid, limit);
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
      // Nothing left to place: the server may be gone once this returns.
      if (!TakeUnplaced(lock.get(), asked, sockets, &after)) return;
      std::this_thread::sleep_until(after);
      const Clock::time_point start = Clock::now();
      TestProbe::At(TestProbe::Step::kResolve, nullptr);
      const std::vector<CBaseSocket::PeerUser> found = CBaseSocket::ReadPeerUsers(sockets);
      const Clock::time_point end = Clock::now();
      const auto pause = std::clamp<Clock::duration>((end - start) * kResolvePauseFactor,
                                                     std::chrono::milliseconds(kShortestResolvePauseMs),
                                                     std::chrono::milliseconds(kLongestResolvePauseMs));
      // The round's refusals.
      std::vector<Refusal> refused;
      refused.reserve(asked.size());
      std::vector<GaveWay> gaveWay;
      gaveWay.reserve(asked.size());
      // The users the peers count as, outside the lock and never waiting on the password
      // database (an account looked up for the first time is placed by the accept loop once
      // answered); a client whose user cannot be learnt (a request left behind by a peer that
      // has gone, say) is of the unknown user.
      std::vector<long long> users(found.size(), kUnknownUser), sharers(found.size(), kUnknownUser);
      std::vector<char> pending(found.size());
      for (size_t i = 0; i < found.size(); ++i) {
        bool stillPending = false;
        if (found[i].result == 0) users[i] = AccountOf(found[i].user, &sharers[i], &stillPending);
        pending[i] = stillPending;
      }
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
          // Until now of no user.
          const long long uid = found[i].result == 0 ? static_cast<long long>(found[i].user) : kUnknownUser;
          if (pending[i]) {
            client.uid = uid;
            client.peerSocket = found[i].socket;
            AwaitAccount(client);
            continue;
          }
          PlaceOrRefuse(asked[i], users[i], uid, sharers[i], found[i].socket, &refused, &gaveWay);
        }
        WakeAcceptLoop();
      }
      for (const GaveWay& g : gaveWay) LogPeerLine(g.reason, g.name.get(), 0);
      for (const Refusal& r : refused) LogRefusal(r.reason, r.user, r.uid, r.limit);
      // The sockets of the clients closed here close with the last reference, here.
    } catch (const std::bad_alloc&) {
      EndUnplaced(lock.get());
    }
  }
}

bool CBaseServer::TakeUnplaced(CBaseMutex* lock, std::vector<std::shared_ptr<Client>>& asked,
                               std::vector<CBaseSocket*>& sockets, Clock::time_point* after) {
  StMutexLocker locker(lock);
  if (!fShuttingDown) {
    for (const auto& client : fWaiting) {
      if (!client->resolving || client->awaiting) continue;
      asked.push_back(client);
      sockets.push_back(client->socket.get());
    }
  }
  if (asked.empty()) {
    for (const auto& client : fWaiting) client->resolving = client->awaiting;
    fResolving = false;
    // Every exit wakes the loop: the clients it waited for may have gone meanwhile.
    WakeAcceptLoop();
    // The last access to the server: Shutdown may end it once the count is 0.
    --fFirstRequestJobs;
    return false;
  }
  *after = fResolveAfter;
  return true;
}

void CBaseServer::EndUnplaced(CBaseMutex* lock) {
  // The clients waiting to be placed end.
  CFIndex ended = 0;
  {
    StMutexLocker locker(lock);
    const auto unplaced =
        std::remove_if(fWaiting.begin(), fWaiting.end(), [](const auto& client) { return client->resolving && !client->awaiting; });
    ended = static_cast<CFIndex>(fWaiting.end() - unplaced);
    fWaiting.erase(unplaced, fWaiting.end());
    WakeAcceptLoop();
  }
  for (; ended > 0; --ended) LogOutOfMemory(this, nullptr, __FILE__, __LINE__);
}
