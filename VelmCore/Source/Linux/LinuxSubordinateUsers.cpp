#include "LinuxSubordinateUsers.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "VelmCore/VelmLog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSubordinateUsersFile[] = "/etc/subuid";
// The part of the file read: beyond it the file counts as not read whole.
constexpr size_t kMaxFileBytes = size_t{8} << 20;
// Ids past the last one.
constexpr unsigned long long kIdsEnd = 1ULL << 32;
// The file's status is looked at no more often than this.
constexpr auto kCheckPeriod = std::chrono::seconds(1);
// Answers of the password database are kept this long, at most this many.
constexpr auto kAccountAnswerLife = std::chrono::seconds(10);
constexpr size_t kMaxAccountAnswers = 16384;
// The first reading is the caller's while it asks the password database for at most this many
// names; a file naming more is read on a thread of its own.
constexpr size_t kFirstReadingNames = 256;

// What a reading saw of the file, to tell a change.
struct Stamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const Stamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           mode == other.mode && owner == other.owner && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

Stamp StampOf(const struct stat& info) {
  Stamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.mode = info.st_mode;
  stamp.owner = info.st_uid;
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  return stamp;
}

Stamp StampOfPath(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? StampOf(info) : Stamp{};
}

// Ids [start, end) and the account they count as (kLinuxNoAccount: ranges of two accounts).
struct Segment {
  unsigned long long start;
  unsigned long long end;
  long long account;
};

// One reading of the file.
struct Table {
  Stamp stamp;
  std::vector<Segment> segments;  // by start, apart
  bool whole = false;             // every line of the file was looked at
  std::string problem;            // why it was not (for the log)
  size_t notTaken = 0;            // lines not taken, and the first one's number
  size_t firstNotTaken = 0;
};

struct State {
  std::mutex lock;
  std::string path = kSubordinateUsersFile;
  unsigned long epoch = 0;  // changes with the path
  std::shared_ptr<const Table> table;
  bool reading = false;
  Clock::time_point checkedAt{};
  unsigned long generation = 0;
};

// Immortal: a reading's thread may outlive everything else.
State& Shared() {
  static State* const state = new State;
  return *state;
}

struct AccountAnswer {
  bool exists;
  Clock::time_point at;
};

struct Accounts {
  std::mutex lock;
  std::map<unsigned, AccountAnswer> answers;
};

Accounts& AccountAnswers() {
  static Accounts* const accounts = new Accounts;
  return *accounts;
}

// Whether the password database has an entry for user (an error counts as none).
bool HasAccount(unsigned user) {
  Accounts& accounts = AccountAnswers();
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard<std::mutex> locker(accounts.lock);
    const auto found = accounts.answers.find(user);
    if (found != accounts.answers.end() && now - found->second.at < kAccountAnswerLife) return found->second.exists;
  }
  passwd entry{};
  passwd* result = nullptr;
  std::vector<char> buffer(4096);
  int err = 0;
  while ((err = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &result)) == ERANGE &&
         buffer.size() < (size_t{1} << 20))
    buffer.resize(buffer.size() * 2);
  const bool exists = err == 0 && result != nullptr;
  std::lock_guard<std::mutex> locker(accounts.lock);
  if (accounts.answers.size() >= kMaxAccountAnswers) {
    for (auto it = accounts.answers.begin(); it != accounts.answers.end();)
      it = now - it->second.at >= kAccountAnswerLife ? accounts.answers.erase(it) : std::next(it);
    if (accounts.answers.size() >= kMaxAccountAnswers) accounts.answers.clear();
  }
  accounts.answers[user] = AccountAnswer{exists, now};
  return exists;
}

// A number as newuidmap reads it (C's strtoul, base 0): leading blanks, decimal, 0x
// hexadecimal or 0 octal, and nothing after it. A negative one is not taken.
bool ParseNumber(const std::string& text, unsigned long long* value) {
  const char* begin = text.c_str();
  const char* digits = begin;
  while (std::isspace(static_cast<unsigned char>(*digits))) ++digits;
  if (*digits == '-') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long number = std::strtoull(begin, &end, 0);
  if (end == begin || *end != '\0' || errno == ERANGE) return false;
  *value = number;
  return true;
}

