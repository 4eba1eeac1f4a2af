#include "VelmNotesReader.h"

#include <QAbstractTextDocumentLayout>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The settings reads start with, and the reads' threads (the window's thread's alone: each
// is freed there once it has ended).
struct Registry {
  std::mutex mutex;
  VelmNotesReader::Bounds bounds;
  std::function<void()> beforeRead;
  std::function<void(QThread&)> beforeStart;
  std::vector<QThread*> threads;

  // Frees the threads that have ended.
  void reap() {
    const auto ended = std::partition(threads.begin(), threads.end(), [](QThread* t) { return !t->isFinished(); });
    for (auto it = ended; it != threads.end(); ++it) {
      (*it)->wait();  // returns at once: the thread has ended
      delete *it;
    }
    threads.erase(ended, threads.end());
  }
};

// The processor time this thread has taken.
std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Never destroyed: a read left running at exit keeps its thread.
Registry& TheRegistry() {
  static Registry* const registry = new Registry;
  return *registry;
}

}  // namespace

struct VelmNotesReader::Job {
  std::mutex mutex;
  std::condition_variable finished;
  VelmNotesReader* receiver = nullptr;  // null once the read is dropped
  QThread* home = nullptr;              // the receiver's thread
  bool done = false;
  std::unique_ptr<QTextDocument> document;  // on home's thread once done

  bool wanted() {
    std::lock_guard<std::mutex> lock(mutex);
    return receiver != nullptr;
  }

  // The document read, if any; the read is no longer wanted. Home's thread.
  std::unique_ptr<QTextDocument> take() {
    std::lock_guard<std::mutex> lock(mutex);
    receiver = nullptr;
    return std::move(document);
  }
};

VelmNotesReader::VelmNotesReader(QObject* parent) : QObject(parent) {
  fDeadline.setSingleShot(true);
  connect(&fDeadline, &QTimer::timeout, this, [this] {
    Done done = std::move(fDone);
    abandon();
    if (done) done(nullptr);
  });
}

VelmNotesReader::~VelmNotesReader() { abandon(); }

VelmNotesReader::Bounds VelmNotesReader::bounds() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return registry.bounds;
}

void VelmNotesReader::setBounds(const Bounds& bounds) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.bounds = bounds;
}

void VelmNotesReader::setBeforeRead(std::function<void()> hook) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.beforeRead = std::move(hook);
}

void VelmNotesReader::setBeforeStart(std::function<void(QThread&)> hook) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.beforeStart = std::move(hook);
}

bool VelmNotesReader::waitForAll(std::chrono::milliseconds bound) {
  Registry& registry = TheRegistry();
  const QDeadlineTimer deadline(bound);
  for (QThread* thread : registry.threads) thread->wait(deadline);
  registry.reap();
  return registry.threads.empty();
}

namespace {

// The read's thread: builds the document, lays it out a block at a time while within the
// bound (twice at most), and hands it to the job while the job still wants it. Everything it touches is its
// own (the text, the document) or the job's and the registry's, which outlive it.
void ReadNotes(const std::shared_ptr<VelmNotesReader::Job>& job, QString markdown,
               QTextDocument::MarkdownFeatures features, int width, VelmNotesReader::MakeDocument make,
               const std::function<void()>& beforeRead, std::chrono::milliseconds layoutBound,
               Clock::time_point deadline, const std::function<void(VelmNotesReader*)>& post);

}  // namespace

