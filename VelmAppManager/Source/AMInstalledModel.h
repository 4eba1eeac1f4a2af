#pragma once
// The manager's record of the maker's products installed on this machine. It is filled
// from Installed.db in the manager's user application-data folder, compared with the core's
// product registry (through AMProductDB) and against the disk; the install engine adds a
// product when an installation is confirmed and removes one after an uninstallation.
//
// Installed.db is a UTF-8 JSON document {"version": 1, "installed": [ {...}, ... ]}, written
// whole (temporary file and rename) on every save. A file that cannot be read as such a
// document is never overwritten: load moves it aside (Installed.db.damaged-<UTC time>) and
// reports 1006, keeping the entries it had.
//
// When a product's install, update or uninstall ends, whatever its outcome, workEnded looks at
// its bundle: an entry whose executable has gone is marked gone (AMInstalled::gone) and
// Installed.db is saved without it, as a scan would; the entry stays for the Installed row to
// say that the product is no longer installed, until its bundle is back or the next start.
//
// Threads: scan runs on a worker thread, discover, remove, workEnded and getExecutablePath on
// the install thread, load, save and the lookups on the GUI thread. Saves are one at a time
// (the save lock, taken before the model mutex), so the file holds the latest entries. The entry list and every
// entry's fields are guarded by the model mutex in every operation; the entries never
// leave the model: the lookups hand out copies made under the mutex (the icon included),
// so no other thread reads an entry a scan changes. modelUpdated is emitted after the
// mutex is released. The disk scan calls the catalogue model's lookup while it holds the
// model mutex, so the catalogue's lock comes after this one; a catalogue entry's name is
// copied (under the entry's own lock) before this mutex is taken; the install-state clearer
// runs after the mutex is released.
#include <QDate>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

#include "AMInstalled.h"
#include "AMProductDB.h"
#include "VelmCore/CBaseCore.h"
#include "VelmQtPath.h"

class AMProduct;
class AMProductModel;
class BaseProduct;
typedef BaseProduct __VelmProduct;

class AMInstalledModel : public QObject, public CBaseCore {
  Q_OBJECT

 public:
  static const QString kFileName;        // "Installed.db"
  static const QString kDamagedSuffix;   // ".damaged-"
  static constexpr int kFileVersion = 1;
  static constexpr int kAppManagerProductId = 21;

  // Called for a product (name, year, its catalogue entry or null) that has disappeared
  // from the disk: clears the entry's finished install state; false while the product's work
  // is under way (its installer may have moved the bundle away, or an earlier run left it
  // running), and the scan keeps the entry then. The install engine sets it.
  using InstallStateClearer = std::function<bool(const QString& name, int year, AMProduct* product)>;

  // The process's model, created on first use under a static mutex, over the shared
  // registry view and catalogue model.
  static AMInstalledModel* sharedInstance();

  // Tests build private models; null stands for the shared registry view or catalogue.
  explicit AMInstalledModel(AMProductDB* registry = nullptr, AMProductModel* catalogue = nullptr);

  void setLogging(int level) { fLogging.store(level); }
  int logging() const { return fLogging.load(); }
  void setInstallStateClearer(InstallStateClearer clearer);

  // Remembers folder + "Installed.db", creates the file empty when it is missing and
  // replaces the entries by the file's: 0; 1003 when the file cannot be opened (entries
  // kept); 1006 when it is damaged (moved aside, entries kept).
  int load(const VelmQtPath& folder);
  // Writes the document of the current entries (gone ones left out) whole: 0, or 1003 when
  // it cannot be written (before load included).
  int save();
  // The remembered path of Installed.db (empty before load).
  VelmQtPath filePath() const;

