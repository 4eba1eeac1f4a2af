#pragma once
// Reads a zip archive (minizip with zip64): entry by entry, to files, into a folder, and
// removes entries by rebuilding the archive.
//
// Statuses are minizip's: 0, -100 end of the entry list, -102 bad parameter (no archive
// open, no names), -103 bad archive (unreadable, or an entry name or target that cannot
// be used), -104 internal error, -105 an entry's data does not match its checksum, -106
// (kDuplicateEntry) two entries of one name; errno values of the file system and the stream
// layer's statuses pass through.
//
// Entry names come from outside: unzipArchive refuses names with "..", absolute names,
// folders reached through a symbolic link, and links that would lead outside the
// destination folder; it writes no more bytes than an entry declares. Each entry's
// folders are made relative to the folder made before, so its work is linear in the
// archive's names.
//
// Threads: one thread uses an object at a time; the stop flag may be set from any thread.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <minizip/unzip.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT CUnZipArchive : public CBaseCore {
 public:
  static constexpr size_t kBufferSize = 4096;
  // unzipArchive: the archive holds two entries of one name ("a/b" and "a//b" or "./a/b"
  // too); nothing is written.
  static constexpr int kDuplicateEntry = -106;

  CUnZipArchive();
  ~CUnZipArchive() override;

  // Closes any open archive, then opens path for reading. True when it opened.
  bool openArchive(CFStringRef path);
  bool openArchiveUrl(CFURLRef url);
  void closeArchive();

  // Move to the first, the next or the named (case-sensitive) entry and open it for
  // reading. -102 when no archive is open, -100 past the last entry or for a name that
  // is not there, -103 for a name without a UTF-8 form. A failed move keeps the entry
  // information of the last successful one.
  int setFirstFileCurrent();
  int setNextFileCurrent();
  int setFileCurrent(CFStringRef name);
  // Refreshes the current entry's information and name.
  int getCurrentFileInfo();

  // The current entry's name, or null when no move has succeeded yet.
  CFStringRef getCurrentFileNameCopy();
  // 0 with the size, or -1 (size 0) when no move has succeeded yet.
  int getCurrentFileUncompressedSize(UInt64& size);
  // Bytes read (0 at the end of the entry) or a negative status.
  int readCurrentFile(void* buffer, UInt32 count);

  // Writes the current entry's whole data to url through a temporary file and one
  // rename. -103 when the data is longer or shorter than the entry declares, -105 when
  // it fails its checksum; nothing is left behind on failure.
  int extractCurrentFile(CFURLRef url);
  // Extracts every entry below folderPath (created when missing); folder entries become
  // folders and, from Unix archives, file modes and symbolic links that stay inside the
  // folder are kept. A path ending in "/" is refused with -102. ENOSPC, with nothing
  // written, when the sizes the entries declare add up to more than the free space there.
  // Each file appears whole under its name (a file or link already there is replaced).
  // 1007 when the stop flag was seen set (what was extracted before stays).
  int unzipArchive(CFStringRef folderPath);
  // A flag that, once set (from any thread), stops unzipArchive and extractCurrentFile
  // at the next entry, folder or block of data with 1007; null for none. The flag must
  // outlive the calls.
  void setStopFlag(const std::atomic<bool>* stop);

  // Removes the entries whose names match (ignoring case) by copying every other entry,
  // still compressed, into a new archive that then replaces this one. 0 also when no
  // name matched; the archive is left as it was on failure. This object keeps reading
  // the archive as it was opened.
  int deleteFromArchive(CFStringRef name);
  int deleteFromArchive(CFArrayRef names);

  // 0, or -1 when the copy buffer cannot be allocated.
  int allocBuffer();

 private:
  class FolderChain;

  int openCurrent(int moveStatus);
  // Makes the current entry, a link, as parts below root (open, real path rootPath).
  int extractLink(FolderChain& chain, int root, const std::string& rootPath, const std::vector<std::string>& parts);
  // Writes the current entry, opened and not yet read, as name in the open folder.
  int writeCurrentEntry(int folder, const std::string& name);
  bool currentIsUnix() const;

  unzFile fUnzip = nullptr;
  unz_file_info64* fInfo;
  bool fHaveInfo = false;
  std::string fName;  // the current entry's name as stored (UTF-8)
  CFRef<CFStringRef> fPath;
  unsigned char* fBuffer = nullptr;
  std::unique_ptr<unsigned char[]> fExtractBuffer;  // kExtractBufferSize bytes, on first use
  static constexpr size_t kExtractBufferSize = 1 << 16;
  const std::atomic<bool>* fStop = nullptr;
};
