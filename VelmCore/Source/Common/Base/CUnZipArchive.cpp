#include "CUnZipArchive.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "CBaseCoreFile.h"
#include "CZipUtilities.h"
#include "LinuxFileOps.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmUtilsStrings.h"
#include "velm_crc32.h"

namespace CUnZipArchiveFiles {

// An owned descriptor (named, not anonymous: a member of the archive's folder chain).
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fFd(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fFd(other.fFd) { other.fFd = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset(other.fFd);
      other.fFd = -1;
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fFd; }
  explicit operator bool() const { return fFd >= 0; }
  void reset(int fd = -1) {
    if (fFd >= 0) ::close(fFd);
    fFd = fd;
  }

 private:
  int fFd = -1;
};

}  // namespace CUnZipArchiveFiles

namespace {

using CUnZipArchiveFiles::Descriptor;
using MallocedText = std::unique_ptr<char, decltype(&std::free)>;

constexpr int kHostUnix = 3;  // "version made by" high byte of archives made on Unix
constexpr UInt16 kZip64ExtraId = 0x0001;
constexpr UInt16 kUTF8NameFlag = 0x0800;

CFRef<CFURLRef> FileURL(const std::string& path, bool isDirectory = false) {
  auto text = CFRef<CFStringRef>::Adopt(CFStringCreateWithBytes(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()),
      kCFStringEncodingUTF8, false));
  if (!text) return nullptr;
  return CFRef<CFURLRef>::Adopt(
      CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, isDirectory));
}

std::string UTF8(CFStringRef string) {
  MallocedText text(string ? VelmUtilsGetUTF8StringCopy(string) : nullptr, &std::free);
  return text ? std::string(text.get()) : std::string();
}

// A hidden folder beside an item, removed with everything in it when this goes.
class TemporaryFolder {
 public:
  // Creates the folder; status() tells whether that worked.
  explicit TemporaryFolder(CFURLRef near) {
    CFURLRef folder = nullptr;
    fStatus = CBaseCoreFile::GetItemReplacementFolderCopy(near, &folder);
    fFolder.reset(folder);
  }
  ~TemporaryFolder() {
    if (fFolder) CBaseCoreFile::DeleteFolder(fFolder);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  int status() const { return fStatus; }
  CFRef<CFURLRef> item(CFStringRef name) const {
    return CFRef<CFURLRef>::Adopt(CBaseCoreFile::CreatePathAppendingPartialPath(fFolder, name));
  }

 private:
  CFRef<CFURLRef> fFolder;
  int fStatus = 0;
};


// A new file in an open folder that appears under its name only when published, whole:
// an unnamed file (O_TMPFILE) linked in, or a hidden temporary name renamed over what is
// there. An item already there under the name is replaced (a link is never followed); a
// folder there is refused. Nothing is left behind unless published. The folder stays open
// while this lives.
class NewFileInFolder {
 public:
  explicit NewFileInFolder(int folder) : fFolder(folder) {
    fFd = ::openat(fFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fFd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      // No unnamed files on this file system.
      fFd = CreateHidden(-1);
      if (fFd >= 0 && ::fchmod(fFd, 0666 & ~static_cast<mode_t>(LinuxFileOps::CurrentUmask())) != 0) fStatus = errno;
    }
    if (fFd < 0) fStatus = errno;
  }
  ~NewFileInFolder() {
    if (fFd >= 0) ::close(fFd);
    if (!fHidden.empty()) ::unlinkat(fFolder, fHidden.c_str(), 0);
  }
  NewFileInFolder(const NewFileInFolder&) = delete;
  NewFileInFolder& operator=(const NewFileInFolder&) = delete;

  int status() const { return fStatus; }

  int Write(const unsigned char* bytes, size_t count) {
    while (count > 0) {
      const ssize_t wrote = ::write(fFd, bytes, count);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      bytes += wrote;
      count -= static_cast<size_t>(wrote);
    }
    return 0;
  }

  int SetMode(mode_t mode) { return ::fchmod(fFd, mode) == 0 ? 0 : errno; }

