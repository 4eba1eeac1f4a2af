/*
 * Writes the lines a peer can make the server write, each reason limited to one line a period.
 * NotePeerLine asks the server's CBasePeerLines whether a reason may be said now; when it may, it
 * first says how many lines of that reason went unsaid since the last one. The loggers pick their
 * wording from which reason constant they got, compared by address. Callers must therefore pass
 * the CBaseServerParts constants themselves, not copies of their text. SayDueCounts says the
 * counts that came due with no new line to carry them.
 */
#include "CBaseServerParts.h"

// The lines a peer can make the server write: each said once a period, with a count.

using namespace CBaseServerParts;
// This is noexcept and runs in the accept loop after an allocation failure. A further bad_alloc
// while logging is swallowed, since escaping a noexcept function would terminate the process.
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
    // A null server means a listener's job, which knows no server and may outlive it. Its failures
    // count in the process-wide lines, which are never freed.
    CBasePeerLines& lines = server != nullptr ? server->fPeerLines : OutOfMemoryLines();
    if (!lines.Note(kEndedOutOfMemory, Clock::now(), &unsaid)) return;
    // The count of earlier unsaid failures goes out before the new line, so the log reads in
    // order.
    if (unsaid > 0) SayOutOfMemoryCount(unsaid);
    const auto shown = CFRef<CFStringRef>::Adopt(CBaseLogMgr::CopyEscapedPeerText(client));
    VelmLogWithParams(kVelmLogLevelError, nullptr, VelmTrail(kVelmErrOutOfMemory, file, line),
                      CFSTR("CBaseServer ended %@: out of memory while reading or handling its message"),
                      shown ? shown.get() : CFSTR("a client"));
  } catch (const std::bad_alloc&) {
    // Nothing is left to say it with.
  }
}

void CBaseServer::LogClose(CFStringRef name, __VelmStream* stream, int readStatus) {
  // A null name means the client was still on its first request, so ETIMEDOUT reads as
  // kFirstRequestLate rather than kMessageLate. A null reason (peer left, Shutdown, refused body)
  // logs nothing here.
  const char* reason = CloseReason(readStatus, SocketOf(stream), name == nullptr);
  if (reason != nullptr) LogPeerLine(reason, name, readStatus);
}

void CBaseServer::LogNoThread(CFStringRef client, int err) { LogPeerLine(kNoThread, client, err); }

bool CBaseServer::NotePeerLine(const char* reason) {
  long unsaid = 0;
  // False means this reason was already said this period, and the note only adds one to its count.
  if (!fPeerLines.Note(reason, Clock::now(), &unsaid)) return false;
  if (unsaid > 0) SayUnsaid(reason, unsaid);
  return true;
}

void CBaseServer::LogPeerLine(const char* reason, CFStringRef name, int err) {
  if (!NotePeerLine(reason)) return;
  // A name is the server's, or whatever the embedding code gave its connection: one line.
  const auto shown = CFRef<CFStringRef>::Adopt(CBaseLogMgr::CopyEscapedPeerText(name));
  // Listener reasons get the "refused a listener" wording; every other reason is worded as a
  // closed client.
  if (IsListenerReason(reason))
    VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("CBaseServer refused a listener for %@: %s"),
                      shown ? shown.get() : CFSTR("a claim"), reason);
  else
    VelmLogWithParams(kVelmLogLevelError, nullptr, err, CFSTR("CBaseServer closed %@: %s"),
                      shown ? shown.get() : CFSTR("a client"), reason);
}

// limit is the number of connections open when the refusal was made. A uid of kUnknownUser means
// the sender had gone before its user was learnt. Under kOverUserLimit, a uid that differs from
// user is an id counted as another account, for instance uid 100001 counted as user 1000.
void CBaseServer::LogRefusal(const char* reason, long long user, long long uid, CFIndex limit) {
  if (!NotePeerLine(reason)) return;
  // Reasons are compared by address, so a pointer to equal text that is not one of the constants
  // falls through to the generic last line.
  if (reason == kOverBucket && uid == kUnknownUser)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer refusing clients whose sender had gone, in the bucket of users that cannot "
                            "be told apart: %ld of its connections open"),
                      static_cast<long>(limit));
  else if (reason == kOverBucket)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer refusing clients of user %lld, in the bucket of users that cannot be told "
                            "apart: %ld of its connections open"),
                      uid, static_cast<long>(limit));
  else if (reason == kOverBucketPart && uid == kUnknownUser)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer refusing clients whose sender had gone, in the bucket of users that cannot "
                            "be told apart: %ld of its connections open are theirs, their part"),
                      static_cast<long>(limit));
  else if (reason == kOverBucketPart)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer refusing clients of user %lld, in the bucket of users that cannot be told "
                            "apart: %ld of its connections open are theirs or of ids of the same ranges, a user's "
                            "part"),
                      uid, static_cast<long>(limit));
  else if (reason == kOverUserLimit && uid != user)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer refusing clients of user %lld, counted as user %lld: %ld of their "
                            "connections open"),
                      uid, user, static_cast<long>(limit));
  else if (reason == kOverUserLimit)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("CBaseServer refusing clients of user %lld: %ld of their connections open"), user,
                      static_cast<long>(limit));
  else
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseServer refusing clients: %ld connections open"),
                      static_cast<long>(limit));
}

// Picks the count line's wording by the reason's family. A reason of no known family reads as
// closed clients.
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
  // Listeners' detach counts are kept by CBaseBroadcastConn itself and are said with the same all.
  CBaseBroadcastConn::SayDueDetachCounts(all);
}
