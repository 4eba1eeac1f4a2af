#include "AMSettings.h"

#include <QFile>
#include <QSettings>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "VelmToolbox/VelmCredentialKey.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProduct.h"
#include "VelmQtLocale.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmAppMgrAPI.h"
#include "VelmQtWholeSettings.h"

namespace {

const QString kLanguageKey = QStringLiteral("Language");
const QString kAnalyticsPrivacyStateKey = QStringLiteral("AnalyticsPrivacyState");
const QString kAnalyticsUUIDKey = QStringLiteral("AnalyticsUUIDV2");
const QString kCrashReportUserNameKey = QStringLiteral("CrashReportUserName");
const QString kCrashReportUserEmailKey = QStringLiteral("CrashReportUserEmail");
const QString kAnalyticsEnabledKey = QStringLiteral("AnalyticsEnabled");
const QString kSessionKey = QStringLiteral("Session");
const QString kAppModeKey = QStringLiteral("AppMode");
const QString kLoggingKey = QStringLiteral("Logging");
const QString kDebugKey = QStringLiteral("Debug");
const QString kDisplayNameKey = QStringLiteral("DisplayName");
const QString kUserIDKey = QStringLiteral("UserID");
const QString kAcceptedEULAKey = QStringLiteral("AcceptedEULA");
const QString kChannelKey = QStringLiteral("channel");
const QString kServiceURLKey = QStringLiteral("ServiceURL");

constexpr int kPrivacyAsk = 2;

// The translated languages, in the order a stored name is matched against them.
constexpr QLocale::Language kTranslatedLanguages[] = {
    QLocale::German,   QLocale::Spanish, QLocale::French,  QLocale::Italian,    QLocale::Japanese,
    QLocale::Korean,   QLocale::Dutch,   QLocale::Russian, QLocale::Portuguese, QLocale::Chinese};

std::atomic<AMSettings*> sShared{nullptr};
std::mutex sSharedMutex;

}  // namespace

const char* const AMSettings::kOrganizationName = "velm.com";

// The shared QSettings on the thread it lives on; on any other thread that thread's own
// QSettings over the same file, made on its first use there and kept with the settings. A
// QSettings object serves one thread at a time, and the objects of one file share its
// unsaved changes within the process, so a value set through one is seen at once through
// the others, and a sync of any of them writes them all.
QSettings& AMSettings::store() const {
  if (QThread::currentThread() == mSettings->thread()) return *mSettings;
  std::lock_guard<std::mutex> lock(mThreadSettingsMutex);
  std::unique_ptr<QSettings>& own = mThreadSettings[std::this_thread::get_id()];
  // A thread that reuses the id of one that ended gets a QSettings of its own thread.
  if (!own || own->thread() != QThread::currentThread()) {
    own = std::make_unique<QSettings>(mSettings->format(), mSettings->scope(), mSettings->organizationName(),
                                      mSettings->applicationName());
  }
  return *own;
}

AMSettings::AMSettings(const QString& applicationName)
    : mSettings(std::make_unique<QSettings>(VelmQtWholeSettingsFormat(), QSettings::UserScope,
                                            QString::fromLatin1(kOrganizationName), applicationName)) {}

AMSettings::~AMSettings() = default;

int AMSettings::initialize(__VelmProduct* product) {
  std::lock_guard<std::mutex> lock(sSharedMutex);
  if (sShared.load() == nullptr) {
    const QString name = VelmQtStringUtils::createQStringFromCFStringRef(VelmProductGetPrefName(product));
    // Kept for the life of the process, reachable from static storage.
    static AMSettings* instance = new AMSettings(name);
    sShared.store(instance);
  }
  return 0;
}

AMSettings* AMSettings::sharedInstance() { return sShared.load(); }

void AMSettings::readSettings() {}

// Saved through a QSettings made for this save: the objects of one file share its unsaved
// values, so this one writes them all, and as a QSettings keeps the first failure it ever met,
// only a fresh one's status is this save's. A save that fails leaves the file as it was and the
// values unsaved, to be written at the next sync.
int AMSettings::writeSettings() {
  QSettings save(mSettings->format(), mSettings->scope(), mSettings->organizationName(), mSettings->applicationName());
  const int err = VelmQtWholeSettingsSync(save);
  if (err != 0) {
    VelmLogUTF8("Could not write the settings file %s (status %d); it is left as it was. %s.\n",
                QFile::encodeName(save.fileName()).constData(), static_cast<int>(save.status()), std::strerror(err));
  }
  return err;
}

QString AMSettings::fileName() const { return store().fileName(); }

QLocale::Language AMSettings::language() const {
  const QString fallback = QLocale::languageToString(VelmQtLocale::preferredLanguage());
  const QString stored = store().value(kLanguageKey, fallback).toString();
  for (const QLocale::Language candidate : kTranslatedLanguages) {
    if (stored == QLocale::languageToString(candidate)) return candidate;
  }
  const QLocale::Language run = mRunLanguage.load();
  return run != QLocale::AnyLanguage ? run : QLocale::English;
}

