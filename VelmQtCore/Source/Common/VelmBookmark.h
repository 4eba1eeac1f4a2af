#pragma once
// One stored grant of access to a file or folder: a path with its security-scoped
// bookmark data, saved as an XML property list and loaded again. Outside a sandbox
// check-outs and check-ins do nothing and access is always granted.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <QByteArray>
#include <QString>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmQtPath.h"

VELM_EXTERN_C_BEGIN
// Keys of the stored form (and of the path value's bookmark dictionary).
VELM_EXPORT extern const CFStringRef kBookmarkPath;           // "name"
VELM_EXPORT extern const CFStringRef kBookmarkData;           // "data"
VELM_EXPORT extern const CFStringRef kBookmarkFile;           // "file"
VELM_EXPORT extern const CFStringRef kBookmarkRefcon;         // "refcon"
VELM_EXPORT extern const CFStringRef kBookmarkFileIsRemoved;  // "fileIsRemoved"
VELM_EXTERN_C_END

class VelmBookmark : public CBaseCore {
 public:
  VelmBookmark();
  explicit VelmBookmark(CFStringRef path);
  // Path, bookmark data, is-file flag and refcon of other; the rest starts empty.
  VelmBookmark(const VelmBookmark& other);
  ~VelmBookmark() override;

  void init();

  void setPath(CFStringRef path);
  void setPath(const QString& path);
  void setData(CFDataRef data);
  void setUrlPath(CFURLRef url);

  QString path() const;
  VelmQtPath makePath() const;
  CFDataRef data() const { return fData.get(); }
  SInt32 refcon() const { return fRefcon; }
  void setRefcon(SInt32 refcon) { fRefcon = refcon; }
  bool isFile() const { return fIsFile; }
  void setIsFile(bool isFile) { fIsFile = isFile; }
  bool fileIsRemoved() const { return fFileIsRemoved; }
  void setFileIsRemoved(bool removed) { fFileIsRemoved = removed; }
  SInt32 checkoutCount() const { return fCheckoutCount; }
  bool accessRefused() const { return fAccessRefused; }

  // A new bookmark (count 1, owned by the caller) for the item; out is left alone on failure.
  static int create(CFStringRef path, bool folder, VelmBookmark*& out);
  static int create(const QString& path, bool folder, VelmBookmark*& out);
  static int create(CFURLRef url, bool folder, VelmBookmark*& out);
  static bool hasSandboxAccess(const QString& path, bool folder);

  int checkout();
  int checkin();
  // The kept URL, resolved from the data or made from the path on first use (borrowed).
  CFURLRef resolveUrlPath();

  static CFComparisonResult compare(VelmBookmark* a, VelmBookmark* b, void* context);

  // A new dictionary in the stored form; the caller releases it.
  CFDictionaryRef getInfoCopy() const;
  // 0, or 1009 when "name" or "file" is missing.
  int load(CFDictionaryRef info);
  // -1 for bytes that are no dictionary property list.
  int load(const QByteArray& bytes);
  // Appends the XML property list of getInfoCopy().
  int save(QByteArray& bytes) const;

 private:
  CFRef<CFStringRef> fPath;
  CFRef<CFDataRef> fData;
  SInt32 fRefcon = 0;
  CFRef<CFURLRef> fUrl;
  bool fAccessRefused = false;
  bool fIsFile = false;
  SInt32 fCheckoutCount = 0;
  bool fFileIsRemoved = false;
};
