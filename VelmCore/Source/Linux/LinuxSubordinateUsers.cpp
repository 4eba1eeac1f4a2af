#include "LinuxSubordinateUsers.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr char kSubordinateUsersFile[] = "/etc/subuid";
// The part of the file read: lines beyond it are not looked at.
constexpr size_t kMaxFileBytes = size_t{1} << 20;

struct Range {
  unsigned long long start;
  unsigned long long end;  // past the last id
  unsigned account;
};

// What a reading saw of the file, to tell a change.
struct Stamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const Stamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

Stamp StampOf(const struct stat& info) {
  Stamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  return stamp;
}

std::mutex gLock;
std::string gPath = kSubordinateUsersFile;
Stamp gStamp;
bool gRead = false;
std::vector<Range> gRanges;  // by start

bool ParseNumber(const std::string& text, unsigned long long* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
  *value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

// The account named by a line: a number, or a name of the password database.
bool AccountNamed(const std::string& name, unsigned* account) {
  unsigned long long number = 0;
  if (ParseNumber(name, &number)) {
    if (number > 0xfffffffeULL) return false;
    *account = static_cast<unsigned>(number);
    return true;
  }
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
  *account = static_cast<unsigned>(found->pw_uid);
  return true;
}

// The ranges of the file's complete lines "<account>:<first id>:<count>" within its first
// kMaxFileBytes; an open descriptor, closed here.
std::vector<Range> ReadRanges(int descriptor) {
  std::string text;
  text.resize(kMaxFileBytes);
  size_t length = 0;
  while (length < text.size()) {
    const ssize_t n = read(descriptor, text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  close(descriptor);
  text.resize(length);
  // A line cut by the bound is left out.
  if (length == kMaxFileBytes) text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  std::vector<Range> ranges;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
    if (second == std::string::npos || line[0] == '#') continue;
    unsigned long long start = 0, count = 0;
    unsigned account = 0;
    if (!ParseNumber(line.substr(first + 1, second - first - 1), &start) ||
        !ParseNumber(line.substr(second + 1), &count) || count == 0 ||
        !AccountNamed(line.substr(0, first), &account))
      continue;
    ranges.push_back(Range{start, start + count, account});
  }
  std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  return ranges;
}

}  // namespace

unsigned LinuxAccountOfUser(unsigned user) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(gLock);
    path = gPath;
  }
  // Read again only when the file has changed: its stamp before the reading is kept, so that a
  // change made while it is read is read next time.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat info {};
  Stamp stamp;
  if (descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) stamp = StampOf(info);
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(gLock);
    changed = !gRead || !(stamp == gStamp) || path != gPath;
  }
  if (changed) {
    std::vector<Range> ranges;
    if (stamp.exists)
      ranges = ReadRanges(descriptor);
    else if (descriptor >= 0)
      close(descriptor);
    std::lock_guard<std::mutex> lock(gLock);
    if (path == gPath) {
      gRanges = std::move(ranges);
      gStamp = stamp;
      gRead = true;
    }
  } else if (descriptor >= 0) {
    close(descriptor);
  }
  std::lock_guard<std::mutex> lock(gLock);
  const auto after = std::upper_bound(gRanges.begin(), gRanges.end(), static_cast<unsigned long long>(user),
                                      [](unsigned long long id, const Range& range) { return id < range.start; });
  // The range that starts last at or before the id (ranges do not overlap in a sound file).
  if (after != gRanges.begin() && user < (after - 1)->end) return (after - 1)->account;
  return user;
}

void LinuxSubordinateUsersUseFile(const char* path) {
  std::lock_guard<std::mutex> lock(gLock);
  gPath = path != nullptr ? path : kSubordinateUsersFile;
  gRead = false;
  gRanges.clear();
}
