#include "CUnZipArchive.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CBaseCoreFile.h"
#include "CBaseStreamFile.h"
#include "CZipUtilities.h"
#include "LinuxFileOps.h"
#include "VelmErrorStatus.h"
#include "VelmUtilsStrings.h"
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
  if (allocBuffer() != 0) return VELM_TRAIL(-1);
  // From the start of the entry, whatever was read from it before.
  if (int status = unzOpenCurrentFile(fUnzip)) return VELM_TRAIL(status);
  TemporaryFolder folder(url);
  if (folder.status()) return VELM_TRAIL(folder.status());
  CFRef<CFURLRef> temporary = folder.item(CFSTR("entry"));
  if (!temporary) return VELM_TRAIL(UNZ_INTERNALERROR);
  auto stream = CoreRef<CBaseStreamFile>::Adopt(new (std::nothrow) CBaseStreamFile(temporary, CFSTR("wb")));
  if (!stream) return VELM_TRAIL(UNZ_INTERNALERROR);
  int status = stream->Open();
  if (status == kVelmErrCancelled) return status;
  if (status) return VELM_TRAIL(status);

  const UInt64 declared = fInfo->uncompressed_size;
  UInt64 total = 0;
  uint32_t crc = 0;
  for (;;) {
    const int got = unzReadCurrentFile(fUnzip, fBuffer, kBufferSize);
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
    crc = velm_crc32(crc, fBuffer, static_cast<size_t>(got));
    UInt64 count = static_cast<UInt64>(got);
    if ((status = stream->WriteChunk(fBuffer, count)) != 0) break;
  }
  stream->Close();
  if (status == 0 && total != declared) status = UNZ_BADZIPFILE;
  if (status == 0 && crc != fInfo->crc) status = UNZ_CRCERROR;
  // A write that failed only when the stream was flushed shows as a short file.
  if (status == 0 && CBaseCoreFile::GetFileSize(temporary) != total) status = EIO;
  if (status == 0 && currentIsUnix()) {
    const mode_t mode = static_cast<mode_t>(fInfo->external_fa >> 16) & 0777;
    if (mode != 0) {
      MallocedText path(CBaseCoreFile::GetFileSystemRepresentationUTF8Copy(temporary), &std::free);
      if (path && ::chmod(path.get(), mode & ~static_cast<mode_t>(LinuxFileOps::CurrentUmask())) != 0) status = errno;
    }
  }
  if (status == 0) status = CBaseCoreFile::ReplaceFileWithFile(temporary, url, nullptr);
  return status ? VELM_TRAIL(status) : 0;
}

int CUnZipArchive::makeFoldersInside(const std::string& root, const std::string& relative, std::string* folder) {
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
  if (int status = CBaseCoreFile::CreateDirectory(destinationURL)) return VELM_TRAIL(status);
  const std::string root = RealPath(destination);
  if (root.empty()) return VELM_TRAIL(errno ? errno : ENOENT);

  int status = setFirstFileCurrent();
  while (status == UNZ_OK) {
    std::vector<std::string> parts;
    bool isFolder = false;
    if (!SplitEntryName(fName, &parts, &isFolder)) return VELM_TRAIL(UNZ_BADZIPFILE);
    const mode_t mode = static_cast<mode_t>(fInfo->external_fa >> 16);
    std::string folder;
    if (isFolder) {
      status = makeFoldersInside(root, Join(parts, parts.size()), &folder);
    } else if (currentIsUnix() && S_ISLNK(mode)) {
      status = extractLink(root, Join(parts, parts.size()));
    } else {
      status = makeFoldersInside(root, Join(parts, parts.size() - 1), &folder);
      CFRef<CFURLRef> folderURL = status ? nullptr : FileURL(folder, true);
      UInt64 bytesFree = 0;
      if (status == 0 && CBaseCoreFile::GetBytesFreeFromPath(folderURL, &bytesFree) == 0 &&
          fInfo->uncompressed_size > bytesFree)
        status = ENOSPC;
      if (status == 0) {
        CFRef<CFURLRef> target = FileURL(folder + "/" + parts.back());
        status = target ? extractCurrentFile(target) : UNZ_BADZIPFILE;
      }
    }
    if (status) return VELM_TRAIL(status);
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
