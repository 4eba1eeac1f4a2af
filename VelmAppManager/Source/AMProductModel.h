#pragma once
// The cloud catalogue: one AMProduct per product the cloud service offers, in the order
// first seen. Answers of the cloud session client's products job are merged by name and
// year; each added or replaced entry gets its icon from the icon cache or through the
// download manager (at most kMaxIconBytes within kIconTimeLimitMs; a longer or slower one is
// stopped and leaves no icon). A body is decoded by the icon decoder (AMIconDecoder: a process
// of its own, bounded by the kernel, on threads of the decoder's own), the download's icon
// slot staying taken until then; an icon is kept, in the entry and the icon cache, at most
// AMIconCache::kIconSide pixels either way. A picture the decoder refuses leaves no icon and
// is remembered by the cache with its address and body digest: an address refused is not
// fetched again for a day (AMIconCache::kRefusedAddressSeconds), a body refused is not decoded
// again. A picture whose download failed, whose body cannot be told whole (it ended where its
// connection closed) or that the decoder gives no verdict on (its wall time passed, its queue
// was full, it could not start) is fetched again at the next tick of the update timer, at most kIconRetries times
// while the model lives. After each
// merge the icon cache keeps only the icons the entries name. A 60000 ms
// timer fetches again when the catalogue was never loaded, is older than the age limit
// (3600000 ms by default) or its last fetch failed, never while a fetch runs.
//
// A record of the same version, release date and update time as its entry, but otherwise
// different, replaces it too: the service mended the entry in place (its MD5 or URL), and the
// next install takes it as the service sends it now. Within one answer the first record of
// a name and year stays, as for an older one: a later record of a release the answer listed
// already mends nothing, so the same answer sent again changes nothing.
//
// Threads: buildAsync, onUpdateTimer and most lookups run on the GUI thread; merges run on
// Qt's global pool, download completions on the download manager's, decoded icons on the
// decoder's threads; the install thread and the installed-product
// scan call the lookups too. The entry list is guarded by the model mutex, and a merge
// decides and replaces records under it; an entry's record and icon are guarded by the
// entry's own lock (AMProduct), taken under the model mutex where both are held. Lookups
// hand out references so entries stay valid outside the mutex. The mutex is never held over
// disk or network work: a merge reads the icons of the entries it will add or replace from
// the cache first, takes the mutex to merge, and queues icon downloads after it. modelUpdated
// and productUpdated are emitted from pool threads, after the mutex is released; receivers
// on the GUI thread get them queued and use productUpdated's entry only to find their row.
//
// Fetches are numbered: Refresh cancels the running one and starts another at once, and
// the answer of a replaced fetch is dropped; clear (sign-out) disowns the running one the
// same way, so one account's answer never lands under another's session. The fetch lock orders the fetch number's
// changes and a fetch's end; it is taken before the cloud client's jobs lock, never inside
// the model mutex. The failure lock guards the last failure's cause alone and is taken last.
// The icon retry lock guards the tries of icons given no verdict alone, with no other lock held.
//
// The model must outlive the fetches and icon downloads it starts (the shared instance
// lives until the process ends); its cloud client, cache and download manager must outlive
// the model.
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>

#include "AMProduct.h"
#include "VelmCore/CBaseCore.h"
#include "VelmAppMgrAPI.h"

class AMCloudAPI;
class AMIconCache;
class AMDownloadMgr;
class AMIconDecoder;

class AMProductModel : public QObject, public CBaseCore {
  Q_OBJECT

 public:
  static constexpr int kUpdateInterval = 60000;          // ms between two ticks
  static constexpr qint64 kDefaultAgeLimit = 3600000;    // ms
  static constexpr qint64 kMaxIconBytes = 4 << 20;       // the longest icon downloaded: 4 MiB
  static constexpr int kIconTimeLimitMs = 20000;          // the longest an icon's download takes
  static constexpr int kIconRetries = 2;                  // fetches again of an icon not fetched or judged
  static const QString kManagerCode;                     // "QZTK-APPMGR1"

  // A monotonic clock in milliseconds; the age of the catalogue is measured with it.
  using Clock = std::function<qint64()>;

  // The process's model, created on first use under a static mutex; it fetches through
  // the shared cloud session client.
  static AMProductModel* sharedInstance();

  // Tests build private models over their own client, icon cache and download manager;
  // null stands for the shared one.
  explicit AMProductModel(AMCloudAPI* cloud = nullptr, AMIconCache* cache = nullptr,
                          AMDownloadMgr* downloads = nullptr, AMIconDecoder* decoder = nullptr);

