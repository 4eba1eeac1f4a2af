#include "CBaseServerParts.h"

// Listener claims: a listener attaches to a connection only when its peer is the connection's
// client.

using namespace CBaseServerParts;
int CBaseServer::AnswerClaim(CHTTPMessage& request, __VelmStream* stream) {
  CFTypeRef identifier = request.GetParam(kParamConnectionID);
  const int direct = request.GetParamInt(kParamDirect);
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
    const int err = SendResult(request, kVelmServerErrListenerRefused, nullptr);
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
  const int err = SendResult(request, 0, nullptr);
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

CoreRef<CBaseBroadcastConn> CBaseServer::ClaimListener(CBaseConnection& connection, __VelmStream* listener,
                                                       int direct) {
  CBaseSocket* commandSocket = SocketOf(connection.GetStream());
  CBaseSocket* listenerSocket = SocketOf(listener);
  // Streams that are not sockets come from the embedding code itself.
  bool bounded = false, root = false, unreadable = false, own = false;
  if ((commandSocket != nullptr || listenerSocket != nullptr) &&
      (commandSocket == nullptr || listenerSocket == nullptr ||
       !SamePeerProcess(connection, listener, &bounded, &root, &unreadable, &own))) {
    // A connection whose client has ended it meanwhile has no process to find.
    const bool ended = (commandSocket != nullptr && commandSocket->PeerEnded()) || HasLeft(connection);
    LogPeerLine(ended        ? kConnectionEnded
                : unreadable ? (own ? kCannotRead : kCannotLook)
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
                                  bool* root, bool* unreadable, bool* own) {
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
    *own = commandUser == static_cast<long long>(geteuid());
    const std::lock_guard<std::mutex> oneAtATime(*searching);
    return CBaseSocket::SamePeerProcess(static_cast<unsigned>(commandUid), commandPeer, listenerPeer, bounded,
                                        unreadable);
  }
  return CBaseSocket::SamePeerProcess(*SocketOf(connection.GetStream()), *SocketOf(listener));
}
