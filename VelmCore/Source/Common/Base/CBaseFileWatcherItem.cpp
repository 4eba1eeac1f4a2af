#include "CBaseFileWatcherItem.h"

#include "LinuxFileEvents.h"

CBaseFileWatcherItem::~CBaseFileWatcherItem() { Close(); }

void CBaseFileWatcherItem::SetPath(CFURLRef url) { fPath = CFRef<CFURLRef>(url); }

void CBaseFileWatcherItem::SetFD(int watch) { fFD = watch; }

void CBaseFileWatcherItem::Close() {
  if (fFD != 0 && fQueue >= 0) LinuxFileEvents::RemoveWatch(fQueue, fFD);
  fFD = 0;
}
