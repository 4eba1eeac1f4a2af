#include "AMSettings.h"

#include <QSettings>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <mutex>

#include "VelmToolbox/VelmCredentialKey.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmProduct.h"
#include "VelmQtLocale.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"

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

// The shared QSettings on the thread it lives on; on any other thread a QSettings of its own
// over the same file, synced when it goes. A QSettings object serves one thread at a time,
// and the objects of one file share its contents within the process.
class AMSettings::Store {
 public:
  explicit Store(const AMSettings& owner) : fSettings(owner.mSettings.get()) {
    if (QThread::currentThread() != fSettings->thread()) {
      fOwn = std::make_unique<QSettings>(fSettings->format(), fSettings->scope(), fSettings->organizationName(),
                                         fSettings->applicationName());
      fSettings = fOwn.get();
    }
  }
  QSettings* operator->() const { return fSettings; }

 private:
  QSettings* fSettings;
  std::unique_ptr<QSettings> fOwn;
};

AMSettings::AMSettings(const QString& applicationName)
    : mSettings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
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

void AMSettings::writeSettings() { Store(*this)->sync(); }

QString AMSettings::fileName() const { return Store(*this)->fileName(); }

QLocale::Language AMSettings::language() const {
  const QString fallback = QLocale::languageToString(VelmQtLocale::preferredLanguage());
  const QString stored = Store(*this)->value(kLanguageKey, fallback).toString();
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
  Store(*this)->setValue(kLanguageKey, QLocale::languageToString(language));
}

int AMSettings::analyticsPrivacyState() const {
  return Store(*this)->value(kAnalyticsPrivacyStateKey, kPrivacyAsk).toInt();
}

void AMSettings::setAnalyticsPrivacyState(int state) {
  // Only participate (0) or declined (1) are ever chosen.
  if (state != 0 && state != 1) return;
  Store(*this)->setValue(kAnalyticsPrivacyStateKey, state);
}

QString AMSettings::analyticsUUID() {
  const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const Store store(*this);
  const QString stored = store->value(kAnalyticsUUIDKey, fresh).toString();
  if (stored == fresh) store->setValue(kAnalyticsUUIDKey, fresh);
  return stored;
}

QString AMSettings::crashReportUserName() const { return Store(*this)->value(kCrashReportUserNameKey).toString(); }
void AMSettings::setCrashReportUserName(const QString& name) { Store(*this)->setValue(kCrashReportUserNameKey, name); }
QString AMSettings::crashReportUserEmail() const { return Store(*this)->value(kCrashReportUserEmailKey).toString(); }
void AMSettings::setCrashReportUserEmail(const QString& email) { Store(*this)->setValue(kCrashReportUserEmailKey, email); }

bool AMSettings::analyticsEnabled() const {
  if (!VelmQtSysInfo::isDebugBuild()) return true;
  return Store(*this)->value(kAnalyticsEnabledKey).toBool();
}

// The session token is stored sealed with the user's credential key (Base64 of the sealed
// bytes); a value that does not open reads as no session.
QString AMSettings::session() const {
  const QString stored = Store(*this)->value(kSessionKey).toString();
  if (stored.isEmpty()) return QString();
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
    Store(*this)->setValue(kSessionKey, QString());
    return;
  }
  QByteArray key;
  QByteArray sealed;
  if (VELM_TRAIL(VelmCredentialKey::userKey(true, key)) != 0 ||
      VELM_TRAIL(VelmCredentialKey::seal(key, session.toUtf8(), sealed)) != 0) {
    // Never stored in the clear: without a key the session is not kept.
    Store(*this)->remove(kSessionKey);
    return;
  }
  Store(*this)->setValue(kSessionKey, QString::fromLatin1(sealed.toBase64()));
}
int AMSettings::appMode() const { return Store(*this)->value(kAppModeKey).toInt(); }
void AMSettings::setAppMode(int mode) { Store(*this)->setValue(kAppModeKey, mode); }
int AMSettings::logging() const { return Store(*this)->value(kLoggingKey).toInt(); }
void AMSettings::setLogging(int level) { Store(*this)->setValue(kLoggingKey, level); }
int AMSettings::debug() const { return Store(*this)->value(kDebugKey).toInt(); }
void AMSettings::setDebug(int value) { Store(*this)->setValue(kDebugKey, value); }
QString AMSettings::displayName() const { return Store(*this)->value(kDisplayNameKey).toString(); }
void AMSettings::setDisplayName(const QString& name) { Store(*this)->setValue(kDisplayNameKey, name); }
int AMSettings::userID() const { return Store(*this)->value(kUserIDKey).toInt(); }
void AMSettings::setUserID(int id) { Store(*this)->setValue(kUserIDKey, id); }
bool AMSettings::acceptedEULA() const { return Store(*this)->value(kAcceptedEULAKey).toBool(); }
void AMSettings::setAcceptedEULA(bool accepted) { Store(*this)->setValue(kAcceptedEULAKey, accepted); }
QString AMSettings::channel() const { return Store(*this)->value(kChannelKey).toString(); }
void AMSettings::setChannel(const QString& channel) { Store(*this)->setValue(kChannelKey, channel); }
QString AMSettings::serviceURL() const { return Store(*this)->value(kServiceURLKey).toString(); }
void AMSettings::setServiceURL(const QString& url) { Store(*this)->setValue(kServiceURLKey, url); }
