#pragma once
// The user's and the system's well-known folders as the XDG base-directory rules give
// them. Every root follows HOME, XDG_* and TMPDIR at the time of the call. Paths have no
// trailing slash.
#include <string>

namespace LinuxFolders {

// $HOME when absolute, else the home folder of the user's password entry.
std::string Home();
// $XDG_DATA_HOME when absolute, else <home>/.local/share.
std::string DataHome();
// $XDG_CACHE_HOME when absolute, else <home>/.cache.
std::string CacheHome();
// $TMPDIR when absolute, else /tmp.
std::string Temporary();
// The first absolute entry of $XDG_DATA_DIRS, else /usr/local/share.
std::string FirstSystemDataDir();
// The folder shared by all users: the first system data folder when this process may
// write there (or create it), otherwise the user's data folder.
std::string SharedData();
// Where applications are installed for the user: <home>/Applications.
std::string Applications();
// The application-group folder of a sandboxed process:
// <data home>/<group>/Library/Application Support.
std::string AppGroupSupport(const std::string& group);

// True when path, or else its nearest existing ancestor, is writable by this process.
bool MayWrite(const std::string& path);

}  // namespace LinuxFolders