  // Registry scan, then disk scan; when either changed something, saves Installed.db (once
  // loaded; a failure is logged) and emits modelUpdated. Returns the status of the disk scan.
  // Each product is judged under the model mutex on its own, so a lookup waits for one
  // product at most. Once stop is set (the application quits) the scan ends before its next
  // product with 1007: what it judged stands, the rest stays as it was (an entry not on disk
  // is kept for the next scan to decide), and the log says how many were left.
  int scan(const std::atomic<bool>* stop = nullptr);
  // Runs on the scan's thread before each product, without the mutex (tests hold a scan
  // with it); empty: none.
  void setBeforeProduct(std::function<void()> hook);
  // How many scans have ended since the model was made.
  int scans() const { return fScans.load(); }
  // Adds the product when the registry has it (year 0: any year) and it is installed on
  // disk; found tells which. The status of the add, or 0.
  int discover(const QString& name, int year, bool& found);
  // Adds the record, or reads icon and build again for the entry it already has; changed
  // is set when an entry was added or its build grew. The status of the build read.
  int addProduct(const AMProductDB::t_Product& product, bool& changed);
  // The same from a registry product handle; 1016 for a product without a launch URL.
  int addProduct(__VelmProduct* product, bool& changed);
  // After the product's work ended: an entry of that name and year whose executable is not on
  // disk is marked gone, one whose executable is there present again; when that changed,
  // saves Installed.db (once loaded; a failure is logged) and emits modelUpdated. True when
  // the entry is gone.
  bool workEnded(const QString& name, int year);
  // Removes the first entry of that name and year and emits modelUpdated; false when none.
  bool remove(const QString& name, int year);
  // Sets the install date of the entry of that name (without regard to case; year 0: the
  // first of any year); false when there is none.
  bool setInstallDate(const QString& name, int year, const QDate& date);
  // The registry's launch path of the catalogue entry when it exists on disk.
  bool getExecutablePath(AMProduct* product, VelmQtPath& out);
  // The first registry record of that display name (without regard to case) and, unless
  // year is 0, that version; out is left empty when there is none. 0.
  int findVelmRegistryCopy(const QString& name, int year, AMProductDB::t_Product& out);

  int count();
  bool populated();
  // Whether the product is installed (a gone entry is not).
  bool contains(const QString& name, int year);
  bool contains(AMProduct* product);
  // Copies of the entries, made under the mutex and held for the caller alone; null
  // (empty) when nothing matches.
  CoreRef<AMInstalled> getEntryCopy(const QString& name, int year);
  CoreRef<AMInstalled> getDataCopy(AMProduct* product);
  std::vector<CoreRef<AMInstalled>> getAllCopy();
  void clear();

  // The file form of one entry, and back (missing or mistyped keys give "" or 0).
  static QJsonObject toJson(const AMInstalled& entry);
  static CoreRef<AMInstalled> fromJson(const QJsonObject& object);

 signals:
  void modelUpdated();

 protected:
  ~AMInstalledModel() override;

 private:
  AMProductDB* registry() const;
  AMProductModel* catalogue() const;
  // The name of the catalogue entry (copied under the entry's lock); empty for none.
  QString catalogueName(const AMProduct* product) const;
  // Called with the mutex held.
  AMInstalled* findNoLock(const QString& name, int year) const;
  // Reads icon and build of the entry from the bundle at from; logs failures and keeps
  // the old values then; changed is set when the build grew. The build read's status.
  int refresh(AMInstalled& entry, const VelmQtPath& from, bool& changed);
  // Whether the scan is to end before its next product: stop is set (the hook runs first).
  bool scanStops(const std::atomic<bool>* stop, const std::function<void()>& hook) const;
  int registryScan(bool& changed, const std::atomic<bool>* stop, const std::function<void()>& hook, int& left);
  // An entry whose executable has gone, and its catalogue entry.
  struct Gone {
    CoreRef<AMInstalled> entry;
    CoreRef<AMProduct> product;
  };
  // Products whose executable has gone are added to gone, for the install-state clearer to
  // run after the mutex (then they are dropped, unless their work is under way).
  int diskScan(bool& changed, std::vector<Gone>& gone, const std::atomic<bool>* stop,
               const std::function<void()>& hook, int& left);
  // Moves a file that cannot be read aside; the new name, or empty when that failed.
  static QString keepDamaged(const QString& path);

  AMProductDB* fRegistry;         // null: the shared view
  AMProductModel* fCatalogue;     // null: the shared model
  std::atomic<int> fLogging{0};
  std::atomic<int> fScans{0};
  QMutex fSaveLock;               // one save at a time; before fMutex
  mutable QMutex fMutex;
  std::vector<CoreRef<AMInstalled>> fEntries;
  VelmQtPath fPath;
  InstallStateClearer fClearer;   // under fMutex
  std::function<void()> fBeforeProduct;  // under fMutex
};
