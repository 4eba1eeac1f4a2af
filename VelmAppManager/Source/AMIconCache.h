#pragma once
// The catalogue's icon cache: a flat folder "Icons" in the manager's user application-data
// folder, beside the file cache of installers, with one file per icon named by the digest
// of its address (AMUtils::createAssetKey). It holds only what an icon became: a PNG of at
// most kIconSide x kIconSide pixels that it wrote itself, never the bytes a service sent.
// The folder is bounded as a whole: kMaxTotalBytes, each file counted in whole blocks of
// kBlockBytes (so at most kMaxTotalBytes / kBlockBytes icons); a save that passes the bound
// removes the least recently used icons first (read or saved, this run or an earlier one:
// a use sets the file's modification time), and retain removes the icons no listed entry
// names.
//
// decode is the one way an icon is made from bytes: the dimensions the bytes announce are
// read first, and an image of more than the given pixels is refused before it is decoded.
//
// Threads: load, save, retain, remove and totalBytes run on pool threads (merges, icon
// completions, tests). The lock guards the index and is held over their disk work (a few small
// files), so that a removal and a save of one key never cross; nothing is taken inside it
// but the file cache's folder lock. initialize and folder, which the GUI thread calls, take
// only that folder lock, so the GUI thread never waits here for the disk. The index is read
// from the folder at the first call that needs it after initialize.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>

#include "AMCache.h"
#include "VelmCore/CBaseCore.h"
#include "VelmQtPath.h"

class AMIconCache : public CBaseCore {
 public:
  static const QString kFolderName;                       // "Icons"
  static constexpr int kIconSide = 64;                    // a row's 32 x 32 at a pixel ratio of 2
  static constexpr qint64 kMaxIconPixels = 1024 * 1024;   // the most a downloaded icon may announce
  static constexpr qint64 kMaxTotalBytes = 32 << 20;      // the whole folder
  static constexpr qint64 kBlockBytes = 4096;             // a file counts in whole blocks
  static constexpr qint64 kMaxFileBytes = 64 << 10;       // a larger file is no icon of ours

  // Why decode refused bytes.
  enum t_Refusal : int {
    kTaken = 0,
    kNoImage,        // no image, or one that does not decode
    kTooManyPixels,  // announces more pixels than allowed
  };

  static AMIconCache* sharedInstance();

  AMIconCache();
  ~AMIconCache() override;

  // The folder becomes base plus "Icons", created (one level) when missing: 0, or 1003.
  int initialize(const VelmQtPath& base);
  VelmQtPath folder() const;

  // out = folder plus key.
  int createPath(const QString& key, VelmQtPath& out);
  // out tells whether the icon exists.
  int exists(const QString& key, bool& out);
  // The icon: cached tells whether the cache holds one; image is the icon. A file that is
  // no icon of ours (not a PNG, larger than kIconSide either way or kMaxFileBytes) is
  // removed and counts as not held. Marks the icon used.
  int load(const QString& key, QImage& image, bool& cached);
  // Writes icon (at most kIconSide either way, else scaled down) whole as a PNG, then
  // removes the least recently used icons while the folder passes its bound.
  int save(const QString& key, const QImage& icon);
  // Removes every icon whose key keep lacks. The number removed.
  int retain(const QSet<QString>& keep);
  int remove(const QString& key);
  // What the folder holds in the bound's count (whole blocks).
  qint64 totalBytes();
  // The bound of the whole folder: kMaxTotalBytes unless set (tests); trims at once.
  void setMaxTotalBytes(qint64 bytes);

  // An icon of at most kIconSide x kIconSide pixels from bytes (as ARGB32 premultiplied):
  // refused when the bytes announce more than maxPixels or no size, or are no image of
  // format (any that Qt reads when null).
  static t_Refusal decode(const QByteArray& bytes, qint64 maxPixels, QImage& out, const char* format = nullptr);
  // The icon at most kIconSide x kIconSide, its aspect kept.
  static QImage fitted(const QImage& image);
  // A file of bytes counted in whole blocks.
  static qint64 charge(qint64 bytes);

 private:
  struct Entry {
    qint64 bytes = 0;  // charged
    qint64 used = 0;   // the order of last use
  };
  // With fLock held: reads the folder when the index is not of it.
  void indexNoLock();
  int removeNoLock(QString key);  // by value: it may name the index's own key
  // With fLock held: removes the least recently used icons while the total passes the bound.
  void trimNoLock();
  // With fLock held: the icon of key, a file of fileBytes, was just read or saved.
  void usedNoLock(const QString& key, qint64 fileBytes);

  AMCache fFiles;  // the folder and its whole-file writes
  std::atomic<int> fGeneration{0};  // changed by initialize: the index is read again
  QMutex fLock;
  int fIndexed = -1;  // under fLock: the generation the index is of
  QHash<QString, Entry> fIndex;
  qint64 fTotal = 0;
  qint64 fMaxTotal = kMaxTotalBytes;
  qint64 fUseCounter = 0;
};
