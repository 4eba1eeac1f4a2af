#pragma once
// The value type of a file or folder path above the core.
//
// The text is kept in one canonical form: "/" separators, no trailing separator (except
// for "/" and "//"), a drive root "C:" of a folder written "C:/", composed Unicode (NFC).
// With the text go whether the path names a folder, an optional volume id, and the
// security token (bookmark data) that grants access to the path in a sandbox. Paths
// compare equal ignoring letter case but sort case-sensitively, so ordered containers keep
// paths that differ only in case apart.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <sys/stat.h>

#include <QDataStream>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmQtPath : public CBaseCore {
 public:
  static const QString kCanonicalPathSeparator;  // "/"

  VelmQtPath();
  VelmQtPath(const VelmQtPath& other);
  VelmQtPath(const QString& text, bool folder);
  VelmQtPath(const QString& text, bool folder, unsigned volumeId);
  VelmQtPath(CFStringRef text, bool folder);
  // The folder that holds the entry, with the entry's own folder flag.
  explicit VelmQtPath(const QFileInfo& info);
  // The URL's local file; empty for an empty URL.
  explicit VelmQtPath(const QUrl& url);
  VelmQtPath& operator=(const VelmQtPath& other);
  ~VelmQtPath() override;

  void clear();

  // Each drops the cached full volume. The text forms normalise and drop the token.
  void setPath(const QString& text, bool folder);
  void setPath(const QString& text, bool folder, unsigned volumeId);
  void setPath(CFStringRef text, bool folder);
  // The URL's POSIX path; volumeId 0 leaves the volume id unknown.
  void setPath(CFURLRef url, bool folder, unsigned volumeId);
  // Text (as it stands), folder flag and token of other; the volume id stays.
  void setPath(const VelmQtPath& other);
  // Retains token (may be null) and releases the old one.
  void setSecurityToken(CFDataRef token);

  const QString& path() const { return fPath; }
  bool isEmpty() const { return fPath.isEmpty(); }
  bool isFolder() const { return fFolder; }
  void setIsFolder(bool folder) { fFolder = folder; }
  unsigned volumeID() const { return fVolumeId; }
  bool isVolumeIDKnown() const { return fVolumeIdKnown; }
  CFDataRef securityToken() const { return fToken.get(); }

  // The canonical form of text (uses only its arguments).
  QString normalize(const QString& text, bool folder) const;
  static QString computeBaseName(const QString& text);

  int length() const;
  QString filename() const;
  QString baseName() const;
  // After the last "." anywhere in the text, lower-cased.
  QString suffix() const;
  QStringList split() const;
  VelmQtPath pathOnly() const;
  QList<VelmQtPath> parents() const;
  VelmQtPath absolutePath();
  QFileInfo info() const;
  QString platformSpecificPath() const;
  QUrl makeQUrl() const;
  // A new file URL (the caller releases it); null for an empty path.
  CFURLRef createCFUrl();
  CFURLRef makeCFUrl() { return createCFUrl(); }
  CFStringRef createCFString() const;
  CFStringRef makeCFString() const { return createCFString(); }

  bool contains(const QString& text) const;
  bool contains(const VelmQtPath& other) const;
  bool startsWith(const QString& text) const;  // ignoring case
  bool endsWith(const QString& text) const;    // ignoring case
  // Folder-aware: "/a/bc" does not start with the folder "/a/b".
  bool startsWith(const VelmQtPath& other) const;
  bool isUNC() const;
  bool isQRCPath();
  bool isDesktopPath() const;
  bool isPicturesPath() const;

  QString volume() const;
  QString extractFullVolume(const QString& unused = QString()) const;
  bool isVolume() const;
  VelmQtPath fullVolume() const;
  VelmQtPath fullVolumeCached();
  static unsigned determineVolumeID();
  static QString dumpVelmQtPathList(const QList<VelmQtPath>& list);

  void append(const QString& component, bool folder);
  void append(const VelmQtPath& other);
  void deleteLastPathComponent();
  // Replaces the characters [from, to) by text; nothing is normalised.
  void replace(int from, int to, const QString& text);

  bool operator==(const VelmQtPath& other) const;
  bool operator==(const QString& text) const;
  bool operator!=(const VelmQtPath& other) const { return !(*this == other); }
  bool operator!=(const QString& text) const { return !(*this == text); }
  bool operator<(const VelmQtPath& other) const;
  int compare(const VelmQtPath& other, Qt::CaseSensitivity sensitivity) const;

  bool exists();
  int remove();
  bool isNetwork() const;
  // 0, or 1070 when stat fails.
  int stat(struct stat& out) const;
  // 1002 without a path string, 1001 when the attributes cannot be read.
  int created(QDateTime& out);
  int lastModifiedDate(QDateTime& out);
  void touch();
  int isWriteable(bool& writable);
  // Tests folder (not this path).
  int isDirWriteable(VelmQtPath& folder, bool& writable);

  // token is borrowed from the path.
  int makeSecurityToken(CFDataRef& token);
  // A new dictionary in the bookmark form; the caller releases it.
  CFMutableDictionaryRef makeVelmBookmarkData();
  // 0, or 1009 when "file" or "name" is missing.
  int fromVelmBookmarkData(CFDictionaryRef dictionary);

  bool isPhotoshop() const;
  bool isPNG() const;
  bool isGIF() const;
  bool isXMP() const;
  bool isVelm() const;
  bool isDNG() const;
  bool isJPG() const;
  bool isHeic() const;
  bool isVelmPhoto() const;
  bool isTiff() const;
  bool isVideo() const;

  QJsonValue toJson() const;
  operator QJsonObject() const;
  static VelmQtPath fromJson(const QJsonValue& value);
  static VelmQtPath fromJsonPayload(const QJsonObject& object);
  static VelmQtPath fromJson(const QJsonObject& wrapped);

 private:
  void dropCachedVolume();
  bool suffixEndsWithAny(std::initializer_list<const char*> endings) const;

  QString fPath;
  bool fFolder = false;
  unsigned fVolumeId = 0;
  bool fVolumeIdKnown = false;
  CFRef<CFDataRef> fToken;
  CoreRef<VelmQtPath> fCachedVolume;
};

VELM_EXPORT QDataStream& operator<<(QDataStream& stream, const VelmQtPath& path);
VELM_EXPORT QDataStream& operator>>(QDataStream& stream, VelmQtPath& path);

Q_DECLARE_METATYPE(VelmQtPath)