void AMSettings::setLanguage(QLocale::Language language, bool runOnly) {
  if (runOnly) {
    mRunLanguage = language;
    return;
  }
  store().setValue(kLanguageKey, QLocale::languageToString(language));
}

int AMSettings::analyticsPrivacyState() const {
  return store().value(kAnalyticsPrivacyStateKey, kPrivacyAsk).toInt();
}

void AMSettings::setAnalyticsPrivacyState(int state) {
  // Only participate (0) or declined (1) are ever chosen.
  if (state != 0 && state != 1) return;
  store().setValue(kAnalyticsPrivacyStateKey, state);
}

QString AMSettings::analyticsUUID() {
  const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QSettings& settings = store();
  const QString stored = settings.value(kAnalyticsUUIDKey, fresh).toString();
  if (stored == fresh) settings.setValue(kAnalyticsUUIDKey, fresh);
  return stored;
}

QString AMSettings::crashReportUserName() const { return store().value(kCrashReportUserNameKey).toString(); }
void AMSettings::setCrashReportUserName(const QString& name) { store().setValue(kCrashReportUserNameKey, name); }
QString AMSettings::crashReportUserEmail() const { return store().value(kCrashReportUserEmailKey).toString(); }
void AMSettings::setCrashReportUserEmail(const QString& email) { store().setValue(kCrashReportUserEmailKey, email); }

bool AMSettings::analyticsEnabled() const {
  if (!VelmQtSysInfo::isDebugBuild()) return true;
  return store().value(kAnalyticsEnabledKey).toBool();
}

// The session token is stored sealed with the user's credential key (Base64 of the sealed
// bytes); a value that does not open reads as no session.
QString AMSettings::session(bool* refused) const {
  // The Base64 of a token of the sign-in's bound sealed, at 3 UTF-8 bytes a UTF-16 unit.
  constexpr qsizetype kMaxStored =
      4 * ((3 * VelmAppMgrAPI::kMaxSessionLength + VelmCredentialKey::kSealOverhead + 2) / 3);
  if (refused) *refused = false;
  const QString stored = store().value(kSessionKey).toString();
  if (stored.isEmpty()) return QString();
  if (stored.size() > kMaxStored) {
    if (refused) *refused = true;
    return QString();
  }
  const auto sealed =
      QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  QByteArray key;
  QByteArray plain;
  if (!sealed || VelmCredentialKey::userKey(false, key) != 0 || VelmCredentialKey::open(key, *sealed, plain) != 0) {
    return QString();
  }
  return QString::fromUtf8(plain);
}

void AMSettings::setSession(const QString& session) {
  if (session.isEmpty()) {
    store().setValue(kSessionKey, QString());
    return;
  }
  QByteArray key;
  QByteArray sealed;
  if (VELM_TRAIL(VelmCredentialKey::userKey(true, key)) != 0 ||
      VELM_TRAIL(VelmCredentialKey::seal(key, session.toUtf8(), sealed)) != 0) {
    // Never stored in the clear: without a key the session is not kept.
    store().remove(kSessionKey);
    return;
  }
  store().setValue(kSessionKey, QString::fromLatin1(sealed.toBase64()));
}
int AMSettings::appMode() const { return store().value(kAppModeKey).toInt(); }
void AMSettings::setAppMode(int mode) { store().setValue(kAppModeKey, mode); }
int AMSettings::logging() const { return store().value(kLoggingKey).toInt(); }
void AMSettings::setLogging(int level) { store().setValue(kLoggingKey, level); }
int AMSettings::debug() const { return store().value(kDebugKey).toInt(); }
void AMSettings::setDebug(int value) { store().setValue(kDebugKey, value); }
QString AMSettings::displayName() const { return store().value(kDisplayNameKey).toString(); }
void AMSettings::setDisplayName(const QString& name) { store().setValue(kDisplayNameKey, name); }
int AMSettings::userID() const { return store().value(kUserIDKey).toInt(); }
void AMSettings::setUserID(int id) { store().setValue(kUserIDKey, id); }
bool AMSettings::acceptedEULA() const { return store().value(kAcceptedEULAKey).toBool(); }
void AMSettings::setAcceptedEULA(bool accepted) { store().setValue(kAcceptedEULAKey, accepted); }
QString AMSettings::channel() const { return store().value(kChannelKey).toString(); }
void AMSettings::setChannel(const QString& channel) { store().setValue(kChannelKey, channel); }
QString AMSettings::serviceURL() const { return store().value(kServiceURLKey).toString(); }
void AMSettings::setServiceURL(const QString& url) { store().setValue(kServiceURLKey, url); }
