#pragma once
// Named marks during a long operation, each written to the log with the time since the
// previous mark.
#include <string>
#include <vector>

#include "CBaseCore.h"
#include "VelmStopwatch.h"

class VelmElapsedTimeItem {
 public:
  VelmElapsedTimeItem() = default;
  // time: milliseconds since the start; duration: milliseconds since the previous mark.
  VelmElapsedTimeItem(const std::string& name, double time, double duration)
      : fName(name), fTime(time), fDuration(duration) {}

  const std::string& name() const { return fName; }
  double time() const { return fTime; }
  double duration() const { return fDuration; }

 private:
  std::string fName;
  double fTime = 0.0;
  double fDuration = 0.0;
};

// A named group of items; the core only makes and destroys it.
struct VelmElapsedTimeSection {
  std::string name;
  double start = 0.0;
  double end = 0.0;
  std::vector<VelmElapsedTimeItem> items;
};

class VelmElapsedTime : public CBaseCore {
 public:
  // Count 1; starts at once when start is true.
  explicit VelmElapsedTime(bool start);

  // Drops the marks and starts the stopwatch.
  void start();
  void stop();
  // While running: records the time since the start and since the previous mark and logs
  // "<name>: <duration>". Does nothing when stopped.
  void mark(const std::string& name);
  // Milliseconds since the start (up to the stop when stopped).
  double totalTime() const;
  // While running: logs "<title> Total Time <milliseconds>".
  void logReport(const std::string& title) const;

  const std::vector<VelmElapsedTimeItem>& items() const { return fItems; }

 private:
  VelmStopwatch fStopwatch;
  std::vector<VelmElapsedTimeItem> fItems;
};
