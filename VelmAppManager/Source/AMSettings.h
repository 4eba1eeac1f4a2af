#pragma once
// The application manager's settings: one process-wide object over a QSettings in user
// scope, an INI file under $XDG_CONFIG_HOME/<organisation>/ in the format of
// VelmQtWholeSettings: Qt's own INI text, replaced whole (the text made in full, then written,
// flushed and synced, every step checked, then renamed); a save that fails leaves the file as
// it was, logs the file and the reason, and keeps the values to be written at the next save.
// Every QSettings of the file in the process uses that format. One typed accessor pair per
// key; a missing key reads as the default of its type unless noted.
//
// Threads: any thread may read and write the settings. The shared QSettings is used on the
// thread it was made on (the GUI thread); every other thread (the sign-in job) uses one
// QSettings of its own over the same file, made on its first call there and kept until the
// settings go (one per thread that ever used them; a thread id reused after its thread ended
// gets a fresh one). Values set on any thread are seen at once by the process's objects of
// that file; the file is written when a QSettings syncs (writeSettings, through a QSettings
// made for that save so that its failure is this save's; the GUI thread's own update; or the
// end of the settings), not on every set. mThreadSettingsMutex guards only the table of those
// objects; it is taken alone. The run language is atomic.
#include <QLocale>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class QSettings;
class BaseProduct;
typedef BaseProduct __VelmProduct;

class AMSettings {
 public:
  // Organisation name of the store (its folder under $XDG_CONFIG_HOME).
  static const char* const kOrganizationName;

  // Creates the shared instance for the product record (the manager's) once; later calls
  // keep the first instance. Returns 0.
  static int initialize(__VelmProduct* product);
  // The shared instance; null before initialize.
  static AMSettings* sharedInstance();

  void readSettings();   // nothing to read ahead
  // QSettings::sync; 0, or the errno of a failure (logged with the system's reason).
  int writeSettings();

  // Stored language name, else the preferred language; one of the ten translated
  // languages, otherwise the run language (English when none is set).
  QLocale::Language language() const;
  // runOnly: only the run language changes; otherwise only the stored name does.
  void setLanguage(QLocale::Language language, bool runOnly);

  // 0 participate, 1 declined, 2 ask; an absent state asks, so nothing is sent before
  // the user has chosen.
  int analyticsPrivacyState() const;
  void setAnalyticsPrivacyState(int state);
  // The stored analytics identifier; a new random one is stored on first use.
  QString analyticsUUID();

  QString crashReportUserName() const;
  void setCrashReportUserName(const QString& name);
  QString crashReportUserEmail() const;
  void setCrashReportUserEmail(const QString& email);

  // Always true in a release build; the stored switch in a debug build.
  bool analyticsEnabled() const;

  // The cloud session token; kept sealed with the user's credential key, never in the clear.
  // A stored text longer than a token of the sign-in's bound seals to is not decoded:
  // refused is set, and the session is empty.
  QString session(bool* refused = nullptr) const;
  void setSession(const QString& session);
  int appMode() const;  // 0 production, 99 staging, 42 development mock
  void setAppMode(int mode);
  int logging() const;
  void setLogging(int level);
  int debug() const;
  void setDebug(int value);
  QString displayName() const;
  void setDisplayName(const QString& name);
  int userID() const;
  void setUserID(int id);
  bool acceptedEULA() const;
  void setAcceptedEULA(bool accepted);
  QString channel() const;
  void setChannel(const QString& channel);
  // Base URL of the cloud service in place of the AppMode's (empty: the mode's own).
  QString serviceURL() const;
  void setServiceURL(const QString& url);

  // The store's file, for diagnostics.
  QString fileName() const;

  AMSettings(const AMSettings&) = delete;
  AMSettings& operator=(const AMSettings&) = delete;
  ~AMSettings();

  // A settings object over the store of the given application name; initialize uses the
  // product's preference name. Public for tests, which build private instances.
  explicit AMSettings(const QString& applicationName);

 private:
  // The QSettings of the calling thread.
  QSettings& store() const;

  std::unique_ptr<QSettings> mSettings;
  mutable std::mutex mThreadSettingsMutex;
  mutable std::map<std::thread::id, std::unique_ptr<QSettings>> mThreadSettings;
  std::atomic<QLocale::Language> mRunLanguage{QLocale::English};
};
