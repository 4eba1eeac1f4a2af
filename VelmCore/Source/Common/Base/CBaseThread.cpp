#include "CBaseThread.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>

#include <memory>
#include <new>
#include <mutex>

#include "CBaseThreadPool.h"
#include "LinuxThread.h"
#include "StMutexLocker.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"

// Linux's normal scheduler has one static priority; its nice value plays the part of
// the scheduling priority here, turned round so that a larger value is more favoured:
// priority = -nice, from -19 (nice 19) to 20 (nice -20).
namespace {

int PriorityOfNice(int nice) { return -nice; }

// The level given to the calling thread; -1 until it is given one.
thread_local int tRecordedLevel = -1;

}  // namespace

CBaseThread::~CBaseThread() = default;

const CBaseThread::PriorityTable& CBaseThread::ProcessPriorityTable() {
  static PriorityTable table;
  static std::once_flag once;
  std::call_once(once, [] {
    table = MakePriorityTable(PriorityOfNice(LinuxThread::kNiceHighest), PriorityOfNice(LinuxThread::CurrentNice()),
                              PriorityOfNice(LinuxThread::kNiceLowest));
  });
  return table;
}

namespace {

// What one start hands its new thread: the thread object's reference and the procedure
// and context of that start, so that starting one object twice runs each pair once.
struct StartRecord {
  CoreRef<CBaseThread> thread;
  VelmThreadProc procedure;
  void* context;
};

}  // namespace

int CBaseThread::Start(VelmThreadProc procedure, void* context) {
  const int result = TryStart(procedure, context);
  if (result == 0) return kVelmNoErr;
  try {
    VelmLogWithParams(kVelmLogLevelError, nullptr, VELM_TRAIL(kVelmErrOutOfMemory),
                      CFSTR("CBaseThread could not make a thread: %s"), SystemErrorText(result));
  } catch (const std::bad_alloc&) {
    // Nothing is left to say it with.
  }
  return kVelmErrOutOfMemory;
}

int CBaseThread::TryStart(VelmThreadProc procedure, void* context) noexcept {
  // The new thread's reference is taken here rather than on the new thread, so that the
  // creator may release its own reference as soon as Start returns.
  std::unique_ptr<StartRecord> record(new (std::nothrow) StartRecord{CoreRef<CBaseThread>(this), procedure, context});
  if (!record) return ENOMEM;
  pthread_attr_t attr;
  if (const int err = pthread_attr_init(&attr)) return err;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int result = pthread_create(&thread, &attr, &CBaseThread::ThreadBody, record.get());
  pthread_attr_destroy(&attr);
  if (result != 0) return result;
  record.release();  // now the new thread's, dropped when ThreadBody returns
  return 0;
}

const char* CBaseThread::SystemErrorText(int err) noexcept {
  switch (err) {
    case EAGAIN:
      return "the process or user is at its thread limit (EAGAIN)";
    case ENOMEM:
      return "out of memory (ENOMEM)";
    case EPERM:
      return "not permitted (EPERM)";
    default:
      return "the system refused (another error)";
  }
}

void* CBaseThread::ThreadBody(void* start) {
  const std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(start));
  SetPriority(kVelmThreadPriorityMinimum);
  void* result = nullptr;
  if (record->procedure)
    result = record->procedure(record->thread.get(), record->context);
  else
    record->thread->RunWorkItem();
  return result;
}

void CBaseThread::SetThreadPool(CBaseThreadPool* pool) {
  fThreadPool = pool;
  if (!fWorkerLock) fWorkerLock = CoreRef<CBaseMutex>::Adopt(new CBaseMutex());
  if (!fCondition) fCondition = CoreRef<CBaseCondition>::Adopt(new CBaseCondition());
}

void CBaseThread::SetTask(CBaseThreadPoolTask* item) {
  StMutexLocker locker(fWorkerLock.get());
  fTask = CoreRef<CBaseThreadPoolTask>(item);
}

int CBaseThread::Signal() {
  if (fCondition) fCondition->Signal();
  return kVelmNoErr;
}

void CBaseThread::Retire() {
  StMutexLocker locker(fWorkerLock.get());
  fRetired = true;
  Signal();
}

void CBaseThread::RunWorkItem() {
  for (;;) {
    CoreRef<CBaseThreadPoolTask> task;
    {
      StMutexLocker locker(fWorkerLock.get());
      // The predicate guards against early wake-ups: only a new item or retirement ends the wait.
      while (!fTask && !fRetired) fCondition->Wait(fWorkerLock.get(), kVelmWaitForever);
      if (!fTask || fThreadPool == nullptr) return;
      task = fTask;
    }
    // The item runs without the worker's lock, so that what it locks is never ordered after it.
    task->Run();
    task = nullptr;
    fTimeWorkCompleted.store(MonotonicSeconds(), std::memory_order_relaxed);
    fThreadPool->IdleThread(this);
  }
}

double CBaseThread::MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

size_t CBaseThread::GetCurrentThreadStackSize() {
  void* lowest = nullptr;
  size_t size = 0;
  return LinuxThread::CurrentStack(&lowest, &size) ? size : 0;
}

void* CBaseThread::GetCurrentThreadBaseAddress() {
  void* lowest = nullptr;
  size_t size = 0;
  if (!LinuxThread::CurrentStack(&lowest, &size)) return nullptr;
  return static_cast<char*>(lowest) + size;
}

CBaseThread::PriorityTable CBaseThread::MakePriorityTable(int minimum, int normal, int maximum) {
  PriorityTable table{minimum, minimum + (normal - minimum) / 2, normal, normal + (maximum - normal) / 2, maximum};
  const auto inside = [&](int value) { return value > minimum && value < maximum; };
  if (!inside(table.belowNormal)) table.belowNormal = normal;
  if (!inside(table.aboveNormal)) table.aboveNormal = normal;
  return table;
}

int CBaseThread::LevelOfPriority(const PriorityTable& table, int priority) {
  if (priority == table.belowNormal) return kVelmThreadPriorityBelowNormal;
  if (priority == table.aboveNormal) return kVelmThreadPriorityAboveNormal;
  if (priority == table.minimum) return kVelmThreadPriorityMinimum;
  if (priority == table.maximum) return kVelmThreadPriorityMaximum;
  return kVelmThreadPriorityNormal;
}

int CBaseThread::PriorityOfLevel(const PriorityTable& table, int level) {
  switch (static_cast<unsigned>(level)) {
    case kVelmThreadPriorityMinimum: return table.minimum;
    case kVelmThreadPriorityBelowNormal: return table.belowNormal;
    case kVelmThreadPriorityAboveNormal: return table.aboveNormal;
    case kVelmThreadPriorityMaximum: return table.maximum;
    default: return table.normal;
  }
}

int CBaseThread::GetPriority() {
  if (tRecordedLevel >= 0) return tRecordedLevel;
  return LevelOfPriority(ProcessPriorityTable(), PriorityOfNice(LinuxThread::CurrentNice()));
}

int CBaseThread::SetPriority(int level) {
  const PriorityTable& table = ProcessPriorityTable();
  const int previous = GetPriority();
  const bool known = level >= kVelmThreadPriorityMinimum && level <= kVelmThreadPriorityMaximum;
  tRecordedLevel = known ? level : kVelmThreadPriorityNormal;
  LinuxThread::SetCurrentNice(NiceOfPriority(PriorityOfLevel(table, tRecordedLevel)));
  return previous;
}
