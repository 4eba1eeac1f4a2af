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
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Base/TestProbe.h"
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
// A failed look-up of an id is asked again no sooner than this after its answer.
constexpr auto kFailedAnswerLife = std::chrono::seconds(1);
// Ids waiting for the look-up thread, at most; a look-up this slow is said, as failed ones
// are, at most once a period with a count.
constexpr size_t kMaxQueuedLookUps = 4096;
constexpr auto kSlowLookUp = std::chrono::seconds(1);
constexpr auto kLookUpLinePeriod = std::chrono::seconds(10);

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

// Ids [start, end), the account they count as (kLinuxNoAccount: ranges of two accounts) and
// the part of the bucket their ids take while they cannot be told apart: that of the accounts
// whose ranges overlaps join, one for all their ids.
struct Segment {
  unsigned long long start;
  unsigned long long end;
  long long account;
  long long part;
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
  bool retrying = false;  // a thread reads again when the back-off ends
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
  Clock::time_point at;  // when it was answered
  // The last look-up failed (at then): exists is the last answer given, if any.
  bool failed = false;
  bool answered = true;
};

// Look-ups that failed or were slow, said together.
struct LookUpLine {
  unsigned long failed = 0;
  unsigned long slow = 0;
  int err = 0;  // the last failure's
};

// The answers of the password database about ids, and the ids waiting for the look-up thread.
struct Accounts {
  std::mutex lock;
  std::condition_variable work;  // an id was queued
  std::map<unsigned, AccountAnswer> answers;
  std::deque<unsigned> queue;
  std::set<unsigned> queued;  // in the queue or being asked
  bool asking = false;        // the look-up thread runs
  bool refused = false;       // the last try to make it was refused (said)
  // Changes when a test names other calls or another file: answers under way are not kept.
  unsigned long epoch = 0;
  unsigned long changes = 0;  // answers the thread kept
  // Look-ups not said yet, and when the next line may be said.
  LookUpLine unsaid;
  Clock::time_point sayAt{};
};

Accounts& AccountAnswers() {
  static Accounts* const accounts = new Accounts;
  return *accounts;
}

// Who is woken when the thread keeps an answer or a reading applies. Its lock is held over the
// calls and never with another of this file's.
struct Wakes {
  std::mutex lock;
  std::vector<std::pair<LinuxSubordinateUsersWake, void*>> list;
};

Wakes& Woken() {
  static Wakes* const wakes = new Wakes;
  return *wakes;
}

void WakeAll() {
  Wakes& wakes = Woken();
  std::lock_guard<std::mutex> locker(wakes.lock);
  for (const auto& wake : wakes.list) wake.first(wake.second);
}

// Whether the answer in force for user is still kept: answers 10 s, failures 1 s from their answer.
bool Fresh(const AccountAnswer& answer, Clock::time_point now) {
  return now - answer.at < (answer.failed ? kFailedAnswerLife : kAccountAnswerLife);
}

Found FoundIn(const AccountAnswer& answer) {
  return !answer.answered ? Found::kFailed : answer.exists ? Found::kYes : Found::kNo;
}

// Asks the password database whether it has an entry for user; *err says why it failed, *took
// how long it took.
Found AskDatabase(unsigned user, int* err, Clock::duration* took) {
  const Clock::time_point start = Clock::now();
  passwd entry{};
  std::vector<char> buffer;
  const IdCall ask = gGetById.load();
  const Found answer = LookUp(
      [&](passwd* e, char* b, size_t size, passwd** result) { return ask(user, e, b, size, result); }, &entry,
      buffer, err);
  *took = Clock::now() - start;
  return answer;
}

// Under the accounts' lock: keeps answer, given at `at`; a failure keeps the last answer in
// force. What it keeps is what is in force.
Found Keep(Accounts& accounts, unsigned user, Found answer, Clock::time_point at) {
  const auto found = accounts.answers.find(user);
  AccountAnswer kept{answer == Found::kYes, at};
  if (answer == Found::kFailed)
    kept = found != accounts.answers.end() ? AccountAnswer{found->second.exists, at, true, found->second.answered}
                                           : AccountAnswer{false, at, true, false};
  if (found != accounts.answers.end()) {
    found->second = kept;
    return FoundIn(kept);
  }
  if (accounts.answers.size() >= kMaxAccountAnswers) {
    for (auto it = accounts.answers.begin(); it != accounts.answers.end();)
      it = at - it->second.at >= kAccountAnswerLife ? accounts.answers.erase(it) : std::next(it);
    if (accounts.answers.size() >= kMaxAccountAnswers) accounts.answers.clear();
  }
  accounts.answers.emplace(user, kept);
  return FoundIn(kept);
}

