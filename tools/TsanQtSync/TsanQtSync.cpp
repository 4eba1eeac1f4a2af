// Tells the thread sanitizer about the hand-offs that Debian's Qt makes inside libQt6Core,
// which is not built for the sanitizer: its mutexes, semaphores and thread pool use futexes
// and atomics the sanitizer cannot see, and its event queues are guarded by those mutexes.
// Linked into the test programs of a -fsanitize=thread tree only.
//
// Qt's exported entry points that our code (and Qt's other libraries) call through the PLT
// are defined here under their mangled names; a program exports them (ENABLE_EXPORTS), so
// they are found before libQt6Core's. Each calls the real one (dlsym RTLD_NEXT) and adds a
// release before it or an acquire after it, keyed by what is handed off, never by one key
// for all:
// - a posted event: by the event, acquired as it is delivered (Qt's event callback); the
//   posts to one thread's queue with each other and its deliveries of posted events, by the
//   thread (an event sent through QCoreApplication takes no lock; one libQt6Core sends
//   itself is taken as posted);
// - a queued or blocking connection made through QObject::connectImpl (a pointer-to-member
//   or functor connection): by the connection. Two direct connections of ours sit beside
//   it on the same signal, one before (what the sender did before emitting) and one after
//   (the copies of the arguments Qt made); the connection's slot acquires before it runs.
//   An emission with no such connection orders nothing. One made by the signal's and slot's
//   names: by the receiver, whose queued calls take it, through two connections of an
//   object of ours beside it;
// - a queued or blocking QMetaObject::invokeMethod: by the call; a queued one by a method's
//   name: by the receiver, as a connection by names;
// - a single shot with a functor: as a post to its receiver's thread, and at zero time as a
//   queued call;
// - a post or queued call to an object of another thread, or QThread::quit or exit of it:
//   that thread's start before it (its loop's wake-up descriptor, GLib's, is made), and it
//   before the thread's end (the descriptor closed), by the thread (its started and finished
//   signals only, no other emission of the thread's object);
// - QObject::moveToThread and deleteLater: by the object, acquired by its events (the
//   deferred delete only, for deleteLater); a deleteLater of an object of another thread
//   wakes that thread's loop, as a post does;
// - a pool's task (a reserved thread's too): its start by the task, its end by the pool
//   (QThreadPool::waitForDone);
// - a QThread's end (its finished signal, emitted in the thread): by the thread
//   (QThread::wait); its work done (the start of that signal): by the thread
//   (QThread::isFinished);
// - QMutex's waits, QRecursiveMutex, QReadWriteLock, QWaitCondition, QSemaphore: by the
//   object;
// - an implicitly shared array freed through QArrayData::deallocate: by its reference count,
//   which our code's drops release, and so do a detach inside Qt (reallocData, copied in
//   sight), a copy-assignment or a latin-1 assignment over one (its old block dropped in
//   sight) and Qt's helpers that copy the array they are given (toLower, trimmed, ...); a
//   queued call's copies of shared arrays are dropped last in our code, after the slot, and
//   ordering nothing after it;
// - a QImage's data: by the data, each drop of a copy in our code, and of a queued call's
//   copy once its slot has run, releasing and taking, as QtGui's count does;
// - the events removed by QCoreApplication::removePostedEvents: after the posts to their
//   receiver (or to the remover's thread's queue);
// - the QSettings objects of one file: a value set or removed before a read, by the file's
//   name.
// What Qt copies of a queued call's arguments out of sight is read in sight as the copy
// starts (the arguments' own bytes), a QString or QByteArray that our code assigns is written
// in sight (and the one it copies read), a copy constructor of ours runs in sight (what it reads
// through pointers too), an object's handling of a thread change inside a move is in sight,
// an event of ours that Qt frees inside a post is freed in sight, Qt's own wait conditions are
// destroyed after their last wake, and ours are checked against their waits and wakes. The
// hooks find the real functions without a static's guard, which would order their callers.
// Not ordered: connections made by QMetaMethod, a blocking call by a method's name,
// connections and posts made inside libQt6Core itself, a later single shot's call across
// threads, a wake of a thread's loop before its started or after its finished signal, what a
// thread does after its finished signal. A race through one of those is reported.
//
// Qt starts a child process with vfork semantics (clone with CLONE_VM | CLONE_VFORK): the
// child runs on the parent thread's memory, so the sanitizer's bookkeeping of the fork, made
// in the child, lands in the parent thread's state, which then no longer sees its own locks
// and accesses. Such a clone is made a plain one here (fork semantics, as Qt uses where
// vfork is not to be had): the child's bookkeeping stays in the child.
//
// Threads: the hooks run on whatever thread calls them; they hold no lock of their own.
// VELM_TSAN_QT_SYNC=0 in the environment turns the annotations off (the hooks still call
// through), so that what they hide can be seen.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QImage>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QSemaphore>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
void __tsan_mutex_pre_lock(void* addr, unsigned flags);
void __tsan_mutex_post_lock(void* addr, unsigned flags, int recursion);
int __tsan_mutex_pre_unlock(void* addr, unsigned flags);
void __tsan_mutex_post_unlock(void* addr, unsigned flags);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
void __tsan_read_range(void* addr, unsigned long size);
void __tsan_write_range(void* addr, unsigned long size);
void __tsan_read8(void* addr);
void __tsan_write8(void* addr);
void AnnotateIgnoreSyncBegin(const char* file, int line);
void AnnotateIgnoreSyncEnd(const char* file, int line);
}

// The callbacks QMetaObject::activate calls for every emission (Qt's private interface).
struct QSignalSpyCallbackSet {
  using BeginCallback = void (*)(QObject* caller, int signalOrMethodIndex, void** argv);
  using EndCallback = void (*)(QObject* caller, int signalOrMethodIndex);
  BeginCallback signal_begin_callback;
  BeginCallback slot_begin_callback;
  EndCallback signal_end_callback;
  EndCallback slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);

namespace {

const bool gAnnotate = [] {
  const char* value = std::getenv("VELM_TSAN_QT_SYNC");
  return value == nullptr || std::strcmp(value, "0") != 0;
}();

// The keys an object hands off by, inside the object's own memory (a QObject holds at least
// its table and its d-pointer), so that the sanitizer forgets them when it is freed.
enum ObjectKey {
  kMovedToThread = 1,
  kDeleteLater = 2,
  kWorkDone = 3,
  kPoolQueue = 4,
  kPostedTo = 5,
  kQueuedTo = 6,
  kLoopReady = 7,  // a QThread's: its event loop's wake-up made (its started signal)
  kLoopWoken = 8,  // a QThread's: its loop woken by a post (taken at its finished signal)
  kPostQueue = 9,  // a QThread's: its queue of posted events, which Qt keeps under its lock
  kRunEnded = 10,  // a QThread's: its work done (the start of its finished signal)
};
const void* KeyOf(const void* object, ObjectKey key) { return static_cast<const char*>(object) + key; }

// A pool's thread between two tasks (HandedOffRunnable).
thread_local const void* tRanLast = nullptr;  // the wrapper this thread ran last, until freed
thread_local bool tKeepingPool = false;       // its reads and writes out of the sanitizer's sight

// A queued call being made between a connection's two sides (ConnectionSide): the sight
// turned off by the first side, not yet back.
thread_local int tQueueing = 0;  // sight turned off by a first side, not yet back
// What the receiving side takes of that call (its connection's or receiver's keys), released
// again after each copy of an argument made in sight (CopyInSight).
thread_local const void* tCopyKeys[2] = {nullptr, nullptr};
thread_local bool tCopyingInSight = false;  // a copy made in sight under way on this thread

void SetCopyKeys(const void* first, const void* second) {
  tCopyKeys[0] = first;
  tCopyKeys[1] = second;
}

// Qt copies a queued call's arguments out of the sanitizer's sight (between a connection's two
// sides, inside a queued call by name): the bytes of each argument are read here, in sight,
// as the copy starts, so that a write another thread makes to them without a hand-off is a
// race. A copy constructor of ours is made in sight as well (CopyInSight).
void ReadArguments(void* const* arguments, const std::vector<qsizetype>& sizes) {
  if (!gAnnotate || arguments == nullptr) return;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (arguments[i] != nullptr && sizes[i] > 0) __tsan_read_range(arguments[i], static_cast<unsigned long>(sizes[i]));
  }
}

