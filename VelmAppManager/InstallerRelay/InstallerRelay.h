#pragma once
// What the installer relay (VelmInstallerRelay, a program of its own in the application's
// bundle) shares with the application that starts it, and the way it keeps an installer's
// error file within its bound. Plain C++ and system calls: the program links nothing else.
//
// The relay is started as "VelmInstallerRelay <status> <program> [arguments...]" by the
// installer's held child, in that child's process (the same pid, session and group), with
// the error file on 1 (open to append), /dev/null on 0 and 2, and SIGTERM, SIGHUP, SIGINT
// and SIGPIPE ignored; <status> is the decimal number of the start's status pipe, the one
// descriptor above 2 it is given. A start that fails writes a StartFailure there.
#include <errno.h>
#include <unistd.h>

#include <cstddef>

namespace VelmInstallerRelay {

// The error file's bound, and what an emptied file is given: the output's last bytes.
constexpr long long kFileBytes = 64 * 1024;
constexpr size_t kKeptBytes = 32 * 1024;

// Written whole on the status pipe by a start that failed (no bytes at all: the program runs).
struct StartFailure {
  int error;  // the errno
  int relay;  // 1 when the relay itself could not run or could not start the program, else 0
};

// Writes all of data to fd (async-signal-safe); false on an error (a full disk: the output
// is then dropped).
inline bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return true;
}

// The output's last kKeptBytes, oldest first from start.
struct Ring {
  char bytes[kKeptBytes];
  size_t start = 0;
  size_t count = 0;

  void add(const char* data, size_t size) {
    if (size >= kKeptBytes) {  // only its last bytes stay
      data += size - kKeptBytes;
      size = kKeptBytes;
    }
    for (size_t i = 0; i < size; ++i) {
      bytes[(start + count) % kKeptBytes] = data[i];
      if (count < kKeptBytes) {
        ++count;
      } else {
        start = (start + 1) % kKeptBytes;
      }
    }
  }
  void writeTo(int fd) const {
    const size_t first = count < kKeptBytes - start ? count : kKeptBytes - start;
    if (WriteAll(fd, bytes + start, first)) WriteAll(fd, bytes, count - first);
  }
};

// Adds data, the output's next bytes, to the error file open to append on fd, within
// kFileBytes: when the file would pass it, it is emptied and given the output's last
// kKeptBytes (the last line with them). Its length is looked at each time: a reader may have
// emptied it meanwhile.
inline void Keep(int fd, Ring& ring, const char* data, size_t size) {
  const off_t length = ::lseek(fd, 0, SEEK_END);
  ring.add(data, size);
  if (length >= 0 && static_cast<long long>(length) + static_cast<long long>(size) <= kFileBytes) {
    WriteAll(fd, data, size);
  } else if (::ftruncate(fd, 0) == 0) {
    ring.writeTo(fd);
  }
}

}  // namespace VelmInstallerRelay