// The account named by a line: a number, or a name of the password database (names asked
// once per reading).
bool AccountNamed(const std::string& name, unsigned* account, std::unordered_map<std::string, long long>& names) {
  unsigned long long number = 0;
  if (ParseNumber(name, &number)) {
    if (number > 0xfffffffeULL) return false;
    *account = static_cast<unsigned>(number);
    return true;
  }
  const auto known = names.find(name);
  if (known != names.end()) {
    *account = static_cast<unsigned>(known->second);
    return known->second >= 0;
  }
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  const bool exists =
      getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
  names[name] = exists ? static_cast<long long>(found->pw_uid) : -1;
  if (exists) *account = static_cast<unsigned>(found->pw_uid);
  return exists;
}

struct Range {
  unsigned long long start;
  unsigned long long end;
  unsigned account;
};

// The ids the ranges hold, each with the one account whose ranges hold it, or
// kLinuxNoAccount where ranges of two accounts do.
std::vector<Segment> SegmentsOf(const std::vector<Range>& ranges) {
  struct Edge {
    unsigned long long at;
    bool opens;
    unsigned account;
  };
  std::vector<Edge> edges;
  edges.reserve(ranges.size() * 2);
  for (const Range& range : ranges) {
    edges.push_back(Edge{range.start, true, range.account});
    edges.push_back(Edge{range.end, false, range.account});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
  std::vector<Segment> segments;
  std::map<unsigned, size_t> open;  // account: its ranges open here
  for (size_t i = 0; i < edges.size();) {
    const unsigned long long at = edges[i].at;
    for (; i < edges.size() && edges[i].at == at; ++i) {
      if (edges[i].opens) {
        ++open[edges[i].account];
      } else if (--open[edges[i].account] == 0) {
        open.erase(edges[i].account);
      }
    }
    if (open.empty() || i == edges.size()) continue;
    const long long account = open.size() == 1 ? static_cast<long long>(open.begin()->first) : kLinuxNoAccount;
    const unsigned long long end = edges[i].at;
    if (!segments.empty() && segments.back().end == at && segments.back().account == account)
      segments.back().end = end;
    else
      segments.push_back(Segment{at, end, account});
  }
  return segments;
}

// Reads the file at path as newuidmap does: lines "<account>:<first id>:<count>". Null when
// its owners' names would take more than maxNames look-ups.
std::shared_ptr<Table> Read(const std::string& path, size_t maxNames = SIZE_MAX) {
  auto table = std::make_shared<Table>();
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    const int err = errno;
    table->stamp = StampOfPath(path);
    table->problem = err == ENOENT ? "it does not exist" : std::string("it cannot be read: ") + std::strerror(err);
    return table;
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    table->stamp = StampOfPath(path);
    table->problem = "it is not a file";
    close(descriptor);
    return table;
  }
  table->stamp = StampOf(info);
  std::string text;
  text.resize(std::min<size_t>(kMaxFileBytes + 1, static_cast<size_t>(std::max<off_t>(info.st_size, 0)) + 4096));
  size_t length = 0;
  int err = 0;
  for (;;) {
    if (length == text.size()) {
      if (length > kMaxFileBytes) break;
      text.resize(std::min(kMaxFileBytes + 1, text.size() * 2));
    }
    const ssize_t n = read(descriptor, text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  close(descriptor);
  if (err != 0) {
    table->problem = std::string("it cannot be read: ") + std::strerror(err);
    return table;
  }
  table->whole = length <= kMaxFileBytes;
  if (!table->whole) {
    table->problem = "only its first 8 MiB are read";
    // The line the bound cuts is left out.
    const size_t lastEnd = text.rfind('\n', kMaxFileBytes - 1);
    length = lastEnd == std::string::npos ? 0 : lastEnd + 1;
  }
  text.resize(length);
  std::vector<Range> ranges;
  std::unordered_map<std::string, long long> names;
  size_t at = 0, number = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    // Blank lines and comments are no entries.
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
    unsigned long long start = 0, count = 0;
    unsigned account = 0;
    if (names.size() > maxNames) return nullptr;
    if (second == std::string::npos || line.find(':', second + 1) != std::string::npos || first == 0 ||
        !ParseNumber(line.substr(first + 1, second - first - 1), &start) ||
        !ParseNumber(line.substr(second + 1), &count) || !AccountNamed(line.substr(0, first), &account, names)) {
      if (table->notTaken++ == 0) table->firstNotTaken = number;
      continue;
    }
    if (count == 0 || start >= kIdsEnd) continue;
    ranges.push_back(Range{start, std::min(kIdsEnd, start + std::min(count, kIdsEnd)), account});
  }
  table->segments = SegmentsOf(ranges);
  return table;
}

void Say(const std::string& path, const Table& table) {
  if (!table.problem.empty())
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("Subordinate users: %s is not read whole (%s): user ids without an account outside the "
                            "ranges read share the bucket of users that cannot be told apart"),
                      path.c_str(), table.problem.c_str());
  if (table.notTaken > 0)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("Subordinate users: %lu lines of %s are not taken, the first on line %lu: not of the "
                            "form account:first id:count, or of an account that does not exist"),
                      static_cast<unsigned long>(table.notTaken), path.c_str(),
                      static_cast<unsigned long>(table.firstNotTaken));
}