std::unique_ptr<QTextDocument> VelmNotesReader::read(const QString& markdown, QTextDocument::MarkdownFeatures features,
                                                     int width, MakeDocument make, Done done) {
  abandon();
  Registry& registry = TheRegistry();
  registry.reap();
  Bounds bounds;
  std::function<void()> beforeRead;
  std::function<void(QThread&)> beforeStart;
  {
    std::lock_guard<std::mutex> lock(registry.mutex);
    bounds = registry.bounds;
    beforeRead = registry.beforeRead;
    beforeStart = registry.beforeStart;
  }
  auto job = std::make_shared<Job>();
  job->receiver = this;
  job->home = thread();
  const Clock::time_point deadline = Clock::now() + bounds.deadline;
  // Called under the job's lock while its receiver lives: a queued call, dropped with it.
  const std::function<void(VelmNotesReader*)> post = [job](VelmNotesReader* receiver) {
    QMetaObject::invokeMethod(receiver, [receiver, job] { receiver->collect(job); }, Qt::QueuedConnection);
  };
  // A QThread: the layout's timers need its event dispatcher.
  std::unique_ptr<QThread> worker(QThread::create([job, markdown, features, width, make, beforeRead, bounds, deadline,
                                                   post] {
    ReadNotes(job, markdown, features, width, make, beforeRead, bounds.layout, deadline, post);
  }));
  worker->setObjectName(QStringLiteral("Release notes"));
  if (beforeStart) beforeStart(*worker);
  worker->start();
  fJob = job;
  fDone = std::move(done);
  if (!worker->isRunning() && !worker->isFinished()) {
    // The system gave no thread (Qt has said why): the read ends on the next turn as one not
    // done in time, and the thread that never ran goes now with its copy of the text.
    worker.reset();
    fDeadline.start(0);
    return nullptr;
  }
  registry.threads.push_back(worker.release());
  bool quick = false;
  {
    std::unique_lock<std::mutex> lock(job->mutex);
    quick = job->finished.wait_for(lock, bounds.wait, [&job] { return job->done; });
  }
  if (!quick) {
    fDeadline.start(static_cast<int>(bounds.deadline.count()));
    return nullptr;
  }
  std::unique_ptr<QTextDocument> document = job->take();  // its queued call finds the job gone
  fJob.reset();
  fDone = nullptr;
  return document;
}

void VelmNotesReader::abandon() {
  if (!fJob) return;
  const std::unique_ptr<QTextDocument> late = fJob->take();  // freed here, on its thread
  fJob.reset();
  fDone = nullptr;
  fDeadline.stop();
}

void VelmNotesReader::collect(const std::shared_ptr<Job>& job) {
  if (job != fJob) return;  // a read dropped or taken at once
  std::unique_ptr<QTextDocument> document = job->take();
  fJob.reset();
  fDeadline.stop();
  Done done = std::move(fDone);
  fDone = nullptr;
  if (done) done(std::move(document));
}

namespace {

void ReadNotes(const std::shared_ptr<VelmNotesReader::Job>& job, QString markdown,
               QTextDocument::MarkdownFeatures features, int width, VelmNotesReader::MakeDocument make,
               const std::function<void()>& beforeRead, std::chrono::milliseconds layoutBound,
               Clock::time_point deadline, const std::function<void(VelmNotesReader*)>& post) {
  if (beforeRead) beforeRead();
  std::unique_ptr<QTextDocument> document;
  if (job->wanted()) {
    document.reset(make());
    document->setUndoRedoEnabled(false);
    document->setTextWidth(width);
    document->setMarkdown(markdown, features);
    markdown = QString();
    bool fits = false;
    // The processor time the layout takes, what the window's thread will spend again (the
    // wall clock would count the other work of a loaded machine). A first layout that missed
    // the bound may have spent it on loading the fonts this new thread had not: once more.
    for (int tries = 0; tries < 2 && !fits && Clock::now() <= deadline && job->wanted(); ++tries) {
      fits = true;
      const std::chrono::nanoseconds start = ThreadTime();
      QAbstractTextDocumentLayout* layout = document->documentLayout();
      for (QTextBlock block = document->begin(); block.isValid() && fits; block = block.next()) {
        layout->blockBoundingRect(block);
        fits = ThreadTime() - start <= layoutBound && job->wanted();
      }
      // Its lines hold this thread's fonts, gone with it: the viewer lays it out again.
      document->setDocumentLayout(nullptr);
    }
    if (!fits) document.reset();
  }
  std::lock_guard<std::mutex> lock(job->mutex);
  job->done = true;
  job->finished.notify_all();
  if (!job->receiver) return;  // the document is freed on this thread, its own
  if (document) {
    document->moveToThread(job->home);
    job->document = std::move(document);
  }
  post(job->receiver);
}

}  // namespace