// Under the accounts' lock: counts a look-up that failed or was slow, and takes the counts into
// *line when their line is due (at once for the first, then at most once a period).
bool NoteLookUp(Accounts& accounts, Found answer, int err, Clock::duration took, Clock::time_point now,
                LookUpLine* line) {
  if (answer == Found::kFailed) {
    ++accounts.unsaid.failed;
    accounts.unsaid.err = err;
  }
  if (took >= kSlowLookUp) ++accounts.unsaid.slow;
  if (accounts.unsaid.failed + accounts.unsaid.slow == 0 || now < accounts.sayAt) return false;
  *line = accounts.unsaid;
  accounts.unsaid = LookUpLine{};
  accounts.sayAt = now + kLookUpLinePeriod;
  return true;
}

void SayLookUps(const LookUpLine& line) {
  VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                    CFSTR("Subordinate users: %lu look-ups of user ids in the password database failed (the last: "
                          "%s), %lu took over %ld s; an id not answered yet counts with the owners of the range "
                          "that holds it"),
                    line.failed, line.failed > 0 ? std::strerror(line.err) : "none", line.slow,
                    static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(kSlowLookUp).count()));
}

// The look-up thread: asks for the queued ids one at a time, keeps the answers and wakes the
// servers; ends once the queue is empty and the counts are said.
void AskOff() {
  Accounts& accounts = AccountAnswers();
  std::unique_lock<std::mutex> locker(accounts.lock);
  for (;;) {
    LookUpLine line;
    bool say = false;
    if (accounts.queue.empty()) {
      if (accounts.unsaid.failed + accounts.unsaid.slow == 0) break;
      // The counts left are said when due, unless an id comes first.
      if (accounts.work.wait_until(locker, accounts.sayAt) == std::cv_status::timeout && accounts.queue.empty()) {
        line = accounts.unsaid;
        accounts.unsaid = LookUpLine{};
        accounts.sayAt = Clock::now() + kLookUpLinePeriod;
        locker.unlock();
        SayLookUps(line);
        locker.lock();
      }
      continue;
    }
    const unsigned user = accounts.queue.front();
    accounts.queue.pop_front();
    const unsigned long epoch = accounts.epoch;
    locker.unlock();
    int err = 0;
    Clock::duration took{};
    Found answer = Found::kFailed;
    bool asked = true;
    try {
      answer = AskDatabase(user, &err, &took);
    } catch (const std::bad_alloc&) {
      // No verdict: asked again at the id's next client.
      asked = false;
    }
    const Clock::time_point now = Clock::now();
    locker.lock();
    accounts.queued.erase(user);
    if (asked) {
      try {
        if (epoch == accounts.epoch) {
          Keep(accounts, user, answer, now);
          ++accounts.changes;
        }
      } catch (const std::bad_alloc&) {
        // Not kept: asked again at the id's next client.
      }
      say = NoteLookUp(accounts, answer, err, took, now, &line);
    }
    locker.unlock();
    if (say) SayLookUps(line);
    WakeAll();
    locker.lock();
  }
  accounts.asking = false;
}

// What the password database says of user now, never waiting on it: the answer in force (a
// failure keeps the last one), kFailed while there is none. An id without a kept answer, or
// whose answer has expired, is queued for the look-up thread (*pending: it was never answered).
Found AccountNow(unsigned user, bool* pending) {
  Accounts& accounts = AccountAnswers();
  const Clock::time_point now = Clock::now();
  Found answer = Found::kFailed;
  bool start = false;
  {
    std::lock_guard<std::mutex> locker(accounts.lock);
    const auto found = accounts.answers.find(user);
    if (found != accounts.answers.end()) {
      answer = FoundIn(found->second);
      if (Fresh(found->second, now)) return answer;
    } else {
      *pending = true;
    }
    if (accounts.queued.count(user) == 0 && accounts.queue.size() < kMaxQueuedLookUps) {
      accounts.queue.push_back(user);
      accounts.queued.insert(user);
      accounts.work.notify_one();
    }
    // A thread that could not be made is made at a later call.
    start = !accounts.asking && !accounts.queue.empty();
    accounts.asking = accounts.asking || start;
  }
  if (start) {
    // A refused thread is ours, no verdict on the id: it stays queued, and the next call tries
    // again. Said once for each run of refusals.
    int refused = 0;
    try {
      TestProbe::At(TestProbe::Step::kLookUpStart, nullptr);
      std::thread(&AskOff).detach();
    } catch (const std::system_error& error) {
      refused = error.code().value() != 0 ? error.code().value() : EAGAIN;
    } catch (const std::exception&) {
      refused = ENOMEM;
    }
    bool say = false;
    {
      std::lock_guard<std::mutex> locker(accounts.lock);
      if (refused != 0) accounts.asking = false;
      say = accounts.refused != (refused != 0);
      accounts.refused = refused != 0;
    }
    if (say && refused != 0)
      VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                        CFSTR("Subordinate users: no thread could be made to look up user ids in the password "
                              "database (%s): until one can be, an id not answered yet counts with the owners of "
                              "the range that holds it"),
                        std::strerror(refused));
    else if (say)
      VelmLogWithParams(kVelmLogLevelError, nullptr, 0,
                        CFSTR("Subordinate users: a thread to look up user ids in the password database was made "
                              "again"));
  }
  return answer;
}

