#pragma once
// Wall-clock time from a start point, with microsecond resolution, and split times.
#include <sys/time.h>

#include <vector>

#include "VelmCoreExport.h"

class VELM_EXPORT VelmStopwatch {
 public:
  // Not running, start 0, no splits.
  VelmStopwatch();
  // Not running, with the given start.
  explicit VelmStopwatch(timeval start);

  // Drops the splits, starts now.
  void Start();
  // Split, then stop running.
  void Stop();
  // Records the microseconds since the start.
  void Split();

  bool IsRunning() const { return fRunning; }

  static timeval Now();

  // Time from the start to now.
  double ClockMicroseconds() const;
  double ClockMilliseconds() const;
  double ClockSeconds() const;

  // The last split when there is one, else the time from the start to now.
  double ElapsedMicroseconds() const;
  double ElapsedMilliseconds() const;
  double ElapsedSeconds() const;

  // Split i minus split i-1 (the first split itself for i = 0); -1.0 for an index out of range.
  double SplitMicroseconds(int i) const;
  double SplitMilliseconds(int i) const;
  double SplitSeconds(int i) const;
  int SplitCount() const { return static_cast<int>(fSplits.size()); }

  // b - a.
  static double DiffMicroseconds(timeval a, timeval b);
  static double DiffMilliseconds(timeval a, timeval b);
  static double DiffSeconds(timeval a, timeval b);

 private:
  bool fRunning = false;
  timeval fStart{};
  std::vector<double> fSplits;  // microseconds since the start
};
