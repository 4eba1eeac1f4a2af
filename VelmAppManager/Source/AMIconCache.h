#pragma once
// The catalogue's icon cache: a flat folder "Icons" in the manager's user application-data
// folder, beside the file cache of installers, with one file per icon named by the digest
// of its address (AMUtils::createAssetKey). It holds only what an icon became: pixels of at
// most kIconSide x kIconSide that it encoded itself, never the bytes a service sent.
// The folder is bounded as a whole: kMaxTotalBytes, each file counted in whole blocks of
// kBlockBytes (so at most kMaxTotalBytes / kBlockBytes icons); a save that passes the bound
// removes the least recently used icons first (read or saved, this run or an earlier one:
// a use sets the file's modification time), and retain removes the icons no listed entry
// names.
//
// The icons are pixels this cache encoded itself: a file of kHeaderBytes ("VIc1", width and
// height as 32-bit little-endian numbers, 1 to kIconSide each), then the premultiplied ARGB32
// pixels deflated (zlib). A file read is taken only when it is exactly that (its pixels
// inflated into a buffer of the size the header names, the stream ending there): reading one
// costs what a 64 x 64 icon costs, whatever the file holds. A service's pictures are decoded
// elsewhere (AMIconDecoder).
//
// The icons refused are remembered in the file kRefusedName in the folder, one line each: the
// digest of the address (its key), the digest of the body (bodyDigest) and when it was refused
// (seconds since the epoch, by the cache's clock), kMaxRefused at most, the oldest forgotten
// first; the file is written whole and counts in the bound. A body refused stays refused; an
// address is refused for kRefusedAddressSeconds from its refusal (a page a portal or a busy
// service sent in place of the picture says nothing of what the address serves later), or not
// at all once the clock reads a time before it. A line without a time, as earlier builds wrote
// them, is passed over: such a refusal may have been our own failure taken as the picture's.
//
// Threads: load, save, retain, remove and totalBytes run on pool threads (merges, icon
// completions, tests). The lock guards the index and is held over their disk work (a few small
// files), so that a removal and a save of one key never cross; nothing is taken inside it
// but the file cache's folder lock. initialize and folder, which the GUI thread calls, take
// only that folder lock, so the GUI thread never waits here for the disk. The index is read
// from the folder at the first call that needs it after initialize. The clock is called under
// the lock: it takes none of ours.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>

#include "AMCache.h"
#include "VelmCore/CBaseCore.h"
#include "VelmQtPath.h"

class AMIconCache : public CBaseCore {
 public:
  static const QString kFolderName;                       // "Icons"
  static const QString kRefusedName;                      // "Refused.list"
  static constexpr int kMaxRefused = 512;                 // icons remembered as refused
  static constexpr qint64 kRefusedLineBytes = 58;         // two digests, a time of 11 digits, spaces, a new line
  static constexpr qint64 kRefusedAddressSeconds = 86400; // an address refused is fetched again after a day
  static constexpr int kHeaderBytes = 12;
  static constexpr int kIconSide = 64;                    // a row's 32 x 32 at a pixel ratio of 2
  static constexpr qint64 kMaxTotalBytes = 32 << 20;      // the whole folder
  static constexpr qint64 kBlockBytes = 4096;             // a file counts in whole blocks
  static constexpr qint64 kMaxFileBytes = 64 << 10;       // a larger file is no icon of ours

  // The wall clock in seconds since the epoch; refusals are dated by it.
  using Clock = std::function<qint64()>;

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
  // no icon of ours (see above) is removed and counts as not held. Marks the icon used.
  int load(const QString& key, QImage& image, bool& cached);
  // Writes icon (at most kIconSide either way, else scaled down) whole as above, then
  // removes the least recently used icons while the folder passes its bound.
  int save(const QString& key, const QImage& icon);
  // Removes every icon whose key keep lacks. The number removed.
  int retain(const QSet<QString>& keep);
  int remove(const QString& key);
  // What the folder holds in the bound's count (whole blocks).
  qint64 totalBytes();
  // The bound of the whole folder: kMaxTotalBytes unless set (tests); trims at once.
  void setMaxTotalBytes(qint64 bytes);

  // Whether the icon at the address of key was refused less than kRefusedAddressSeconds ago,
  // and whether a body of digest was ever refused (within the list's bound).
  bool refusedAddress(const QString& key);
  bool refusedBody(const QByteArray& digest);
  // Remembers the icon at the address of key, its body of digest, as refused now (one
  // remembered already is dated again): 0, 1005 for what is no digest, or the write's status.
  int refuse(const QString& key, const QByteArray& digest);
  // Replaces the clock (tests, the driver); an empty function restores the system's.
  void setClock(Clock clock);
  // The digest of a body, as refuse takes it.
  static QByteArray bodyDigest(const QByteArray& body);

  // The file of an icon (see above), empty when it cannot be made; and the icon of a file,
  // null unless the file is exactly one.
  static QByteArray encode(const QImage& icon);
  static QImage decodeOwn(const QByteArray& file);
  // The icon at most kIconSide x kIconSide, its aspect kept.
  static QImage fitted(const QImage& image);
  // A file of bytes counted in whole blocks.
  static qint64 charge(qint64 bytes);

 private:
  struct Entry {
    qint64 bytes = 0;  // charged
    qint64 used = 0;   // the order of last use
  };
  struct Refused {
    QString key;
    QByteArray body;
    qint64 at = 0;  // seconds since the epoch
  };
  qint64 nowNoLock() const;
  // With fLock held: reads the list of refused icons.
  void readRefusedNoLock();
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
  std::deque<Refused> fRefused;  // under fLock: oldest first
  qint64 fRefusedBytes = 0;      // under fLock: the list's file in the bound's count
  Clock fClock;                  // under fLock; empty: the system's wall clock
};