// A queued call's copies of Qt's shared arrays (QString, QByteArray, QStringList) are
// destroyed inside Qt with its event, where the last drop of a block another thread shares
// frees it out of the sanitizer's sight of that thread's drop. A reference to each, taken in
// our code once the slot has run (which orders what the slot did before the later drops, as
// Qt's drop of its copy does), outlives the event: it is dropped as the thread's next event
// comes (OnEvent), in sight if it is the last, so that the block's last owner frees it through
// QArrayData::deallocate, which takes every drop; any other is dropped without a release, so
// that it orders nothing the thread did after the slot. A QImage's copy is dropped as Qt drops
// it (DroppingImage), once the slot has run.
thread_local std::vector<QString> tKeptStrings;
thread_local std::vector<QByteArray> tKeptBytes;
thread_local std::vector<QStringList> tKeptLists;
void DroppingImage(const void* image);
void KeepArguments(const std::vector<QMetaType>& types, void** args) {
  if (!gAnnotate || args == nullptr) return;
  for (size_t i = 0; i < types.size(); ++i) {
    const void* const argument = args[i + 1];
    if (argument == nullptr) continue;
    switch (types[i].id()) {
      case QMetaType::QString:
        tKeptStrings.push_back(*static_cast<const QString*>(argument));
        break;
      case QMetaType::QByteArray:
        tKeptBytes.push_back(*static_cast<const QByteArray*>(argument));
        break;
      case QMetaType::QStringList:
        tKeptLists.push_back(*static_cast<const QStringList*>(argument));
        break;
      case QMetaType::QImage:
        DroppingImage(argument);
        break;
      default:
        break;
    }
  }
}
// Drops one kept reference: destroyed as it is when it is the block's last, or else taken off
// the count by a relaxed step (no release) and forgotten.
template <class Array>
void DropKept(Array& kept) {
  // The block, the array's first member; its count, the block's.
  auto* const count = *reinterpret_cast<int* const*>(&kept);
  bool dropped = false;
  if (count != nullptr) {
    // Out of sight: neither a release nor an access that the block's later free would race.
    AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    __tsan_ignore_thread_begin();
    int seen = __atomic_load_n(count, __ATOMIC_RELAXED);
    while (seen > 1 && !dropped)
      dropped = __atomic_compare_exchange_n(count, &seen, seen - 1, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    __tsan_ignore_thread_end();
    AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
  }
  if (dropped) {
    new (&kept) Array();  // the reference is gone: nothing left to destroy
  } else {
    kept = Array();
  }
}
void DropKeptArguments() {
  for (QString& kept : tKeptStrings) DropKept(kept);
  for (QByteArray& kept : tKeptBytes) DropKept(kept);
  for (QStringList& kept : tKeptLists) DropKept(kept);
  tKeptStrings.clear();
  tKeptBytes.clear();
  tKeptLists.clear();
}

// A move to another thread being made (QObject::moveToThread), out of the sanitizer's sight.
thread_local int tMoving = 0;

void EndQueueing() {
  SetCopyKeys(nullptr, nullptr);
  while (tQueueing > 0) {
    --tQueueing;
    __tsan_ignore_thread_end();
  }
}


void Release(const void* key) {
  if (gAnnotate && key != nullptr) __tsan_release(const_cast<void*>(key));
}
void Acquire(const void* key) {
  if (gAnnotate && key != nullptr) __tsan_acquire(const_cast<void*>(key));
}

// Qt copies a queued call's arguments through each type's copy function (QMetaType), between
// a connection's two sides or inside a queued call by name, where the emitting thread is out
// of the sanitizer's sight. A type whose copy function is ours (a copy constructor of ours,
// in a module built for the sanitizer) has it replaced in its interface, once, by CopyInSight:
// inside a queued call it makes the copy in sight, so that what the constructor reads, through
// pointers too (a std::string's or a std::vector's bytes), is checked against other threads,
// then releases what the receiving side takes, as Qt's post after the copies orders them;
// anywhere else it calls the copy function as it is. Qt's own types' copies (in Qt's
// libraries, not built for the sanitizer) are left as they are.
using CopyFn = QtPrivate::QMetaTypeInterface::CopyCtrFn;

// The copy functions replaced, by interface: kept for the program's life in a table whose
// lock orders nothing (it is out of the sanitizer's sight).
CopyFn OwnCopyOf(const QtPrivate::QMetaTypeInterface* type, CopyFn replaced = nullptr) {
  AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
  __tsan_ignore_thread_begin();
  static std::mutex* const lock = new std::mutex;
  static auto* const copies = new std::map<const QtPrivate::QMetaTypeInterface*, CopyFn>;
  CopyFn copy = nullptr;
  {
    const std::lock_guard<std::mutex> held(*lock);
    if (replaced != nullptr) copies->emplace(type, replaced);
    const auto found = copies->find(type);
    if (found != copies->end()) copy = found->second;
  }
  __tsan_ignore_thread_end();
  AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
  return copy;
}

void CopyInSight(const QtPrivate::QMetaTypeInterface* type, void* where, const void* source) {
  const CopyFn copy = OwnCopyOf(type);
  if (copy == nullptr) std::abort();  // replaced without being kept: cannot happen
  if (tQueueing == 0 || tCopyingInSight || (tCopyKeys[0] == nullptr && tCopyKeys[1] == nullptr))
    return copy(type, where, source);
  const int hidden = tQueueing;
  for (int i = 0; i < hidden; ++i) __tsan_ignore_thread_end();
  tCopyingInSight = true;
  copy(type, where, source);
  tCopyingInSight = false;
  Release(tCopyKeys[0]);
  Release(tCopyKeys[1]);
  for (int i = 0; i < hidden; ++i) __tsan_ignore_thread_begin();
}

void ReplaceCopyOf(const QtPrivate::QMetaTypeInterface* constType) {
  if (constType == nullptr) return;
  auto* const type = const_cast<QtPrivate::QMetaTypeInterface*>(constType);
  __tsan_ignore_thread_begin();
  const CopyFn copy = __atomic_load_n(&type->copyCtr, __ATOMIC_RELAXED);
  __tsan_ignore_thread_end();
  if (copy == nullptr || copy == &CopyInSight) return;  // none (Qt copies the bytes), or done
  Dl_info module{};
  if (::dladdr(reinterpret_cast<void*>(copy), &module) == 0 || module.dli_fname == nullptr ||
      std::strstr(module.dli_fname, "/libQt6") != nullptr)
    return;
  // The interface is a constant of its module, in memory the loader may have made read-only.
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t field = reinterpret_cast<uintptr_t>(&type->copyCtr);
  const uintptr_t first = field & ~(page - 1);
  if (::mprotect(reinterpret_cast<void*>(first), (field + sizeof(CopyFn) - first + page - 1) & ~(page - 1),
                 PROT_READ | PROT_WRITE) != 0)
    return;
  OwnCopyOf(type, copy);
  __tsan_ignore_thread_begin();
  __atomic_store_n(&type->copyCtr, &CopyInSight, __ATOMIC_RELAXED);
  __tsan_ignore_thread_end();
}

// Replaces the copy function of a queued call's argument type: the interface given and the
// one Qt finds by the type's number, which may be another module's.
void CopyInSightWhenQueued(const QMetaType& type) {
  if (!gAnnotate || !type.isValid()) return;
  ReplaceCopyOf(type.iface());
  ReplaceCopyOf(QMetaType(type.id()).iface());
}

// Posting to an object of another thread wakes that thread's event loop: GLib's dispatcher
// writes to a descriptor the thread made as its loop started, and closes it at the thread's
// end, both out of the sanitizer's sight (Qt finds the loop under its own lock). A poster
// takes the thread's start (its started signal) before the post and releases after it, which
// the thread takes at its finished signal, before its loop goes. Keyed by the thread.
// The thread whose loop a post to receiver wakes: its own, unless it is the caller's. Found
// before the post, after which the receiver may be gone.
QThread* LoopWokenFor(const QObject* receiver) {
  if (receiver == nullptr) return nullptr;
  QThread* const thread = receiver->thread();
  return thread != QThread::currentThread() ? thread : nullptr;
}
void BeforeWaking(QThread* loop) {
  if (loop != nullptr) Acquire(KeyOf(loop, kLoopReady));
}
void AfterWaking(QThread* loop) {
  if (loop != nullptr) Release(KeyOf(loop, kLoopWoken));
}
void BeforePostTo(const QObject* receiver) { BeforeWaking(LoopWokenFor(receiver)); }
void AfterPostTo(const QObject* receiver) { AfterWaking(LoopWokenFor(receiver)); }

// QMutex's inline lock and unlock tell the sanitizer of themselves (qtsan_impl.h); a wait
// lets the mutex go and takes it again inside Qt, which has to be told for it.
void MutexUnlockedInQt(void* mutex) {
  __tsan_mutex_pre_unlock(mutex, 0);
  __tsan_mutex_post_unlock(mutex, 0);
}
void MutexLockedInQt(void* mutex) {
  __tsan_mutex_pre_lock(mutex, 0);
  __tsan_mutex_post_lock(mutex, 0, 0);
}

template <class Fn>
Fn Real(const char* mangled) {
  void* fn = ::dlsym(RTLD_NEXT, mangled);
  if (fn == nullptr) std::abort();  // a hook whose Qt function is gone: nothing would work
  return reinterpret_cast<Fn>(fn);
}

// The real function, found once and kept in a slot of its hook's: relaxed, since a static made
// under a guard would order what the thread that made it did before with every later caller.
template <class Fn>
Fn RealIn(std::atomic<void*>& slot, const char* mangled) {
  void* fn = slot.load(std::memory_order_relaxed);
  if (fn == nullptr) {
    fn = reinterpret_cast<void*>(Real<Fn>(mangled));
    slot.store(fn, std::memory_order_relaxed);
  }
  return reinterpret_cast<Fn>(fn);
}

#define VELM_REAL(type, mangled)                   \
  static std::atomic<void*> realSlot{nullptr};     \
  const auto real = RealIn<type>(realSlot, mangled)

// Calls real, which posts to a thread's queue under Qt's lock, with the caller's reads and
// writes out of the sanitizer's sight (the lock is not seen), but for an event of ours that Qt
// frees there (DeleteEventInSight).
thread_local int tPosting = 0;  // sight turned off by a post, not yet back
template <class Fn, class... Args>
void InQueueLock(Fn real, Args... args) {
  if (!gAnnotate) return real(args...);
  __tsan_ignore_thread_begin();
  ++tPosting;
  real(args...);
  --tPosting;
  __tsan_ignore_thread_end();
}

// Qt frees some events inside a post (a second QEvent::Quit to one receiver, compressed; an
// event posted to no receiver), where the poster is out of the sanitizer's sight. An event
// whose class is ours (its deleting destructor in a module of ours, built for the sanitizer)
// has that destructor replaced in its class's virtual table, once, by DeleteEventInSight:
// inside a post it frees the event in sight, so that what our destructor reads and writes is
// checked against other threads; anywhere else it frees it as it is. Qt's own events are left
// as they are.
using DeleteFn = void (*)(QEvent*);
constexpr int kDeletingDestructor = 1;  // QEvent's table: its complete, then its deleting destructor

void* const* TableOf(const QEvent* event) {
  // The event may be another thread's, whose hand-off no hook saw: read out of sight.
  __tsan_ignore_thread_begin();
  void* const* const table = *reinterpret_cast<void* const* const*>(event);
  __tsan_ignore_thread_end();
  return table;
}

// The deleting destructors replaced, by table (null: a table left as it is), kept for the
// program's life in a table whose lock orders nothing (it is out of the sanitizer's sight).
// Answers whether the table was seen; *original gets what it held.
bool OwnDeleterOf(void* const* table, DeleteFn* original, bool keep = false) {
  AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
  __tsan_ignore_thread_begin();
  static std::mutex* const lock = new std::mutex;
  static auto* const deleters = new std::map<void* const*, DeleteFn>;
  bool seen = false;
  {
    const std::lock_guard<std::mutex> held(*lock);
    if (keep) deleters->emplace(table, *original);
    const auto found = deleters->find(table);
    seen = found != deleters->end();
    if (seen) *original = found->second;
  }
  __tsan_ignore_thread_end();
  AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
  return seen;
}

void DeleteEventInSight(QEvent* event) {
  DeleteFn original = nullptr;
  if (!OwnDeleterOf(TableOf(event), &original) || original == nullptr) std::abort();  // cannot happen
  if (tPosting == 0) return original(event);
  const int hidden = tPosting;
  for (int i = 0; i < hidden; ++i) __tsan_ignore_thread_end();
  tPosting = 0;
  original(event);
  tPosting = hidden;
  for (int i = 0; i < hidden; ++i) __tsan_ignore_thread_begin();
}

// QEvent's own table, made before any thread starts, and the slot as this Qt lays it out.
void* const* const gQEventTable = [] {
  const QEvent probe(QEvent::None);
  void* const* const table = TableOf(&probe);
  if (table[kDeletingDestructor] != ::dlsym(RTLD_DEFAULT, "_ZN6QEventD0Ev")) std::abort();  // another layout
  return table;
}();

void DeleteInSightWhenPosted(QEvent* event) {
  if (!gAnnotate || event == nullptr) return;
  void* const* const table = TableOf(event);
  DeleteFn original = nullptr;
  if (table == gQEventTable || OwnDeleterOf(table, &original)) return;  // Qt's, or seen before
  auto* const slot = const_cast<void**>(table + kDeletingDestructor);
  __tsan_ignore_thread_begin();
  original = reinterpret_cast<DeleteFn>(__atomic_load_n(slot, __ATOMIC_RELAXED));
  __tsan_ignore_thread_end();
  Dl_info module{};
  if (::dladdr(reinterpret_cast<void*>(original), &module) == 0 || module.dli_fname == nullptr ||
      std::strstr(module.dli_fname, "/libQt6") != nullptr) {
    original = nullptr;  // Qt's: left as it is
    OwnDeleterOf(table, &original, true);
    return;
  }
  // The table is a constant of its module, in memory the loader may have made read-only.
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t field = reinterpret_cast<uintptr_t>(slot);
  const uintptr_t first = field & ~(page - 1);
  if (::mprotect(reinterpret_cast<void*>(first), (field + sizeof(void*) - first + page - 1) & ~(page - 1),
                 PROT_READ | PROT_WRITE) != 0)
    return;
  OwnDeleterOf(table, &original, true);
  __tsan_ignore_thread_begin();
  __atomic_store_n(slot, reinterpret_cast<void*>(&DeleteEventInSight), __ATOMIC_RELAXED);
  __tsan_ignore_thread_end();
}

// Calls real, then acquires key unless it answers false (not locked, not taken, timed out).
template <class Fn, class... Args>
auto ThenAcquire(const void* key, Fn real, Args... args) {
  if constexpr (std::is_void_v<decltype(real(args...))>) {
    real(args...);
    Acquire(key);
  } else {
    const auto done = real(args...);
    if (done) Acquire(key);
    return done;
  }
}

// Releases key, then calls real.
template <class Fn, class... Args>
auto ReleaseThen(const void* key, Fn real, Args... args) {
  Release(key);
  return real(args...);
}

// Our wait condition is read as a wait on it returns (below).
void WaitConditionWaitedOn(void* self);

// A wait on a QMutex lets it go and takes it again inside Qt; woken, it takes what the
// waker's thread did.
template <class Fn, class Timeout>
bool WaitOnMutex(Fn real, void* self, void* mutex, Timeout timeout) {
  MutexUnlockedInQt(mutex);
  const bool woken = ThenAcquire(self, real, self, mutex, timeout);
  WaitConditionWaitedOn(self);
  MutexLockedInQt(mutex);
  return woken;
}

// The same on a QReadWriteLock, which tells the sanitizer nothing of itself.
template <class Fn, class Timeout>
bool WaitOnLock(Fn real, void* self, void* lock, Timeout timeout) {
  Release(lock);
  const bool woken = ThenAcquire(self, real, self, lock, timeout);
  WaitConditionWaitedOn(self);
  Acquire(lock);
  return woken;
}

// A queued or blocking QMetaObject::invokeMethod, posted as an event of ours (Qt's own event
// would be made inside Qt, after any release of ours): it is the key, released as it is
// made, and OnEvent runs its slot when it is delivered. A blocking caller wakes once the slot
// has run or the event is dropped undelivered (its receiver destroyed first), as with Qt's
// own event. Holds the slot; the result goes into the caller's place.
const QEvent::Type kHandedOffCall = static_cast<QEvent::Type>(QEvent::registerEventType());

class HandedOffCall : public QEvent {
 public:
  HandedOffCall(QtPrivate::QSlotObjectBase* slot, void* result, QSemaphore* done)
      : QEvent(kHandedOffCall), fSlot(slot), fResult(result), fDone(done) {
    Release(this);
  }
  ~HandedOffCall() override {
    Acquire(this);
    if (fDone != nullptr) fDone->release();
    fSlot->destroyIfLastRef();
  }
  void Run(QObject* receiver) {
    void* args[] = {fResult};
    fSlot->call(receiver, args);
    Release(this);
    // The caller's semaphore is gone once released.
    if (QSemaphore* const done = std::exchange(fDone, nullptr)) done->release();
  }

 private:
  QtPrivate::QSlotObjectBase* fSlot;
  void* fResult;
  QSemaphore* fDone;
};

// The index of a QThread's signal as the emission callbacks count it (signals only).
int SignalIndexOf(const char* signature) {
  const QMetaObject& meta = QThread::staticMetaObject;
  const int method = meta.indexOfSignal(signature);
  if (method < 0) std::abort();  // a Qt without the signal: nothing would be ordered
  int index = 0;
  for (int i = 0; i < method; ++i) index += meta.method(i).methodType() == QMetaMethod::Signal ? 1 : 0;
  return index;
}
const int kStartedSignal = SignalIndexOf("started()");
const int kFinishedSignal = SignalIndexOf("finished()");

// The QThreads whose work is done (the start of their finished signal: Qt answers isFinished
// from just before it), until they start again; kept for the program's life in a table whose
// lock orders nothing (it is out of the sanitizer's sight).
bool ThreadRunEnded(const QThread* thread, int set = -1) {
  AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
  __tsan_ignore_thread_begin();
  static std::mutex* const lock = new std::mutex;
  static auto* const ended = new std::map<const QThread*, bool>;
  bool answer = false;
  {
    const std::lock_guard<std::mutex> held(*lock);
    if (set >= 0) (*ended)[thread] = set != 0;
    const auto found = ended->find(thread);
    answer = found != ended->end() && found->second;
  }
  __tsan_ignore_thread_end();
  AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
  return answer;
}

// A QThread's finished signal starts in the thread once its work is done: what it did is
// handed to whoever sees it finished.
void OnSignalBegin(QObject* caller, int signal, void**) {
  if (signal != kFinishedSignal) return;
  auto* thread = qobject_cast<QThread*>(caller);
  if (thread == nullptr || thread != QThread::currentThread()) return;
  Release(KeyOf(thread, kRunEnded));
  ThreadRunEnded(thread, 1);
}

// A QThread emits started in its own thread as it starts (its loop's wake-up is made) and
// finished once its work is done: what it did is handed to QThread::wait, and its loop goes
// after the wakes. No other emission of the thread's object releases or takes its keys. The
// callback comes at the end of every emission.
void OnSignalEnd(QObject* caller, int signal) {
  EndQueueing();  // a second side that did not come (disconnected meanwhile)
  if (signal != kStartedSignal && signal != kFinishedSignal) return;
  auto* thread = qobject_cast<QThread*>(caller);
  if (thread == nullptr || thread != QThread::currentThread()) return;
  if (signal == kStartedSignal) {
    ThreadRunEnded(thread, 0);
    Release(KeyOf(thread, kLoopReady));
    return;
  }
  Release(KeyOf(thread, kWorkDone));
  Acquire(KeyOf(thread, kLoopWoken));
  // A pool's thread ends: what it keeps of the pool is done.
  if (tKeepingPool) __tsan_ignore_thread_end();
  tKeepingPool = false;
}

// The events being sent on this thread (QCoreApplication::sendEvent and sendSpontaneousEvent),
// innermost last, as far as kept.
constexpr int kSentKept = 16;
thread_local const QEvent* tSent[kSentKept] = {};
thread_local int tSending = 0;  // sends under way (those beyond kSentKept not kept)

// Every event delivered, in any thread: a posted event takes what its poster did, an
// object's events what was done before it was moved to their thread, its deferred delete
// what was done before deleteLater.
bool OnEvent(void** data) {
  QObject* receiver = static_cast<QObject*>(data[0]);
  QEvent* event = static_cast<QEvent*>(data[1]);
  DropKeptArguments();  // the last event's are gone
  if (event == nullptr) return false;
  Acquire(event);
  // Taken from the thread's queue of posted events, under Qt's lock: ordered with its posters.
  // An event sent through QCoreApplication (by our code or Qt's other libraries) takes no lock.
  const bool sent = tSending > 0 && tSending <= kSentKept && tSent[tSending - 1] == event;
  if (QThread* const current = QThread::currentThread(); current != nullptr && !sent) {
    Acquire(KeyOf(current, kPostQueue));
    Release(KeyOf(current, kPostQueue));
  }
  // Qt's own events may come from a thread whose hand-off no hook saw: their type is read
  // out of the sanitizer's sight.
  __tsan_ignore_thread_begin();
  const QEvent::Type type = event->type();
  __tsan_ignore_thread_end();
  // The object moved (and its children) handles the change in the mover's thread, inside the
  // move: delivered here, in sight, through the application's notify (event filters included).
  if (type == QEvent::ThreadChange && tMoving > 0 && receiver != nullptr) {
    __tsan_ignore_thread_end();
    QCoreApplication* const app = QCoreApplication::instance();
    *static_cast<bool*>(data[2]) = app != nullptr ? app->notify(receiver, event) : receiver->event(event);
    __tsan_ignore_thread_begin();
    return true;
  }
  if (receiver != nullptr) {
    Acquire(KeyOf(receiver, kMovedToThread));
    if (type == QEvent::DeferredDelete) Acquire(KeyOf(receiver, kDeleteLater));
    if (type == QEvent::MetaCall) Acquire(KeyOf(receiver, kQueuedTo));
  }
  if (type != kHandedOffCall) return false;  // Qt delivers the event as usual
  static_cast<HandedOffCall*>(event)->Run(receiver);
  *static_cast<bool*>(data[2]) = true;
  return true;
}

QSignalSpyCallbackSet gSpyCallbacks = {OnSignalBegin, nullptr, OnSignalEnd, nullptr};

const bool gRegistered = [] {
  qt_register_signal_spy_callbacks(&gSpyCallbacks);
  return QInternal::registerCallback(QInternal::EventNotifyCallback, OnEvent);
}();

// A pool's task: what started it happens before it runs (the wrapper is the key, released
// as it is made), and its end, the task freed with it, before its pool's waitForDone returns.
//
// Between two tasks a pool's thread keeps the pool's queues and lists under the pool's lock,
// inside Qt, where the sanitizer sees the copies and frees but not the lock: from the end of
// a task it ran (its wrapper freed) to the start of the next, the thread's reads and writes
// are out of the sanitizer's sight. Threads that start tasks or wait for the pool take the
// pool's queue key around Qt's call instead.
class HandedOffRunnable : public QRunnable {
 public:
  HandedOffRunnable(QRunnable* inner, const void* pool)
      : fInner(inner), fPool(pool), fOwnsInner(inner->autoDelete()) {
    Release(this);
  }
  ~HandedOffRunnable() override {
    if (fOwnsInner) delete fInner;
    Release(KeyOf(fPool, kWorkDone));
    if (tRanLast == this && gAnnotate) {  // freed by the pool's thread that ran it
      tRanLast = nullptr;
      if (!tKeepingPool) __tsan_ignore_thread_begin();
      tKeepingPool = true;
    }
  }
  // Leaves the inner runnable to whoever started it.
  void Disown() { fOwnsInner = false; }
  void run() override {
    if (tKeepingPool) __tsan_ignore_thread_end();
    tKeepingPool = false;
    Acquire(this);
    fInner->run();
    tRanLast = this;
  }

 private:
  QRunnable* fInner;
  const void* fPool;
  bool fOwnsInner;
};

// Calls real holding the pool's queue key, as Qt holds the pool's lock inside.
template <class Fn, class... Args>
auto HoldingPoolQueue(const void* pool, Fn real, Args... args) {
  Acquire(KeyOf(pool, kPoolQueue));
  if constexpr (std::is_void_v<decltype(real(args...))>) {
    real(args...);
    Release(KeyOf(pool, kPoolQueue));
  } else {
    const auto answer = real(args...);
    Release(KeyOf(pool, kPoolQueue));
    return answer;
  }
}

// What a queued or blocking connection hands off is keyed by a block of its own, held by its
// slot's wrapper and by the two sides around it: the connection's slot is freed with the
// connection, whatever becomes of the sides.
using ConnectionKey = std::shared_ptr<const char>;

// A connection's slot, made here: Qt hands it to the thread that emits under its own lock,
// so it is released as it is made and acquired before each use. A queued or blocking one
// also runs after what the sender did before the emission and the copies Qt made of the
// arguments (released by the ConnectionSides around it), and a blocking emitter wakes after
// it. Holds the connection's own slot.
class HandedOffSignalSlot : public QtPrivate::QSlotObjectBase {
 public:
  HandedOffSignalSlot(QtPrivate::QSlotObjectBase* slot, ConnectionKey key, std::vector<QMetaType> argumentTypes = {})
      : QSlotObjectBase(&Impl), fSlot(slot), fKey(std::move(key)), fArgumentTypes(std::move(argumentTypes)) {
    Release(this);
  }

 private:
  static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* answer) {
    Acquire(self);
    auto* connection = static_cast<HandedOffSignalSlot*>(self);
    switch (which) {
      case Destroy:
        Acquire(connection->fKey.get());
        connection->fSlot->destroyIfLastRef();
        delete connection;
        break;
      case Call:
        Acquire(connection->fKey.get());
        connection->fSlot->call(receiver, args);
        KeepArguments(connection->fArgumentTypes, args);
        Release(connection->fKey.get());
        Release(self);  // before whoever frees it
        break;
      case Compare:  // a disconnect by the slot's member function
        *answer = connection->fSlot->compare(args);
        break;
    }
  }
  QtPrivate::QSlotObjectBase* fSlot;
  ConnectionKey fKey;  // null for a direct connection
  std::vector<QMetaType> fArgumentTypes;  // a queued one's signal's arguments
};

