#pragma once
// The process-wide registry of granted paths: turns paths into bookmark data, starts and
// stops security-scoped access and answers whether a path lies inside a granted folder.
// Outside a sandbox every question answers "granted" and nothing is entered.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <memory>
#include <mutex>
#include <vector>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"
#include "VelmQtPath.h"

class VelmBookmarkManager : public CBaseCore {
 public:
  struct BookmarkData {
    CFRef<CFDataRef> data;
    SInt32 checkoutCount = 0;
    bool permanent = false;  // an entitled folder: never needs a check-out
    bool folder = false;
  };

  static VelmBookmarkManager* sharedInstance();
  static void deleteInstance();
  static VelmBookmarkManager* sInstance;

  void addBookmark(VelmQtPath path, bool permanent);
  void addBookmark(CFURLRef url, CFDataRef data, bool permanent);
  void addBookmarkData(CFURLRef url, CFDataRef data, bool permanent);
  void addEntitledPath(VelmQtPath path);
  void addEntitlements();

  // token: new data owned by the caller, or null.
  int createSecurityToken(CFURLRef url, CFDataRef& token);
  // The path's token is replaced by the result; token is borrowed from the path.
  int createSecurityToken(VelmQtPath& path, CFDataRef& token);

  bool checkOutPath(CFURLRef url);
  bool checkOutPath(VelmQtPath path);
  void checkInPath(CFURLRef url);
  void checkInPath(VelmQtPath path);
  // token, when given, receives the granting record's data (borrowed).
  bool hasSandboxAccess(VelmQtPath path, CFDataRef* token);

  BookmarkData* getBookmarkData(CFURLRef url, bool lock);
  BookmarkData* createBookmarkData(CFDataRef data, bool permanent, bool folder);
  void destroyBookmarkData(CFURLRef url, BookmarkData* record);
  BookmarkData* getBookmarkFromCFDataRef(CFDataRef data);

 private:
  VelmBookmarkManager();
  ~VelmBookmarkManager() override;

  BookmarkData* find(CFURLRef url);

  std::recursive_mutex fLock;
  std::vector<std::pair<CFRef<CFURLRef>, BookmarkData*>> fTable;  // in entry order
};