// Whether the password database has an entry for user, asked on the caller's thread when no
// answer is kept (the tests' and tools' look). A look-up that fails keeps the last answer in
// force (kFailed when there is none) and is asked again a second after its answer.
Found HasAccount(unsigned user) {
  Accounts& accounts = AccountAnswers();
  {
    std::lock_guard<std::mutex> locker(accounts.lock);
    const auto found = accounts.answers.find(user);
    if (found != accounts.answers.end() && Fresh(found->second, Clock::now())) return FoundIn(found->second);
  }
  int err = 0;
  Clock::duration took{};
  const Found answer = AskDatabase(user, &err, &took);
  const Clock::time_point now = Clock::now();
  LookUpLine line;
  bool say = false;
  Found kept = answer;
  {
    std::lock_guard<std::mutex> locker(accounts.lock);
    kept = Keep(accounts, user, answer, now);
    say = NoteLookUp(accounts, answer, err, took, now, &line);
  }
  if (say) SayLookUps(line);
  return kept;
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
// kLinuxNoAccount where ranges of two accounts do, and the part of the bucket they share: the
// accounts that ranges overlapping each other join (through any chain of overlaps) have one,
// named past the ids (kIdsEnd and the least such account).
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
  // The accounts joined by overlaps (an account to one it joined; roots are not held): each
  // root is the least account of its set.
  std::map<unsigned, unsigned> joined;
  const auto root = [&joined](unsigned account) {
    unsigned at = account;
    for (auto found = joined.find(at); found != joined.end(); found = joined.find(at)) at = found->second;
    // The path is shortened behind: the next look is short.
    for (auto found = joined.find(account); found != joined.end() && found->second != at;) {
      const unsigned next = found->second;
      found->second = at;
      found = joined.find(next);
    }
    return at;
  };
  const auto join = [&](unsigned a, unsigned b) {
    const unsigned ra = root(a), rb = root(b);
    if (ra != rb) joined[std::max(ra, rb)] = std::min(ra, rb);
  };
  struct Open {
    unsigned long long start, end;
    long long account;
    unsigned some;  // one of the accounts whose ranges hold it
  };
  std::vector<Open> opened;
  std::map<unsigned, size_t> open;  // account: its ranges open here
  for (size_t i = 0; i < edges.size();) {
    const unsigned long long at = edges[i].at;
    for (; i < edges.size() && edges[i].at == at; ++i) {
      if (edges[i].opens) {
        // Accounts open at once are one set: each joins one that is open when it opens.
        if (!open.empty()) join(edges[i].account, open.begin()->first);
        ++open[edges[i].account];
      } else if (--open[edges[i].account] == 0) {
        open.erase(edges[i].account);
      }
    }
    if (open.empty() || i == edges.size()) continue;
    const long long account = open.size() == 1 ? static_cast<long long>(open.begin()->first) : kLinuxNoAccount;
    opened.push_back(Open{at, edges[i].at, account, open.begin()->first});
  }
  std::vector<Segment> segments;
  segments.reserve(opened.size());
  for (const Open& o : opened) {
    const long long part = static_cast<long long>(kIdsEnd + root(o.some));
    if (!segments.empty() && segments.back().end == o.start && segments.back().account == o.account &&
        segments.back().part == part)
      segments.back().end = o.end;
    else
      segments.push_back(Segment{o.start, o.end, o.account, part});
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
void RetryOff(std::string path, unsigned long epoch);

void Apply(std::shared_ptr<const Table> table, const std::string& path, unsigned long epoch, Reading& reading) {
  State& state = Shared();
  bool sayFailure = false, sayBack = false, none = false, retry = false;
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
      // Tried again by a thread of its own when the back-off ends, whoever looks meanwhile.
      retry = !state.retrying;
      state.retrying = true;
    } else {
      sayBack = state.failing;
      state.failing = false;
      state.retryDelay = kFirstRetry;
      state.table = table;
      ++state.generation;
    }
  }
  if (retry) {
    try {
      std::thread(&RetryOff, path, epoch).detach();
    } catch (const std::exception&) {
      // The next look after the back-off tries again.
      std::lock_guard<std::mutex> locker(state.lock);
      if (epoch == state.epoch) state.retrying = false;
    }
  }
  if (!table->passing) WakeAll();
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

// After a reading that failed for a cause that passes: reads again when each back-off ends,
// until a reading applies or the path changes (a reading under way meanwhile sets the next).
void RetryOff(std::string path, unsigned long epoch) {
  State& state = Shared();
  for (;;) {
    Clock::time_point at;
    {
      std::lock_guard<std::mutex> locker(state.lock);
      if (epoch != state.epoch || !state.failing) {
        if (epoch == state.epoch) state.retrying = false;
        return;
      }
      const Clock::time_point now = Clock::now();
      at = state.reading ? now + kFirstRetry : state.retryAt;
      if (!state.reading && now >= at) {
        state.reading = true;
        state.checkedAt = now;
      }
    }
    if (Clock::now() < at) {
      std::this_thread::sleep_until(at);
      continue;
    }
    ReadOff(path, epoch);
  }
}

// Accounts made or removed by a test, and the calls it names, are seen at once: the answers
// kept, and those under way, are dropped.
void DropAnswers() {
  std::lock_guard<std::mutex> locker(AccountAnswers().lock);
  AccountAnswers().answers.clear();
  ++AccountAnswers().epoch;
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
    retry = state.failing && !state.retrying && now >= state.retryAt;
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

long long LinuxAccountOfUser(unsigned user, long long* sharer, bool* pending) {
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
  if (pending != nullptr) *pending = false;
  if (holding == nullptr && table && table->whole) return user;
  const Found found = pending != nullptr ? AccountNow(user, pending) : HasAccount(user);
  if (found == Found::kYes) return user;
  if (holding == nullptr) return kLinuxNoAccount;
  // The ids of the ranges of the accounts that overlaps join share one part of the bucket; so
  // does an id of theirs not answered yet (it may be a real account).
  if (sharer != nullptr && (found == Found::kFailed || holding->account == kLinuxNoAccount)) *sharer = holding->part;
  return found == Found::kFailed ? kLinuxNoAccount : holding->account;
}

unsigned long LinuxAccountAnswersGeneration() {
  std::lock_guard<std::mutex> locker(AccountAnswers().lock);
  return AccountAnswers().changes;
}

bool LinuxAccountLookUpsRunning() {
  std::lock_guard<std::mutex> locker(AccountAnswers().lock);
  return AccountAnswers().asking;
}

bool LinuxSubordinateUsersWakeOnChange(LinuxSubordinateUsersWake wake, void* context) {
  try {
    std::lock_guard<std::mutex> locker(Woken().lock);
    Woken().list.emplace_back(wake, context);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void LinuxSubordinateUsersStopWaking(void* context) {
  std::lock_guard<std::mutex> locker(Woken().lock);
  auto& list = Woken().list;
  list.erase(std::remove_if(list.begin(), list.end(), [context](const auto& wake) { return wake.second == context; }),
             list.end());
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
    state.retrying = false;
    state.retryDelay = kFirstRetry;
    state.checkedAt = Clock::now();
    state.reading = true;
  }
  DropAnswers();
  Reading reading;
  Apply(Read(chosen), chosen, epoch, reading);
}

void LinuxSubordinateUsersUseCalls(const LinuxSubordinateUsersCalls* calls) {
  gOpen = calls != nullptr && calls->open != nullptr ? calls->open : &SystemOpen;
  gGetByName = calls != nullptr && calls->getpwnam_r != nullptr ? calls->getpwnam_r : &getpwnam_r;
  gGetById = calls != nullptr && calls->getpwuid_r != nullptr ? calls->getpwuid_r : &getpwuid_r;
  DropAnswers();
}
