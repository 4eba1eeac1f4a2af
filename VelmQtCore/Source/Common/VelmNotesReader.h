#pragma once
// Release notes read as Markdown off the window's thread. Qt's reader cannot be stopped and
// its time grows faster than the text in ways no count of the text foresees, so a thread of
// the reader's own builds the document and lays it out at the viewer's width a block at a
// time, timing the layout in processor time; the window's thread takes the document only
// when it was read within the deadline and laid out within the layout's bound (the viewer
// spends a few times that again showing it). Else the caller keeps what it shows meanwhile
// (the plain text).
//
// read() waits briefly for a quick read (ordinary notes arrive in the same turn); past that
// the document comes later through the callback, or null when it did not make its bounds (on
// the next turn when the read's thread could not start).
// A read replaced, abandoned or outlived by its reader is dropped: its thread owns the text
// (a copy) and the document it builds, and frees them when it ends; it hands the document
// over only while the reader, under the job's lock, still wants it.
//
// Threads: read(), abandon(), waitForAll() and the callback on the window's thread; each
// read on a QThread of its own, never a shared pool's, freed on the window's thread once it
// has ended (one left running at exit is left to end). Locks: a job's (its result and
// whether it is still wanted) and the settings' lock, never both at once.
#include <QObject>
#include <QThread>
#include <QString>
#include <QTextDocument>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmNotesReader : public QObject {
  Q_OBJECT

 public:
  struct Bounds {
    std::chrono::milliseconds wait{10};        // the window's thread waits for a quick read
    std::chrono::milliseconds deadline{1500};  // a read not done by then is dropped
    std::chrono::milliseconds layout{5};       // a document laid out in more processor time is dropped
  };
  // Makes the empty document the notes are read into; called on the read's thread.
  using MakeDocument = QTextDocument* (*)();
  // The document read (the callee's), or null when the read missed its bounds.
  using Done = std::function<void(std::unique_ptr<QTextDocument>)>;

  explicit VelmNotesReader(QObject* parent = nullptr);
  ~VelmNotesReader() override;  // drops the read in progress

  // Starts reading the notes, dropping a read in progress. Returns the document when it was
  // read within the wait (done is not called then); else null, and done follows once.
  std::unique_ptr<QTextDocument> read(const QString& markdown, QTextDocument::MarkdownFeatures features, int width,
                                      MakeDocument make, Done done);
  // Drops the read in progress, if any: its done is not called.
  void abandon();
  // A read is in progress.
  bool reading() const { return fJob != nullptr; }

  static Bounds bounds();
  static void setBounds(const Bounds& bounds);
  // Runs on each read's thread before it reads (tests hold a read with it); empty: none.
  static void setBeforeRead(std::function<void()> hook);
  // Runs on the window's thread with each read's thread before it starts (tests make the
  // start fail with it); empty: none.
  static void setBeforeStart(std::function<void(QThread&)> hook);
  // Waits at most bound for every read's thread to end; false when some still run (they
  // hold nothing of their callers'). Window's thread.
  static bool waitForAll(std::chrono::milliseconds bound);

  struct Job;  // what a read's thread shares with its reader (VelmNotesReader.cpp)

 private:
  void collect(const std::shared_ptr<Job>& job);

  std::shared_ptr<Job> fJob;
  Done fDone;
  QTimer fDeadline;
};
