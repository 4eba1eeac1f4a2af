/*
 * Wraps inotify and eventfd. CreateQueue and AddWatch register paths; Wait polls the queue and an
 * optional wake descriptor, empties the wake counter, then reads every pending inotify record and
 * turns its mask into notes tied to the watch descriptor. Wake, called from another thread, ends a
 * Wait early.
 */
#include "LinuxFileEvents.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace LinuxFileEvents {

namespace {

// Writes of a file, and entries created, deleted or moved in or out of a folder.
constexpr uint32_t kWriteMask = IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// One record can carry several notes. A mask with none of these bits gives 0, and Wait drops such
// a record.
uint32_t NotesOf(uint32_t mask) {
  uint32_t notes = 0;
  if (mask & IN_DELETE_SELF) notes |= kNoteDelete;
  if (mask & kWriteMask) notes |= kNoteWrite;
  if (mask & IN_IGNORED) notes |= kNoteGone;
  return notes;
}

}  // namespace

int CreateQueue() { return inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }

int AddWatch(int queue, const char* path) { return inotify_add_watch(queue, path, kWriteMask | IN_DELETE_SELF); }

void RemoveWatch(int queue, int watch) { inotify_rm_watch(queue, watch); }

int CreateWake() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void Wake(int wake) {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
}

int Wait(int queue, int wake, int timeoutMs, std::vector<Event>* events) {
  pollfd fds[2] = {{queue, POLLIN, 0}, {wake, POLLIN, 0}};
  // With wake below 0, only the queue is polled.
  const int ready = poll(fds, wake >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0) return errno;
  if (ready == 0) return 0;
  // Reading the eventfd resets its counter, so the next Wait does not return at once. Several Wake
  // calls made before this read count as one.
  if (wake >= 0 && (fds[1].revents & POLLIN)) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = read(wake, &count, sizeof count);
  }
  if (fds[0].revents & (POLLERR | POLLNVAL)) return EBADF;
  if (!(fds[0].revents & POLLIN)) return 0;
  // Room for 16 records, each with a name of up to 256 bytes.
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
  // The queue is non-blocking, so reading goes on until EAGAIN; that is how a drained queue ends
  // with 0.
  for (;;) {
    const ssize_t length = read(queue, buffer, sizeof buffer);
    if (length < 0) return errno == EAGAIN ? 0 : errno;
    for (ssize_t offset = 0; offset < length;) {
      inotify_event header;
      // The header is copied out so that no alignment is assumed for later records.
      std::memcpy(&header, buffer + offset, sizeof header);
      if (const uint32_t notes = NotesOf(header.mask)) events->push_back(Event{header.wd, notes});
      // The next record starts after the header plus len name bytes, padding included.
      offset += static_cast<ssize_t>(sizeof header + header.len);
    }
  }
}

int Close(int descriptor) { return close(descriptor) == 0 ? 0 : errno; }

}  // namespace LinuxFileEvents
