// The thread sanitizer's view of Qt's hand-offs: each case runs in a child of this program and
// the sanitizer's report is looked for. A hand-off made through Qt is not reported; with the
// annotations turned off it is (the case exercises what the sanitizer cannot see by itself);
// a real race is reported either way: beside a queued signal, after an emission no other
// thread receives, a wait for another thread, a pool task's end seen through a flag, in Qt's
// copy of a buffer another thread writes, after the thread has started a child process,
// whose locks are still seen then, and in each place the annotations must leave in sight:
// a queued argument's copy (what our copy constructor reads through pointers too), a thread's
// own signals, a thread change, a detach, a settings file of its own, a reserved pool thread,
// our destructors, events (freed inside a post too), wait conditions and condition variables,
// an array's block or an image's pixels another thread uses without a copy of its own, an
// event sent after an unrelated post, what a thread does after a queued argument's delivery,
// and a QString itself that our code assigns.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <semaphore>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "ChildProcess.h"
#include "TestRoot.h"

namespace {

// What the cases hand from one thread to another; written and read without a lock of ours.
int gShared = 0;

int gArgc = 1;
char gArgv0[] = "TsanControl";
char* gArgv[] = {gArgv0, nullptr};

// Runs the event loop of a new application until quit, with work started on another thread.
template <class Start>
void RunLoop(Start start) {
  QCoreApplication app(gArgc, gArgv);
  std::unique_ptr<QThread> worker(QThread::create([&] { start(&app); }));
  worker->start();
  QCoreApplication::exec();
  worker->wait();
}

// Reads gShared when its posted event arrives, then ends the loop.
class Reader : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    EXPECT_EQ(gShared, 1);
    QCoreApplication::quit();
    return true;
  }
};

// A signal emitted on the worker (QObject::objectNameChanged, emitted inside Qt) reaches
// the main thread through a queued connection, whose slot reads gShared. The worker writes
// gShared before emitting, or after; then it stays until the slot has read, looking at a
// relaxed flag that orders nothing, so that its end orders nothing either.
void QueuedSignal(bool writeAfter) {
  QObject sender;
  QObject context;
  std::atomic<bool> read{false};
  QObject::connect(&sender, &QObject::objectNameChanged, &context, [&] {
    EXPECT_GE(gShared, 0);
    read.store(true, std::memory_order_relaxed);
    QCoreApplication::quit();
  });
  RunLoop([&](QCoreApplication*) {
    if (!writeAfter) gShared = 1;
    sender.setObjectName(QStringLiteral("handed off"));
    if (writeAfter) gShared = 1;
    for (int i = 0; i < 100000 && !read.load(std::memory_order_relaxed); ++i) ::usleep(100);
  });
}

}  // namespace

// The cases, each run alone in a child by TsanControl.
TEST(TsanControlChild, TwoThreadsWriteOneInt) {
  std::thread first([] { gShared = 1; });
  std::thread second([] { gShared = 2; });
  first.join();
  second.join();
}

TEST(TsanControlChild, AWriteAfterAQueuedSignal) { QueuedSignal(true); }

TEST(TsanControlChild, AWriteBeforeAQueuedSignal) { QueuedSignal(false); }

// The same through a connection made by the signal's and the slot's names (as Qt's other
// libraries make theirs): the application's quit, queued; the main thread reads once its loop
// has ended, before the worker may end.
TEST(TsanControlChild, AWriteBeforeAQueuedSignalByName) {
  QCoreApplication app(gArgc, gArgv);
  QObject sender;
  ASSERT_TRUE(QObject::connect(&sender, SIGNAL(objectNameChanged(QString)), &app, SLOT(quit()), Qt::QueuedConnection));
  std::atomic<bool> read{false};
  std::unique_ptr<QThread> worker(QThread::create([&] {
    gShared = 1;
    sender.setObjectName(QStringLiteral("handed off"));
    for (int i = 0; i < 100000 && !read.load(std::memory_order_relaxed); ++i) ::usleep(100);
  }));
  worker->start();
  QCoreApplication::exec();
  EXPECT_EQ(gShared, 1);
  read.store(true, std::memory_order_relaxed);
  worker->wait();
}

// A queued call by the method's name (as Qt's other libraries make theirs): the application's
// quit; the main thread reads once its loop has ended, before the worker may end.
TEST(TsanControlChild, AWriteBeforeAQueuedCallByName) {
  QCoreApplication app(gArgc, gArgv);
  std::atomic<bool> read{false};
  std::unique_ptr<QThread> worker(QThread::create([&] {
    gShared = 1;
    QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    for (int i = 0; i < 100000 && !read.load(std::memory_order_relaxed); ++i) ::usleep(100);
  }));
  worker->start();
  QCoreApplication::exec();
  EXPECT_EQ(gShared, 1);
  read.store(true, std::memory_order_relaxed);
  worker->wait();
}

TEST(TsanControlChild, AWriteBeforeAPostedEvent) {
  Reader reader;
  RunLoop([&](QCoreApplication*) {
    gShared = 1;
    QCoreApplication::postEvent(&reader, new QEvent(QEvent::User));
  });
}

// The main thread delivers without waiting in its loop, whose wake-up (a descriptor the
// sanitizer sees) would order the call by itself.
TEST(TsanControlChild, AWriteBeforeAZeroTimeSingleShot) {
  QCoreApplication app(gArgc, gArgv);
  QObject context;
  std::atomic<bool> queued{false};
  std::thread worker([&] {
    gShared = 1;
    QTimer::singleShot(0, &context, [] { EXPECT_EQ(gShared, 1); });
    queued.store(true, std::memory_order_relaxed);
  });
  while (!queued.load(std::memory_order_relaxed)) std::this_thread::yield();
  QCoreApplication::sendPostedEvents();
  worker.join();
}

// A class of ours, so that its vtable reaches QObject::event through the program's symbols.
class Receiver : public QObject {};

