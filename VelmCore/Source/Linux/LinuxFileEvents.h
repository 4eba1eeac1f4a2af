#pragma once
// Change events of files and folders, over inotify: a queue, one watch per path, and a
// wake-up descriptor that ends a wait early.
#include <cstdint>
#include <vector>

namespace LinuxFileEvents {

// Notes of an event. kNoteDelete and kNoteWrite are the values the file watcher reports;
// kNoteGone says the watch no longer exists (its item was deleted or the watch removed).
constexpr uint32_t kNoteDelete = 1;
constexpr uint32_t kNoteWrite = 2;
constexpr uint32_t kNoteGone = 0x100;

struct Event {
  int watch;
  uint32_t notes;
};

// A new queue (close-on-exec, non-blocking), or -1 with errno set.
int CreateQueue();
// Watches path for writes (to a file, or to a folder's entries) and deletion. The watch
// descriptor (> 0; the same one for a path already watched), or -1 with errno set.
int AddWatch(int queue, const char* path);
void RemoveWatch(int queue, int watch);

// A wake-up descriptor, or -1 with errno set; Wake makes the current or next Wait return.
int CreateWake();
void Wake(int wake);

// Waits at most timeoutMs for events of queue or a wake-up, and appends the events that
// carry notes. 0, or errno when the wait or the read failed (EINTR included).
int Wait(int queue, int wake, int timeoutMs, std::vector<Event>* events);

// 0, or errno.
int Close(int descriptor);

}  // namespace LinuxFileEvents
