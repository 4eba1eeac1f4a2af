/*
 * Decides which paths a listing of photo folders leaves out, from fixed extension and name lists
 * and per-filter flags. Each filter starts with its own copy of the photo and video extensions and
 * the excluded endings, and isPathFiltered and isFileNameFiltered test against those copies.
 * folderNamesToExclude picks the Mac or Windows list at each call. Suffixes come lower-cased from
 * VelmQtPath::suffix, so the extension lists hold lower-case entries.
 */
#include "VelmQtPathFilter.h"

#include <QFileInfo>

#include "VelmQtSysInfo.h"

// isPathEndingExcluded also matches these against the end of the whole text when includeVideos is
// false, so "/a/clip.mov" is left out.
const QStringList VelmQtPathFilter::sVideoExtensions = {"m4v", "mov", "avi", "wmv", "mpeg", "mpg", "mp4", "mts"};

const QStringList VelmQtPathFilter::sPhotoExtensions = {
    "heic", "hif", "dcr", "sr2", "jpe", "raw",  "dng",  "cr2", "cr3", "raf", "orf", "nef",
    "rw2",  "arw", "srw", "psd", "psb", "jpg",  "jpeg", "tif", "tiff", "png", "mos", "rwl",
    "iiq",  "nrw", "rwl", "x3f", "pef", "crw",  "erf",  "mrw", "velmphoto", "gpr"};

// Matched against the end of the whole text, ignoring case, as in "/x/Main.LRCAT".
const QStringList VelmQtPathFilter::sExcludedEndings = {".lrcat", ".aplibrary", ".lrdata", ".framework"};

// Compared exactly, with case, against a folder's last component.
const QStringList VelmQtPathFilter::sFolderNamesToExcludeOnMac = {
    ".app", ".aplibrary", ".lrdata", ".pkg", ".mpkg", "Photo Booth Library", "invalidpath"};

const QStringList VelmQtPathFilter::sFolderNamesToExcludeOnWin = {
    "__MACOSX", "Windows", "ProgramData", "Program Files", "Program Files (x86)", "lr5cat"};

// Compared with the whole path ignoring case, so "/usr" is excluded but "/usr/local" is not caught
// by this list.
const QStringList VelmQtPathFilter::kMacGlobalFolderExcludes = {
    "/Volumes", "/Volumes/Recovery", "/Applications", "/System", "/etc",  "/var",  "/Library",
    "/bin",     "/cores",            "/net",          "/opt",    "/private", "/sbin", "/usr",
    "/System/Volumes/Update/mnt1"};

namespace {

bool EndsWithAny(const QString& text, const QStringList& endings) {
  for (const QString& ending : endings)
    if (text.endsWith(ending, Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace

VelmQtPathFilter::VelmQtPathFilter()
    : extensions(sPhotoExtensions + sVideoExtensions), excludedEndings(sExcludedEndings) {}

VelmQtPathFilter::~VelmQtPathFilter() = default;

// includeFiles is forced on, and the excluded endings keep their defaults.
VelmQtPathFilter VelmQtPathFilter::makeFilter(const QStringList& extensions, bool includeFolders) {
  VelmQtPathFilter filter;
  filter.includeFolders = includeFolders;
  filter.includeFiles = true;
  filter.extensions = extensions;
  return filter;
}

const QStringList& VelmQtPathFilter::folderNamesToExclude() {
  return VelmQtSysInfo::isMacPlatform() ? sFolderNamesToExcludeOnMac : sFolderNamesToExcludeOnWin;
}

bool VelmQtPathFilter::isSupported(const VelmQtPath& path) const {
  // Folders pass on the flag alone, unlike in isPathFiltered, which also checks their names.
  if (path.isFolder()) return includeFolders;
  return includeFiles && extensions.contains(path.suffix(), Qt::CaseSensitive);
}

bool VelmQtPathFilter::isPhoto(const VelmQtPath& path) {
  return sPhotoExtensions.contains(path.suffix(), Qt::CaseSensitive);
}

bool VelmQtPathFilter::isVideo(const VelmQtPath& path) {
  return sVideoExtensions.contains(path.suffix(), Qt::CaseSensitive);
}

bool VelmQtPathFilter::isPathFiltered(const VelmQtPath& path) const {
  if (path.isEmpty()) return true;
  if (path.isFolder()) {
    if (!includeFolders) return true;
    // Tested against the whole text, so only a bare "." or ".." is caught.
    if (path.path() == QLatin1String(".") || path.path() == QLatin1String("..")) return true;
    if (folderNamesToExclude().contains(path.filename(), Qt::CaseSensitive)) return true;
    return isPathEndingExcluded(path.path());
  }
  if (!includeFiles) return true;
  if (!includeAllFileTypes && !extensions.contains(path.suffix().toLower(), Qt::CaseSensitive)) return true;
  return isPathEndingExcluded(path.path());
}

bool VelmQtPathFilter::isPathFiltered(const QString& text) const {
  const QFileInfo info(text);
  // Anything that QFileInfo does not see as a regular file is treated as a folder.
  if (text.isEmpty() || !info.exists()) return false;
  return isPathFiltered(VelmQtPath(text, !info.isFile()));
}

bool VelmQtPathFilter::isPathEndingExcluded(const QString& text) const {
  if (EndsWithAny(text, excludedEndings)) return true;
  if (includeVideos) return false;
  return EndsWithAny(text, sVideoExtensions);
}

// includeFolders plays no part; only the folder names, the Mac system folders and the endings
// decide.
bool VelmQtPathFilter::isDirectoryFiltered(const VelmQtPath& folder) const {
  if (folderNamesToExclude().contains(folder.filename(), Qt::CaseSensitive)) return true;
  if (VelmQtSysInfo::isMacPlatform() && kMacGlobalFolderExcludes.contains(folder.path(), Qt::CaseInsensitive))
    return true;
  return isPathEndingExcluded(folder.path());
}

bool VelmQtPathFilter::isFileNameFiltered(const QString& name) const {
  if (!includeAllFileTypes) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The same rule as VelmQtPath::suffix, applied to the name; a name without a dot gets an empty
    // extension, which no default list holds.
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (!extensions.contains(ext, Qt::CaseSensitive)) return true;
  }
  return isPathEndingExcluded(name);
}
