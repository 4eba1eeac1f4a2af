/*
 * Keeps the service registry as one file per registration in a per-user folder. Folder picks and
 * checks that folder. Add writes a record under a folder-wide lock and keeps an exclusive flock on
 * the file for as long as the registration lives. List reads every record file and treats a file
 * whose lock nobody holds as left behind by an ended process, deleting it. Encode and Decode turn
 * a record into "key=value" lines, percent-escaping text fields so each value stays on one line.
 * The naming helpers compare names ignoring ASCII case and bring types and domains into their
 * trailing-dot forms.
 */
#include "DNSServiceRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Only files with this suffix are records. Temporary files start with a dot and are skipped.
constexpr const char* kRecordSuffix = ".svc";
// Largest record file read; ReadAll fails beyond it.
constexpr size_t kMaxRecordBytes = 64 * 1024;
// Highest suffix tried; "name (1000)" is the last candidate.
constexpr int kMaxRenames = 1000;

// Owns one descriptor and closes it on scope exit unless release hands ownership to the caller.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fFd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fFd >= 0) ::close(fFd);
  }
  int get() const { return fFd; }
  int release() {
    const int fd = fFd;
    fFd = -1;
    return fd;
  }

 private:
  int fFd;
};

// Repeats flock when a signal interrupts it, so a blocking lock wait only ends with the lock taken
// or a real error.
int LockWait(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Loops over partial writes; a zero-byte write counts as failure so the loop cannot spin.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, std::string* out) {
  out->clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buffer, static_cast<size_t>(n));
    // The limit is checked after appending, so a file just over 64 KiB is rejected instead of
    // truncated.
    if (out->size() > kMaxRecordBytes) return false;
  }
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Control bytes, '%' and DEL become "%XX" with uppercase hex, so a newline in a TXT record becomes
// "%0A". That keeps every field on its own line for Decode.
std::string Escape(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // A '%' needs two following characters: "%4" at the end fails, while "%41" decodes to "A".
    if (i + 2 >= text.size()) return false;
    const int hi = HexValue(text[i + 1]);
    const int lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>((hi << 4) | lo);
    i += 2;
  }
  return true;
}

bool ParseUnsigned(const std::string& text, unsigned long maximum, unsigned long* out) {
  // At most 10 digits are accepted, then the value is bounded by maximum: 0xFFFF for ports,
  // 0xFFFFFFFF for interface indexes. Signs, spaces and empty text fail.
  if (text.empty() || text.size() > 10) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > maximum) return false;
  *out = value;
  return true;
}

// Opens a record file and tells whether its registering process still holds it.
// Returns false when the file is gone or stale (a stale file is deleted).
bool ReadLiveRecord(const std::string& path, DNSServiceRecord* out) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return false;
  // The owner holds an exclusive lock for the registration's lifetime. If a shared lock succeeds,
  // no owner is left, so the file is deleted as stale.
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) {
    ::unlink(path.c_str());
    return false;
  }
  // Any failure other than "lock held" is treated as an unreadable file and skipped, not deleted.
  if (errno != EWOULDBLOCK) return false;
  std::string text;
  if (!ReadAll(fd.get(), &text) || !DNSServiceRegistry::Decode(text, out)) return false;
  out->file = path;
  return true;
}

// A name is taken only by a live record of the same type and domain, compared ignoring ASCII case.
bool NameTaken(const std::vector<DNSServiceRecord>& live, const DNSServiceRecord& record, const std::string& name) {
  for (const DNSServiceRecord& other : live) {
    if (DNSServiceRegistry::SameName(other.name, name) && DNSServiceRegistry::SameName(other.type, record.type) &&
        DNSServiceRegistry::SameName(other.domain, record.domain)) {
      return true;
    }
  }
  return false;
}

// $XDG_CACHE_HOME, else $HOME/.cache; empty when neither is set.
std::string CacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // Relative paths in either variable are ignored.
  if (cache != nullptr && cache[0] == '/') return cache;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache";
  return std::string();
}

// A refused registry folder goes to the system log, once per reason.
void LogRefusal(const std::string& reason) {
  static std::mutex mutex;
  static std::string last;
  std::lock_guard<std::mutex> lock(mutex);
  // Only the most recent reason is remembered, so a reason is logged again after a different one
  // came in between.
  if (reason == last) return;
  last = reason;
  ::syslog(LOG_USER | LOG_WARNING, "DNS-SD registry folder refused: %s", reason.c_str());
}

}  // namespace