// Makes table the one in use, when the path it was read for is still the one.
void Apply(std::shared_ptr<const Table> table, const std::string& path, unsigned long epoch) {
  State& state = Shared();
  {
    std::lock_guard<std::mutex> locker(state.lock);
    state.reading = false;
    if (epoch != state.epoch) return;
    state.table = table;
    ++state.generation;
  }
  Say(path, *table);
}

void ReadOff(std::string path, unsigned long epoch) {
  try {
    Apply(Read(path), path, epoch);
  } catch (const std::bad_alloc&) {
    // The last reading stays; the next look tries again.
    std::lock_guard<std::mutex> locker(Shared().lock);
    Shared().reading = false;
  }
}

}  // namespace

void LinuxSubordinateUsersCheck() {
  State& state = Shared();
  std::string path;
  unsigned long epoch = 0;
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard<std::mutex> locker(state.lock);
    if (state.reading || (state.checkedAt != Clock::time_point{} && now < state.checkedAt + kCheckPeriod)) return;
    state.checkedAt = now;
    path = state.path;
    epoch = state.epoch;
  }
  const Stamp stamp = StampOfPath(path);
  bool first = false;
  {
    std::lock_guard<std::mutex> locker(state.lock);
    if (state.reading || epoch != state.epoch || (state.table && state.table->stamp == stamp)) return;
    state.reading = true;
    first = !state.table;
  }
  // The first reading is the caller's (the server's, before it accepts a client), unless the
  // file names many owners.
  if (first) {
    try {
      if (std::shared_ptr<const Table> table = Read(path, kFirstReadingNames)) {
        Apply(table, path, epoch);
        return;
      }
    } catch (const std::bad_alloc&) {
    }
  }
  try {
    std::thread(&ReadOff, path, epoch).detach();
  } catch (const std::exception&) {
    // No thread: the next look tries again.
    std::lock_guard<std::mutex> locker(state.lock);
    state.reading = false;
  }
}

unsigned long LinuxSubordinateUsersGeneration() {
  std::lock_guard<std::mutex> locker(Shared().lock);
  return Shared().generation;
}

long long LinuxAccountOfUser(unsigned user) {
  LinuxSubordinateUsersCheck();
  std::shared_ptr<const Table> table;
  {
    std::lock_guard<std::mutex> locker(Shared().lock);
    table = Shared().table;
  }
  const Segment* holding = nullptr;
  if (table) {
    const auto after =
        std::upper_bound(table->segments.begin(), table->segments.end(), static_cast<unsigned long long>(user),
                         [](unsigned long long id, const Segment& segment) { return id < segment.start; });
    if (after != table->segments.begin() && user < (after - 1)->end) holding = &*(after - 1);
  }
  if (holding == nullptr && table && table->whole) return user;
  if (HasAccount(user)) return user;
  return holding != nullptr ? holding->account : kLinuxNoAccount;
}

void LinuxSubordinateUsersUseFile(const char* path) {
  State& state = Shared();
  std::string chosen = path != nullptr ? path : kSubordinateUsersFile;
  unsigned long epoch = 0;
  {
    std::lock_guard<std::mutex> locker(state.lock);
    state.path = chosen;
    epoch = ++state.epoch;
    state.table.reset();
    state.checkedAt = Clock::now();
  }
  {
    // Accounts made or removed by a test are seen at once.
    std::lock_guard<std::mutex> locker(AccountAnswers().lock);
    AccountAnswers().answers.clear();
  }
  std::shared_ptr<const Table> table = Read(chosen);
  {
    std::lock_guard<std::mutex> locker(state.lock);
    if (epoch != state.epoch) return;
    state.table = table;
    ++state.generation;
  }
  Say(chosen, *table);
}
