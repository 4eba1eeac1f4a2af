#include "CBasePeerLines.h"

bool CBasePeerLines::Note(const char* reason, Clock::time_point now, long* unsaid) {
  std::lock_guard<std::mutex> locked(fLock);
  Kind* kind = nullptr;
  for (Kind& k : fKinds) {
    if (k.reason == reason || k.reason == nullptr) {
      kind = &k;
      break;
    }
  }
  // More kinds than the table holds: the last entry stands for the rest.
  if (kind == nullptr) kind = &fKinds.back();
  if (kind->reason != nullptr && now - kind->lastLine < kPeriod) {
    ++kind->unsaid;
    return false;
  }
  kind->reason = reason;
  kind->lastLine = now;
  *unsaid = kind->unsaid;
  kind->unsaid = 0;
  return true;
}

bool CBasePeerLines::TakeDue(Clock::time_point now, bool all, const char** reason, long* unsaid) {
  std::lock_guard<std::mutex> locked(fLock);
  for (Kind& k : fKinds) {
    if (k.unsaid == 0 || (!all && now - k.lastLine < kPeriod)) continue;
    *reason = k.reason;
    *unsaid = k.unsaid;
    k.unsaid = 0;
    k.lastLine = now;
    return true;
  }
  return false;
}

CBasePeerLines::Clock::time_point CBasePeerLines::NextDue() {
  std::lock_guard<std::mutex> locked(fLock);
  Clock::time_point next = Clock::time_point::max();
  for (const Kind& k : fKinds)
    if (k.unsaid > 0 && k.lastLine + kPeriod < next) next = k.lastLine + kPeriod;
  return next;
}