TEST(TsanControlChild, ASlotCalledBlockingQueued) {
  Receiver receiver;
  RunLoop([&](QCoreApplication* app) {
    QMetaObject::invokeMethod(&receiver, [] { gShared = 1; }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(gShared, 1);
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
}

namespace {

// The event dispatcher of a thread that delivers nothing: it counts the events posted to its
// thread (Qt wakes the dispatcher once an event is queued), with a relaxed count that
// orders nothing.
class PostCounter : public QAbstractEventDispatcher {
 public:
  bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
  void registerSocketNotifier(QSocketNotifier*) override {}
  void unregisterSocketNotifier(QSocketNotifier*) override {}
  void registerTimer(int, qint64, Qt::TimerType, QObject*) override {}
  bool unregisterTimer(int) override { return false; }
  bool unregisterTimers(QObject*) override { return false; }
  QList<TimerInfo> registeredTimers(QObject*) const override { return {}; }
  int remainingTime(int) override { return -1; }
  void wakeUp() override { fPosted.fetch_add(1, std::memory_order_relaxed); }
  void interrupt() override {}
  int posted() const { return fPosted.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> fPosted{0};
};

// The main thread calls a receiver of another thread blocking queued; that thread, held
// until the call is queued, writes gShared and destroys the receiver, which drops the call
// undelivered. The caller wakes all the same and reads gShared. The receiver's thread writes
// gShared before destroying the receiver, or after. It ends (deleting its dispatcher, which
// the caller woke) once the caller is back, told by a semaphore the sanitizer sees itself.
void BlockingCallToADestroyedReceiver(bool writeAfter) {
  auto* dispatcher = new PostCounter;  // the thread's, deleted with it
  std::atomic<Receiver*> published{nullptr};
  std::binary_semaphore callerBack{0};
  std::unique_ptr<QThread> owner(QThread::create([&] {
    auto receiver = std::make_unique<Receiver>();
    const int before = dispatcher->posted();
    published.store(receiver.get(), std::memory_order_release);
    for (int i = 0; i < 100000 && dispatcher->posted() == before; ++i) ::usleep(100);
    if (!writeAfter) gShared = 1;
    receiver.reset();
    if (writeAfter) gShared = 1;
    EXPECT_TRUE(callerBack.try_acquire_for(std::chrono::seconds(60)));
  }));
  owner->setEventDispatcher(dispatcher);
  owner->start();
  Receiver* receiver = nullptr;
  for (int i = 0; i < 100000 && !(receiver = published.load(std::memory_order_acquire)); ++i) ::usleep(100);
  ASSERT_NE(receiver, nullptr);
  EXPECT_TRUE(QMetaObject::invokeMethod(receiver, [] { gShared = 2; }, Qt::BlockingQueuedConnection));
  if (writeAfter) {
    EXPECT_GE(gShared, 0);
  } else {
    EXPECT_EQ(gShared, 1);  // the slot never ran
  }
  callerBack.release();
  owner->wait();
}

}  // namespace

TEST(TsanControlChild, ABlockingCallWhoseReceiverIsDestroyedFirst) { BlockingCallToADestroyedReceiver(false); }

TEST(TsanControlChild, AWriteAfterABlockingCallsReceiverIsDestroyed) { BlockingCallToADestroyedReceiver(true); }

TEST(TsanControlChild, AWriteBeforeASemaphoreRelease) {
  QSemaphore ready;
  std::thread writer([&] {
    gShared = 1;
    ready.release();
  });
  ready.acquire();
  EXPECT_EQ(gShared, 1);
  writer.join();
}

// The second task runs on the thread the first started, so no thread start orders it.
TEST(TsanControlChild, APoolTaskBetweenStartAndWaitForDone) {
  QThreadPool pool;
  pool.setExpiryTimeout(-1);
  pool.start([] {});
  pool.waitForDone(-1);
  gShared = 1;
  pool.start([] { gShared += 1; });
  pool.waitForDone(-1);
  EXPECT_EQ(gShared, 2);
}

TEST(TsanControlChild, AWriteBeforeAThreadEnds) {
  std::unique_ptr<QThread> worker(QThread::create([] { gShared = 1; }));
  worker->start();
  worker->wait();
  EXPECT_EQ(gShared, 1);
}

namespace {

// Seen through a relaxed flag, which orders nothing.
std::atomic<bool> gWritten{false};

// Waits on the calling thread, looking at gWritten, until another thread has written.
void AwaitWritten() {
  for (int i = 0; i < 100000 && !gWritten.load(std::memory_order_relaxed); ++i) ::usleep(100);
}

// Reads gShared in a timer's slot on the main thread once gWritten is seen, then ends the
// loop, with the work started on another thread.
template <class Start>
void ReadInATimerSlot(Start start) {
  QCoreApplication app(gArgc, gArgv);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [&] {
    if (!gWritten.load(std::memory_order_relaxed)) return;
    EXPECT_EQ(gShared, 1);
    QCoreApplication::quit();
  });
  poll.start(1);
  start();
  QCoreApplication::exec();
}

}  // namespace

// A worker writes, then sets the name of an object of its own: an emission that no other
// thread receives.
TEST(TsanControlChild, AWriteThenAnEmissionNoOneReceives) {
  std::unique_ptr<QThread> worker;
  ReadInATimerSlot([&] {
    worker.reset(QThread::create([] {
      gShared = 1;
      QObject local;
      local.setObjectName(QStringLiteral("unrelated"));
      gWritten.store(true, std::memory_order_relaxed);
    }));
    worker->start();
  });
  worker->wait();
}

// A second thread writes and emits; the main thread waits for a first thread, which did
// nothing of it, and reads.
TEST(TsanControlChild, AWaitForAnotherThread) {
  std::unique_ptr<QThread> writer(QThread::create([] {
    gShared = 1;
    QObject local;
    local.setObjectName(QStringLiteral("unrelated"));
    gWritten.store(true, std::memory_order_relaxed);
  }));
  writer->start();
  AwaitWritten();
  std::unique_ptr<QThread> idle(QThread::create([] {}));
  idle->start();
  idle->wait();
  EXPECT_EQ(gShared, 1);
  writer->wait();
}

// A pool's task writes and ends; the main thread reads in a timer's slot, not after the
// pool's waitForDone.
TEST(TsanControlChild, APoolTaskSeenThroughAFlag) {
  QThreadPool pool;
  ReadInATimerSlot([&] {
    pool.start([] {
      gShared = 1;
      gWritten.store(true, std::memory_order_relaxed);
    });
  });
  pool.waitForDone(-1);
}

// A worker emits, many times, a signal connected by names to a main-thread slot, queued: Qt
// makes each event and its copy of the argument on the worker, and the main thread frees
// them as it delivers, which may be before the worker's emission has ended.
TEST(TsanControlChild, QueuedArgumentsOfASignalByNameFreedByTheReceiver) {
  constexpr int kEmissions = 2000;
  QCoreApplication app(gArgc, gArgv);
  QObject sender;
  QSortFilterProxyModel receiver;
  ASSERT_TRUE(QObject::connect(&sender, SIGNAL(objectNameChanged(QString)), &receiver,
                               SLOT(setFilterFixedString(QString)), Qt::QueuedConnection));
  // In step, through a relaxed count that orders nothing: the worker emits the next once the
  // main thread, which delivers as soon as a call is queued, has taken the last.
  std::atomic<int> delivered{0};
  std::unique_ptr<QThread> worker(QThread::create([&] {
    for (int i = 0; i < kEmissions; ++i) {
      sender.setObjectName(QString::number(i));
      while (delivered.load(std::memory_order_relaxed) <= i) std::this_thread::yield();
    }
  }));
  sender.moveToThread(worker.get());
  worker->start();
  while (delivered.load(std::memory_order_relaxed) < kEmissions) {
    QCoreApplication::sendPostedEvents();
    if (const QString last = receiver.filterRegularExpression().pattern(); !last.isEmpty())
      delivered.store(last.toInt() + 1, std::memory_order_relaxed);
  }
  worker->wait();
  EXPECT_EQ(receiver.filterRegularExpression().pattern(), QString::number(kEmissions - 1));
}

// Qt's helper behind toLower copies a block another thread shares, and drops the reference it
// was given inside; the other thread then drops the last and frees the block.
TEST(TsanControlChild, QtCopiesASharedArrayAnotherThreadFrees) {
  QByteArray mine(64, 'X');
  QByteArray theirs = mine;
  std::atomic<bool> copied{false};
  std::thread other([&] {
    while (!copied.load(std::memory_order_relaxed)) std::this_thread::yield();
    theirs = QByteArray();
  });
  const QByteArray lower = std::move(mine).toLower();
  copied.store(true, std::memory_order_relaxed);
  other.join();
  EXPECT_EQ(lower, QByteArray(64, 'x'));
}

// Qt copies a buffer (inside libQt6Core) that another thread wrote.
char gBuffer[64];

TEST(TsanControlChild, QtCopiesABufferAnotherThreadWrote) {
  std::thread writer([] {
    std::memset(gBuffer, 'x', sizeof gBuffer);
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  const QByteArray copy(gBuffer, sizeof gBuffer);
  EXPECT_EQ(copy.count('x'), static_cast<qsizetype>(sizeof gBuffer));
  writer.join();
}

namespace {

// Starts a child through QProcess on this thread, alone or with another thread alive (the
// sanitizer's bookkeeping of a fork differs), and waits for it to end.
void StartAProcess(bool alone) {
  std::binary_semaphore done{0};
  std::thread bystander;
  if (!alone) bystander = std::thread([&] { done.acquire(); });
  QProcess child;
  child.start(QStringLiteral("/bin/true"), {});
  EXPECT_TRUE(child.waitForFinished(60000));
  done.release();
  if (bystander.joinable()) bystander.join();
}

}  // namespace

// After a thread has started a child process, its locks order what it reads after them...
TEST(TsanControlChild, AMutexHandOffAfterAProcessStart) {
  StartAProcess(true);
  std::mutex lock;
  std::condition_variable changed;
  bool ready = false;
  std::thread writer([&] {
    gShared = 1;
    const std::lock_guard<std::mutex> held(lock);
    ready = true;
    changed.notify_one();
  });
  {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] { return ready; });
  }
  EXPECT_EQ(gShared, 1);
  writer.join();
}

// ...and a race it takes part in is still seen.
TEST(TsanControlChild, ARaceAfterAProcessStart) {
  StartAProcess(false);
  std::thread writer([] {
    gShared = 1;
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  EXPECT_EQ(gShared, 1);
  writer.join();
}

namespace {

// A value of ours that Qt copies (our copy constructor) and destroys (our destructor).
struct Payload {
  Payload() = default;
  Payload(const Payload& other) : value(other.value) {}
  Payload& operator=(const Payload& other) {
    value = other.value;
    return *this;
  }
  ~Payload() { value = -1; }
  int value = 0;
};
Payload gPayload;  // the source of the copies, written by a third thread

// Takes a Payload through a queued signal or a queued call by name, on the main thread.
class PayloadReceiver : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void take(Payload payload) {
    EXPECT_GE(payload.value, 0);
    QCoreApplication::quit();
  }
};

// Emits a Payload.
class PayloadSender : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void handed(const Payload& payload);
};

// A third thread writes gPayload; a worker, which saw that only through a relaxed flag, hands
// it to the main thread (how: handOff), where Qt copies it.
template <class HandOff>
void APayloadWrittenByAThirdThread(HandOff handOff) {
  qRegisterMetaType<Payload>("Payload");
  QCoreApplication app(gArgc, gArgv);
  PayloadReceiver receiver;
  std::thread third([] {
    gPayload.value = 1;
    gWritten.store(true, std::memory_order_relaxed);
  });
  std::unique_ptr<QThread> worker(QThread::create([&] {
    AwaitWritten();
    handOff(&receiver);
  }));
  worker->start();
  QCoreApplication::exec();
  worker->wait();
  third.join();
}

}  // namespace

TEST(TsanControlChild, AQueuedSignalsArgumentCopiedWhileAThirdThreadWrote) {
  PayloadSender sender;
  APayloadWrittenByAThirdThread([&](PayloadReceiver* receiver) {
    QObject::connect(&sender, &PayloadSender::handed, receiver, &PayloadReceiver::take, Qt::QueuedConnection);
    Q_EMIT sender.handed(gPayload);
  });
}

TEST(TsanControlChild, AQueuedCallByNameCopiesAnArgumentAThirdThreadWrote) {
  APayloadWrittenByAThirdThread([](PayloadReceiver* receiver) {
    QMetaObject::invokeMethod(receiver, "take", Qt::QueuedConnection, Q_ARG(Payload, gPayload));
  });
}

// A thread emits a signal of its own object (not started or finished) after a write; the main
// thread, which saw the write only through a relaxed flag, ends the thread's loop and reads.
TEST(TsanControlChild, AThreadsOwnSignalThenAQuitOfIt) {
  std::atomic<bool> read{false};
  std::unique_ptr<QThread> worker(QThread::create([&] {
    gShared = 1;
    QThread::currentThread()->setObjectName(QStringLiteral("named from inside"));
    gWritten.store(true, std::memory_order_relaxed);
    for (int i = 0; i < 100000 && !read.load(std::memory_order_relaxed); ++i) ::usleep(100);
  }));
  worker->start();
  AwaitWritten();
  worker->quit();
  EXPECT_EQ(gShared, 1);
  read.store(true, std::memory_order_relaxed);
  worker->wait();
}

// Our handling of the thread change, which Qt sends inside moveToThread, writes what another
// thread wrote without a hand-off.
class WritesOnThreadChange : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ThreadChange) gShared = 2;
    return QObject::event(e);
  }
};

