#pragma once
// The lines a peer can make the server write, bounded: each kind (named by its reason, a
// string constant) writes at most one line per period. The first event of a kind after a
// quiet period is written at once; the events after it are counted, and the count is said in
// the next line of that kind, once the period has passed since its last one (when the next
// event comes, or when the owner asks for the counts that are due), and at the end.
//
// Threads: any. Locks: one lock of its own, held alone and never while a line is written.
#include <array>
#include <chrono>
#include <mutex>

class CBasePeerLines {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kPeriod = std::chrono::seconds(10);

  // An event of the kind at now: true when its line is written now; *unsaid is then the
  // count of the kind's earlier events that no line has said yet (to be said with it).
  bool Note(const char* reason, Clock::time_point now, long* unsaid);
  // Takes the count of one kind whose period has passed (every kind's when all), with its
  // reason: false when none is due.
  bool TakeDue(Clock::time_point now, bool all, const char** reason, long* unsaid);
  // When the next count falls due; Clock::time_point::max() when none is waiting.
  Clock::time_point NextDue();

 private:
  struct Kind {
    const char* reason = nullptr;
    Clock::time_point lastLine{};
    long unsaid = 0;
  };
  // More than the kinds of any owner (the server has 21).
  static constexpr size_t kKinds = 32;
  std::mutex fLock;
  std::array<Kind, kKinds> fKinds{};
};
