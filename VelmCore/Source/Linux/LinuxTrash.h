#pragma once
// The freedesktop trash: $XDG_DATA_HOME/Trash for items on the home file system, the
// volume's .Trash/<uid> or .Trash-<uid> for items on other volumes.
#include <string>

namespace LinuxTrash {

// Moves the item at path into its trash, with its .trashinfo record. 0 or errno.
int MoveToTrash(const std::string& path, std::string* inTrash);
// True when the item at path has a trash to go to (SMB shares have none).
bool CanTrash(const std::string& path);
// Moves the item back to former and drops its .trashinfo record. 0 or errno.
int Restore(const std::string& former, const std::string& inTrash);

// The trash folder used for path (the folder holding files/ and info/); created when
// create is set. Empty when there is none.
std::string TrashFolderFor(const std::string& path, bool create);

// "%"-escapes a path for a .trashinfo record (everything but unreserved characters and "/").
std::string EscapePath(const std::string& path);

}  // namespace LinuxTrash
