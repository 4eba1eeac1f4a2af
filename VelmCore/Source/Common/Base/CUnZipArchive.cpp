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
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "CBaseCoreFile.h"
#include "CZipUtilities.h"
#include "LinuxFileOps.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmUtilsStrings.h"
#include "velm_crc32.h"

namespace {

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

// A new file in a folder that appears under its name only when published, whole: an
// unnamed file (O_TMPFILE) linked in, or a hidden temporary name renamed over what is
// there. An item already there under the name is replaced (a link is never followed); a
// folder there is refused. Nothing is left behind unless published.
class NewFileInFolder {
 public:
  explicit NewFileInFolder(std::string folder) : fFolder(std::move(folder)) {
    fFd = ::open(fFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fFd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      // No unnamed files on this file system.
      fFd = CreateHidden(-1);
      if (fFd >= 0 && ::fchmod(fFd, 0666 & ~static_cast<mode_t>(LinuxFileOps::CurrentUmask())) != 0) fStatus = errno;
    }
    if (fFd < 0) fStatus = errno;
  }
  ~NewFileInFolder() {
    if (fFd >= 0) ::close(fFd);
    if (!fHidden.empty()) ::unlink(fHidden.c_str());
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
    const std::string target = fFolder + "/" + name;
    if (fHidden.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fFd);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
      if (errno != EEXIST) return errno;
      // Something is there already: give the file a hidden name, then rename it over.
      const int linked = CreateHidden(fFd);
      if (linked != 0) return linked;
    }
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    if (::rename(fHidden.c_str(), target.c_str()) != 0) return errno;
    fHidden.clear();
    return 0;
  }

 private:
  // Without an unnamed file (fd < 0): creates a hidden file and answers its descriptor, or
  // -1 with errno. With one: links it under a hidden name and answers 0 or the error.
  int CreateHidden(int fd) {
    static std::atomic<unsigned> sCounter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = fFolder + "/.unzip-" + std::to_string(::getpid()) + "-" + std::to_string(sCounter++);
      if (fd < 0) {
        const int created = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (created >= 0) {
          fHidden = std::move(name);
          return created;
        }
      } else {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          fHidden = std::move(name);
          return 0;
        }
      }
      if (errno != EEXIST) return fd < 0 ? -1 : errno;
    }
    if (fd < 0) errno = EEXIST;
    return fd < 0 ? -1 : EEXIST;
  }

  std::string fFolder;
  std::string fHidden;  // the file's temporary name, while it has one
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

std::string Join(const std::vector<std::string>& parts, size_t count) {
  std::string joined;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i) joined += '/';
    joined += parts[i];
  }
  return joined;
}

// True when a link target, read from the real folder that holds the link, stays inside
// root: relative, ".." only as leading components, and no deeper climb than the folder.
bool LinkStaysInside(const std::string& root, const std::string& folder, const std::string& target) {
  if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos) return false;
  std::string resolved = folder;
  bool descending = false;
  size_t start = 0;
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    const std::string part = target.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (descending) return false;
      const size_t slash = resolved.find_last_of('/');
      resolved.erase(slash == 0 ? 1 : slash);
      if (!Inside(root, resolved)) return false;
      continue;
    }
    descending = true;
    if (resolved.back() != '/') resolved += '/';
    resolved += part;
  }
  return Inside(root, resolved);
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
  // From the start of the entry, whatever was read from it before.
  if (int status = unzOpenCurrentFile(fUnzip)) return VELM_TRAIL(status);
  const int status = writeCurrentEntry(slash == 0 ? "/" : target.substr(0, slash), target.substr(slash + 1));
  return status ? VELM_TRAIL(status) : 0;
}