TEST(TsanControlChild, AThreadChangeHandledInsideAMove) {
  QCoreApplication app(gArgc, gArgv);  // without it, Qt sends no event
  std::thread other([] {
    gShared = 1;
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  QThread target;
  WritesOnThreadChange moved;
  moved.moveToThread(&target);
  other.join();
}

// Qt detaches a view of bytes another thread wrote (a copy of them).
TEST(TsanControlChild, ADetachOfAViewOfBytesAnotherThreadWrote) {
  std::thread writer([] {
    std::memset(gBuffer, 'x', sizeof gBuffer);
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  QByteArray view = QByteArray::fromRawData(gBuffer, sizeof gBuffer);
  view.data()[0] = 'y';
  EXPECT_EQ(view.count('x'), static_cast<qsizetype>(sizeof gBuffer) - 1);
  writer.join();
}

// Qt detaches (through data()) a block shared with another thread, which wrote its bytes.
TEST(TsanControlChild, ADetachOfASharedBlockAnotherThreadWrote) {
  QByteArray mine(64, 'a');
  const QByteArray theirs = mine;
  std::thread writer([&] {
    std::memset(const_cast<char*>(theirs.constData()), 'x', 64);
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  mine.data()[0] = 'y';
  EXPECT_EQ(mine.count('x'), 63);
  writer.join();
}

// Qt detaches (through data()) a block shared with another thread, which then drops the last
// reference and frees it.
TEST(TsanControlChild, ADetachOfASharedBlockAnotherThreadFrees) {
  QByteArray mine(64, 'x');
  QByteArray theirs = mine;
  std::atomic<bool> detached{false};
  std::thread other([&] {
    while (!detached.load(std::memory_order_relaxed)) std::this_thread::yield();
    theirs = QByteArray();
  });
  mine.data()[0] = 'y';
  detached.store(true, std::memory_order_relaxed);
  other.join();
  EXPECT_EQ(mine.count('x'), 63);
}

namespace {

// A file name beside first whose hash falls in the same of 64 slots as first's.
QString NameInTheSameSlot(const QString& first) {
  for (int i = 0;; ++i) {
    const QString name = first + QString::number(i);
    if (qHash(name) % 64 == qHash(first) % 64) return name;
  }
}

}  // namespace

// Two settings files: a worker writes gShared and sets a value in one; the main thread, which
// saw that only through a relaxed flag, reads a value of the other, then gShared.
// Both files are opened on the main thread first, so that what Qt sets up once (under locks
// the sanitizer sees) is not set up by the worker.
TEST(TsanControlChild, TwoSettingsFilesInOneSlot) {
  const QString first = QString::fromStdString(VelmTest::TestRoot()) + QStringLiteral("/first.ini");
  const QString second = NameInTheSameSlot(first);
  QSettings settings(second, QSettings::IniFormat);
  { QSettings(first, QSettings::IniFormat).value(QStringLiteral("key")); }
  std::thread worker([&] {
    gShared = 1;
    QSettings theirs(first, QSettings::IniFormat);
    theirs.setValue(QStringLiteral("key"), 1);
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  EXPECT_FALSE(settings.value(QStringLiteral("key")).isValid());
  EXPECT_EQ(gShared, 1);
  worker.join();
}

// A pool's only thread runs a task of ours, then one started on a reserved thread, which
// writes what another thread wrote without a hand-off. The pool is not waited for in between
// (its waitForDone ends its threads).
TEST(TsanControlChild, AReservedThreadsTaskAfterAPoolTask) {
  QThreadPool pool;
  pool.setMaxThreadCount(1);
  pool.setExpiryTimeout(-1);
  QSemaphore ran;
  pool.start([&] { ran.release(); });
  ran.acquire();
  std::thread other([] {
    gShared = 1;
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  pool.reserveThread();
  pool.startOnReservedThread([] { gShared = 2; });
  pool.waitForDone(-1);
  other.join();
}

namespace {

// Our value's destructor, run by Qt as it frees a queued signal's copy on the main thread,
// writes what a worker wrote without a hand-off.
struct WritesWhenDestroyed {
  WritesWhenDestroyed() = default;
  WritesWhenDestroyed(const WritesWhenDestroyed&) = default;
  WritesWhenDestroyed& operator=(const WritesWhenDestroyed&) = default;
  ~WritesWhenDestroyed() {
    if (armed) gShared = 2;
  }
  bool armed = false;
};

class DestroyedPayloadSender : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void handed(const WritesWhenDestroyed& payload);
};

}  // namespace

TEST(TsanControlChild, OurDestructorOfAQueuedArgument) {
  qRegisterMetaType<WritesWhenDestroyed>("WritesWhenDestroyed");
  QCoreApplication app(gArgc, gArgv);
  DestroyedPayloadSender sender;
  QObject::connect(&sender, &DestroyedPayloadSender::handed, &app, [] { QCoreApplication::quit(); },
                   Qt::QueuedConnection);
  std::thread other([] {
    gShared = 1;
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  WritesWhenDestroyed payload;
  payload.armed = true;
  Q_EMIT sender.handed(payload);
  payload.armed = false;
  QCoreApplication::exec();
  other.join();
}

// An event of ours, posted and freed undelivered as its receiver is destroyed: its destructor
// writes what another thread wrote without a hand-off.
class WritesWhenFreed : public QEvent {
 public:
  WritesWhenFreed() : QEvent(QEvent::User) {}
  ~WritesWhenFreed() override { gShared = 2; }
};

TEST(TsanControlChild, OurEventFreedUndelivered) {
  QCoreApplication app(gArgc, gArgv);
  std::thread other([] {
    gShared = 1;
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  {
    Receiver receiver;
    QCoreApplication::postEvent(&receiver, new WritesWhenFreed);
  }
  other.join();
}

// Our wait condition is destroyed after another thread's wakeAll, seen only through a relaxed
// flag, which orders nothing.
TEST(TsanControlChild, OurWaitConditionDestroyedAfterAnUnorderedWake) {
  auto condition = std::make_unique<QWaitCondition>();
  std::thread waker([woken = condition.get()] {
    woken->wakeAll();
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  condition.reset();
  waker.join();
}

namespace {

// Waits on the calling thread until another thread has written, looking at gWritten with
// acquire after its release (a hand-off) or relaxed (which orders nothing).
void AwaitWritten(bool handedOver) {
  const std::memory_order order = handedOver ? std::memory_order_acquire : std::memory_order_relaxed;
  for (int i = 0; i < 100000 && !gWritten.load(order); ++i) ::usleep(100);
}
void Written(bool handedOver) {
  gWritten.store(true, handedOver ? std::memory_order_release : std::memory_order_relaxed);
}

// An event of ours whose destructor writes what another thread wrote (its own, or one of
// Qt's for none).
bool gFreed = false;
class QuitThatWrites : public QEvent {
 public:
  QuitThatWrites() : QEvent(QEvent::Quit) {}
  ~QuitThatWrites() override {
    gShared = 2;
    gFreed = true;
  }
};

// Qt frees the event inside the post: a second QEvent::Quit to one receiver, folded into the
// first, or an event posted to no receiver. Another thread wrote before, handed over or not.
void OurEventFreedInsideAPost(bool handedOver, bool toNoReceiver) {
  QCoreApplication app(gArgc, gArgv);
  std::thread other([handedOver] {
    gShared = 1;
    Written(handedOver);
  });
  AwaitWritten(handedOver);
  Receiver receiver;
  if (toNoReceiver) {
    QCoreApplication::postEvent(nullptr, new QuitThatWrites);
  } else {
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::Quit));
    QCoreApplication::postEvent(&receiver, new QuitThatWrites);
  }
  EXPECT_TRUE(gFreed) << "not freed inside the post";
  other.join();
}

// Our wait condition is destroyed once another thread's wait on it has returned (timed out),
// seen through a flag that orders nothing (as far as any hand-off goes, the wait has not
// returned: the destruction is one while it is waited on), or through the mutex the wait
// took again and its waiter let go.
void OurWaitConditionDestroyedAfterAWait(bool throughTheMutex) {
  auto condition = std::make_unique<QWaitCondition>();
  QMutex mutex;
  std::atomic<bool> left{false};
  std::thread waiter([&, waited = condition.get()] {
    QMutexLocker held(&mutex);
    EXPECT_FALSE(waited->wait(&mutex, 10));
    held.unlock();
    left.store(true, std::memory_order_relaxed);
  });
  for (int i = 0; i < 100000 && !left.load(std::memory_order_relaxed); ++i) ::usleep(100);
  if (throughTheMutex) {
    mutex.lock();
    mutex.unlock();
  }
  condition.reset();
  waiter.join();
}

// An event of ours, posted by another thread to an object of the main thread, which removes it
// undelivered; its destructor reads what the poster wrote before the post (handed over by it)
// or after it (a race).
class ReadsWhenFreed : public QEvent {
 public:
  ReadsWhenFreed() : QEvent(QEvent::User) {}
  ~ReadsWhenFreed() override { EXPECT_GE(gShared, 0); }
};

void OurEventRemovedUndelivered(bool writeAfter) {
  QCoreApplication app(gArgc, gArgv);
  Receiver receiver;
  std::thread poster([&] {
    if (!writeAfter) gShared = 1;
    QCoreApplication::postEvent(&receiver, new ReadsWhenFreed);
    if (writeAfter) gShared = 1;
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  QCoreApplication::removePostedEvents(&receiver);
  poster.join();
}

// An array's block that another thread shares and reads, freed as the main thread assigns
// another array over its own (inside Qt, which drops the block there). The other thread holds
// a copy and drops it in our code (ordered by the count, as Qt orders it), or reads the bytes
// through a pointer without a copy of its own (a race with the free).
QString Filled(std::type_identity<QString>, qsizetype size, char c) { return QString(size, QLatin1Char(c)); }
QByteArray Filled(std::type_identity<QByteArray>, qsizetype size, char c) { return QByteArray(size, c); }
int FirstUnit(const QChar* units) { return units->unicode(); }
int FirstUnit(const char* units) { return *units; }
int FirstUnit(const uchar* units) { return *units; }

// Latin-1 text too long for the block, which Qt then drops (assigned in place otherwise).
const QLatin1String kLongLatin1(
    "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy");
enum class Assign { kCopy, kLatin1 };

template <class Array>
void ABlockFreedByAnAssignment(bool holdsACopy, Assign assign = Assign::kCopy) {
  Array assigned = Filled(std::type_identity<Array>(), 64, 'x');
  const auto* const bytes = assigned.constData();
  std::optional<Array> copy;
  if (holdsACopy) copy.emplace(assigned);
  std::thread other([&] {
    if (copy) {
      EXPECT_EQ(FirstUnit(copy->constData()), 'x');
      copy.reset();
    } else {
      EXPECT_EQ(FirstUnit(bytes), 'x');
    }
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  if constexpr (std::is_same_v<Array, QString>) {
    if (assign == Assign::kLatin1) {
      assigned = kLongLatin1;
      EXPECT_EQ(assigned.size(), kLongLatin1.size());
      other.join();
      return;
    }
  }
  const Array replacement = Filled(std::type_identity<Array>(), 8, 'y');
  assigned = replacement;
  other.join();
}

// An image a worker makes and reads, handed to the main thread by a queued signal; the worker
// drops its copy, then the main thread drops its, the last, which frees the pixels. Ordered by
// QtGui's count; a write to the pixels after the worker's drop, through a pointer, is a race
// with the free.
class ImageSender : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void image(const QImage& image);
};

void AnImagesLastCopyDroppedByTheReceiver(bool writeAfterTheDrop) {
  QCoreApplication app(gArgc, gArgv);
  ImageSender sender;
  QImage kept;
  QObject::connect(
      &sender, &ImageSender::image, &app,
      [&](const QImage& image) {
        kept = image;
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
  std::atomic<bool> freed{false};
  std::thread worker([&] {
    uchar* pixels = nullptr;
    {
      QImage image(8, 8, QImage::Format_ARGB32);
      pixels = image.bits();
      pixels[0] = 1;
      Q_EMIT sender.image(image);
      EXPECT_EQ(FirstUnit(pixels), 1);  // its copy still held
    }
    if (writeAfterTheDrop) pixels[0] = 2;
    gWritten.store(true, std::memory_order_relaxed);
    for (int i = 0; i < 100000 && !freed.load(std::memory_order_relaxed); ++i) ::usleep(100);
  });
  QCoreApplication::exec();
  AwaitWritten();
  EXPECT_FALSE(kept.isNull());
  kept = QImage();
  freed.store(true, std::memory_order_relaxed);
  worker.join();
}

}  // namespace

TEST(TsanControlChild, OurEventFoldedInsideAPost) { OurEventFreedInsideAPost(false, false); }
TEST(TsanControlChild, OurEventFoldedInsideAPostAfterAHandOff) { OurEventFreedInsideAPost(true, false); }
TEST(TsanControlChild, OurEventPostedToNoReceiver) { OurEventFreedInsideAPost(false, true); }
TEST(TsanControlChild, OurEventPostedToNoReceiverAfterAHandOff) { OurEventFreedInsideAPost(true, true); }
TEST(TsanControlChild, OurWaitConditionDestroyedWhileWaitedOn) { OurWaitConditionDestroyedAfterAWait(false); }
TEST(TsanControlChild, OurWaitConditionDestroyedOnceItsWaitIsHandedOver) { OurWaitConditionDestroyedAfterAWait(true); }
TEST(TsanControlChild, OurEventRemovedUndelivered) { OurEventRemovedUndelivered(false); }
TEST(TsanControlChild, AWriteAfterThePostOfOurEventRemovedUndelivered) { OurEventRemovedUndelivered(true); }
TEST(TsanControlChild, AStringsBlockFreedByAnAssignmentAfterACopyIsDropped) { ABlockFreedByAnAssignment<QString>(true); }
TEST(TsanControlChild, AStringsBlockFreedByAnAssignmentWhileReadWithoutACopy) {
  ABlockFreedByAnAssignment<QString>(false);
}
TEST(TsanControlChild, AStringsBlockFreedByALatin1AssignmentAfterACopyIsDropped) {
  ABlockFreedByAnAssignment<QString>(true, Assign::kLatin1);
}
TEST(TsanControlChild, AStringsBlockFreedByALatin1AssignmentWhileReadWithoutACopy) {
  ABlockFreedByAnAssignment<QString>(false, Assign::kLatin1);
}
TEST(TsanControlChild, ABytesBlockFreedByAnAssignmentAfterACopyIsDropped) { ABlockFreedByAnAssignment<QByteArray>(true); }
TEST(TsanControlChild, AnImagesLastCopyDroppedByTheReceiver) { AnImagesLastCopyDroppedByTheReceiver(false); }
TEST(TsanControlChild, AWriteToAnImagesPixelsAfterItsCopyIsDropped) { AnImagesLastCopyDroppedByTheReceiver(true); }

namespace {

// Values of ours whose copy constructors read through pointers: a std::string's bytes, a
// std::vector's, and a QString, whose copy (inside Qt) shares its block and reads none of it.
struct TextPayload {
  std::string text;
};
struct ListPayload {
  std::vector<int> values;
};
struct QtTextPayload {
  QString text;
};
// The sources of the copies, made before any other thread starts; a third thread writes their
// bytes.
TextPayload gText;
ListPayload gList;
QtTextPayload gQtText;
QChar* gQtTextBytes = nullptr;

// Takes each on the main thread, by a queued signal or call, and ends the loop.
class DeepReceiver : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void takeText(TextPayload payload) {
    EXPECT_EQ(payload.text.size(), 64u);
    QCoreApplication::quit();
  }
  void takeList(ListPayload payload) {
    EXPECT_EQ(payload.values.size(), 64u);
    QCoreApplication::quit();
  }
  // Reads the bytes that the copy shares with the source.
  void takeQtText(QtTextPayload payload) {
    EXPECT_NE(payload.text.at(0), QLatin1Char('a'));
    QCoreApplication::quit();
  }
};

class DeepSender : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void text(const TextPayload& payload);
  void list(const ListPayload& payload);
  void qtText(const QtTextPayload& payload);
};

// A third thread writes the sources' bytes; a worker, which saw that through a flag (relaxed,
// which orders nothing, or taken with acquire after a release, which hands the writes over),
// hands a source to the main thread (how: handOff), where Qt copies it.
template <class HandOff>
void BytesWrittenByAThirdThread(bool handedOver, HandOff handOff) {
  qRegisterMetaType<TextPayload>("TextPayload");
  qRegisterMetaType<ListPayload>("ListPayload");
  qRegisterMetaType<QtTextPayload>("QtTextPayload");
  gText.text.assign(64, 'x');
  gList.values.assign(64, 0);
  gQtText.text = QString(64, QLatin1Char('x'));
  gQtTextBytes = gQtText.text.data();
  QCoreApplication app(gArgc, gArgv);
  DeepSender sender;
  DeepReceiver receiver;
  std::thread third([handedOver] {
    gText.text[0] = 'y';
    gList.values[0] = 1;
    gQtTextBytes[0] = QLatin1Char('y');
    gWritten.store(true, handedOver ? std::memory_order_release : std::memory_order_relaxed);
  });
  std::unique_ptr<QThread> worker(QThread::create([&] {
    const std::memory_order order = handedOver ? std::memory_order_acquire : std::memory_order_relaxed;
    for (int i = 0; i < 100000 && !gWritten.load(order); ++i) ::usleep(100);
    handOff(&sender, &receiver);
  }));
  worker->start();
  QCoreApplication::exec();
  worker->wait();
  third.join();
}

void StringBySignal(DeepSender* sender, DeepReceiver* receiver) {
  QObject::connect(sender, &DeepSender::text, receiver, &DeepReceiver::takeText, Qt::QueuedConnection);
  Q_EMIT sender->text(gText);
}
void VectorBySignal(DeepSender* sender, DeepReceiver* receiver) {
  QObject::connect(sender, &DeepSender::list, receiver, &DeepReceiver::takeList, Qt::QueuedConnection);
  Q_EMIT sender->list(gList);
}
void StringBySignalByName(DeepSender* sender, DeepReceiver* receiver) {
  QObject::connect(sender, SIGNAL(text(TextPayload)), receiver, SLOT(takeText(TextPayload)), Qt::QueuedConnection);
  Q_EMIT sender->text(gText);
}
void StringByCallByName(DeepSender*, DeepReceiver* receiver) {
  QMetaObject::invokeMethod(receiver, "takeText", Qt::QueuedConnection, Q_ARG(TextPayload, gText));
}
void QStringBySignal(DeepSender* sender, DeepReceiver* receiver) {
  QObject::connect(sender, &DeepSender::qtText, receiver, &DeepReceiver::takeQtText, Qt::QueuedConnection);
  Q_EMIT sender->qtText(gQtText);
}

// Our std::condition_variable, woken by a notify that its notifier makes after letting the
// lock go, or holding it; the waiter destroys it (in place, its memory kept) once it has
// seen, through a relaxed flag that orders nothing, that the notify is over.
void ConditionVariableDestroyedAfterANotify(bool underTheLock) {
  std::optional<std::condition_variable> changed(std::in_place);
  std::mutex lock;
  bool ready = false;
  std::atomic<bool> notified{false};
  std::thread notifier([&] {
    std::unique_lock<std::mutex> held(lock);
    ready = true;
    if (!underTheLock) held.unlock();
    changed->notify_all();
    notified.store(true, std::memory_order_relaxed);
  });
  {
    std::unique_lock<std::mutex> held(lock);
    changed->wait(held, [&] { return ready; });
  }
  for (int i = 0; i < 100000 && !notified.load(std::memory_order_relaxed); ++i) ::usleep(100);
  changed.reset();
  notifier.join();
}

}  // namespace

TEST(TsanControlChild, AQueuedSignalCopiesAStringAThirdThreadWrote) { BytesWrittenByAThirdThread(false, StringBySignal); }
TEST(TsanControlChild, AQueuedSignalCopiesAStringAThirdThreadHandedOver) { BytesWrittenByAThirdThread(true, StringBySignal); }
TEST(TsanControlChild, AQueuedSignalCopiesAVectorAThirdThreadWrote) { BytesWrittenByAThirdThread(false, VectorBySignal); }
TEST(TsanControlChild, AQueuedSignalCopiesAVectorAThirdThreadHandedOver) { BytesWrittenByAThirdThread(true, VectorBySignal); }
TEST(TsanControlChild, AQueuedSignalByNameCopiesAStringAThirdThreadWrote) {
  BytesWrittenByAThirdThread(false, StringBySignalByName);
}
TEST(TsanControlChild, AQueuedSignalByNameCopiesAStringAThirdThreadHandedOver) {
  BytesWrittenByAThirdThread(true, StringBySignalByName);
}
TEST(TsanControlChild, AQueuedCallByNameCopiesAStringAThirdThreadWrote) { BytesWrittenByAThirdThread(false, StringByCallByName); }
TEST(TsanControlChild, AQueuedCallByNameCopiesAStringAThirdThreadHandedOver) {
  BytesWrittenByAThirdThread(true, StringByCallByName);
}
TEST(TsanControlChild, AQueuedQStringsBytesAThirdThreadWrote) { BytesWrittenByAThirdThread(false, QStringBySignal); }
TEST(TsanControlChild, AQueuedQStringsBytesAThirdThreadHandedOver) { BytesWrittenByAThirdThread(true, QStringBySignal); }

TEST(TsanControlChild, OurConditionVariableDestroyedAfterANotifyOutsideItsLock) {
  ConditionVariableDestroyedAfterANotify(false);
}
TEST(TsanControlChild, OurConditionVariableDestroyedAfterANotifyUnderItsLock) {
  ConditionVariableDestroyedAfterANotify(true);
}

// A QThread destroyed once seen ended, without a wait: Qt's end of it wakes its waiters after
// its finished signal, and Qt orders that before isFinished answers true. isFinished answers
// true from the start of that end too, where the destruction would wait for the wake: a
// moment more lets the end finish first, so that the destruction is ordered by Qt's locks
// alone.
TEST(TsanControlChild, AThreadDestroyedOnceSeenFinished) {
  std::unique_ptr<QThread> worker(QThread::create([] {}));
  worker->start();
  while (!worker->isFinished()) ::usleep(100);
  ::usleep(50000);
  worker.reset();
}

namespace {

// Reads gShared as a User event is sent to it.
class ReadsWhenSent : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    EXPECT_GE(gShared, 0);
    return true;
  }
};

}  // namespace

// A worker writes, then posts an unrelated event to the main thread's queue; the main thread,
// which saw the write only through a relaxed flag, sends an event whose handler reads: a sent
// event is delivered without Qt's queue lock.
TEST(TsanControlChild, AWriteThenAnUnrelatedPostThenASentEvent) {
  QCoreApplication app(gArgc, gArgv);
  Receiver unrelated;
  ReadsWhenSent reader;
  std::thread worker([&] {
    gShared = 1;
    QCoreApplication::postEvent(&unrelated, new QEvent(QEvent::User));
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  QEvent sent(QEvent::User);
  EXPECT_TRUE(QCoreApplication::sendEvent(&reader, &sent));
  worker.join();
}

namespace {

class StringSender : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void text(const QString& text);
  void number(int number);
};

// A worker emits a QString (or an int) queued to the main thread, which delivers it, then reads
// gShared, then takes another event. The worker, once it has seen that through a relaxed flag,
// drops its own string (the last reference) and writes gShared: nothing orders the main
// thread's read after its delivery before that write (Qt dropped its copy at the delivery).
void AWriteAfterAQueuedArgumentIsDropped(bool aString) {
  QCoreApplication app(gArgc, gArgv);
  StringSender sender;
  Receiver context;
  std::atomic<bool> delivered{false};
  std::atomic<bool> read{false};
  QObject::connect(&sender, &StringSender::text, &context, [&](const QString& text) {
    EXPECT_EQ(text.size(), 64);
    delivered.store(true, std::memory_order_relaxed);
  }, Qt::QueuedConnection);
  QObject::connect(&sender, &StringSender::number, &context, [&](int number) {
    EXPECT_EQ(number, 64);
    delivered.store(true, std::memory_order_relaxed);
  }, Qt::QueuedConnection);
  std::thread worker([&] {
    {
      const QString text(64, QLatin1Char('x'));
      if (aString) {
        Q_EMIT sender.text(text);
      } else {
        Q_EMIT sender.number(64);
      }
      for (int i = 0; i < 100000 && !read.load(std::memory_order_relaxed); ++i) ::usleep(100);
    }
    gShared = 1;
  });
  for (int i = 0; i < 100000 && !delivered.load(std::memory_order_relaxed); ++i) {
    QCoreApplication::sendPostedEvents();
    if (!delivered.load(std::memory_order_relaxed)) ::usleep(100);
  }
  EXPECT_TRUE(delivered.load(std::memory_order_relaxed));
  EXPECT_GE(gShared, 0);
  Receiver next;
  QEvent another(QEvent::User);
  QCoreApplication::sendEvent(&next, &another);
  read.store(true, std::memory_order_relaxed);
  worker.join();
}

// Another thread reads a QString that the main thread, once it has seen that through a relaxed
// flag, assigns: a copy of another, or latin-1 text written in place.
void AStringReadThenAssigned(Assign assign) {
  QString shared(64, QLatin1Char('x'));
  const QString other(8, QLatin1Char('y'));
  std::thread reader([&] {
    EXPECT_EQ(shared.size(), 64);
    gWritten.store(true, std::memory_order_relaxed);
  });
  AwaitWritten();
  if (assign == Assign::kCopy) {
    shared = other;
  } else {
    shared = QLatin1String("in place");
  }
  EXPECT_EQ(shared.size(), 8);
  reader.join();
}

// An object living in another thread's running loop, deleted later from the main thread, which
// saw the loop running only through a relaxed flag: the post wakes that loop.
void ADeleteLaterIntoAnotherThreadsLoop() {
  QCoreApplication app(gArgc, gArgv);
  QThread loop;
  QObject inLoop;
  auto* doomed = new QObject;
  inLoop.moveToThread(&loop);
  doomed->moveToThread(&loop);
  std::atomic<bool> looping{false};
  std::atomic<bool> gone{false};
  QObject::connect(doomed, &QObject::destroyed, [&] { gone.store(true, std::memory_order_relaxed); });
  QMetaObject::invokeMethod(&inLoop, [&] { looping.store(true, std::memory_order_relaxed); }, Qt::QueuedConnection);
  loop.start();
  for (int i = 0; i < 100000 && !looping.load(std::memory_order_relaxed); ++i) ::usleep(100);
  doomed->deleteLater();
  for (int i = 0; i < 100000 && !gone.load(std::memory_order_relaxed); ++i) ::usleep(100);
  EXPECT_TRUE(gone.load(std::memory_order_relaxed));
  loop.quit();
  EXPECT_TRUE(loop.wait());
}

// A thread writes memory of the main thread's, which frees it once it sees the thread finished
// (polling isFinished, as our sweeps are reaped), and only then waits for it.
void WhatAThreadWroteFreedOnceSeenFinished() {
  auto written = std::make_unique<int>(0);
  std::unique_ptr<QThread> worker(QThread::create([&written] { *written = 1; }));
  worker->start();
  for (int i = 0; i < 100000 && !worker->isFinished(); ++i) ::usleep(100);
  EXPECT_TRUE(worker->isFinished());
  written.reset();
  EXPECT_TRUE(worker->wait());
}

// An image a worker makes and writes, handed to the main thread by a queued signal whose slot
// reads its pixels and keeps no copy; the worker drops its copy once the main thread's loop has
// ended (Qt's copy dropped): the last, which frees the pixels.
void AQueuedImagesEmitterDropsTheLastCopy() {
  QCoreApplication app(gArgc, gArgv);
  ImageSender sender;
  QObject::connect(
      &sender, &ImageSender::image, &app,
      [](const QImage& image) {
        EXPECT_EQ(FirstUnit(image.constBits()), 1);
        QCoreApplication::quit();
      },
      Qt::QueuedConnection);
  std::atomic<bool> ended{false};
  std::thread worker([&] {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.bits()[0] = 1;
    Q_EMIT sender.image(image);
    for (int i = 0; i < 100000 && !ended.load(std::memory_order_relaxed); ++i) ::usleep(100);
  });
  QCoreApplication::exec();
  ended.store(true, std::memory_order_relaxed);
  worker.join();
}

}  // namespace

TEST(TsanControlChild, AWriteAfterAQueuedStringIsDropped) { AWriteAfterAQueuedArgumentIsDropped(true); }
TEST(TsanControlChild, AWriteAfterAQueuedIntIsDelivered) { AWriteAfterAQueuedArgumentIsDropped(false); }
TEST(TsanControlChild, AStringReadThenCopyAssigned) { AStringReadThenAssigned(Assign::kCopy); }
TEST(TsanControlChild, AStringReadThenAssignedLatin1InPlace) { AStringReadThenAssigned(Assign::kLatin1); }
TEST(TsanControlChild, ADeleteLaterIntoAnotherThreadsLoop) { ADeleteLaterIntoAnotherThreadsLoop(); }
TEST(TsanControlChild, WhatAThreadWroteFreedOnceSeenFinished) { WhatAThreadWroteFreedOnceSeenFinished(); }
TEST(TsanControlChild, AQueuedImagesEmitterDropsTheLastCopy) { AQueuedImagesEmitterDropsTheLastCopy(); }

namespace {

struct Case {
  const char* test;
  bool annotated;
  bool reported;
};

// Runs TsanControlChild.test in a child; true when the sanitizer reported a data race there.
// *exitCode gets the child's exit code (66 after a report).
bool ReportedIn(const Case& c, int* exitCode) {
  const std::string log = VelmTest::TestRoot() + "/report-" + c.test + (c.annotated ? "-on" : "-off");
  const char* options = std::getenv("TSAN_OPTIONS");
  // The log is named as read below whatever the caller's options say of logs.
  std::vector<std::string> env = {"TSAN_OPTIONS=" + std::string(options ? options : "") +
                                      ":exitcode=66:log_exe_name=0:log_path=" + log,
                                  std::string("VELM_TSAN_QT_SYNC=") + (c.annotated ? "1" : "0")};
  for (const char* name : {"HOME", "TMPDIR", "PATH", "TZ"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = VelmTest::SpawnChild(
      {"/proc/self/exe", std::string("--gtest_filter=TsanControlChild.") + c.test}, envp.data(), -1, -1);
  int status = 0;
  if (pid < 0 || !VelmTest::WaitForChild(pid, 120000, &status)) return false;
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return VelmTest::ReadFile(log + "." + std::to_string(pid)).find("WARNING: ThreadSanitizer: data race") != std::string::npos;
}

// Each case in a CTest entry of its own, so that one child's time is the entry's.
const Case kCases[] = {
    {"TwoThreadsWriteOneInt", true, true},
    {"AWriteAfterAQueuedSignal", true, true},
    {"AWriteBeforeAQueuedSignal", true, false},
    {"AWriteBeforeAPostedEvent", true, false},
    {"AWriteBeforeAZeroTimeSingleShot", true, false},
    {"AWriteBeforeAZeroTimeSingleShot", false, true},
    {"AWriteBeforeAQueuedSignalByName", true, false},
    {"AWriteBeforeAQueuedCallByName", true, false},
    {"QueuedArgumentsOfASignalByNameFreedByTheReceiver", true, false},
    {"ASlotCalledBlockingQueued", true, false},
    {"ASlotCalledBlockingQueued", false, true},
    {"ABlockingCallWhoseReceiverIsDestroyedFirst", true, false},
    {"ABlockingCallWhoseReceiverIsDestroyedFirst", false, true},
    {"AWriteAfterABlockingCallsReceiverIsDestroyed", true, true},
    {"AWriteBeforeASemaphoreRelease", true, false},
    {"AWriteBeforeASemaphoreRelease", false, true},
    {"APoolTaskBetweenStartAndWaitForDone", true, false},
    {"AWriteBeforeAThreadEnds", true, false},
    {"AWriteThenAnEmissionNoOneReceives", true, true},
    {"AWaitForAnotherThread", true, true},
    {"APoolTaskSeenThroughAFlag", true, true},
    {"QtCopiesABufferAnotherThreadWrote", true, true},
    {"QtCopiesASharedArrayAnotherThreadFrees", true, false},
    {"QtCopiesASharedArrayAnotherThreadFrees", false, true},
    {"AMutexHandOffAfterAProcessStart", true, false},
    {"ARaceAfterAProcessStart", true, true},
    {"AQueuedSignalsArgumentCopiedWhileAThirdThreadWrote", true, true},
    {"AQueuedCallByNameCopiesAnArgumentAThirdThreadWrote", true, true},
    {"AThreadsOwnSignalThenAQuitOfIt", true, true},
    {"AThreadChangeHandledInsideAMove", true, true},
    {"ADetachOfAViewOfBytesAnotherThreadWrote", true, true},
    {"ADetachOfASharedBlockAnotherThreadWrote", true, true},
    {"ADetachOfASharedBlockAnotherThreadFrees", true, false},
    {"ADetachOfASharedBlockAnotherThreadFrees", false, true},
    {"TwoSettingsFilesInOneSlot", true, true},
    {"AReservedThreadsTaskAfterAPoolTask", true, true},
    {"OurDestructorOfAQueuedArgument", true, true},
    {"OurEventFreedUndelivered", true, true},
    {"OurWaitConditionDestroyedAfterAnUnorderedWake", true, true},
    {"AQueuedSignalCopiesAStringAThirdThreadWrote", true, true},
    {"AQueuedSignalCopiesAStringAThirdThreadHandedOver", true, false},
    {"AQueuedSignalCopiesAVectorAThirdThreadWrote", true, true},
    {"AQueuedSignalCopiesAVectorAThirdThreadHandedOver", true, false},
    {"AQueuedSignalByNameCopiesAStringAThirdThreadWrote", true, true},
    {"AQueuedSignalByNameCopiesAStringAThirdThreadHandedOver", true, false},
    {"AQueuedCallByNameCopiesAStringAThirdThreadWrote", true, true},
    {"AQueuedCallByNameCopiesAStringAThirdThreadHandedOver", true, false},
    {"AQueuedQStringsBytesAThirdThreadWrote", true, true},
    {"AQueuedQStringsBytesAThirdThreadHandedOver", true, false},
    {"OurConditionVariableDestroyedAfterANotifyOutsideItsLock", true, true},
    {"OurConditionVariableDestroyedAfterANotifyUnderItsLock", true, false},
    {"AThreadDestroyedOnceSeenFinished", true, false},
    {"AThreadDestroyedOnceSeenFinished", false, true},
    {"OurEventFoldedInsideAPost", true, true},
    {"OurEventFoldedInsideAPostAfterAHandOff", true, false},
    {"OurEventPostedToNoReceiver", true, true},
    {"OurEventPostedToNoReceiverAfterAHandOff", true, false},
    {"OurWaitConditionDestroyedWhileWaitedOn", true, true},
    {"OurWaitConditionDestroyedOnceItsWaitIsHandedOver", true, false},
    {"OurEventRemovedUndelivered", true, false},
    {"OurEventRemovedUndelivered", false, true},
    {"AWriteAfterThePostOfOurEventRemovedUndelivered", true, true},
    {"AStringsBlockFreedByAnAssignmentAfterACopyIsDropped", true, false},
    {"AStringsBlockFreedByAnAssignmentAfterACopyIsDropped", false, true},
    {"AStringsBlockFreedByAnAssignmentWhileReadWithoutACopy", true, true},
    {"ABytesBlockFreedByAnAssignmentAfterACopyIsDropped", true, false},
    {"ABytesBlockFreedByAnAssignmentAfterACopyIsDropped", false, true},
    {"AnImagesLastCopyDroppedByTheReceiver", true, false},
    {"AnImagesLastCopyDroppedByTheReceiver", false, true},
    {"AWriteToAnImagesPixelsAfterItsCopyIsDropped", true, true},
    {"AWriteThenAnUnrelatedPostThenASentEvent", true, true},
    {"AWriteThenAnUnrelatedPostThenASentEvent", false, true},
    {"AWriteAfterAQueuedStringIsDropped", true, true},
    {"AWriteAfterAQueuedStringIsDropped", false, true},
    {"AWriteAfterAQueuedIntIsDelivered", true, true},
    {"AWriteAfterAQueuedIntIsDelivered", false, true},
    {"AStringReadThenCopyAssigned", true, true},
    {"AStringReadThenCopyAssigned", false, false},
    {"AStringReadThenAssignedLatin1InPlace", true, true},
    {"AStringReadThenAssignedLatin1InPlace", false, false},
    {"AStringsBlockFreedByALatin1AssignmentAfterACopyIsDropped", true, false},
    {"AStringsBlockFreedByALatin1AssignmentAfterACopyIsDropped", false, true},
    {"AStringsBlockFreedByALatin1AssignmentWhileReadWithoutACopy", true, true},
    {"AStringsBlockFreedByALatin1AssignmentWhileReadWithoutACopy", false, true},
    {"ADeleteLaterIntoAnotherThreadsLoop", true, false},
    {"ADeleteLaterIntoAnotherThreadsLoop", false, true},
    {"WhatAThreadWroteFreedOnceSeenFinished", true, false},
    {"WhatAThreadWroteFreedOnceSeenFinished", false, true},
    {"AQueuedImagesEmitterDropsTheLastCopy", true, false},
    {"AQueuedImagesEmitterDropsTheLastCopy", false, true},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.test << (c.annotated ? "" : " without the helper") << (c.reported ? ": reported" : ": silent");
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.test) + (info.param.annotated ? "" : "_WithoutTheHelper");
}

}  // namespace

class TsanControlCase : public testing::TestWithParam<Case> {};

TEST_P(TsanControlCase, ReportsARaceOnlyWhereItIsReal) {
  const Case& c = GetParam();
  int exitCode = -1;
  const bool reported = ReportedIn(c, &exitCode);
  EXPECT_EQ(reported, c.reported) << c.test << (c.annotated ? "" : " without the annotations");
  EXPECT_EQ(exitCode, c.reported ? 66 : 0) << c.test << (c.annotated ? "" : " without the annotations");
}

INSTANTIATE_TEST_SUITE_P(Controls, TsanControlCase, testing::ValuesIn(kCases), CaseName);

// Each hook stands, in the program's symbols, for a member function of Qt's: a pointer to it
// made in our code (&QObject::deleteLater) holds its address, and an odd one is taken for a
// virtual function's, which the call then looks up in the object's table.
TEST(TsanControl, APointerToAHookedMemberFunctionCallsIt) {
  const std::string source = VelmTest::ReadFile(VELM_TSAN_HELPER_SOURCE);
  const std::regex hook(R"(VELM_(?:HOOK|COPYING_HELPER)\(\s*[^,()]+,\s*(_Z\w+))");
  int hooks = 0;
  for (auto found = std::sregex_iterator(source.begin(), source.end(), hook); found != std::sregex_iterator(); ++found) {
    const std::string name = (*found)[1];
    void* const address = ::dlsym(RTLD_DEFAULT, name.c_str());
    ASSERT_NE(address, nullptr) << name;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(address) % 2, 0u) << name;
    ++hooks;
  }
  EXPECT_GT(hooks, 40);
  QCoreApplication app(gArgc, gArgv);
  QObject sender;
  QPointer<QObject> doomed = new QObject;
  QObject::connect(&sender, &QObject::objectNameChanged, doomed.data(), &QObject::deleteLater);
  sender.setObjectName(QStringLiteral("delete it"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(doomed.isNull());
}

// A process a test starts races: the report, in its own log, fails the test that started it.
TEST(TsanControlChild, StartsARacingProcess) {
  const pid_t pid =
      VelmTest::SpawnChild({"/proc/self/exe", "--gtest_filter=TsanControlChild.TwoThreadsWriteOneInt"}, nullptr, -1, -1);
  ASSERT_GT(pid, 0);
  int status = 0;
  EXPECT_TRUE(VelmTest::WaitForChild(pid, 120000, &status));
}

// The sanitizer's allocator tells a hook of each allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void*, size_t),
                                                          void (*free)(const volatile void*));
thread_local bool tCounting = false;
thread_local std::vector<size_t> tAllocations;  // reserved before counting
void CountAllocation(const volatile void*, size_t size) {
  if (tCounting && tAllocations.size() < tAllocations.capacity()) tAllocations.push_back(size);
}
void CountNothing(const volatile void*) {}

// GLib's slices are plain allocations the sanitizer sees (see UsePlainAllocationsInGLib):
// its slice caches hand memory between threads through locks the sanitizer cannot see.
TEST(TsanControl, GLibSlicesArePlainAllocations) {
  QCoreApplication app(gArgc, gArgv);
  QThread thread;  // a loop of GLib's, made and ended
  thread.start();
  thread.quit();
  ASSERT_TRUE(thread.wait(60000));
  using Alloc = void* (*)(size_t);
  using Free = void (*)(size_t, void*);
  const auto alloc = reinterpret_cast<Alloc>(::dlsym(RTLD_DEFAULT, "g_slice_alloc"));
  const auto release = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "g_slice_free1"));
  ASSERT_TRUE(alloc && release) << "GLib is not loaded";
  ASSERT_NE(__sanitizer_install_malloc_and_free_hooks(CountAllocation, CountNothing), 0);
  // Each slice is an allocation of its own (a slab's are chunks of one made earlier or of
  // one page-sized one).
  constexpr int kSlices = 64;
  void* slices[kSlices];
  tAllocations.clear();
  tAllocations.reserve(2 * kSlices);
  tCounting = true;
  for (void*& slice : slices) slice = alloc(24);
  tCounting = false;
  EXPECT_EQ(tAllocations, std::vector<size_t>(kSlices, 24));
  for (void* slice : slices) release(24, slice);
}

TEST(TsanControl, AReportOfAStartedProcessFailsTheTest) {
  const std::string output = VelmTest::TestRoot() + "/started-process.txt";
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const pid_t pid =
      VelmTest::SpawnChild({"/proc/self/exe", "--gtest_filter=TsanControlChild.StartsARacingProcess"}, nullptr, -1, fd);
  ::close(fd);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_TRUE(VelmTest::WaitForChild(pid, 240000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  const std::string text = VelmTest::ReadFile(output);
  EXPECT_NE(text.find("a process this test started reported a race"), std::string::npos) << text;
  EXPECT_NE(text.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << text;
}

#include "TsanControlTests.moc"
