#pragma once
// Faults the readings of the subordinate ranges meet, for the tests: the calls that open the
// file and ask the password database fail with the error number set (0: the system's call).
#include <fcntl.h>
#include <pwd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "LinuxSubordinateUsers.h"

namespace SubordinateUsersFaults {

// Faults the readings meet while set (0: the system's call), and the calls made. A name
// look-up may also throw std::bad_alloc, standing for an allocation failure in the reading.
inline std::atomic<int> gOpenFault{0}, gNameFault{0}, gIdFault{0};
inline std::atomic<bool> gNameThrows{false};
inline std::atomic<int> gOpenCalls{0}, gNameCalls{0}, gIdCalls{0};
// An id's look-up answers (or fails) this long after it is asked, as a slow directory service
// (at once from when it is cleared).
inline std::atomic<int> gIdDelayMs{0};
inline std::mutex gDelayLock;
inline std::condition_variable gDelayEnded;

inline int FaultyOpen(const char* path, int flags) {
  ++gOpenCalls;
  if (const int err = gOpenFault.load()) {
    errno = err;
    return -1;
  }
  return ::open(path, flags);
}

inline int FaultyGetByName(const char* name, passwd* entry, char* buffer, size_t size, passwd** result) {
  ++gNameCalls;
  if (gNameThrows.load()) throw std::bad_alloc();
  if (const int err = gNameFault.load()) {
    *result = nullptr;
    return err;
  }
  return ::getpwnam_r(name, entry, buffer, size, result);
}

inline int FaultyGetById(uid_t user, passwd* entry, char* buffer, size_t size, passwd** result) {
  ++gIdCalls;
  if (const int ms = gIdDelayMs.load()) {
    // Asleep (a fork finds no lock held), and cut short once the faults end.
    std::unique_lock<std::mutex> locker(gDelayLock);
    gDelayEnded.wait_for(locker, std::chrono::milliseconds(ms), [] { return gIdDelayMs.load() == 0; });
  }
  if (const int err = gIdFault.load()) {
    *result = nullptr;
    return err;
  }
  return ::getpwuid_r(user, entry, buffer, size, result);
}

// A fault of a table of cases: what it stands for, its switch, its error and the calls made.
struct Fault {
  const char* name;
  std::atomic<int>* fault;
  int err;
  std::atomic<int>* calls;
};
inline const Fault kNoDescriptor{"no descriptor", &gOpenFault, EMFILE, &gOpenCalls};
inline const Fault kNoMemory{"no memory", &gOpenFault, ENOMEM, &gOpenCalls};
inline const Fault kDatabaseFailing{"the password database failing", &gNameFault, EIO, &gNameCalls};

// The faulty calls are the readings' while it lives.
struct Faults {
  Faults() {
    const LinuxSubordinateUsersCalls calls{&FaultyOpen, &FaultyGetByName, &FaultyGetById};
    LinuxSubordinateUsersUseCalls(&calls);
  }
  ~Faults() {
    {
      std::lock_guard<std::mutex> locker(gDelayLock);
      gOpenFault = gNameFault = gIdFault = gIdDelayMs = 0;
    }
    gDelayEnded.notify_all();
    gNameThrows = false;
    LinuxSubordinateUsersUseCalls(nullptr);
  }
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;
};

}  // namespace SubordinateUsersFaults
