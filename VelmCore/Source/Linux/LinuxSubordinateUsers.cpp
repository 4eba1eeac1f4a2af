#include "LinuxSubordinateUsers.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
// A reading that failed for a cause that passes is tried again after this long, twice as long
// each time, at most the longest.
constexpr auto kFirstRetry = std::chrono::milliseconds(250);
constexpr auto kLongestRetry = std::chrono::seconds(4);
// A file that changed while it was read is read again at once this many times, then as above.
constexpr int kReadsWhileChanging = 3;
// A failed look-up of an id is asked again no sooner than this.
constexpr auto kFailedAnswerLife = std::chrono::seconds(1);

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
  // The reading failed for a cause that passes (why, for the log): it is not applied.
  bool passing = false;
};

struct State {
  std::mutex lock;
  std::string path = kSubordinateUsersFile;
  unsigned long epoch = 0;  // changes with the path
  std::shared_ptr<const Table> table;
  bool reading = false;
  Clock::time_point checkedAt{};
  unsigned long generation = 0;
  // After a reading that failed for a cause that passes: the file's stamp then, when it is read
  // again whatever the stamp, and the wait after the next failure.
  bool failing = false;
  Stamp failedStamp;
  Clock::time_point retryAt{};
  Clock::duration retryDelay = kFirstRetry;
};

// Immortal: a reading's thread may outlive everything else.
State& Shared() {
  static State* const state = new State;
  return *state;
}

using OpenCall = int (*)(const char*, int);
using NameCall = int (*)(const char*, passwd*, char*, size_t, passwd**);
using IdCall = int (*)(uid_t, passwd*, char*, size_t, passwd**);

int SystemOpen(const char* path, int flags) { return open(path, flags); }

// The calls tests stand in for.
std::atomic<OpenCall> gOpen{&SystemOpen};
std::atomic<NameCall> gGetByName{&getpwnam_r};
std::atomic<IdCall> gGetById{&getpwuid_r};

enum class Found { kYes, kNo, kFailed };

// Asks the password database with ask(entry, buffer, size, result): an entry, none, or a
// failure (*err says which) that is not "no such entry".
template <class Ask>
Found LookUp(Ask ask, passwd* entry, std::vector<char>& buffer, int* err) {
  passwd* result = nullptr;
  buffer.resize(4096);
  while ((*err = ask(entry, buffer.data(), buffer.size(), &result)) == ERANGE && buffer.size() < (size_t{1} << 20))
    buffer.resize(buffer.size() * 2);
  if (*err == 0 && result != nullptr) return Found::kYes;
  // How the database may say that it has no such entry.
  if (*err == 0 || *err == ENOENT || *err == ESRCH || *err == EBADF || *err == EPERM) return Found::kNo;
  return Found::kFailed;
}

struct AccountAnswer {
  bool exists;
  Clock::time_point at;
  // The last look-up failed (at then): exists is the last answer given, if any.
  bool failed = false;
  bool answered = true;
};

struct Accounts {
  std::mutex lock;
  std::map<unsigned, AccountAnswer> answers;
};

Accounts& AccountAnswers() {
  static Accounts* const accounts = new Accounts;
  return *accounts;
}