// A direct connection on the same signal, just before a handed-off connection (releases its
// key) or just after it (releases it again, or, after a blocking one, acquires what its
// slot did). The receiver's destruction, which frees the events still posted to it, takes
// the releases too. Between the two, where the call is queued, Qt makes the event, copies the
// arguments and adds the event to the receiver thread's queue under that queue's lock, which
// the sanitizer does not see: the emitting thread's reads and writes there are out of its
// sight (ended by the second side, or at the latest by the end of the emission), but for the
// copies our copy constructors make (CopyInSight).
enum class Side { kBefore, kAfter, kAfterBlocking };
// The side before a queued one reads the arguments Qt is about to copy (ReadArguments).
class ConnectionSide : public QtPrivate::QSlotObjectBase {
 public:
  ConnectionSide(ConnectionKey key, Side side, int kind, const std::vector<QMetaType>& argumentTypes = {})
      : QSlotObjectBase(&Impl), fKey(std::move(key)), fSide(side), fKind(kind) {
    for (const QMetaType& type : argumentTypes) fArgumentSizes.push_back(type.sizeOf());
    Release(this);
  }

 private:
  static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* answer) {
    Acquire(self);
    auto* side = static_cast<ConnectionSide*>(self);
    switch (which) {
      case Destroy:
        delete side;
        break;
      case Call:
        if (side->fSide == Side::kBefore && side->fKind != Qt::BlockingQueuedConnection && side->Queues(receiver) &&
            args != nullptr)
          ReadArguments(args + 1, side->fArgumentSizes);
        if (side->fSide != Side::kBefore) {
          EndQueueing();
          if (side->Queues(receiver)) AfterPostTo(receiver);
        }
        if (side->fSide == Side::kAfterBlocking) {
          Acquire(side->fKey.get());
        } else {
          Release(side->fKey.get());
          if (receiver != nullptr) Release(KeyOf(receiver, kPostedTo));
        }
        if (side->fSide == Side::kBefore && side->Queues(receiver)) {
          BeforePostTo(receiver);
          __tsan_ignore_thread_begin();
          ++tQueueing;
          if (receiver != nullptr) SetCopyKeys(side->fKey.get(), KeyOf(receiver, kPostedTo));
        }
        Release(self);
        break;
      case Compare:
        *answer = false;
        break;
    }
  }
  // Whether Qt queues the call, as it decides.
  bool Queues(const QObject* receiver) const {
    return fKind == Qt::QueuedConnection || fKind == Qt::BlockingQueuedConnection ||
           (receiver != nullptr && receiver->thread() != QThread::currentThread());
  }
  ConnectionKey fKey;
  Side fSide;
  int fKind;
  std::vector<qsizetype> fArgumentSizes;  // the signal's arguments' (the side before only)
};

