/*
 * Measures wall-clock time with gettimeofday against a stored start. Each split is kept as the
 * microseconds since that start, so Start clears the splits and takes a fresh start time, while
 * Split and Stop append the current offset. The interval between splits is worked out when it is
 * read, not when it is recorded.
 */
#include "VelmStopwatch.h"

#include <cstddef>

namespace {
// Turns a timeval into microseconds as a double; for example {2 s, 500 us} gives 2000500.0.
double Microseconds(timeval t) { return static_cast<double>(t.tv_sec) * 1000000.0 + static_cast<double>(t.tv_usec); }
}  // namespace

VelmStopwatch::VelmStopwatch() = default;

VelmStopwatch::VelmStopwatch(timeval start) : fStart(start) {}

void VelmStopwatch::Start() {
  fSplits.clear();
  fStart = Now();
  fRunning = true;
}

void VelmStopwatch::Stop() {
  Split();
  fRunning = false;
}

void VelmStopwatch::Split() { fSplits.push_back(ClockMicroseconds()); }

timeval VelmStopwatch::Now() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return now;
}

// Reads the clock whether or not the stopwatch is running; fRunning is not consulted.
double VelmStopwatch::ClockMicroseconds() const { return DiffMicroseconds(fStart, Now()); }

double VelmStopwatch::ClockMilliseconds() const { return ClockMicroseconds() / 1000.0; }

double VelmStopwatch::ClockSeconds() const { return ClockMicroseconds() / 1000000.0; }

// Stop always records a split, so after Stop this value stays at the stop time. Before any split
// it keeps advancing.
double VelmStopwatch::ElapsedMicroseconds() const { return fSplits.empty() ? ClockMicroseconds() : fSplits.back(); }

double VelmStopwatch::ElapsedMilliseconds() const { return ElapsedMicroseconds() / 1000.0; }

double VelmStopwatch::ElapsedSeconds() const { return ElapsedMicroseconds() / 1000000.0; }

double VelmStopwatch::SplitMicroseconds(int i) const {
  if (i < 0 || i >= SplitCount()) return -1.0;
  const auto index = static_cast<size_t>(i);
  // Splits are stored as running totals, so interval i is the difference of neighbours. Stored
  // splits of 100 and 250 give intervals of 100 and 150.
  return i == 0 ? fSplits[0] : fSplits[index] - fSplits[index - 1];
}

double VelmStopwatch::SplitMilliseconds(int i) const {
  if (i < 0 || i >= SplitCount()) return -1.0;
  return SplitMicroseconds(i) / 1000.0;
}

double VelmStopwatch::SplitSeconds(int i) const {
  if (i < 0 || i >= SplitCount()) return -1.0;
  return SplitMicroseconds(i) / 1000000.0;
}

double VelmStopwatch::DiffMicroseconds(timeval a, timeval b) { return Microseconds(b) - Microseconds(a); }

double VelmStopwatch::DiffMilliseconds(timeval a, timeval b) { return DiffMicroseconds(a, b) * 0.001; }

double VelmStopwatch::DiffSeconds(timeval a, timeval b) { return DiffMicroseconds(a, b) * 0.000001; }