DNSServiceErrorType DNSServiceRegistry::Folder(std::string* out, std::string* why) {
  std::string folder;
  std::string reason;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // XDG_RUNTIME_DIR is used only when it holds an absolute path.
  if (runtime != nullptr && runtime[0] == '/') {
    folder = std::string(runtime) + "/velm-dnssd";
  } else {
    // The user's own cache folder, which no other user can have made first.
    const std::string cache = CacheFolder();
    if (cache.empty()) {
      reason = "no cache folder (neither XDG_CACHE_HOME nor HOME is set)";
    } else {
      // The cache folder itself is made with 0700 when missing. An existing one is accepted as it
      // is.
      if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) reason = cache + ": " + std::strerror(errno);
      folder = cache + "/velm-dnssd";
    }
  }
  if (reason.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    reason = folder + ": " + std::strerror(errno);
  if (reason.empty()) {
    struct stat info {};
    // lstat is used so a symbolic link in place of the folder fails the S_ISDIR check and is
    // refused.
    if (::lstat(folder.c_str(), &info) != 0)
      reason = folder + ": " + std::strerror(errno);
    else if (!S_ISDIR(info.st_mode))
      reason = folder + " is not a folder";
    else if (info.st_uid != ::geteuid())
      reason = folder + " belongs to another user";
    else if ((info.st_mode & 077) != 0)
      reason = folder + " is open to other users";
  }
  // The reason is empty on success, so callers that ask for it can tell the outcomes apart.
  if (why != nullptr) *why = reason;
  if (!reason.empty()) {
    LogRefusal(reason);
    return kDNSServiceErr_ServiceNotRunning;
  }
  *out = folder;
  return kDNSServiceErr_NoError;
}

DNSServiceErrorType DNSServiceRegistry::List(std::vector<DNSServiceRecord>* out) {
  out->clear();
  std::string folder;
  if (DNSServiceErrorType err = Folder(&folder)) return err;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return kDNSServiceErr_ServiceNotRunning;
  // Hidden entries, including ".lock" and ".tmp-" files, and names without the record suffix are
  // skipped. ReadLiveRecord may delete stale files during the listing.
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !EndsWith(name, kRecordSuffix)) continue;
    DNSServiceRecord record;
    if (ReadLiveRecord(folder + "/" + name, &record)) out->push_back(std::move(record));
  }
  ::closedir(dir);
  return kDNSServiceErr_NoError;
}

