#include "VelmElapsedTime.h"

#include "VelmLog.h"

VelmElapsedTime::VelmElapsedTime(bool start) {
  if (start) this->start();
}

void VelmElapsedTime::start() {
  fItems.clear();
  fStopwatch.Start();
}

void VelmElapsedTime::stop() { fStopwatch.Stop(); }

void VelmElapsedTime::mark(const std::string& name) {
  if (!fStopwatch.IsRunning()) return;
  const double time = fStopwatch.ElapsedMilliseconds();
  const double duration = fItems.empty() ? time : time - fItems.back().time();
  fItems.emplace_back(name, time, duration);
  VelmLogUTF8("%s: %f", name.c_str(), duration);
}

double VelmElapsedTime::totalTime() const { return fStopwatch.ElapsedMilliseconds(); }

void VelmElapsedTime::logReport(const std::string& title) const {
  if (!fStopwatch.IsRunning()) return;
  VelmLogUTF8("%s Total Time %f", title.c_str(), fStopwatch.ElapsedMilliseconds());
}