// The types of a signal's arguments: from the types Qt was given, or from the signal's method.
std::vector<QMetaType> ArgumentTypes(const int* types, const QMetaObject* senderMetaObject, void** signal) {
  std::vector<QMetaType> found;
  if (types != nullptr) {
    for (const int* type = types; *type != 0; ++type) found.emplace_back(*type);
    return found;
  }
  int index = -1;
  void* args[] = {&index, signal};
  for (const QMetaObject* meta = senderMetaObject; meta != nullptr; meta = meta->superClass()) {
    meta->static_metacall(QMetaObject::IndexOfMethod, 0, args);
    if (index < 0) continue;
    const QMetaMethod method = meta->method(meta->methodOffset() + index);
    for (int i = 0; i < method.parameterCount(); ++i) found.push_back(method.parameterMetaType(i));
    break;
  }
  return found;
}

// A connection made by a signal's and a slot's names that may run in another thread has no
// slot object to wrap: an object of ours is connected to the same signal by name just before
// and just after it, and releases to the receiver, whose queued calls take it as they are
// delivered (OnEvent). Where the call is queued, the emitting thread's reads and writes
// between the two (Qt's event and its copies of the arguments, which the receiver frees) are
// out of the sanitizer's sight, as between a ConnectionSide's two (our copy constructors'
// copies in sight). Freed with the sender.
class NamedConnectionSide : public QObject {
  Q_OBJECT
 public:
  NamedConnectionSide(const QObject* receiver, int kind)
      : fReceiver(receiver), fGuard(const_cast<QObject*>(receiver)), fKind(kind) {
    Release(this);
  }

 public Q_SLOTS:
  void Before() {
    Acquire(this);
    Release(KeyOf(fReceiver, kQueuedTo));
    Release(KeyOf(fReceiver, kPostedTo));
    if (Queues()) {
      BeforePostTo(fReceiver);
      __tsan_ignore_thread_begin();
      ++tQueueing;
      SetCopyKeys(KeyOf(fReceiver, kQueuedTo), KeyOf(fReceiver, kPostedTo));
    }
    Release(this);  // before whoever frees it
  }
  void After() {
    Acquire(this);
    EndQueueing();
    if (Queues()) AfterPostTo(fReceiver);
    Release(KeyOf(fReceiver, kQueuedTo));
    Release(KeyOf(fReceiver, kPostedTo));
    Release(this);
  }

 private:
  // Whether Qt queues the call, as it decides (not at all once the receiver has gone).
  bool Queues() const {
    const QObject* const receiver = fGuard.data();
    if (receiver == nullptr) return false;
    return fKind == Qt::QueuedConnection || fKind == Qt::BlockingQueuedConnection ||
           receiver->thread() != QThread::currentThread();
  }
  const QObject* fReceiver;  // a key only: it may have gone
  QPointer<QObject> fGuard;
  int fKind;
};

}  // namespace