  // Verbosity: above 0 enables the text log lines.
  void setLogging(int level) { fLogging.store(level); }
  int logging() const { return fLogging.load(); }

  // Starts a catalogue fetch: 0; 1003 while one runs; the client's status when it cannot
  // start one (1003 without a session).
  int buildAsync();
  // Starts a catalogue fetch at once (Refresh): a fetch under way is cancelled and its
  // answer, should it still come, is dropped. 0, or the client's status.
  int refetch();
  // The age limit becomes ms, or the default one for 0.
  void setUpdateTime(qint64 ms);
  qint64 updateTime() const { return fAgeLimit.load(); }
  bool loading() const { return fLoading.load(); }
  // At least one answer has been merged; never reset.
  bool loaded() const { return fLoaded.load(); }
  // How the last fetch failed: its status (0 when the call itself succeeded) and HTTP status
  // (0 when no reply came); both 0 after a successful fetch or before any.
  struct t_Failure {
    int status = 0;
    int httpCode = 0;
    VelmAppMgrAPI::t_Refusal refusal = VelmAppMgrAPI::kNotRefused;  // why a reply was not taken
    VelmHttpFailure transport;  // why the exchange failed, when it did
    bool failed() const { return status != 0 || (httpCode != 0 && httpCode != 200); }
  };
  t_Failure lastFailure() const;
  // Milliseconds since the last fetch ended; -1 before the first one ended.
  qint64 age() const;
  // Replaces the clock (tests); an empty function restores the steady clock.
  void setClock(Clock clock);
  // The update timer (interval 60000 ms, started by the constructor).
  QTimer& updateTimer() { return fUpdateTimer; }

  // Lets go of every entry and empties the list (a sign-out), and disowns the fetch under
  // way: its job is cancelled and its answer, should it still come, is never merged, so the
  // next buildAsync fetches at once with the session of its time. The loaded flag and the
  // timers stay.
  void clear();

  // Every entry in list order, each held for the caller.
  std::vector<CoreRef<AMProduct>> productsCopy();
  // The first entry of that name (without regard to case) and year, held for the caller;
  // empty when none.
  CoreRef<AMProduct> productCopy(const QString& name, int year);
  CoreRef<AMProduct> productCopy(const VelmAppMgrAPI::t_Product& product);
  // The first entry whose sku is the manager code, held for the caller; empty when none.
  CoreRef<AMProduct> appMgrProductCopy();
  // A copy of the icon of the first entry of that name and year; null when none.
  QImage icon(const QString& name, int year);

  // The first dot-separated part of the version plus 2006 (a part that is no number
  // counts 0): 18.1.0.123 is 2024.
  static int getYearFromProduct(const VelmAppMgrAPI::t_Product& product);
  // The fourth part of a four-part version, else 0: 18.1.0.123 is 123.
  static int getBuildFromProduct(const VelmAppMgrAPI::t_Product& product);

  void emitProductUpdated(AMProduct* product);

  // The completion of the products job (on the pool thread that ran it): merges a
  // successful answer, clears the loading flag and restarts the age clock. The answer of a
  // fetch that a later one replaced is dropped (fetch is the number startFetch gave it).
  void productsDone(int status, const VelmAppMgrAPI::t_ProductsResponse& response, int fetch);
  void productsDone(int status, const VelmAppMgrAPI::t_ProductsResponse& response) {
    productsDone(status, response, fFetch.load());
  }
  // Merges one answer (see the class comment); the status of the last failing cache
  // read or icon queue call, else 0. The answer of fetch (its number; 0 for none) merges
  // nothing once a later fetch or a clear has disowned it: decided under the model mutex.
  int loadProducts(const std::vector<VelmAppMgrAPI::t_Product>& products, int fetch = 0);
  // Queues again the icons whose download failed or whose decoding ended with no verdict
  // since the last call, for the entries that still name them and have no icon, while their
  // tries last (each tick calls it).
  void retryIcons();

 signals:
  void modelUpdated();
  void productUpdated(AMProduct* product);

 public slots:
  void onUpdateTimer();

 protected:
  ~AMProductModel() override;