DNSServiceErrorType DNSServiceRegistry::Add(DNSServiceRecord& record, int* lockDescriptor) {
  // Together with the process id, the counter keeps file names from different operations of one
  // process apart.
  static std::atomic<unsigned> counter{0};
  *lockDescriptor = -1;
  std::string folder;
  if (DNSServiceErrorType err = Folder(&folder)) return err;

  // The exclusive lock on ".lock" serializes choosing a name and publishing the file across
  // processes. It is released when folderLock closes on return.
  Descriptor folderLock(::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (folderLock.get() < 0 || LockWait(folderLock.get(), LOCK_EX) != 0) return kDNSServiceErr_ServiceNotRunning;

  std::vector<DNSServiceRecord> live;
  if (DNSServiceErrorType err = List(&live)) return err;
  std::string chosen = record.name;
  // "Printer" taken tries "Printer (2)", then "Printer (3)", and so on. When "Printer (1000)" is
  // also taken, NameConflict is returned.
  for (int n = 2; NameTaken(live, record, chosen); ++n) {
    if (n > kMaxRenames) return kDNSServiceErr_NameConflict;
    chosen = record.name + " (" + std::to_string(n) + ")";
  }
  record.name = chosen;

  const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-";
  // The record is written under a hidden temporary name and published by rename. Readers and
  // watchers therefore only ever see complete, already locked files.
  std::string temp = folder + "/.tmp-" + stem + "XXXXXX";
  Descriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return kDNSServiceErr_ServiceNotRunning;
  // The six characters mkostemp filled in are reused so the final name is unique too, for example
  // "123-4-aB3xYz.svc".
  const std::string unique = temp.substr(temp.size() - 6);
  const std::string path = folder + "/" + stem + unique + kRecordSuffix;
  // The exclusive lock is taken before the rename, so ReadLiveRecord never finds the new file
  // unlocked and never deletes it as stale.
  if (::fchmod(fd.get(), 0600) != 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
      !WriteAll(fd.get(), Encode(record)) || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return kDNSServiceErr_Unknown;
  }
  record.file = path;
  *lockDescriptor = fd.release();
  return kDNSServiceErr_NoError;
}

void DNSServiceRegistry::Remove(const DNSServiceRecord& record, int lockDescriptor) {
  // The file is unlinked before the lock is released, so no reader sees it unlocked and deletes it
  // a second time.
  if (!record.file.empty()) ::unlink(record.file.c_str());
  if (lockDescriptor >= 0) ::close(lockDescriptor);
}

// "_http._TCP" and "_http._tcp." both become "_http._tcp.". The service part must be 2 to 16
// characters starting with '_' and keeps its case, and there must be exactly one dot.
bool DNSServiceRegistry::NormalizeType(const char* regtype, std::string* out) {
  if (regtype == nullptr) return false;
  std::string text = regtype;
  if (!text.empty() && text.back() == '.') text.pop_back();
  const size_t dot = text.find('.');
  if (dot == std::string::npos || text.find('.', dot + 1) != std::string::npos) return false;
  const std::string service = text.substr(0, dot);
  std::string protocol = text.substr(dot + 1);
  for (char& c : protocol) c = Lower(c);
  if (service.size() < 2 || service.size() > 16 || service[0] != '_') return false;
  if (protocol != "_tcp" && protocol != "_udp") return false;
  *out = service + "." + protocol + ".";
  return true;
}

std::string DNSServiceRegistry::NormalizeDomain(const char* domain) {
  // Null or empty becomes "local."; otherwise at most a trailing dot is added, so "local" and
  // "local." compare equal.
  if (domain == nullptr || domain[0] == '\0') return "local.";
  std::string text = domain;
  if (text.back() != '.') text += '.';
  return text;
}

// Names of different lengths never match; otherwise bytes are compared after folding ASCII letters
// to lowercase.
bool DNSServiceRegistry::SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string DNSServiceRegistry::HostName() {
  char buffer[256] = {};
  // One byte is kept back so the buffer stays NUL-terminated even when the host name is truncated.
  if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return "localhost";
  std::string name = buffer;
  const size_t dot = name.find('.');
  // Only the first label is kept, so "box.example.org" gives "box".
  if (dot != std::string::npos) name.resize(dot);
  return name.empty() ? "localhost" : name;
}

std::string DNSServiceRegistry::HostTarget() { return HostName() + ".local."; }

std::string DNSServiceRegistry::Encode(const DNSServiceRecord& record) {
  std::string text;
  text += "name=" + Escape(record.name) + "\n";
  text += "type=" + Escape(record.type) + "\n";
  text += "domain=" + Escape(record.domain) + "\n";
  text += "host=" + Escape(record.host) + "\n";
  // Port and interface index are written as decimal numbers, unescaped.
  text += "port=" + std::to_string(record.port) + "\n";
  text += "interface=" + std::to_string(record.interfaceIndex) + "\n";
  text += "txt=" + Escape(record.txt) + "\n";
  return text;
}

bool DNSServiceRegistry::Decode(const std::string& text, DNSServiceRecord* out) {
  DNSServiceRecord record;
  bool haveName = false, haveType = false, haveDomain = false, haveHost = false, havePort = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Text with a final line lacking a newline is rejected as a partial file.
    if (end == std::string::npos) return false;  // every line ends with a newline
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = line.substr(0, equals);
    const std::string raw = line.substr(equals + 1);
    unsigned long number = 0;
    // Duplicate keys are allowed and the last one wins. Unknown keys still have to unescape
    // cleanly, but are then ignored.
    if (key == "port") {
      if (!ParseUnsigned(raw, 0xFFFF, &number)) return false;
      record.port = static_cast<uint16_t>(number);
      havePort = true;
    } else if (key == "interface") {
      if (!ParseUnsigned(raw, 0xFFFFFFFFul, &number)) return false;
      record.interfaceIndex = static_cast<uint32_t>(number);
    } else {
      std::string value;
      if (!Unescape(raw, &value)) return false;
      if (key == "name") {
        record.name = value;
        haveName = true;
      } else if (key == "type") {
        record.type = value;
        haveType = true;
      } else if (key == "domain") {
        record.domain = value;
        haveDomain = true;
      } else if (key == "host") {
        record.host = value;
        haveHost = true;
      } else if (key == "txt") {
        record.txt = value;
      }
    }
  }
  // Interface index and TXT record are optional and keep their defaults when absent.
  if (!(haveName && haveType && haveDomain && haveHost && havePort)) return false;
  *out = std::move(record);
  return true;
}