// A hook stands for a member function: a pointer to it (&QObject::deleteLater) holds its
// address, whose lowest bit would mark a virtual one, so it starts on an even address, as a
// member function does.
#define VELM_HOOK(ret, mangled, ...)                                                                         \
  extern "C" __attribute__((visibility("default"), aligned(16))) ret VelmTsanHook_##mangled(__VA_ARGS__) \
      __asm__(#mangled);                                                                                   \
  extern "C" ret VelmTsanHook_##mangled(__VA_ARGS__)

// QRecursiveMutex: lock() is tryLock(-1).
VELM_HOOK(bool, _ZN15QRecursiveMutex7tryLockEi, void* self, int timeout) {
  VELM_REAL(bool (*)(void*, int), "_ZN15QRecursiveMutex7tryLockEi");
  return ThenAcquire(self, real, self, timeout);
}
VELM_HOOK(void, _ZN15QRecursiveMutex6unlockEv, void* self) {
  VELM_REAL(void (*)(void*), "_ZN15QRecursiveMutex6unlockEv");
  ReleaseThen(self, real, self);
}

// QReadWriteLock.
VELM_HOOK(void, _ZN14QReadWriteLock11lockForReadEv, void* self) {
  VELM_REAL(void (*)(void*), "_ZN14QReadWriteLock11lockForReadEv");
  ThenAcquire(self, real, self);
}
VELM_HOOK(void, _ZN14QReadWriteLock12lockForWriteEv, void* self) {
  VELM_REAL(void (*)(void*), "_ZN14QReadWriteLock12lockForWriteEv");
  ThenAcquire(self, real, self);
}
VELM_HOOK(bool, _ZN14QReadWriteLock14tryLockForReadEv, void* self) {
  VELM_REAL(bool (*)(void*), "_ZN14QReadWriteLock14tryLockForReadEv");
  return ThenAcquire(self, real, self);
}
VELM_HOOK(bool, _ZN14QReadWriteLock14tryLockForReadEi, void* self, int timeout) {
  VELM_REAL(bool (*)(void*, int), "_ZN14QReadWriteLock14tryLockForReadEi");
  return ThenAcquire(self, real, self, timeout);
}
VELM_HOOK(bool, _ZN14QReadWriteLock15tryLockForWriteEv, void* self) {
  VELM_REAL(bool (*)(void*), "_ZN14QReadWriteLock15tryLockForWriteEv");
  return ThenAcquire(self, real, self);
}
VELM_HOOK(bool, _ZN14QReadWriteLock15tryLockForWriteEi, void* self, int timeout) {
  VELM_REAL(bool (*)(void*, int), "_ZN14QReadWriteLock15tryLockForWriteEi");
  return ThenAcquire(self, real, self, timeout);
}
VELM_HOOK(void, _ZN14QReadWriteLock6unlockEv, void* self) {
  VELM_REAL(void (*)(void*), "_ZN14QReadWriteLock6unlockEv");
  ReleaseThen(self, real, self);
}

// QWaitCondition: a wait lets its lock go and takes it again inside Qt; a wake hands what
// its thread did to the waiter.
VELM_HOOK(bool, _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer, void* self, void* mutex,
          QDeadlineTimer deadline) {
  VELM_REAL(bool (*)(void*, void*, QDeadlineTimer), "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
  return WaitOnMutex(real, self, mutex, deadline);
}
VELM_HOOK(bool, _ZN14QWaitCondition4waitEP6QMutexm, void* self, void* mutex, unsigned long time) {
  VELM_REAL(bool (*)(void*, void*, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
  return WaitOnMutex(real, self, mutex, time);
}
VELM_HOOK(bool, _ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer, void* self, void* lock, QDeadlineTimer deadline) {
  VELM_REAL(bool (*)(void*, void*, QDeadlineTimer), "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
  return WaitOnLock(real, self, lock, deadline);
}
VELM_HOOK(bool, _ZN14QWaitCondition4waitEP14QReadWriteLockm, void* self, void* lock, unsigned long time) {
  VELM_REAL(bool (*)(void*, void*, unsigned long), "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
  return WaitOnLock(real, self, lock, time);
}
// Our wait conditions (whose waits, wakes and destruction come through here) are read as they
// are woken and as a wait on them returns, and written as they are destroyed, in our code: one
// destroyed without being ordered after another thread's wake, or after a wait on it that has
// not returned, is a race on the object; the pthread objects inside are destroyed as they are
// (pthread_cond_destroy below takes the last wake for Qt's own wait conditions only, which are
// woken and destroyed inside Qt and do not come through here).
namespace {
__attribute__((noinline)) void WaitConditionWoken(void* self) { __tsan_read8(self); }
__attribute__((noinline)) void WaitConditionWaitedOn(void* self) { __tsan_read8(self); }
__attribute__((noinline)) void WaitConditionDestroyed(void* self) { __tsan_write8(self); }
thread_local int tDestroyingOurWaitCondition = 0;
}  // namespace
VELM_HOOK(void, _ZN14QWaitCondition7wakeOneEv, void* self) {
  VELM_REAL(void (*)(void*), "_ZN14QWaitCondition7wakeOneEv");
  WaitConditionWoken(self);
  ReleaseThen(self, real, self);
}
VELM_HOOK(void, _ZN14QWaitCondition7wakeAllEv, void* self) {
  VELM_REAL(void (*)(void*), "_ZN14QWaitCondition7wakeAllEv");
  WaitConditionWoken(self);
  ReleaseThen(self, real, self);
}
VELM_HOOK(void, _ZN14QWaitConditionD1Ev, void* self) {
  VELM_REAL(void (*)(void*), "_ZN14QWaitConditionD1Ev");
  WaitConditionDestroyed(self);
  ++tDestroyingOurWaitCondition;
  real(self);
  --tDestroyingOurWaitCondition;
}
VELM_HOOK(void, _ZN14QWaitConditionD2Ev, void* self) {
  VELM_REAL(void (*)(void*), "_ZN14QWaitConditionD2Ev");
  WaitConditionDestroyed(self);
  ++tDestroyingOurWaitCondition;
  real(self);
  --tDestroyingOurWaitCondition;
}

// QSemaphore.
VELM_HOOK(void, _ZN10QSemaphore7releaseEi, void* self, int n) {
  VELM_REAL(void (*)(void*, int), "_ZN10QSemaphore7releaseEi");
  ReleaseThen(self, real, self, n);
}
VELM_HOOK(void, _ZN10QSemaphore7acquireEi, void* self, int n) {
  VELM_REAL(void (*)(void*, int), "_ZN10QSemaphore7acquireEi");
  ThenAcquire(self, real, self, n);
}
VELM_HOOK(bool, _ZN10QSemaphore10tryAcquireEi, void* self, int n) {
  VELM_REAL(bool (*)(void*, int), "_ZN10QSemaphore10tryAcquireEi");
  return ThenAcquire(self, real, self, n);
}
VELM_HOOK(bool, _ZN10QSemaphore10tryAcquireEii, void* self, int n, int timeout) {
  VELM_REAL(bool (*)(void*, int, int), "_ZN10QSemaphore10tryAcquireEii");
  return ThenAcquire(self, real, self, n, timeout);
}

// QThread: it emits finished (OnSignalEnd) before its waiters wake.
VELM_HOOK(bool, _ZN7QThread4waitE14QDeadlineTimer, void* self, QDeadlineTimer deadline) {
  VELM_REAL(bool (*)(void*, QDeadlineTimer), "_ZN7QThread4waitE14QDeadlineTimer");
  return ThenAcquire(KeyOf(self, kWorkDone), real, self, deadline);
}

// A thread seen not running has emitted finished: as after its wait.
VELM_HOOK(bool, _ZNK7QThread9isRunningEv, QThread* self) {
  VELM_REAL(bool (*)(QThread*), "_ZNK7QThread9isRunningEv");
  const bool running = real(self);
  if (!running) Acquire(KeyOf(self, kWorkDone));
  return running;
}

// A thread seen finished has done its work: Qt answers so from just before its finished signal
// starts (OnSignalBegin), which comes at once unless its signals are blocked.
VELM_HOOK(bool, _ZNK7QThread10isFinishedEv, QThread* self) {
  VELM_REAL(bool (*)(QThread*), "_ZNK7QThread10isFinishedEv");
  const bool finished = real(self);
  if (!finished || !gAnnotate) return finished;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ThreadRunEnded(self) && !self->signalsBlocked() && std::chrono::steady_clock::now() < deadline)
    sched_yield();
  Acquire(KeyOf(self, kRunEnded));
  return finished;
}

// Ending another thread's loop wakes it, as a post does (BeforePostTo).
VELM_HOOK(void, _ZN7QThread4exitEi, QThread* self, int code) {
  VELM_REAL(void (*)(QThread*, int), "_ZN7QThread4exitEi");
  const bool other = self != QThread::currentThread();
  if (other) Acquire(KeyOf(self, kLoopReady));
  real(self, code);
  if (other) Release(KeyOf(self, kLoopWoken));
}
VELM_HOOK(void, _ZN7QThread4quitEv, QThread* self) {
  VELM_REAL(void (*)(QThread*), "_ZN7QThread4quitEv");
  const bool other = self != QThread::currentThread();
  if (other) Acquire(KeyOf(self, kLoopReady));
  real(self);
  if (other) Release(KeyOf(self, kLoopWoken));
}

// A single shot with a functor: at zero time Qt queues the call to the receiver (without one,
// to the calling thread) inside; later, for a receiver of another thread, it queues the start
// of its timer there. Either is a post to that thread's queue, ordered with its other posts
// and deliveries as postEvent's; a zero-time call also takes what its caller did before.
VELM_HOOK(void, _ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE, int msec,
          int timerType, const QObject* receiver, QtPrivate::QSlotObjectBase* slot) {
  VELM_REAL(void (*)(int, int, const QObject*, QtPrivate::QSlotObjectBase*),
            "_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE");
  QThread* const thread = receiver != nullptr ? receiver->thread() : QThread::currentThread();
  const bool posts = msec == 0 || thread != QThread::currentThread();
  if (!posts) return real(msec, timerType, receiver, slot);
  if (msec == 0 && receiver != nullptr) Release(KeyOf(receiver, kQueuedTo));
  QThread* const loop = LoopWokenFor(receiver);
  BeforeWaking(loop);
  if (thread != nullptr) Acquire(KeyOf(thread, kPostQueue));
  InQueueLock(real, msec, timerType, receiver, slot);
  if (thread != nullptr) Release(KeyOf(thread, kPostQueue));
  AfterWaking(loop);
}

// A posted event hands what its poster did to its delivery (OnEvent).
// The receiver's destruction, and a removal of the events posted to it or to its thread, free
// the events still posted.
VELM_HOOK(void, _ZN16QCoreApplication9postEventEP7QObjectP6QEventi, void* receiver, void* event, int priority) {
  VELM_REAL(void (*)(void*, void*, int), "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
  if (receiver != nullptr) Release(KeyOf(receiver, kPostedTo));
  QThread* const loop = LoopWokenFor(static_cast<const QObject*>(receiver));
  BeforeWaking(loop);
  // Qt adds the event to the thread's queue under the queue's lock: the posters to one thread
  // and its deliveries are ordered by the thread's queue key, as by that lock. Two posters
  // may both take the key before either has Qt's lock, so the poster's reads and writes inside
  // (the queue, which Qt moves in memory) are out of the sanitizer's sight, but for the
  // freeing of an event of ours that Qt does not queue.
  QThread* const thread = receiver != nullptr ? static_cast<const QObject*>(receiver)->thread() : nullptr;
  if (thread != nullptr) {
    Acquire(KeyOf(thread, kPostQueue));
    Release(KeyOf(thread, kPostQueue));
  }
  Release(event);
  DeleteInSightWhenPosted(static_cast<QEvent*>(event));
  InQueueLock(real, receiver, event, priority);
  if (thread != nullptr) Release(KeyOf(thread, kPostQueue));
  AfterWaking(loop);
}

// Removed undelivered, the events are freed by the remover: after what was posted to the
// receiver, or for all receivers (none named), to the remover's thread's queue; ordered with
// the queue's posters and deliveries as Qt's lock orders them.
VELM_HOOK(void, _ZN16QCoreApplication18removePostedEventsEP7QObjecti, QObject* receiver, int eventType) {
  VELM_REAL(void (*)(QObject*, int), "_ZN16QCoreApplication18removePostedEventsEP7QObjecti");
  QThread* const thread = receiver != nullptr ? receiver->thread() : QThread::currentThread();
  if (receiver != nullptr) Acquire(KeyOf(receiver, kPostedTo));
  if (thread != nullptr) Acquire(KeyOf(thread, kPostQueue));
  real(receiver, eventType);
  if (thread != nullptr) Release(KeyOf(thread, kPostQueue));
}

// A sent event is delivered at once, without Qt's queue lock: OnEvent knows it by these.
namespace {
template <class Fn>
bool Sending(Fn real, QObject* receiver, QEvent* event) {
  if (tSending < kSentKept) tSent[tSending] = event;
  ++tSending;
  const bool done = real(receiver, event);
  --tSending;
  return done;
}
}  // namespace
VELM_HOOK(bool, _ZN16QCoreApplication9sendEventEP7QObjectP6QEvent, QObject* receiver, QEvent* event) {
  VELM_REAL(bool (*)(QObject*, QEvent*), "_ZN16QCoreApplication9sendEventEP7QObjectP6QEvent");
  return Sending(real, receiver, event);
}
VELM_HOOK(bool, _ZN16QCoreApplication20sendSpontaneousEventEP7QObjectP6QEvent, QObject* receiver, QEvent* event) {
  VELM_REAL(bool (*)(QObject*, QEvent*), "_ZN16QCoreApplication20sendSpontaneousEventEP7QObjectP6QEvent");
  return Sending(real, receiver, event);
}

// QObject's destructor, as our classes' destructors and our objects of Qt's classes call it:
// it frees the events still posted to the object (Qt's queued calls' with their copies of the
// arguments included), made in the threads that posted them.
VELM_HOOK(void, _ZN7QObjectD2Ev, void* self) {
  VELM_REAL(void (*)(void*), "_ZN7QObjectD2Ev");
  Acquire(KeyOf(self, kPostedTo));
  real(self);
}
VELM_HOOK(void, _ZN7QObjectD1Ev, void* self) {
  VELM_REAL(void (*)(void*), "_ZN7QObjectD1Ev");
  Acquire(KeyOf(self, kPostedTo));
  real(self);
}

// A connection's slot is wrapped (HandedOffSignalSlot). One that may run in another thread
// (queued, blocking, or automatic) sits between two direct connections of ours on the same
// signal (Qt calls a signal's connections in the order they were made). A connection without
// a slot object (by a signal's name) is left as it is.
using ConnectImplFn = QMetaObject::Connection (*)(const QObject*, void**, const QObject*, void**,
                                                  QtPrivate::QSlotObjectBase*, Qt::ConnectionType, const int*,
                                                  const QMetaObject*);
VELM_HOOK(QMetaObject::Connection,
          _ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject,
          const QObject* sender, void** signal, const QObject* receiver, void** slot,
          QtPrivate::QSlotObjectBase* slotObject, Qt::ConnectionType type, const int* types,
          const QMetaObject* senderMetaObject) {
  VELM_REAL(ConnectImplFn,
            "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
  const int kind = type & ~(Qt::UniqueConnection | Qt::SingleShotConnection);
  if (!gAnnotate || sender == nullptr || signal == nullptr || receiver == nullptr || slotObject == nullptr) {
    return real(sender, signal, receiver, slot, slotObject, type, types, senderMetaObject);
  }
  if (kind == Qt::DirectConnection) {
    return real(sender, signal, receiver, slot, new HandedOffSignalSlot(slotObject, nullptr), type, types,
                senderMetaObject);
  }
  const ConnectionKey key = std::make_shared<const char>('\0');
  const std::vector<QMetaType> argumentTypes = ArgumentTypes(types, senderMetaObject, signal);
  if (kind != Qt::BlockingQueuedConnection)
    for (const QMetaType& argumentType : argumentTypes) CopyInSightWhenQueued(argumentType);
  const QMetaObject::Connection before =
      real(sender, signal, receiver, nullptr, new ConnectionSide(key, Side::kBefore, kind, argumentTypes),
           Qt::DirectConnection, nullptr, senderMetaObject);
  QMetaObject::Connection made = real(sender, signal, receiver, slot,
                                      new HandedOffSignalSlot(slotObject, key,
                                                              kind == Qt::BlockingQueuedConnection
                                                                  ? std::vector<QMetaType>()
                                                                  : argumentTypes),
                                      type, types, senderMetaObject);
  if (!made) {  // refused (a unique connection already made): Qt freed the wrapper
    QObject::disconnect(before);
    return made;
  }
  real(sender, signal, receiver, nullptr,
       new ConnectionSide(key, kind == Qt::BlockingQueuedConnection ? Side::kAfterBlocking : Side::kAfter, kind),
       Qt::DirectConnection, nullptr, senderMetaObject);
  return made;
}
// A connection by names (Qt's other libraries make many) that may run in another thread sits
// between two connections of a NamedConnectionSide.
using ConnectByNameFn = QMetaObject::Connection (*)(const QObject*, const char*, const QObject*, const char*,
                                                    Qt::ConnectionType);
VELM_HOOK(QMetaObject::Connection, _ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE, const QObject* sender,
          const char* signal, const QObject* receiver, const char* method, Qt::ConnectionType type) {
  VELM_REAL(ConnectByNameFn, "_ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE");
  const int kind = type & ~(Qt::UniqueConnection | Qt::SingleShotConnection);
  if (!gAnnotate || sender == nullptr || signal == nullptr || receiver == nullptr || method == nullptr ||
      kind == Qt::DirectConnection) {
    return real(sender, signal, receiver, method, type);
  }
  if (kind != Qt::BlockingQueuedConnection && signal[0] != '\0') {
    const QMetaObject* const meta = sender->metaObject();
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData());
    if (index >= 0) {
      const QMetaMethod method = meta->method(index);
      for (int i = 0; i < method.parameterCount(); ++i) CopyInSightWhenQueued(method.parameterMetaType(i));
    }
  }
  auto side = std::make_unique<NamedConnectionSide>(receiver, kind);
  constexpr char kBefore[] = "1Before()";  // SLOT(Before())
  constexpr char kAfter[] = "1After()";
  if (!real(sender, signal, side.get(), kBefore, Qt::DirectConnection)) return real(sender, signal, receiver, method, type);
  QMetaObject::Connection made = real(sender, signal, receiver, method, type);
  if (!made) return made;  // the side goes, and its connection with it
  real(sender, signal, side.get(), kAfter, Qt::DirectConnection);
  NamedConnectionSide* const kept = side.release();
  QObject::connect(sender, &QObject::destroyed, [kept] { delete kept; });
  return made;
}
VELM_HOOK(bool, _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv,
          QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret) {
  VELM_REAL(bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*),
            "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
  // Qt would make its event inside, after any release of ours: the call is posted as an
  // event of ours, and a blocking caller waits on a semaphore of ours.
  const bool otherThread = object != nullptr && object->thread() != QThread::currentThread();
  const bool blocking = type == Qt::BlockingQueuedConnection && otherThread;
  const bool queued = type == Qt::QueuedConnection || (type == Qt::AutoConnection && otherThread);
  if (gAnnotate && slot != nullptr && (blocking || (queued && ret == nullptr))) {
    QSemaphore done;
    QCoreApplication::postEvent(object, new HandedOffCall(slot, ret, blocking ? &done : nullptr));
    if (blocking) done.acquire();
    return true;
  }
  return real(object, slot, type, ret);
}

// A queued call by a method's name (Qt's other libraries make many): Qt posts it inside as a
// meta-call event to the object, whose delivery takes the object's queued key (OnEvent). Qt
// makes the event, copies the arguments and queues it under the receiver thread's queue lock,
// which the sanitizer does not see: the caller's reads and writes there are out of its sight,
// as between a queued connection's two sides (our copy constructors' copies in sight).
using G = QGenericArgument;
VELM_HOOK(bool,
          _ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_,
          QObject* object, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret, G a0, G a1, G a2,
          G a3, G a4, G a5, G a6, G a7, G a8, G a9) {
  VELM_REAL(bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, G, G, G, G, G, G, G, G, G, G),
            "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
  const bool queued = gAnnotate && object != nullptr &&
                      (type == Qt::QueuedConnection ||
                       (type == Qt::AutoConnection && object->thread() != QThread::currentThread()));
  if (!queued) return real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
  std::vector<qsizetype> sizes;
  std::vector<void*> arguments;
  QByteArray signature = QByteArray(member) + '(';
  for (const G& argument : {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9}) {
    if (argument.name() == nullptr) break;
    const QMetaType argumentType = QMetaType::fromName(argument.name());
    CopyInSightWhenQueued(argumentType);
    sizes.push_back(argumentType.sizeOf());
    arguments.push_back(argument.data());
    signature += QByteArray(argument.name()) + ',';
  }
  if (signature.endsWith(',')) signature.chop(1);
  signature += ')';
  // Qt may copy with the method's own types (the receiver's module's interfaces).
  const QMetaObject* const meta = object->metaObject();
  if (const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()).constData());
      index >= 0) {
    const QMetaMethod method = meta->method(index);
    for (int i = 0; i < method.parameterCount(); ++i) CopyInSightWhenQueued(method.parameterMetaType(i));
  }
  ReadArguments(arguments.data(), sizes);
  Release(KeyOf(object, kQueuedTo));
  Release(KeyOf(object, kPostedTo));
  BeforePostTo(object);
  const void* const outerKeys[2] = {tCopyKeys[0], tCopyKeys[1]};  // a queued call under way around it
  __tsan_ignore_thread_begin();
  ++tQueueing;
  SetCopyKeys(KeyOf(object, kQueuedTo), KeyOf(object, kPostedTo));
  const bool done = real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
  if (tQueueing > 0) {
    --tQueueing;
    __tsan_ignore_thread_end();
  }
  SetCopyKeys(outerKeys[0], outerKeys[1]);
  AfterPostTo(object);
  return done;
}

// An object moved to a thread is handed to it: its events there take what was done before.
// Qt makes some of what it hands over inside (the timers' re-registration, an event posted
// under the new thread's queue lock, which may be delivered and freed there before the move
// returns): the mover's reads and writes inside are out of the sanitizer's sight, but for the
// object's own handling of the change (OnEvent).
VELM_HOOK(void, _ZN7QObject12moveToThreadEP7QThread, void* self, void* thread) {
  VELM_REAL(void (*)(void*, void*), "_ZN7QObject12moveToThreadEP7QThread");
  Release(KeyOf(self, kMovedToThread));
  if (!gAnnotate) return real(self, thread);
  if (thread != nullptr && thread != QThread::currentThread()) Acquire(KeyOf(thread, kLoopReady));
  __tsan_ignore_thread_begin();
  ++tMoving;
  real(self, thread);
  --tMoving;
  __tsan_ignore_thread_end();
  if (thread != nullptr && thread != QThread::currentThread()) Release(KeyOf(thread, kLoopWoken));
}

// deleteLater posts the deferred delete inside Qt: its delivery takes what was done before.
// Posted to an object of another thread, it wakes that thread's loop (BeforePostTo).
VELM_HOOK(void, _ZN7QObject11deleteLaterEv, QObject* self) {
  VELM_REAL(void (*)(QObject*), "_ZN7QObject11deleteLaterEv");
  Release(KeyOf(self, kDeleteLater));
  QThread* const loop = LoopWokenFor(self);
  BeforeWaking(loop);
  real(self);
  AfterWaking(loop);
}

// An implicitly shared array (QString, QByteArray, QList) is freed by whoever drops its last
// reference. A drop in our code is an atomic the sanitizer sees (a release on the count, at
// the block's start); a drop inside Qt is not. Freed through here (from our code or Qt's
// other libraries), the block takes every drop seen before.
VELM_HOOK(void, _ZN10QArrayData10deallocateEPS_xx, void* data, qsizetype objectSize, qsizetype alignment) {
  VELM_REAL(void (*)(void*, qsizetype, qsizetype), "_ZN10QArrayData10deallocateEPS_xx");
  Acquire(data);
  real(data, objectSize, alignment);
}

// A QByteArray or QString whose block is shared is copied into a block of its own inside Qt,
// in sight: a copy of bytes another thread wrote without handing them over is a race. Qt
// drops its reference to the shared block there, out of the sanitizer's sight, and another
// owner may free the block as soon as it has: the detach holds a reference of its own over
// Qt's copy, releases the block (its first member) once Qt is done, as our code's drops do,
// and then drops that reference, in sight, freeing the block if it was the last. A view of
// another's bytes (fromRawData: no block of its own) is copied in sight too.
template <class Fn, class... Args>
void Detaching(Fn real, qsizetype elementSize, void* self, Args... args) {
  void* const block = static_cast<void* const*>(self)[0];
  if (!gAnnotate || block == nullptr) return real(self, args...);
  auto* const count = static_cast<int*>(block);
  if (__atomic_load_n(count, __ATOMIC_RELAXED) <= 1) return real(self, args...);
  __atomic_fetch_add(count, 1, __ATOMIC_RELAXED);  // a holder's reference: the block is alive
  real(self, args...);
  Release(block);
  if (__atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL) == 0)
    QArrayData::deallocate(static_cast<QArrayData*>(block), elementSize, alignof(QArrayData));
}
// Qt's helpers behind toLower, toUpper, toCaseFolded, trimmed and simplified copy the array
// they are given into a block of their own inside Qt, as a detach does, whether or not the
// block is shared (given by reference, it may be another thread's): the block, which its
// last owner frees, takes the copy's reads once the helper is done. A view's bytes are copied
// in sight, as by a detach.
template <class Array, class Fn>
Array CopyingHelper(Fn real, Array& input) {
  if (!gAnnotate) return real(input);
  // The array itself may sit in another thread's memory, which Qt reads out of sight: so do we.
  void* const* const fields = reinterpret_cast<void* const*>(&input);
  __tsan_ignore_thread_begin();
  void* const block = fields[0];
  __tsan_ignore_thread_end();
  Array result = real(input);
  Release(block);
  return result;
}
#define VELM_COPYING_HELPER(Array, mangled, Input)                 \
  VELM_HOOK(Array, mangled, Input input) {                        \
    VELM_REAL(Array (*)(Input), #mangled);                        \
    return CopyingHelper<Array>(real, const_cast<Array&>(input)); \
  }
VELM_COPYING_HELPER(QByteArray, _ZN10QByteArray14toLower_helperERKS_, const QByteArray&)
VELM_COPYING_HELPER(QByteArray, _ZN10QByteArray14toLower_helperERS_, QByteArray&)
VELM_COPYING_HELPER(QByteArray, _ZN10QByteArray14toUpper_helperERKS_, const QByteArray&)
VELM_COPYING_HELPER(QByteArray, _ZN10QByteArray14toUpper_helperERS_, QByteArray&)
VELM_COPYING_HELPER(QByteArray, _ZN10QByteArray14trimmed_helperERKS_, const QByteArray&)
VELM_COPYING_HELPER(QByteArray, _ZN10QByteArray14trimmed_helperERS_, QByteArray&)
VELM_COPYING_HELPER(QByteArray, _ZN10QByteArray17simplified_helperERKS_, const QByteArray&)
VELM_COPYING_HELPER(QByteArray, _ZN10QByteArray17simplified_helperERS_, QByteArray&)
VELM_COPYING_HELPER(QString, _ZN7QString14toLower_helperERKS_, const QString&)
VELM_COPYING_HELPER(QString, _ZN7QString14toLower_helperERS_, QString&)
VELM_COPYING_HELPER(QString, _ZN7QString14toUpper_helperERKS_, const QString&)
VELM_COPYING_HELPER(QString, _ZN7QString14toUpper_helperERS_, QString&)
VELM_COPYING_HELPER(QString, _ZN7QString19toCaseFolded_helperERKS_, const QString&)
VELM_COPYING_HELPER(QString, _ZN7QString19toCaseFolded_helperERS_, QString&)
VELM_COPYING_HELPER(QString, _ZN7QString14trimmed_helperERKS_, const QString&)
VELM_COPYING_HELPER(QString, _ZN7QString14trimmed_helperERS_, QString&)
VELM_COPYING_HELPER(QString, _ZN7QString17simplified_helperERKS_, const QString&)
VELM_COPYING_HELPER(QString, _ZN7QString17simplified_helperERS_, QString&)
#undef VELM_COPYING_HELPER
VELM_HOOK(void, _ZN10QByteArray11reallocDataExN10QArrayData16AllocationOptionE, void* self, qsizetype size, int option) {
  VELM_REAL(void (*)(void*, qsizetype, int), "_ZN10QByteArray11reallocDataExN10QArrayData16AllocationOptionE");
  Detaching(real, sizeof(char), self, size, option);
}
VELM_HOOK(void, _ZN10QByteArray15reallocGrowDataEx, void* self, qsizetype n) {
  VELM_REAL(void (*)(void*, qsizetype), "_ZN10QByteArray15reallocGrowDataEx");
  Detaching(real, sizeof(char), self, n);
}
VELM_HOOK(void, _ZN7QString11reallocDataExN10QArrayData16AllocationOptionE, void* self, qsizetype size, int option) {
  VELM_REAL(void (*)(void*, qsizetype, int), "_ZN7QString11reallocDataExN10QArrayData16AllocationOptionE");
  Detaching(real, sizeof(char16_t), self, size, option);
}
VELM_HOOK(void, _ZN7QString15reallocGrowDataEx, void* self, qsizetype n) {
  VELM_REAL(void (*)(void*, qsizetype), "_ZN7QString15reallocGrowDataEx");
  Detaching(real, sizeof(char16_t), self, n);
}

namespace {
// Whether code at address is Qt's own (its libraries and plugins): answered once per address
// and thread. The module lookup is out of the sanitizer's sight.
bool InQt(const void* address) {
  struct Answer {
    const void* address;
    bool qt;
  };
  thread_local Answer answers[64] = {};
  Answer& answer = answers[(reinterpret_cast<uintptr_t>(address) >> 2) % 64];
  if (answer.address != address) {
    AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
    __tsan_ignore_thread_begin();
    Dl_info module{};
    const bool found = ::dladdr(address, &module) != 0 && module.dli_fname != nullptr;
    answer.qt = found && (std::strstr(module.dli_fname, "/libQt6") != nullptr ||
                          std::strstr(module.dli_fname, "/qt6/plugins/") != nullptr);
    __tsan_ignore_thread_end();
    AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
    answer.address = address;
  }
  return answer.qt;
}

// A QByteArray or QString assigned in our code is written (its block, its start and its size),
// and what it is assigned a copy of is read, inside Qt: both in sight here. An assignment in
// Qt's other libraries is left to them (their own locks are not seen).
template <class Array>
void AssignedInSight(void* self, const void* other, const void* caller) {
  if (!gAnnotate || InQt(caller)) return;
  if (other != nullptr) __tsan_read_range(const_cast<void*>(other), sizeof(Array));
  __tsan_write_range(self, sizeof(Array));
}

// A QByteArray or QString assigned a copy of another drops its own block inside Qt, out of
// the sanitizer's sight, and frees it there if that was the last reference, without taking
// the drops our code made before (Qt orders them by the count's atomic). The assignment holds
// a reference of its own over Qt's, then drops it in sight, freeing the block if it was the
// last (through QArrayData::deallocate, which takes every drop).
template <class Fn, class... Args>
void* Assigning(Fn real, qsizetype elementSize, void* self, Args... args) {
  void* const block = static_cast<void* const*>(self)[0];
  if (!gAnnotate || block == nullptr) return real(self, args...);
  auto* const count = static_cast<int*>(block);
  __atomic_fetch_add(count, 1, __ATOMIC_RELAXED);  // a holder's reference: the block is alive
  void* const assigned = real(self, args...);
  if (__atomic_sub_fetch(count, 1, __ATOMIC_ACQ_REL) == 0)
    QArrayData::deallocate(static_cast<QArrayData*>(block), elementSize, alignof(QArrayData));
  return assigned;
}
}  // namespace
VELM_HOOK(void*, _ZN10QByteArrayaSERKS_, void* self, const void* other) {
  VELM_REAL(void* (*)(void*, const void*), "_ZN10QByteArrayaSERKS_");
  AssignedInSight<QByteArray>(self, other, __builtin_return_address(0));
  return Assigning(real, sizeof(char), self, other);
}
VELM_HOOK(void*, _ZN7QStringaSERKS_, void* self, const void* other) {
  VELM_REAL(void* (*)(void*, const void*), "_ZN7QStringaSERKS_");
  AssignedInSight<QString>(self, other, __builtin_return_address(0));
  return Assigning(real, sizeof(char16_t), self, other);
}
// A QString assigned latin-1 text writes it in place when its block is its own and has room
// (after the drops of the other threads that shared it, which Qt's count orders), and else
// drops its block inside Qt, as a copy-assignment does.
VELM_HOOK(void*, _ZN7QStringaSE13QLatin1String, void* self, QLatin1String text) {
  VELM_REAL(void* (*)(void*, QLatin1String), "_ZN7QStringaSE13QLatin1String");
  AssignedInSight<QString>(self, nullptr, __builtin_return_address(0));
  void* const block = static_cast<void* const*>(self)[0];
  if (!gAnnotate || block == nullptr) return real(self, text);
  if (__atomic_load_n(static_cast<int*>(block), __ATOMIC_RELAXED) == 1) {
    Acquire(block);
    return real(self, text);
  }
  return Assigning(real, sizeof(char16_t), self, text);
}

// A QImage (QtGui) shares its data with its copies by a count inside QtGui, which the
// sanitizer does not see, and the last copy dropped frees the pixels. A copy dropped in our
// code (destroyed, or assigned over) releases what its thread did with the image and takes
// what the drops before it released, as the count's atomic does: whichever drop frees the
// data comes after every drop our code made before. Drops inside Qt are not seen.
namespace {
void DroppingImage(const void* image) {
  const QImage::DataPtr data = const_cast<QImage*>(static_cast<const QImage*>(image))->data_ptr();
  Release(data);
  Acquire(data);
}
}  // namespace
VELM_HOOK(void, _ZN6QImageD1Ev, void* self) {
  VELM_REAL(void (*)(void*), "_ZN6QImageD1Ev");
  DroppingImage(self);
  real(self);
}
VELM_HOOK(void, _ZN6QImageD2Ev, void* self) {
  VELM_REAL(void (*)(void*), "_ZN6QImageD2Ev");
  DroppingImage(self);
  real(self);
}
VELM_HOOK(void*, _ZN6QImageaSERKS_, void* self, const void* other) {
  VELM_REAL(void* (*)(void*, const void*), "_ZN6QImageaSERKS_");
  DroppingImage(self);
  return real(self, other);
}

// The QSettings objects of one file share its values inside Qt, under Qt's lock: a value set
// through one is handed to a read through another. Keyed by the file's name, one key per name
// (a block of ours, kept for the program's life in a table that orders nothing: its lock is
// out of the sanitizer's sight). A value set or removed frees the one it replaces inside Qt,
// whose drop there does not take the drops of the threads that read it: the setter's reads
// and writes inside are out of the sanitizer's sight.
namespace {
const void* KeyOfSettings(const QSettings* settings) {
  const QString name = settings->fileName();
  AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
  __tsan_ignore_thread_begin();
  static std::mutex* const lock = new std::mutex;
  static auto* const keys = new std::map<QString, std::unique_ptr<char>>;
  const void* key = nullptr;
  {
    const std::lock_guard<std::mutex> held(*lock);
    std::unique_ptr<char>& slot = (*keys)[name];
    if (!slot) slot = std::make_unique<char>('\0');
    key = slot.get();
  }
  __tsan_ignore_thread_end();
  AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
  return key;
}
}  // namespace
VELM_HOOK(void, _ZN9QSettings8setValueE14QAnyStringViewRK8QVariant, QSettings* self, QAnyStringView key,
          const QVariant& value) {
  VELM_REAL(void (*)(QSettings*, QAnyStringView, const QVariant&), "_ZN9QSettings8setValueE14QAnyStringViewRK8QVariant");
  Release(KeyOfSettings(self));
  if (gAnnotate) __tsan_ignore_thread_begin();
  real(self, key, value);
  if (gAnnotate) __tsan_ignore_thread_end();
}
VELM_HOOK(void, _ZN9QSettings6removeE14QAnyStringView, QSettings* self, QAnyStringView key) {
  VELM_REAL(void (*)(QSettings*, QAnyStringView), "_ZN9QSettings6removeE14QAnyStringView");
  Release(KeyOfSettings(self));
  if (gAnnotate) __tsan_ignore_thread_begin();
  real(self, key);
  if (gAnnotate) __tsan_ignore_thread_end();
}
VELM_HOOK(QVariant, _ZNK9QSettings5valueE14QAnyStringView, const QSettings* self, QAnyStringView key) {
  VELM_REAL(QVariant (*)(const QSettings*, QAnyStringView), "_ZNK9QSettings5valueE14QAnyStringView");
  QVariant value = real(self, key);
  Acquire(KeyOfSettings(self));
  return value;
}
VELM_HOOK(QVariant, _ZNK9QSettings5valueE14QAnyStringViewRK8QVariant, const QSettings* self, QAnyStringView key,
          const QVariant& fallback) {
  VELM_REAL(QVariant (*)(const QSettings*, QAnyStringView, const QVariant&), "_ZNK9QSettings5valueE14QAnyStringViewRK8QVariant");
  QVariant value = real(self, key, fallback);
  Acquire(KeyOfSettings(self));
  return value;
}

// QThreadPool: a task runs after what started it and ends before its pool's waitForDone
// returns. A function is made a runnable here, as Qt would, so that the wrapper holds it.
using StartFn = void (*)(void*, QRunnable*, int);
using TryStartFn = bool (*)(void*, QRunnable*);
constexpr char kStart[] = "_ZN11QThreadPool5startEP9QRunnablei";
constexpr char kTryStart[] = "_ZN11QThreadPool8tryStartEP9QRunnable";

namespace {
bool TryStartHandedOff(void* self, QRunnable* runnable) {
  VELM_REAL(TryStartFn, kTryStart);
  auto* handedOff = new HandedOffRunnable(runnable, self);
  if (HoldingPoolQueue(self, real, self, static_cast<QRunnable*>(handedOff))) return true;
  handedOff->Disown();  // not taken: the caller keeps its runnable
  delete handedOff;
  return false;
}
}  // namespace

VELM_HOOK(void, _ZN11QThreadPool5startEP9QRunnablei, void* self, QRunnable* runnable, int priority) {
  VELM_REAL(StartFn, kStart);
  HoldingPoolQueue(self, real, self, runnable != nullptr ? new HandedOffRunnable(runnable, self) : nullptr, priority);
}
VELM_HOOK(bool, _ZN11QThreadPool8tryStartEP9QRunnable, void* self, QRunnable* runnable) {
  VELM_REAL(TryStartFn, kTryStart);
  return runnable != nullptr ? TryStartHandedOff(self, runnable) : real(self, runnable);
}
VELM_HOOK(void, _ZN11QThreadPool5startESt8functionIFvvEEi, void* self, std::function<void()> fn, int priority) {
  VELM_REAL(StartFn, kStart);
  if (fn) HoldingPoolQueue(self, real, self, static_cast<QRunnable*>(new HandedOffRunnable(QRunnable::create(std::move(fn)), self)), priority);
}
VELM_HOOK(bool, _ZN11QThreadPool8tryStartESt8functionIFvvEE, void* self, std::function<void()> fn) {
  if (!fn) return false;
  QRunnable* runnable = QRunnable::create(std::move(fn));
  if (TryStartHandedOff(self, runnable)) return true;
  delete runnable;
  return false;
}
// A task run on a reserved thread is a pool's task as any other: so that no pool thread runs
// a task out of the sanitizer's sight after a task of ours, however the task starts.
constexpr char kStartOnReserved[] = "_ZN11QThreadPool21startOnReservedThreadEP9QRunnable";
VELM_HOOK(void, _ZN11QThreadPool21startOnReservedThreadEP9QRunnable, void* self, QRunnable* runnable) {
  VELM_REAL(void (*)(void*, QRunnable*), kStartOnReserved);
  HoldingPoolQueue(self, real, self, runnable != nullptr ? new HandedOffRunnable(runnable, self) : nullptr);
}
VELM_HOOK(void, _ZN11QThreadPool21startOnReservedThreadESt8functionIFvvEE, void* self, std::function<void()> fn) {
  if (!fn) {  // gives the reservation back
    VELM_REAL(void (*)(void*, std::function<void()>), "_ZN11QThreadPool21startOnReservedThreadESt8functionIFvvEE");
    return real(self, std::move(fn));
  }
  VELM_REAL(void (*)(void*, QRunnable*), kStartOnReserved);
  HoldingPoolQueue(self, real, self, static_cast<QRunnable*>(new HandedOffRunnable(QRunnable::create(std::move(fn)), self)));
}
VELM_HOOK(bool, _ZN11QThreadPool11waitForDoneEi, void* self, int timeout) {
  VELM_REAL(bool (*)(void*, int), "_ZN11QThreadPool11waitForDoneEi");
  const bool done = HoldingPoolQueue(self, real, self, timeout);
  if (done) Acquire(KeyOf(self, kWorkDone));
  return done;
}

// A child started with vfork semantics (Qt's QProcess) is started with fork semantics; any
// other clone goes through as asked.
extern "C" __attribute__((visibility("default"))) int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list more;
  va_start(more, arg);
  pid_t* parentTid = va_arg(more, pid_t*);
  void* tls = va_arg(more, void*);
  pid_t* childTid = va_arg(more, pid_t*);
  va_end(more);
  VELM_REAL(int (*)(int (*)(void*), void*, int, void*, pid_t*, void*, pid_t*), "clone");
  constexpr int kSharedUntilExec = CLONE_VM | CLONE_VFORK;
  if ((flags & kSharedUntilExec) == kSharedUntilExec) flags &= ~kSharedUntilExec;
  return real(fn, stack, flags, arg, parentTid, tls, childTid);
}

// Qt's wait conditions (a QThread's, a pool's, a lock's, ours) destroy their pthread
// condition and mutex in QWaitCondition's destructor, inside Qt; every wake broadcasts
// holding that mutex. Qt orders the destruction of its own after their last wake by locks the
// sanitizer does not see (a QThread's waiter finds it ended under the thread's QMutex, which
// its end lets go only after the wake): called from that destructor for one of Qt's own, the
// destruction takes what the last holder of the wait condition's mutex did, as taking the
// mutex would (the mutex sits just before the condition in Qt's private part). A wait
// condition of ours (destroyed through the hook above) takes nothing: destroyed while another
// thread's wait on it is not seen to have returned, it is reported. Any other caller (a
// std::condition_variable's destructor) goes through as it is: a destruction not ordered
// after another thread's notify is reported.
namespace {
bool CalledFromQtsOwnWaitConditionsDestructor(const void* returnAddress) {
  if (tDestroyingOurWaitCondition > 0) return false;
  Dl_info caller{};
  if (::dladdr(returnAddress, &caller) == 0 || caller.dli_sname == nullptr) return false;
  return std::strcmp(caller.dli_sname, "_ZN14QWaitConditionD1Ev") == 0 ||
         std::strcmp(caller.dli_sname, "_ZN14QWaitConditionD2Ev") == 0;
}
}  // namespace
extern "C" __attribute__((visibility("default"))) int pthread_cond_destroy(pthread_cond_t* condition) {
  VELM_REAL(int (*)(pthread_cond_t*), "pthread_cond_destroy");
  if (gAnnotate && CalledFromQtsOwnWaitConditionsDestructor(__builtin_return_address(0)))
    Acquire(reinterpret_cast<char*>(condition) - sizeof(pthread_mutex_t));
  return real(condition);
}
extern "C" __attribute__((visibility("default"))) int pthread_mutex_destroy(pthread_mutex_t* mutex) {
  VELM_REAL(int (*)(pthread_mutex_t*), "pthread_mutex_destroy");
  if (gAnnotate && CalledFromQtsOwnWaitConditionsDestructor(__builtin_return_address(0))) Acquire(mutex);
  return real(mutex);
}

// The X connection's events: Qt's event-queue thread reads each one (libxcb's malloc, under
// libxcb's lock) and hands it to the window's thread through a queue of its own whose order
// the sanitizer cannot see; the window's thread gives it to native event filters (ours read
// it). The read releases the event, the filter's dispatch acquires it.
extern "C" __attribute__((visibility("default"))) void* xcb_poll_for_event(void* connection) {
  VELM_REAL(void* (*)(void*), "xcb_poll_for_event");
  void* event = real(connection);
  Release(event);
  return event;
}
extern "C" __attribute__((visibility("default"))) void* xcb_poll_for_queued_event(void* connection) {
  VELM_REAL(void* (*)(void*), "xcb_poll_for_queued_event");
  void* event = real(connection);
  Release(event);
  return event;
}
extern "C" __attribute__((visibility("default"))) void* xcb_wait_for_event(void* connection) {
  VELM_REAL(void* (*)(void*), "xcb_wait_for_event");
  void* event = real(connection);
  Release(event);
  return event;
}
VELM_HOOK(bool, _ZN24QAbstractEventDispatcher17filterNativeEventERK10QByteArrayPvPx, void* self, const void* type,
          void* message, void* result) {
  VELM_REAL(bool (*)(void*, const void*, void*, void*), "_ZN24QAbstractEventDispatcher17filterNativeEventERK10QByteArrayPvPx");
  Acquire(message);
  return real(self, type, message, result);
}

// GLib's slice allocator hands chunks between threads through caches whose locks the
// sanitizer cannot see (futexes of an uninstrumented library), so a slab one thread wrote
// and another frees reads as a race. With G_SLICE=always-malloc each slice is a malloc and
// a free the sanitizer sees. GLib reads it in its own initialiser, before any of this
// program's could set it (and the C library's start would drop a variable set earlier):
// so a program started without it starts itself again with it, before anything else runs.
// A G_SLICE the caller set stays; what it starts inherits it.
static void UsePlainAllocationsInGLib(int, char** argv, char** envp) {
  constexpr size_t kMostVariables = 4096;
  static char* environment[kMostVariables + 2];
  static char setting[] = "G_SLICE=always-malloc";
  size_t count = 0;
  for (; envp[count] != nullptr; ++count) {
    if (std::strncmp(envp[count], "G_SLICE=", 8) == 0 || count == kMostVariables) return;
    environment[count] = envp[count];
  }
  environment[count] = setting;
  environment[count + 1] = nullptr;
  ::execve("/proc/self/exe", argv, environment);  // failed: runs on as it is
}
__attribute__((section(".preinit_array"), used)) static void (*const gUsePlainAllocationsInGLib)(int, char**, char**) =
    UsePlainAllocationsInGLib;

// The options of the project's thread-sanitizer runs, so that a test program run by hand
// runs as CTest runs it; TSAN_OPTIONS adds to them and overrides them. Tests fork children
// of a threaded program that start threads of their own, which the sanitizer would
// otherwise end.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
  return "second_deadlock_stack=1:allocator_may_return_null=1:die_after_fork=0:suppressions=" VELM_TSAN_SUPPRESSIONS;
}

#include "TsanQtSync.moc"
