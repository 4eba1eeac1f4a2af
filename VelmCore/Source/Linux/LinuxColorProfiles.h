#pragma once
// Where the system's colour profiles come from on Linux: the ICC folders of the XDG data
// folders (the ones colord and the desktop settings use), and the Display P3 colour space
// that stands for the display. Folders follow XDG_DATA_HOME and XDG_DATA_DIRS at the
// time of the call.
#include <CoreFoundation/CoreFoundation.h>

#include <string>
#include <vector>

namespace LinuxColorProfiles {

// <data home>/icc, then <dir>/color/icc for each absolute entry of $XDG_DATA_DIRS
// (/usr/local/share and /usr/share when unset), without duplicates. Folders that do
// not exist are listed too.
std::vector<std::string> DeviceProfileFolders();

// Writes each generated standard profile that folder (which exists) does not hold yet into it (whole,
// through a temporary file); profiles already there are kept. 0 or errno.
int InstallStandardProfiles(const std::string& folder);

// A new Display P3 profile (D65, P3 primaries, the sRGB tone curve) as ICC data, or null.
CFDataRef CreateDisplayP3ICCData();

}  // namespace LinuxColorProfiles