// Whether the password database has an entry for user. A look-up that fails keeps the last
// answer in force (kFailed when there is none) and is asked again a second later.
Found HasAccount(unsigned user) {
  Accounts& accounts = AccountAnswers();
  const Clock::time_point now = Clock::now();
  AccountAnswer last{false, Clock::time_point{}, false, false};
  {
    std::lock_guard<std::mutex> locker(accounts.lock);
    const auto found = accounts.answers.find(user);
    if (found != accounts.answers.end()) {
      last = found->second;
      if (now - last.at < (last.failed ? kFailedAnswerLife : kAccountAnswerLife))
        return !last.answered ? Found::kFailed : last.exists ? Found::kYes : Found::kNo;
    }
  }
  passwd entry{};
  std::vector<char> buffer;
  int err = 0;
  const IdCall ask = gGetById.load();
  const Found answer = LookUp(
      [&](passwd* e, char* b, size_t size, passwd** result) { return ask(user, e, b, size, result); }, &entry,
      buffer, &err);
  AccountAnswer kept{answer == Found::kYes, now};
  if (answer == Found::kFailed) kept = AccountAnswer{last.exists, now, true, last.answered};
  std::lock_guard<std::mutex> locker(accounts.lock);
  if (accounts.answers.size() >= kMaxAccountAnswers) {
    for (auto it = accounts.answers.begin(); it != accounts.answers.end();)
      it = now - it->second.at >= kAccountAnswerLife ? accounts.answers.erase(it) : std::next(it);
    if (accounts.answers.size() >= kMaxAccountAnswers) accounts.answers.clear();
  }
  accounts.answers[user] = kept;
  return !kept.answered ? Found::kFailed : kept.exists ? Found::kYes : Found::kNo;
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

// An owner given as a number, as newuidmap takes one: the uid's exact decimal, no sign, no
// leading zero or blank.
bool ParseOwnerNumber(const std::string& text, unsigned* account) {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
  unsigned long long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (number > 0xfffffffeULL) return false;
  *account = static_cast<unsigned>(number);
  return true;
}

// The account named by a line: a number, or a name of the password database (names asked
// once per reading): kYes, kNo (no such account), or kFailed (the look-up failed, *err says why).
Found AccountNamed(const std::string& name, unsigned* account, std::unordered_map<std::string, long long>& names,
                   int* err) {
  if (ParseOwnerNumber(name, account)) return Found::kYes;
  const auto known = names.find(name);
  if (known != names.end()) {
    *account = static_cast<unsigned>(known->second);
    return known->second >= 0 ? Found::kYes : Found::kNo;
  }
  passwd entry{};
  std::vector<char> buffer;
  const NameCall ask = gGetByName.load();
  const Found found = LookUp(
      [&](passwd* e, char* b, size_t size, passwd** result) { return ask(name.c_str(), e, b, size, result); },
      &entry, buffer, err);
  if (found == Found::kFailed) return found;
  names[name] = found == Found::kYes ? static_cast<long long>(entry.pw_uid) : -1;
  if (found == Found::kYes) *account = static_cast<unsigned>(entry.pw_uid);
  return found;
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

// Causes of a failed open or read that pass (descriptors, memory, the device): the reading is
// tried again. Any other is the file's state, said and kept until the file changes.
bool Passes(int err) {
  return err == EMFILE || err == ENFILE || err == ENOMEM || err == ENOBUFS || err == EIO || err == EAGAIN ||
         err == EINTR;
}

std::shared_ptr<Table> Passing(std::shared_ptr<Table> table, const std::string& why) {
  table->passing = true;
  table->problem = why;
  return table;
}

// One read of the open file into text (at most one byte past the bound): 0 or errno.
int ReadAll(int descriptor, off_t size, std::string& text) {
  text.resize(std::min<size_t>(kMaxFileBytes + 1, static_cast<size_t>(std::max<off_t>(size, 0)) + 4096));
  size_t length = 0;
  for (;;) {
    if (length == text.size()) {
      if (length > kMaxFileBytes) break;
      text.resize(std::min(kMaxFileBytes + 1, text.size() * 2));
    }
    const ssize_t n = read(descriptor, text.data() + length, text.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    length += static_cast<size_t>(n);
  }
  text.resize(length);
  return 0;
}

// Reads the file at path as newuidmap does: lines "<account>:<first id>:<count>". Null when
// its owners' names would take more than maxNames look-ups. A reading that failed for a cause
// that passes (see Passes, a look-up that failed, a file that changed while it was read) says
// so (passing).
std::shared_ptr<Table> Read(const std::string& path, size_t maxNames = SIZE_MAX) {
  auto table = std::make_shared<Table>();
  const int descriptor = gOpen.load()(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    const int err = errno;
    table->stamp = StampOfPath(path);
    if (Passes(err)) return Passing(table, std::string("it cannot be read now: ") + std::strerror(err));
    table->problem = err == ENOENT ? "it does not exist" : std::string("it cannot be read: ") + std::strerror(err);
    return table;
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0) {
    const int err = errno;
    close(descriptor);
    table->stamp = StampOfPath(path);
    if (Passes(err)) return Passing(table, std::string("it cannot be read now: ") + std::strerror(err));
    table->problem = std::string("it cannot be read: ") + std::strerror(err);
    return table;
  }
  if (!S_ISREG(info.st_mode)) {
    table->stamp = StampOfPath(path);
    table->problem = "it is not a file";
    close(descriptor);
    return table;
  }
  // A file rewritten in place while it is read is read again.
  std::string text;
  int err = 0;
  bool steady = false;
  for (int attempt = 0; attempt < kReadsWhileChanging && err == 0 && !steady; ++attempt) {
    if (attempt > 0 && lseek(descriptor, 0, SEEK_SET) != 0) err = errno;
    table->stamp = StampOf(info);
    if (err == 0) err = ReadAll(descriptor, info.st_size, text);
    if (err == 0 && fstat(descriptor, &info) != 0) err = errno;
    steady = err == 0 && StampOf(info) == table->stamp;
  }
  close(descriptor);
  if (err != 0 && Passes(err)) return Passing(table, std::string("it cannot be read now: ") + std::strerror(err));
  if (err != 0) {
    table->problem = std::string("it cannot be read: ") + std::strerror(err);
    return table;
  }
  if (!steady) return Passing(table, "it changed while it was read");
  size_t length = text.size();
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
    Found owner = Found::kNo;
    int lookUpError = 0;
    if (second == std::string::npos || line.find(':', second + 1) != std::string::npos || first == 0 ||
        !ParseNumber(line.substr(first + 1, second - first - 1), &start) ||
        !ParseNumber(line.substr(second + 1), &count) ||
        (owner = AccountNamed(line.substr(0, first), &account, names, &lookUpError)) != Found::kYes) {
      // A look-up that failed says nothing of the line: the reading fails.
      if (owner == Found::kFailed)
        return Passing(table, std::string("a look-up in the password database failed: ") + std::strerror(lookUpError));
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

// A reading under way (State::reading set by its starter): Apply ends it, and any other exit
// (an exception) ends it when this goes, so that a reading always follows. The starter's
// thread alone.
class Reading {
 public:
  Reading() = default;
  ~Reading() {
    if (!fOn) return;
    std::lock_guard<std::mutex> locker(Shared().lock);
    Shared().reading = false;
  }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  // Not ended yet.
  bool on() const { return fOn; }
  // Ended: by Apply (under the state's lock), or handed to a thread that holds its own.
  void end() { fOn = false; }

 private:
  bool fOn = true;
};

// Makes table the one in use, when the path it was read for is still the one. A reading that
// failed for a cause that passes leaves the last one in force and is tried again after a
// back-off (said once, when the failures begin, and once when a reading applies again).
void Apply(std::shared_ptr<const Table> table, const std::string& path, unsigned long epoch, Reading& reading) {
  State& state = Shared();
  bool sayFailure = false, sayBack = false, none = false;
  long retryMs = 0;
  {
    std::lock_guard<std::mutex> locker(state.lock);
    state.reading = false;
    reading.end();
    if (epoch != state.epoch) return;
    if (table->passing) {
      sayFailure = !state.failing;
      none = !state.table;
      state.failing = true;
      state.failedStamp = table->stamp;
      state.retryAt = Clock::now() + state.retryDelay;
      retryMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(state.retryDelay).count());
      state.retryDelay = std::min<Clock::duration>(state.retryDelay * 2, kLongestRetry);
    } else {
      sayBack = state.failing;
      state.failing = false;
      state.retryDelay = kFirstRetry;
      state.table = table;
      ++state.generation;
    }
  }
  if (sayFailure)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                      CFSTR("Subordinate users: %s could not be read (%s): %s; it is read again in %ld ms, then "
                            "at most %ld s apart, until a reading succeeds"),
                      path.c_str(), table->problem.c_str(),
                      none ? "until then user ids without an account share the bucket of users that cannot be told "
                             "apart"
                           : "the last reading stays in force",
                      retryMs,
                      static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(kLongestRetry).count()));
  if (table->passing) return;
  if (sayBack)
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("Subordinate users: %s is read again"), path.c_str());
  Say(path, *table);
}

// A reading that could not be made (no memory, no thread): failed for a cause that passes.
// One that was applied before the failure stays applied.
void Unread(const std::string& path, unsigned long epoch, const char* why, Reading& reading) noexcept {
  if (!reading.on()) return;
  try {
    auto table = std::make_shared<Table>();
    table->stamp = StampOfPath(path);
    Apply(Passing(table, why), path, epoch, reading);
  } catch (const std::bad_alloc&) {
    // The last reading stays; reading ends as it goes, and the next look tries again.
  }
}

constexpr char kNoMemory[] = "no memory was free to read it";

void ReadOff(std::string path, unsigned long epoch) {
  Reading reading;
  try {
    Apply(Read(path), path, epoch, reading);
  } catch (const std::bad_alloc&) {
    Unread(path, epoch, kNoMemory, reading);
  }
}

}  // namespace