int CUnZipArchive::writeCurrentEntry(const std::string& folder, const std::string& name) {
  if (!fExtractBuffer) fExtractBuffer.reset(new (std::nothrow) unsigned char[kExtractBufferSize]);
  if (!fExtractBuffer) return UNZ_INTERNALERROR;
  NewFileInFolder file(folder);
  if (file.status()) return file.status();

  const UInt64 declared = fInfo->uncompressed_size;
  UInt64 total = 0;
  int status = 0;
  for (;;) {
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
  if (status == 0 && total != declared) status = UNZ_BADZIPFILE;
  if (status == 0 && closed != UNZ_OK) status = closed;
  if (status == 0 && currentIsUnix()) {
    const mode_t mode = static_cast<mode_t>(fInfo->external_fa >> 16) & 0777;
    if (mode != 0) status = file.SetMode(mode & ~static_cast<mode_t>(LinuxFileOps::CurrentUmask()));
  }
  return status ? status : file.Publish(name);
}

int CUnZipArchive::makeFoldersInside(const std::string& root, const std::string& relative, std::string* folder) {
  if (auto known = fFolders.find(relative); known != fFolders.end()) {
    *folder = known->second;
    return 0;
  }
  std::string path = root;
  size_t start = 0;
  while (start < relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    path += '/';
    path.append(relative, start, end - start);
    start = end + 1;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    // Continue from the real folder, which must lie inside root.
    std::string real = RealPath(path);
    if (real.empty()) return errno ? errno : ENOENT;
    if (!Inside(root, real)) return UNZ_BADZIPFILE;
    if (::stat(real.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    path = real;
    fFolders.emplace(relative.substr(0, end), real);
  }
  *folder = path;
  return 0;
}

int CUnZipArchive::extractLink(const std::string& root, const std::string& relative) {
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

  const size_t slash = relative.find_last_of('/');
  std::string folder;
  if (int status = makeFoldersInside(root, slash == std::string::npos ? std::string() : relative.substr(0, slash),
                                     &folder))
    return status;
  if (!LinkStaysInside(root, folder, target)) return UNZ_BADZIPFILE;
  const std::string link = folder + "/" + (slash == std::string::npos ? relative : relative.substr(slash + 1));
  struct stat st;
  if (::lstat(link.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (::unlink(link.c_str()) != 0) return errno;
  }
  if (::symlink(target.c_str(), link.c_str()) != 0) return errno;
  const std::string real = RealPath(link);
  if (!real.empty() && !Inside(root, real)) {
    ::unlink(link.c_str());
    return UNZ_BADZIPFILE;
  }
  return 0;
}

int CUnZipArchive::unzipArchive(CFStringRef folderPath) {
  if (fUnzip == nullptr || folderPath == nullptr) return VELM_TRAIL(UNZ_PARAMERROR);
  const std::string destination = UTF8(folderPath);
  if (destination.empty() || destination.back() == '/') return VELM_TRAIL(UNZ_PARAMERROR);
  CFRef<CFURLRef> destinationURL = FileURL(destination, true);
  if (!destinationURL) return VELM_TRAIL(UNZ_BADZIPFILE);

  // The whole archive must fit before anything is written.
  UInt64 declared = 0;
  int status = unzGoToFirstFile(fUnzip);
  while (status == UNZ_OK) {
    unz_file_info64 info;
    if ((status = unzGetCurrentFileInfo64(fUnzip, &info, nullptr, 0, nullptr, 0, nullptr, 0)) != UNZ_OK) break;
    declared = info.uncompressed_size > UINT64_MAX - declared ? UINT64_MAX : declared + info.uncompressed_size;
    status = unzGoToNextFile(fUnzip);
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) return VELM_TRAIL(status);
  UInt64 bytesFree = 0;
  if (FreeBytes(destination, &bytesFree) && declared > bytesFree) return VELM_TRAIL(ENOSPC);

  if (int made = CBaseCoreFile::CreateDirectory(destinationURL)) return VELM_TRAIL(made);
  const std::string root = RealPath(destination);
  if (root.empty()) return VELM_TRAIL(errno ? errno : ENOENT);

  fFolders.clear();
  status = setFirstFileCurrent();
  while (status == UNZ_OK) {
    std::vector<std::string> parts;
    bool isFolder = false;
    if (!SplitEntryName(fName, &parts, &isFolder)) {
      status = UNZ_BADZIPFILE;
      break;
    }
    const mode_t mode = static_cast<mode_t>(fInfo->external_fa >> 16);
    const std::string relative = Join(parts, parts.size());
    std::string folder;
    if (isFolder) {
      status = makeFoldersInside(root, relative, &folder);
    } else {
      fFolders.erase(relative);  // whatever was there is replaced
      if (currentIsUnix() && S_ISLNK(mode)) {
        status = extractLink(root, relative);
      } else {
        status = makeFoldersInside(root, Join(parts, parts.size() - 1), &folder);
        if (status == 0) status = writeCurrentEntry(folder, parts.back());
      }
    }
    if (status) break;
    status = setNextFileCurrent();
  }
  fFolders.clear();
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
