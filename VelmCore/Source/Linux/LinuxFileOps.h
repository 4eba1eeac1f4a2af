#pragma once
// File-system operations on POSIX paths. Each answers 0 or an errno value. Items are
// made whole or not at all: copies and writes are built under a temporary name beside
// their destination and put in place with one rename.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LinuxFileOps {

// Removes the item and, for a folder, everything in it (symbolic links are removed, not
// followed).
int RemoveTree(const std::string& path);

// Moves source to destination, which must not exist (EEXIST). Across file systems the
// item is copied first and the source removed after the copy is in place.
int Move(const std::string& source, const std::string& destination);

// Copies a file, a folder with everything in it, or a symbolic link; destination must
// not exist (EEXIST). Modes and modification times are kept.
int Copy(const std::string& source, const std::string& destination);

// A step of a copy reported to its observer: an item begins (a file or a folder), or a
// file's data has been copied.
enum class CopyStep { kStartFile, kStartFolder, kFinishFile };
// Told of every step with the item's source path; answering false stops the copy.
using CopyObserver = std::function<bool(const std::string& source, CopyStep step)>;
// As Copy; a stopped copy answers ECANCELED and leaves nothing at destination.
int Copy(const std::string& source, const std::string& destination, const CopyObserver& observer);

// Puts newItem in place of target with one rename (target need not exist); a folder
// replaces a folder by exchanging the two and then removing the old one. Across file
// systems newItem is first copied into a hidden folder beside target.
int Replace(const std::string& newItem, const std::string& target);

// A new hidden folder beside near (in near's parent folder, so on its file system).
int MakeReplacementFolder(const std::string& near, std::string* folder);

int ReadWhole(const std::string& path, std::vector<uint8_t>* bytes);
// See CBaseCoreFile::WriteFileContents.
int WriteWhole(const std::string& path, const uint8_t* bytes, size_t length, bool privateToUser);

// A file written whole in pieces: Begin makes a temporary file beside the target (a symbolic
// link's target), Append adds bytes, Finish syncs and renames it over the target, Abandon
// removes it. The first failure sticks: later Appends do nothing and Finish answers it, after
// removing the temporary, so the target is replaced only by every byte that was appended.
struct WholeFile {
  std::string path;       // the file replaced
  std::string temporary;  // empty once finished or abandoned
  int fd = -1;
  unsigned mode = 0;
  int err = 0;
};
int BeginWhole(const std::string& path, bool privateToUser, WholeFile* file);
int AppendWhole(WholeFile* file, const uint8_t* bytes, size_t length);
int FinishWhole(WholeFile* file);
void AbandonWhole(WholeFile* file);

// The process's umask, read without changing it.
unsigned CurrentUmask();

}  // namespace LinuxFileOps