void LinuxSubordinateUsersCheck() {
  State& state = Shared();
  std::string path;
  unsigned long epoch = 0;
  bool retry = false;
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard<std::mutex> locker(state.lock);
    if (state.reading) return;
    // A reading that failed for a cause that passes is tried again when its back-off ends.
    retry = state.failing && now >= state.retryAt;
    if (!retry && state.checkedAt != Clock::time_point{} && now < state.checkedAt + kCheckPeriod) return;
    state.checkedAt = now;
    path = state.path;
    epoch = state.epoch;
  }
  const Stamp stamp = StampOfPath(path);
  bool first = false;
  {
    std::lock_guard<std::mutex> locker(state.lock);
    if (state.reading || epoch != state.epoch) return;
    // Unchanged since the reading in force, or since the failure that awaits its back-off.
    const bool unchanged =
        state.failing ? state.failedStamp == stamp : (state.table && state.table->stamp == stamp);
    if (!retry && unchanged) return;
    state.reading = true;
    // A retry after a failure that passes (a directory service down) is never the caller's.
    first = !state.table && !state.failing;
  }
  Reading reading;
  // The first reading is the caller's (the server's, before it accepts a client), unless the
  // file names many owners.
  if (first) {
    try {
      if (std::shared_ptr<const Table> table = Read(path, kFirstReadingNames)) {
        Apply(table, path, epoch, reading);
        return;
      }
    } catch (const std::bad_alloc&) {
      Unread(path, epoch, kNoMemory, reading);
      return;
    }
  }
  try {
    std::thread(&ReadOff, path, epoch).detach();
    reading.end();  // the thread's own
  } catch (const std::exception&) {
    Unread(path, epoch, "no thread could be made to read it", reading);
  }
}

