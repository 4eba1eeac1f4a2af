#pragma once
// One watched path of a CBaseFileWatcher: its URL, its watch in the watcher's event queue
// and the flags it was added with.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCoreExport.h"

// Flags of a watched path: kFileWatcherReportChanges reports writes and deletion; without
// it the path is registered but reports nothing.
typedef UInt32 FileWatcherFlags;
enum : FileWatcherFlags { kFileWatcherReportChanges = 1 };
// Changes handed to the callback.
enum : FileWatcherFlags { kFileWatcherDeleted = 1, kFileWatcherWritten = 2 };

class VELM_EXPORT CBaseFileWatcherItem : public CBaseCore {
 public:
  CBaseFileWatcherItem() = default;
  // Closes the watch and releases the path.
  ~CBaseFileWatcherItem() override;

  void SetPath(CFURLRef url);
  CFURLRef GetPath() const { return fPath.get(); }
  // The watch descriptor in queue (0: none).
  void SetFD(int watch);
  void SetQueue(int queue) { fQueue = queue; }
  int GetFD() const { return fFD; }
  void SetFlags(FileWatcherFlags flags) { fFlags = flags; }
  FileWatcherFlags GetFlags() const { return fFlags; }

  bool IsValid() const { return fFD != 0; }
  // Removes the watch from the queue.
  void Close();
  // Forgets the watch without removing it (the queue is gone, or another item shares it).
  void Detach() { fFD = 0; }

 private:
  CFRef<CFURLRef> fPath;
  int fFD = 0;
  int fQueue = -1;
  FileWatcherFlags fFlags = 0;
};