  int Publish(const std::string& name) {
    if (fHidden.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fFd);
      if (::linkat(AT_FDCWD, self.c_str(), fFolder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
      if (errno != EEXIST) return errno;
      // Something is there already: give the file a hidden name, then rename it over.
      const int linked = CreateHidden(fFd);
      if (linked != 0) return linked;
    }
    struct stat st;
    if (::fstatat(fFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    if (::renameat(fFolder, fHidden.c_str(), fFolder, name.c_str()) != 0) return errno;
    fHidden.clear();
    return 0;
  }

 private:
  // Without an unnamed file (fd < 0): creates a hidden file and answers its descriptor, or
  // -1 with errno. With one: links it under a hidden name and answers 0 or the error.
  int CreateHidden(int fd) {
    static std::atomic<unsigned> sCounter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = ".unzip-" + std::to_string(::getpid()) + "-" + std::to_string(sCounter++);
      if (fd < 0) {
        const int created =
            ::openat(fFolder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (created >= 0) {
          fHidden = std::move(name);
          return created;
        }
      } else {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), fFolder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          fHidden = std::move(name);
          return 0;
        }
      }
      if (errno != EEXIST) return fd < 0 ? -1 : errno;
    }
    if (fd < 0) errno = EEXIST;
    return fd < 0 ? -1 : EEXIST;
  }

  int fFolder;
  std::string fHidden;  // the file's temporary name in the folder, while it has one
  int fFd = -1;
  int fStatus = 0;
};

// Free bytes of the file system that holds path, or of its nearest existing parent; false
// when that cannot be told.
bool FreeBytes(std::string path, UInt64* bytes) {
  for (;;) {
    struct statvfs st;
    if (::statvfs(path.c_str(), &st) == 0) {
      *bytes = static_cast<UInt64>(st.f_frsize) * static_cast<UInt64>(st.f_bavail);
      return true;
    }
    const size_t slash = path.find_last_of('/');
    if (errno != ENOENT || slash == std::string::npos) return false;
    path.erase(slash == 0 ? 1 : slash);
  }
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Inside(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The components of an entry name. False for names that cannot be used below a folder:
// empty, absolute, with a ".." component, a backslash or a NUL. Empty and "."
// components are dropped; a trailing "/" marks a folder.
bool SplitEntryName(const std::string& name, std::vector<std::string>* parts, bool* isFolder) {
  parts->clear();
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  *isFolder = name.back() == '/';
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts->push_back(part);
    start = end + 1;
  }
  return *isFolder || !parts->empty();
}

// True when a link target read in a folder depth folders below the destination stays
// inside it as written: relative, ".." only as leading components, and no deeper climb
// than the folder.
bool LinkStaysInside(size_t depth, const std::string& target) {
  if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos) return false;
  bool descending = false;
  size_t start = 0;
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    const std::string_view part(target.data() + start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (descending || depth == 0) return false;
      --depth;
      continue;
    }
    descending = true;
  }
  return true;
}

// Pushes the components of a path on a stack, the first on top.
void PushComponents(const std::string& path, std::vector<std::string>* stack) {
  size_t end = path.size();
  for (;;) {
    const size_t slash = end == 0 ? std::string::npos : path.find_last_of('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) stack->emplace_back(path, start, end - start);
    if (slash == std::string::npos) return;
    end = slash;
  }
}

constexpr int kMaxLinksFollowed = 40;  // as the kernel resolves a path

// Whether a link target, read in folder (depth folders below the destination, open as
// root whose real path is rootPath), resolves inside the destination: 0, or -103 when it
// leads outside. Each component is looked up relative to the folder before, and the
// links met on the way are followed (at most 40). A target that leads nowhere (a missing
// item, a loop, a file where a folder should be) passes: nothing written here follows a
// link. Work is bounded by the text of the target and of the links followed.
int ResolvesInside(int root, const std::string& rootPath, int folder, size_t depth, const std::string& target) {
  Descriptor current(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!current) return errno;
  std::vector<std::string> pending;
  PushComponents(target, &pending);
  int followed = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      if (depth == 0) return UNZ_BADZIPFILE;
      current.reset(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!current) return errno;
      --depth;
      continue;
    }
    struct stat st;
    if (::fstatat(current.get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (S_ISLNK(st.st_mode)) {
      if (++followed > kMaxLinksFollowed) return 0;
      char text[PATH_MAX];
      const ssize_t length = ::readlinkat(current.get(), part.c_str(), text, sizeof text);
      if (length <= 0 || static_cast<size_t>(length) >= sizeof text) return 0;
      std::string next(text, static_cast<size_t>(length));
      if (next[0] == '/') {
        if (!Inside(rootPath, next)) return UNZ_BADZIPFILE;
        next.erase(0, rootPath.size());
        current.reset(::openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!current) return errno;
        depth = 0;
      }
      PushComponents(next, &pending);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return 0;
    current.reset(::openat(current.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!current) return errno;
    ++depth;
  }
  return 0;
}

// Drops zip64 blocks from an extra field: the writer adds its own where it needs one.
void StripZip64Extra(std::vector<char>* extra) {
  std::vector<char> kept;
  size_t at = 0;
  while (at + 4 <= extra->size()) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(extra->data() + at);
    const UInt16 id = static_cast<UInt16>(bytes[0] | (bytes[1] << 8));
    const size_t size = static_cast<size_t>(bytes[2] | (bytes[3] << 8));
    const size_t next = std::min(extra->size(), at + 4 + size);
    if (id != kZip64ExtraId) kept.insert(kept.end(), extra->begin() + at, extra->begin() + next);
    at = next;
  }
  extra->swap(kept);
}

// Copies the current entry of reader, still compressed, into writer; skips it (and sets
// removed) when its name is one of names.
int CopyEntryRaw(unzFile reader, zipFile writer, CFArrayRef names, unsigned char* buffer, bool* removed) {
  unz_file_info64 info;
  int status = unzGetCurrentFileInfo64(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (status != UNZ_OK) return status;
  std::string name(info.size_filename, '\0');
  std::vector<char> central(info.size_file_extra);
  std::string comment(info.size_file_comment, '\0');
  status = unzGetCurrentFileInfo64(reader, &info, name.data(), name.size(), central.data(), central.size(),
                                   comment.data(), comment.size());
  if (status != UNZ_OK) return status;
  if (CZipUtilities::CFStringArraySearch(names, name.c_str())) {
    *removed = true;
    return UNZ_OK;
  }
  int method = 0;
  int level = 0;
  if ((status = unzOpenCurrentFile2(reader, &method, &level, 1)) != UNZ_OK) return status;
  const int localSize = unzGetLocalExtrafield(reader, nullptr, 0);
  std::vector<char> local(localSize > 0 ? static_cast<size_t>(localSize) : 0);
  if (localSize < 0 ||
      (localSize > 0 && unzGetLocalExtrafield(reader, local.data(), static_cast<unsigned>(localSize)) != localSize)) {
    unzCloseCurrentFile(reader);
    return UNZ_BADZIPFILE;
  }
  StripZip64Extra(&local);
  StripZip64Extra(&central);
  zip_fileinfo fileInfo{};
  fileInfo.tmz_date.tm_sec = info.tmu_date.tm_sec;
  fileInfo.tmz_date.tm_min = info.tmu_date.tm_min;
  fileInfo.tmz_date.tm_hour = info.tmu_date.tm_hour;
  fileInfo.tmz_date.tm_mday = info.tmu_date.tm_mday;
  fileInfo.tmz_date.tm_mon = info.tmu_date.tm_mon;
  fileInfo.tmz_date.tm_year = info.tmu_date.tm_year;
  fileInfo.dosDate = info.dosDate;
  fileInfo.internal_fa = info.internal_fa;
  fileInfo.external_fa = info.external_fa;
  const int zip64 = info.uncompressed_size >= 0xffffffffULL || info.compressed_size >= 0xffffffffULL ? 1 : 0;
  status = zipOpenNewFileInZip4_64(writer, name.c_str(), &fileInfo, local.empty() ? nullptr : local.data(),
                                   static_cast<uInt>(local.size()), central.empty() ? nullptr : central.data(),
                                   static_cast<uInt>(central.size()), comment.empty() ? nullptr : comment.c_str(),
                                   method, level, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                   static_cast<uLong>(info.version), static_cast<uLong>(info.flag & kUTF8NameFlag),
                                   zip64);
  if (status == ZIP_OK) {
    for (;;) {
      const int got = unzReadCurrentFile(reader, buffer, CUnZipArchive::kBufferSize);
      if (got <= 0) {
        status = got;
        break;
      }
      if ((status = zipWriteInFileInZip(writer, buffer, static_cast<unsigned>(got))) != ZIP_OK) break;
    }
    const int closed = zipCloseFileInZipRaw64(writer, info.uncompressed_size, static_cast<uLong>(info.crc));
    if (status == ZIP_OK) status = closed;
  }
  const int closedSource = unzCloseCurrentFile(reader);
  return status != UNZ_OK ? status : closedSource;
}

}  // namespace

CUnZipArchive::CUnZipArchive() : fInfo(new (std::nothrow) unz_file_info64{}) {}

CUnZipArchive::~CUnZipArchive() {
  closeArchive();
  delete fInfo;
  std::free(fBuffer);
}

bool CUnZipArchive::openArchive(CFStringRef path) {
  closeArchive();
  if (path == nullptr) return false;
  const std::string utf8 = UTF8(path);
  if (utf8.empty()) return false;
  fUnzip = unzOpen64(utf8.c_str());
  if (fUnzip == nullptr) return false;
  fPath.reset(CFStringCreateCopy(kCFAllocatorDefault, path));
  return true;
}

bool CUnZipArchive::openArchiveUrl(CFURLRef url) {
  auto path = CFRef<CFStringRef>::Adopt(url ? CBaseCoreFile::GetFileSystemRepresentationCopy(url) : nullptr);
  if (!path) {
    closeArchive();
    return false;
  }
  return openArchive(path);
}

void CUnZipArchive::closeArchive() {
  if (fUnzip) unzClose(fUnzip);
  fUnzip = nullptr;
  fHaveInfo = false;
  fName.clear();
  fPath.reset();
}

int CUnZipArchive::openCurrent(int moveStatus) {
  if (moveStatus != UNZ_OK) return moveStatus;
  if (int status = unzOpenCurrentFile(fUnzip)) return status;
  return getCurrentFileInfo();
}

int CUnZipArchive::setFirstFileCurrent() {
  if (fUnzip == nullptr) return UNZ_PARAMERROR;
  return openCurrent(unzGoToFirstFile(fUnzip));
}

int CUnZipArchive::setNextFileCurrent() {
  if (fUnzip == nullptr) return UNZ_PARAMERROR;
  return openCurrent(unzGoToNextFile(fUnzip));
}

int CUnZipArchive::setFileCurrent(CFStringRef name) {
  if (fUnzip == nullptr) return UNZ_PARAMERROR;
  if (name == nullptr) return UNZ_PARAMERROR;
  MallocedText utf8(VelmUtilsGetUTF8StringCopy(name), &std::free);
  if (!utf8) return UNZ_BADZIPFILE;
  return openCurrent(unzLocateFile(fUnzip, utf8.get(), 1));
}

int CUnZipArchive::getCurrentFileInfo() {
  if (fUnzip == nullptr) return UNZ_PARAMERROR;
  if (fInfo == nullptr) return UNZ_INTERNALERROR;
  unz_file_info64 info;
  int status = unzGetCurrentFileInfo64(fUnzip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (status != UNZ_OK) return status;
  std::string name(info.size_filename, '\0');
  status = unzGetCurrentFileInfo64(fUnzip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0);
  if (status != UNZ_OK) return status;
  *fInfo = info;
  fName = name;
  fHaveInfo = true;
  return UNZ_OK;
}

CFStringRef CUnZipArchive::getCurrentFileNameCopy() {
  if (!fHaveInfo) return nullptr;
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(fName.data()),
                                 static_cast<CFIndex>(fName.size()), kCFStringEncodingUTF8, false);
}

int CUnZipArchive::getCurrentFileUncompressedSize(UInt64& size) {
  size = 0;
  if (!fHaveInfo) return -1;
  size = fInfo->uncompressed_size;
  return 0;
}

int CUnZipArchive::readCurrentFile(void* buffer, UInt32 count) {
  if (fUnzip == nullptr) return UNZ_PARAMERROR;
  if (buffer == nullptr) return UNZ_PARAMERROR;
  // The count of bytes read comes back as an int.
  return unzReadCurrentFile(fUnzip, buffer, count > INT_MAX ? static_cast<unsigned>(INT_MAX) : count);
}

int CUnZipArchive::allocBuffer() {
  if (fBuffer == nullptr) fBuffer = static_cast<unsigned char*>(std::malloc(kBufferSize));
  return fBuffer ? 0 : -1;
}

bool CUnZipArchive::currentIsUnix() const { return fHaveInfo && (fInfo->version >> 8) == kHostUnix; }

int CUnZipArchive::extractCurrentFile(CFURLRef url) {
  if (fUnzip == nullptr || !fHaveInfo || url == nullptr) return VELM_TRAIL(UNZ_PARAMERROR);
  if (CBaseCoreFile::IsDir(url)) return VELM_TRAIL(EISDIR);
  MallocedText path(CBaseCoreFile::GetFileSystemRepresentationUTF8Copy(url), &std::free);
  if (!path) return VELM_TRAIL(UNZ_INTERNALERROR);
  const std::string target = path.get();
  const size_t slash = target.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == target.size()) return VELM_TRAIL(UNZ_PARAMERROR);
  const std::string folderPath = slash == 0 ? "/" : target.substr(0, slash);
  const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return VELM_TRAIL(errno);
  // From the start of the entry, whatever was read from it before.
  if (int status = unzOpenCurrentFile(fUnzip)) return VELM_TRAIL(status);
  const int status = writeCurrentEntry(folder.get(), target.substr(slash + 1));
  return status ? VELM_TRAIL(status) : 0;
}

int CUnZipArchive::writeCurrentEntry(int folder, const std::string& name) {
  if (!fExtractBuffer) fExtractBuffer.reset(new (std::nothrow) unsigned char[kExtractBufferSize]);
  if (!fExtractBuffer) return UNZ_INTERNALERROR;
  NewFileInFolder file(folder);
  if (file.status()) return file.status();

  const UInt64 declared = fInfo->uncompressed_size;
  UInt64 total = 0;
  int status = 0;
  for (;;) {
    if (fStop != nullptr && fStop->load(std::memory_order_relaxed)) {
      status = kVelmErrCancelled;
      break;
    }
    const int got = unzReadCurrentFile(fUnzip, fExtractBuffer.get(), kExtractBufferSize);
    if (got <= 0) {
      status = got;
      break;
    }
    // Never more than the entry declares.
    if (static_cast<UInt64>(got) > declared - total) {
      status = UNZ_BADZIPFILE;
      break;
    }
    total += static_cast<UInt64>(got);
    if ((status = file.Write(fExtractBuffer.get(), static_cast<size_t>(got))) != 0) break;
  }
  // Once the whole entry is read, closing it compares the data with its checksum.
  const int closed = unzCloseCurrentFile(fUnzip);
  if (status == kVelmErrCancelled) return status;
  if (status == 0 && total != declared) status = UNZ_BADZIPFILE;
  if (status == 0 && closed != UNZ_OK) status = closed;
  if (status == 0 && currentIsUnix()) {
    const mode_t mode = static_cast<mode_t>(fInfo->external_fa >> 16) & 0777;
    if (mode != 0) status = file.SetMode(mode & ~static_cast<mode_t>(LinuxFileOps::CurrentUmask()));
  }
  return status ? status : file.Publish(name);
}

// The folders of the last entry's chain below the destination: their names, and the
// deepest one open. The next chain climbs to the part it shares with this one and
// descends from there, each folder made and opened relative to the one before without
// following a link, so an entry costs work in proportion to its own name and the last
// one's. Every path made stays within PATH_MAX, so that path-based tools reach it.
class CUnZipArchive::FolderChain {
 public:
  FolderChain(int root, size_t rootLength, const std::atomic<bool>* stop)
      : fRoot(root), fRootLength(rootLength), fStop(stop) {}

  int folder() const { return fNames.empty() ? fRoot : fDeepest.get(); }
  size_t depth() const { return fNames.size(); }

  // Makes and opens the folders parts[0, count). -103 for a link on the way, ENOTDIR for
  // a file, ENAMETOOLONG when the path would pass PATH_MAX, 1007 when stopped.
  int reach(const std::vector<std::string>& parts, size_t count) {
    size_t shared = 0;
    while (shared < fNames.size() && shared < count && fNames[shared] == parts[shared]) ++shared;
    if (shared == 0) {
      fDeepest.reset();
      fNames.clear();
      fLength = 0;
    }
    while (fNames.size() > shared) {
      if (stopped()) return kVelmErrCancelled;
      Descriptor up(fNames.size() == 1 ? -1 : ::openat(fDeepest.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (fNames.size() > 1 && !up) return errno;
      fLength -= fNames.back().size() + 1;
      fNames.pop_back();
      fDeepest = std::move(up);
    }
    for (size_t i = shared; i < count; ++i) {
      if (stopped()) return kVelmErrCancelled;
      const std::string& name = parts[i];
      if (!fits(name)) return ENAMETOOLONG;
      const int parent = folder();
      if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      Descriptor next(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next) {
        const int error = errno;
        struct stat st;
        if (error == ELOOP || (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
          return UNZ_BADZIPFILE;
        return error;
      }
      fDeepest = std::move(next);
      fNames.push_back(name);
      fLength += name.size() + 1;
    }
    return 0;
  }

  // Whether an item of that name in the deepest folder stays within PATH_MAX.
  bool fits(const std::string& name) const { return fRootLength + fLength + 1 + name.size() < PATH_MAX; }
  bool stopped() const { return fStop != nullptr && fStop->load(std::memory_order_relaxed); }

 private:
  int fRoot;
  size_t fRootLength;
  const std::atomic<bool>* fStop;
  Descriptor fDeepest;
  std::vector<std::string> fNames;
  size_t fLength = 0;  // of the names, each with its "/"
};

int CUnZipArchive::extractLink(FolderChain& chain, int root, const std::string& rootPath,
                               const std::vector<std::string>& parts) {
  const UInt64 declared = fInfo->uncompressed_size;
  if (declared == 0 || declared >= PATH_MAX) return UNZ_BADZIPFILE;
  if (int status = unzOpenCurrentFile(fUnzip)) return status;
  std::string target(static_cast<size_t>(declared), '\0');
  size_t total = 0;
  while (total < target.size()) {
    const int got = unzReadCurrentFile(fUnzip, target.data() + total, static_cast<unsigned>(target.size() - total));
    if (got < 0) return got;
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  if (total != target.size()) return UNZ_BADZIPFILE;
  if (velm_crc32(0, reinterpret_cast<const unsigned char*>(target.data()), target.size()) != fInfo->crc)
    return UNZ_CRCERROR;

  if (int status = chain.reach(parts, parts.size() - 1)) return status;
  const std::string& name = parts.back();
  if (!chain.fits(name)) return ENAMETOOLONG;
  if (!LinkStaysInside(chain.depth(), target)) return UNZ_BADZIPFILE;
  if (int status = ResolvesInside(root, rootPath, chain.folder(), chain.depth(), target)) return status;
  const int folder = chain.folder();
  struct stat st;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (::unlinkat(folder, name.c_str(), 0) != 0) return errno;
  }
  return ::symlinkat(target.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
}

void CUnZipArchive::setStopFlag(const std::atomic<bool>* stop) { fStop = stop; }

int CUnZipArchive::unzipArchive(CFStringRef folderPath) {
  if (fUnzip == nullptr || folderPath == nullptr) return VELM_TRAIL(UNZ_PARAMERROR);
  const std::string destination = UTF8(folderPath);
  if (destination.empty() || destination.back() == '/') return VELM_TRAIL(UNZ_PARAMERROR);
  CFRef<CFURLRef> destinationURL = FileURL(destination, true);
  if (!destinationURL) return VELM_TRAIL(UNZ_BADZIPFILE);
  const auto stopped = [this] { return fStop != nullptr && fStop->load(std::memory_order_relaxed); };

  // The whole archive must fit, and each name be there once, before anything is written:
  // of two entries of one name the last would win unseen.
  UInt64 declared = 0;
  // Sorted once the list is read, not hashed: the names are the archive's to choose.
  std::vector<std::string> names;
  std::string name;
  std::vector<std::string> nameParts;
  int status = unzGoToFirstFile(fUnzip);
  while (status == UNZ_OK) {
    if (stopped()) return kVelmErrCancelled;
    unz_file_info64 info;
    if ((status = unzGetCurrentFileInfo64(fUnzip, &info, nullptr, 0, nullptr, 0, nullptr, 0)) != UNZ_OK) break;
    declared = info.uncompressed_size > UINT64_MAX - declared ? UINT64_MAX : declared + info.uncompressed_size;
    name.assign(info.size_filename, '\0');
    if (!name.empty() &&
        (status = unzGetCurrentFileInfo64(fUnzip, nullptr, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                          nullptr, 0)) != UNZ_OK)
      break;
    bool isFolder = false;
    // A name that cannot be used is refused below, where it comes.
    if (SplitEntryName(name, &nameParts, &isFolder)) {
      std::string path;
      for (const std::string& part : nameParts) path.append(part).push_back('/');
      names.push_back(std::move(path));
    }
    status = unzGoToNextFile(fUnzip);
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) return VELM_TRAIL(status);
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) return VELM_TRAIL(kDuplicateEntry);
  std::vector<std::string>().swap(names);
  UInt64 bytesFree = 0;
  if (FreeBytes(destination, &bytesFree) && declared > bytesFree) return VELM_TRAIL(ENOSPC);

  if (int made = CBaseCoreFile::CreateDirectory(destinationURL)) return VELM_TRAIL(made);
  const std::string rootPath = RealPath(destination);
  if (rootPath.empty()) return VELM_TRAIL(errno ? errno : ENOENT);
  const Descriptor root(::open(rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) return VELM_TRAIL(errno);

  FolderChain chain(root.get(), rootPath.size(), fStop);
  std::vector<std::string> parts;
  status = setFirstFileCurrent();
  while (status == UNZ_OK) {
    if (stopped()) {
      status = kVelmErrCancelled;
      break;
    }
    bool isFolder = false;
    if (!SplitEntryName(fName, &parts, &isFolder)) {
      status = UNZ_BADZIPFILE;
      break;
    }
    const mode_t mode = static_cast<mode_t>(fInfo->external_fa >> 16);
    if (isFolder) {
      status = chain.reach(parts, parts.size());
    } else if (currentIsUnix() && S_ISLNK(mode)) {
      status = extractLink(chain, root.get(), rootPath, parts);
    } else {
      status = chain.reach(parts, parts.size() - 1);
      if (status == 0) status = chain.fits(parts.back()) ? writeCurrentEntry(chain.folder(), parts.back()) : ENAMETOOLONG;
    }
    if (status) break;
    status = setNextFileCurrent();
  }
  return status == UNZ_END_OF_LIST_OF_FILE ? 0 : VELM_TRAIL(status);
}

int CUnZipArchive::deleteFromArchive(CFStringRef name) {
  if (fUnzip == nullptr || name == nullptr) return UNZ_PARAMERROR;
  const void* values[] = {name};
  auto names = CFRef<CFArrayRef>::Adopt(CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks));
  if (!names) return UNZ_INTERNALERROR;
  return deleteFromArchive(names);
}

int CUnZipArchive::deleteFromArchive(CFArrayRef names) {
  if (fUnzip == nullptr || names == nullptr || CFArrayGetCount(names) == 0) return UNZ_PARAMERROR;
  if (allocBuffer() != 0) return UNZ_INTERNALERROR;
  const std::string path = UTF8(fPath);
  unzFile reader = unzOpen64(path.c_str());
  if (reader == nullptr) return UNZ_BADZIPFILE;
  CFRef<CFURLRef> archiveURL = FileURL(path);
  TemporaryFolder folder(archiveURL);
  CFRef<CFURLRef> temporary = folder.status() ? nullptr : folder.item(CFSTR("archive.zip"));
  MallocedText temporaryPath(temporary ? CBaseCoreFile::GetFileSystemRepresentationUTF8Copy(temporary) : nullptr,
                             &std::free);
  zipFile writer = temporaryPath ? zipOpen64(temporaryPath.get(), APPEND_STATUS_CREATE) : nullptr;
  if (writer == nullptr) {
    unzClose(reader);
    return UNZ_INTERNALERROR;
  }

  std::vector<char> comment;
  unz_global_info64 global;
  int status = unzGetGlobalInfo64(reader, &global) == UNZ_OK ? UNZ_OK : UNZ_BADZIPFILE;
  if (status == UNZ_OK && global.size_comment > 0) {
    comment.resize(global.size_comment + 1);
    const int got = unzGetGlobalComment(reader, comment.data(), static_cast<uLong>(comment.size()));
    if (got < 0 || static_cast<uLong>(got) < global.size_comment) status = UNZ_BADZIPFILE;
  }
  bool removed = false;
  if (status == UNZ_OK) status = unzGoToFirstFile(reader);
  while (status == UNZ_OK) {
    if ((status = CopyEntryRaw(reader, writer, names, fBuffer, &removed)) != UNZ_OK) break;
    status = unzGoToNextFile(reader);
  }
  if (status == UNZ_END_OF_LIST_OF_FILE) status = UNZ_OK;
  const int closed = zipClose(writer, comment.empty() ? nullptr : comment.data());
  unzClose(reader);
  if (status == UNZ_OK && closed != ZIP_OK) status = UNZ_INTERNALERROR;
  if (status == UNZ_OK && removed) status = CBaseCoreFile::ReplaceFileWithFile(temporary, archiveURL, nullptr);
  return status;
}