unsigned long LinuxSubordinateUsersGeneration() {
  std::lock_guard<std::mutex> locker(Shared().lock);
  return Shared().generation;
}

long long LinuxAccountOfUser(unsigned user, long long* sharer) {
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
  if (sharer != nullptr) *sharer = user;
  if (holding == nullptr && table && table->whole) return user;
  const Found found = HasAccount(user);
  if (found == Found::kYes) return user;
  // A look-up that failed tells nothing: the id cannot be told apart.
  if (found == Found::kFailed || holding == nullptr) return kLinuxNoAccount;
  // The ids of the ranges of the same accounts share one part of the bucket.
  if (holding->account == kLinuxNoAccount && sharer != nullptr)
    *sharer = static_cast<long long>(kIdsEnd + holding->start);
  return holding->account;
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
    state.failing = false;
    state.retryDelay = kFirstRetry;
    state.checkedAt = Clock::now();
    state.reading = true;
  }
  {
    // Accounts made or removed by a test are seen at once.
    std::lock_guard<std::mutex> locker(AccountAnswers().lock);
    AccountAnswers().answers.clear();
  }
  Reading reading;
  Apply(Read(chosen), chosen, epoch, reading);
}

void LinuxSubordinateUsersUseCalls(const LinuxSubordinateUsersCalls* calls) {
  gOpen = calls != nullptr && calls->open != nullptr ? calls->open : &SystemOpen;
  gGetByName = calls != nullptr && calls->getpwnam_r != nullptr ? calls->getpwnam_r : &getpwnam_r;
  gGetById = calls != nullptr && calls->getpwuid_r != nullptr ? calls->getpwuid_r : &getpwuid_r;
  std::lock_guard<std::mutex> locker(AccountAnswers().lock);
  AccountAnswers().answers.clear();
}