 private:
  // Called with the mutex held. Each is one look-up in the name indexes.
  bool contains(const VelmAppMgrAPI::t_Product& product) const;
  // The entry of the same name and year that the record is newer than; null otherwise.
  AMProduct* newer(const VelmAppMgrAPI::t_Product& product) const;
  // The entry of the same name and year whose version, release date and update time the
  // record shares but that differs from it otherwise (the service mended the entry in
  // place, its MD5 or URL say); null otherwise.
  AMProduct* mended(const VelmAppMgrAPI::t_Product& product) const;
  AMProduct* getProductNoLock(const QString& name, int year) const;
  // An icon as the cache holds it: the status of the failing cache call, whether the cache
  // holds it, and its image (null when it does not decode). Reads the disk: never called
  // with the mutex held.
  struct CachedIcon {
    int status = 0;
    bool cached = false;
    QImage image;
  };
  CachedIcon readCachedIcon(const QString& url) const;
  // Gives the entry the cached icon; false when the cache does not hold it (it is to be
  // downloaded). A failed cache call sets result and counts as done.
  static bool useCachedIcon(AMProduct* entry, const CachedIcon& icon, int& result);
  // Queues the download of the entry's icon: the download manager's status.
  int queueIcon(AMProduct* entry);
  // Completion of the download of the icon at url (pool thread): hands the body to the
  // decoder, whose completion frees the manager's icon slot and keeps or refuses the icon.
  // A refusal of a body that cannot be told whole (not framed: AMDownloadRec::framed) is no
  // verdict on the picture.
  void iconDownloaded(const CoreRef<AMProduct>& entry, const QString& url, const QString& key, int httpCode,
                      bool framed, const QByteArray& bytes, AMDownloadMgr* manager);
  qint64 now() const;
  // With fFetchLock held: starts the products job of a new fetch number, the loading flag
  // set: 0, or the client's status with the flag cleared.
  int startFetch();
  AMIconCache* cache() const;
  // Says in the log that the icon at url was refused and why: the first of a period, then
  // the next one after it with the count of those left unsaid.
  void noteIconRefused(const QString& url, const char* why);
  // The download of the icon at url failed or its decoding ended with no verdict: due at the
  // next retryIcons while its tries last, else said as not taken.
  void noteIconUndecided(const QString& url);
  // Null before the shared manager is started.
  AMDownloadMgr* downloads() const;
  AMIconDecoder* decoder() const;

  AMCloudAPI* fCloud;         // null: the shared client
  AMIconCache* fCache;        // null: the shared icon cache
  AMDownloadMgr* fDownloads;  // null: the shared manager
  AMIconDecoder* fDecoder;    // null: the shared decoder

  std::atomic<int> fLogging{0};
  std::atomic<bool> fLoading{false};
  std::atomic<bool> fLoaded{false};
  mutable QMutex fMutex;
  std::vector<CoreRef<AMProduct>> fEntries;
  // Under the mutex, beside fEntries: the first entry of each case-folded name and year, and
  // the case-folded names. QHash places the service's names by a per-process random seed.
  QHash<QString, AMProduct*> fByNameAndYear;
  QSet<QString> fNames;
  QTimer fUpdateTimer;
  QElapsedTimer fSteadyClock;
  mutable QMutex fClockMutex;
  Clock fClock;                               // under fClockMutex; empty: fSteadyClock
  std::atomic<qint64> fFetchEndedAt{-1};      // clock value when the last fetch ended
  std::atomic<qint64> fAgeLimit{kDefaultAgeLimit};
  std::atomic<int> fFailureStatus{0};
  std::atomic<int> fFailureHttpCode{0};
  std::atomic<int> fFailureRefusal{0};
  mutable QMutex fFailureLock;      // guards fFailureTransport; taken last, nothing taken inside
  VelmHttpFailure fFailureTransport;
  QMutex fFetchLock;              // the fetch number's changes and the end of a fetch
  std::atomic<int> fFetch{0};     // number of the latest fetch; changed under fFetchLock
  int fFetchJob = 0;              // its products job while it runs (the cloud client's number); under fFetchLock
  QMutex fIconLogLock;            // the refused icons' log lines; nothing is taken inside
  QElapsedTimer fIconLogTimer;    // under fIconLogLock: since the last such line
  int fIconRefusalsUnsaid = 0;    // under fIconLogLock
  QMutex fIconRetryLock;          // fIconTries and fIconsDue; taken alone, nothing is taken inside
  QHash<QString, int> fIconTries; // by icon URL the entries name: its fetches again so far
  QSet<QString> fIconsDue;        // icon URLs fetched again at the next retryIcons
};
