#pragma once
// Test helper: records the row ranges handed to the two row workers of the processing
// images and can make a worker's start fail, for the life of the object.
#include <mutex>
#include <vector>

#include "Image/VelmRowWorkers.h"

class RowWorkerProbe {
 public:
  struct Start {
    int worker, firstRow, endRow;
    bool operator==(const Start&) const = default;
  };

  explicit RowWorkerProbe(int failingWorker = -1) {
    Current() = this;
    fFailing = failingWorker;
    VelmRowWorkersSetStartHook(&RowWorkerProbe::OnStart);
  }
  ~RowWorkerProbe() {
    VelmRowWorkersSetStartHook(nullptr);
    Current() = nullptr;
  }
  RowWorkerProbe(const RowWorkerProbe&) = delete;
  RowWorkerProbe& operator=(const RowWorkerProbe&) = delete;

  std::vector<Start> Starts() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fStarts;
  }

 private:
  static RowWorkerProbe*& Current() {
    static RowWorkerProbe* current = nullptr;
    return current;
  }
  static bool OnStart(int worker, int firstRow, int endRow) {
    RowWorkerProbe* self = Current();
    std::lock_guard<std::mutex> lock(self->fMutex);
    self->fStarts.push_back({worker, firstRow, endRow});
    return worker != self->fFailing;
  }

  mutable std::mutex fMutex;
  std::vector<Start> fStarts;
  int fFailing = -1;
};
