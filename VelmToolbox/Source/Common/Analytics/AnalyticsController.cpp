/*
 * Collects product-usage events and sends them through the shared CrashClient as sorted text
 * properties. startup stores the key and the data path, looks up the app secret, connects the
 * client and sends one "System" event of hardware facts. A feature code with two or more dots is
 * split into an event name and one segmentation pair. Timed features keep a timer per code in
 * runningTimedFeatures_ and send "<code>Start" and "<code>End" events, and shutdown ends the ones
 * still running as interrupted. Once-per-run codes are sent on their first call and only counted
 * afterwards, until shutdown clears the counts.
 */
#include "AnalyticsController.h"

#include <CoreFoundation/CFRef.h>

#include <QDialog>
#include <QLocale>

#include <algorithm>
#include <string>
#include <vector>

#include "CrashClient/CrashClient.h"
#include "CrashReport/CrashClientSetup.h"
#include "KestoModalDialog.h"
#include "QueryImproveProductsDlg.h"
#include "VelmCoreImage/VelmCoreImageHardwareInfo.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtLocale.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"
#include "VelmCore/VelmUtilsGraphics.h"

namespace {

QString FromCF(CFStringRef text) { return VelmQtStringUtils::createQStringFromCFStringRef(text); }

CFRef<CFStringRef> ToCF(const QString& text) {
  return CFRef<CFStringRef>::Adopt(VelmQtStringUtils::createCFStringRefFromQString(text));
}

// A null input gives an empty dictionary whose CF type callbacks retain keys and values. Otherwise
// the result is a mutable copy, so the caller's dictionary is never changed. A capacity of 0 means
// no limit.
CFRef<CFMutableDictionaryRef> MutableCopy(CFDictionaryRef properties) {
  return CFRef<CFMutableDictionaryRef>::Adopt(
      properties != nullptr
          ? CFDictionaryCreateMutableCopy(nullptr, 0, properties)
          : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// Sets key to the text; false when a piece cannot be made.
bool SetText(CFMutableDictionaryRef dictionary, CFStringRef key, const QString& value) {
  const CFRef<CFStringRef> text = ToCF(value);
  // A failed conversion and a null dictionary both give false, which callers turn into
  // kVelmErrCannotMakeValue.
  if (!text || dictionary == nullptr) return false;
  CFDictionarySetValue(dictionary, key, text.get());
  return true;
}

// The suffix is appended to the code, e.g. "Export" with "Start" gives "ExportStart".
CFRef<CFStringRef> Suffixed(const VelmString& code, const char* suffix) {
  VelmString name(code);
  name += suffix;
  return CFRef<CFStringRef>(name.toCFString());
}

std::string UTF8(CFStringRef text) { return FromCF(text).toStdString(); }

// The client takes text properties: strings as they are, numbers and booleans as text;
// other values and non-text keys are left out. Sorted by key, so batches are stable.
CrashClientProperties ClientProperties(CFDictionaryRef properties) {
  CrashClientProperties out;
  if (properties == nullptr) return out;
  const CFIndex count = CFDictionaryGetCount(properties);
  // CFDictionaryGetKeysAndValues fills both arrays in matching order, so index i pairs a key with
  // its value.
  std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(properties, keys.data(), values.data());
  for (CFIndex i = 0; i < count; ++i) {
    const auto key = static_cast<CFTypeRef>(keys[static_cast<size_t>(i)]);
    const auto value = static_cast<CFTypeRef>(values[static_cast<size_t>(i)]);
    if (key == nullptr || value == nullptr || CFGetTypeID(key) != CFStringGetTypeID()) continue;
    std::string text;
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
      text = UTF8(static_cast<CFStringRef>(value));
    } else if (type == CFNumberGetTypeID()) {
      const auto number = static_cast<CFNumberRef>(value);
      // Floats use QString::number's default format of six significant digits, so 2.5 gives "2.5"
      // and 1234567.0 gives "1.23457e+06". Integers are read as 64-bit, so 42 gives "42".
      if (CFNumberIsFloatType(number)) {
        double real = 0;
        CFNumberGetValue(number, kCFNumberDoubleType, &real);
        text = QString::number(real).toStdString();
      } else {
        long long integer = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
        text = std::to_string(integer);
      }
    } else if (type == CFBooleanGetTypeID()) {
      text = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
    } else {
      continue;
    }
    out.emplace_back(UTF8(static_cast<CFStringRef>(key)), std::move(text));
  }
  // Sorting the pairs removes the dictionary's hash order, so the same properties always give the
  // same list.
  std::sort(out.begin(), out.end());
  return out;
}

QString OrDefault(const QString& value, const char* fallback) {
  return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

}  // namespace

AnalyticsController::AnalyticsController() = default;

// shutdown runs first so running timed features still send their End events. The key and the path
// are then released by setting them to null.
AnalyticsController::~AnalyticsController() {
  shutdown();
  setProductKey(nullptr);
  setUserAppDataPath(nullptr);
}

void AnalyticsController::setProductKey(CFStringRef key) { productKey_ = CFRef<CFStringRef>(key); }

void AnalyticsController::setUserAppDataPath(CFURLRef url) { userAppDataPath_ = CFRef<CFURLRef>(url); }

void AnalyticsController::startup(CFStringRef productKey, VelmProductType productType,
                                  VelmProductEditionType editionType, CFURLRef userAppDataPath) {
  setProductKey(productKey);
  // The stored key is passed along here, so setProductKey must come before this line.
  setUserAppDataPath(CrashClientUserAppDataPath(userAppDataPath, productKey_));
  productType_ = productType;
  editionType_ = editionType;

  // Without a key no secret is looked up, but the service still starts and the system event is
  // still sent.
  if (productKey_ != nullptr) {
    CrashClientLookUpAppSecret(productKey_, productType, editionType, appSecret_);
  } else {
    VELM_TRAIL(kVelmErrBadParameter);
  }
  startService();
  trackSystemInfo();
}

void AnalyticsController::startService() {
  CrashClient& client = CrashClient::shared();
  // When crash reporting started first, the client keeps the secret it was given.
  CrashClientConnect(client, appSecret_, CFSTR("Analytics server URL is not http or https; events are not sent"));
  if (!client.startAnalyticsService()) VELM_TRAIL(kVelmErrCannotMakeValue);
}

void AnalyticsController::shutdown() {
  // Each running timer sends an End event with its elapsed milliseconds and interrupted "true".
  // Clearing the counts lets once-per-run codes be sent again afterwards.
  for (const auto& [code, timer] : runningTimedFeatures_) recordEnd(code, nullptr, timer.elapsed(), "true");
  runningTimedFeatures_.clear();
  oncePerRunCounts_.clear();
}

void AnalyticsController::recordEvent(CFStringRef name, CFDictionaryRef properties) {
  if (name == nullptr) return;
  CrashClient::shared().trackEvent(UTF8(name), ClientProperties(properties));
}

void AnalyticsController::recordEventValue(CFStringRef name, CFStringRef key, long long value) {
  const CFRef<CFMutableDictionaryRef> properties = MutableCopy(nullptr);
  // The value is sent as decimal text, e.g. 42 gives a "value" property of "42" when called from
  // trackFeatureValue.
  if (key == nullptr || !SetText(properties, key, QString::number(value))) {
    VELM_TRAIL(kVelmErrCannotMakeValue);
    return;
  }
  recordEvent(name, properties);
}

QString AnalyticsController::memoryText(unsigned long long bytes) {
  // Adding 0.5 before truncation rounds to the nearest GiB: a value just under 8 GiB gives "8GB",
  // and 1.4 GiB gives "1GB".
  const double gigabytes = static_cast<double>(bytes) / static_cast<double>(1ULL << 30) + 0.5;
  return QStringLiteral("%1GB").arg(static_cast<unsigned long long>(gigabytes));
}

void AnalyticsController::trackSystemInfo() {
  const CFRef<CFMutableDictionaryRef> properties = MutableCopy(nullptr);
  struct TextRow {
    CFStringRef key;
    QString value;
  };
  // Empty OS and screen fields become "Unknown" and empty OpenGL fields become "Invalid". The
  // refresh rate and the VRAM figures are sent as they come.
  const TextRow rows[] = {
      {CFSTR("OperatingSystemVersion"), OrDefault(VelmQtSysInfo::osVersion(), "Unknown")},
      {CFSTR("PrimaryScreenResolution"), OrDefault(VelmQtSysInfo::resolution(), "Unknown")},
      {CFSTR("PrimaryScreenRefreshRate"), QString::number(VelmQtSysInfo::refreshRate())},
      {CFSTR("Memory"), memoryText(VelmProcessGetActualPhysicalMem())},
      {CFSTR("VRAM"), QStringLiteral("%1MB").arg(VelmUtilsGetVRAMAvaliableInMB())},
      {CFSTR("VRAMDedicated"), QStringLiteral("%1MB").arg(VelmUtilsGetVRAMDedicatedVideoMemoryInMB())},
      {CFSTR("VRAMDedicatedSystemMemory"), QStringLiteral("%1MB").arg(VelmUtilsGetVRAMDedicatedSystemMemoryInMB())},
      {CFSTR("VRAMSharedSystemMemory"), QStringLiteral("%1MB").arg(VelmUtilsGetVRAMSharedSystemMemoryInMB())},
      {CFSTR("OpenGLVendor"), OrDefault(VelmCoreImageHardwareInfo::openGLVendor(), "Invalid")},
      {CFSTR("OpenGLRenderer"), OrDefault(VelmCoreImageHardwareInfo::openGLRenderer(), "Invalid")},
      {CFSTR("OpenGLVersion"), OrDefault(VelmCoreImageHardwareInfo::openGLVersion(), "Invalid")},
      {CFSTR("OpenGLVersionEx"), OrDefault(VelmCoreImageHardwareInfo::openGLVersionEx(), "Invalid")},
      {CFSTR("OpenGLShadingLanguageVersion"),
       OrDefault(VelmCoreImageHardwareInfo::openGLShadingLanguageVersion(), "Invalid")},
  };
  // One failed row abandons the whole System event, so nothing partial is sent.
  for (const TextRow& row : rows) {
    if (!SetText(properties, row.key, row.value)) {
      VELM_TRAIL(kVelmErrCannotMakeValue);
      return;
    }
  }
  // The texture size stays a CFNumber, which ClientProperties later writes as integer text.
  const int32_t maxTexture = VelmCoreImageHardwareInfo::openGLMaxTextureSize();
  const CFRef<CFNumberRef> textureSize = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type,
                                                                                 &maxTexture));
  if (!properties || !textureSize ||
      !SetText(properties, CFSTR("KeyboardLocale"), VelmQtLocale::standardizeName(QLocale()))) {
    VELM_TRAIL(kVelmErrCannotMakeValue);
    return;
  }
  CFDictionarySetValue(properties, CFSTR("OpenGLMaxTextureSize"), textureSize.get());
  recordEvent(CFSTR("System"), properties);
}

int AnalyticsController::queryUserPrivacy(QWidget* parent) {
  // The parent may go while the dialog runs: the dialog is not on the stack.
  KestoModalDialog<QueryImproveProductsDlg> dialog(parent);
  // Accepted gives 0, and any other outcome, closing the dialog included, gives 1.
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

// A code with no dots passes ("Export") and a code with one dot fails ("File.Open"). A code with
// two dots fails only when it ends with a dot ("File.Format."), and three or more dots always
// pass. Failures and null return 1005.
int AnalyticsController::validateFeatureCode(CFStringRef code) const {
  if (code == nullptr) return 1005;
  const QString text = FromCF(code);
  const qsizetype dots = text.count(QLatin1Char('.'));
  if (dots >= 2) {
    if (dots == 2 && text.endsWith(QLatin1Char('.'))) {
      VelmLogWithParams(0, CFSTR("Analytics"), 0, CFSTR("WARNING feature code '%@' should not end with a '.'"), code);
      return 1005;
    }
  } else if (dots == 1) {
    VelmLogWithParams(0, CFSTR("Analytics"), 0, CFSTR("WARNING feature code '%@' should have none or more than one '.'"),
                      code);
    return 1005;
  }
  return 0;
}

bool AnalyticsController::hasSegmentation(CFStringRef code) {
  return code != nullptr && FromCF(code).count(QLatin1Char('.')) >= 2;
}

// The caller owns the result. The event name is the text before the first dot, e.g.
// "File.Format.JPEG" gives "File", and a code without dots is copied whole.
CFStringRef AnalyticsController::eventFromFeatureCodeCreateCopy(CFStringRef code) {
  if (code == nullptr) return nullptr;
  const QString text = FromCF(code);
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  return VelmQtStringUtils::createCFStringRefFromQString(dot < 0 ? text : text.left(dot));
}

// "File.Format.JPEG" adds the key "Format" with the value "JPEG" to a copy of the properties,
// replacing any "Format" already there. With more dots the value keeps the rest: "a.b.c.d" gives
// "b" with "c.d". The caller owns the result, which is null when the code has fewer than two dots
// or a piece fails.
CFMutableDictionaryRef AnalyticsController::segmentationFromFeatureCodeCreate(CFStringRef code,
                                                                              CFDictionaryRef properties) {
  if (!hasSegmentation(code)) return nullptr;
  const QString text = FromCF(code);
  const qsizetype first = text.indexOf(QLatin1Char('.'));
  const qsizetype second = text.indexOf(QLatin1Char('.'), first + 1);
  const CFRef<CFStringRef> key = ToCF(text.mid(first + 1, second - first - 1));
  CFRef<CFMutableDictionaryRef> segmentation = MutableCopy(properties);
  if (!key || !segmentation || !SetText(segmentation, key, text.mid(second + 1))) return nullptr;
  return segmentation.release();
}

void AnalyticsController::trackFeature(CFStringRef code, CFDictionaryRef properties) {
  if (code == nullptr || validateFeatureCode(code) != 0) return;
  if (!hasSegmentation(code)) {
    recordEvent(code, properties);
    return;
  }
  const CFRef<CFStringRef> event = CFRef<CFStringRef>::Adopt(eventFromFeatureCodeCreateCopy(code));
  const CFRef<CFMutableDictionaryRef> segmentation =
      CFRef<CFMutableDictionaryRef>::Adopt(segmentationFromFeatureCodeCreate(code, properties));
  if (!event || !segmentation) {
    VELM_TRAIL(kVelmErrCannotMakeValue);
    return;
  }
  recordEvent(event, segmentation);
}

// The first call sends the feature and stores 1, and later calls only count, so three calls leave
// a count of 3. A code that fails validation is neither sent nor counted.
void AnalyticsController::trackFeatureOncePerRun(CFStringRef code) {
  if (code == nullptr || validateFeatureCode(code) != 0) return;
  const VelmString key(code);
  const auto found = oncePerRunCounts_.find(key);
  if (found != oncePerRunCounts_.end()) {
    ++found->second;
    return;
  }
  trackFeature(code, nullptr);
  oncePerRunCounts_[key] = 1;
}

int AnalyticsController::oncePerRunCount(CFStringRef code) const {
  if (code == nullptr) return 0;
  const auto found = oncePerRunCounts_.find(VelmString(code));
  return found == oncePerRunCounts_.end() ? 0 : found->second;
}

bool AnalyticsController::isTimedFeatureRunning(CFStringRef code) const {
  return code != nullptr && runningTimedFeatures_.count(VelmString(code)) != 0;
}

void AnalyticsController::startEvent(CFStringRef code, CFDictionaryRef properties) {
  recordEvent(Suffixed(VelmString(code), "Start"), properties);
}

void AnalyticsController::endEvent(CFStringRef code, CFDictionaryRef properties) {
  recordEvent(Suffixed(VelmString(code), "End"), properties);
}

// Starting a code that is already running first sends an End event with its elapsed "time",
// without an "interrupted" key, and restarts the timer. A Start event follows in both cases.
void AnalyticsController::trackFeatureStart(CFStringRef code, CFDictionaryRef properties) {
  if (code == nullptr || validateFeatureCode(code) != 0) return;
  const VelmString key(code);
  auto found = runningTimedFeatures_.find(key);
  if (found == runningTimedFeatures_.end()) {
    runningTimedFeatures_[key].start();
  } else {
    const CFRef<CFMutableDictionaryRef> time = MutableCopy(nullptr);
    if (SetText(time, CFSTR("time"), QString::number(found->second.elapsed()))) {
      endEvent(code, time);
    } else {
      VELM_TRAIL(kVelmErrCannotMakeValue);
    }
    found->second.restart();
  }
  startEvent(code, properties);
}

// A negative elapsed time is sent as 0. interrupted is "true" from shutdown and "false" from
// trackFeatureStop.
void AnalyticsController::recordEnd(const VelmString& code, CFDictionaryRef properties, qint64 elapsedMs,
                                    const char* interrupted) {
  const CFRef<CFMutableDictionaryRef> end = MutableCopy(properties);
  if (!SetText(end, CFSTR("time"), QString::number(static_cast<qulonglong>(std::max<qint64>(elapsedMs, 0)))) ||
      !SetText(end, CFSTR("interrupted"), QString::fromLatin1(interrupted))) {
    VELM_TRAIL(kVelmErrCannotMakeValue);
    return;
  }
  endEvent(code.toCFString(), end);
}

void AnalyticsController::trackFeatureStop(CFStringRef code, CFDictionaryRef properties) {
  if (code == nullptr || validateFeatureCode(code) != 0) return;
  const auto found = runningTimedFeatures_.find(VelmString(code));
  if (found == runningTimedFeatures_.end()) return;
  // The end is recorded before the erase because it reads the key through the iterator.
  recordEnd(found->first, properties, found->second.elapsed(), "false");
  runningTimedFeatures_.erase(found);
}

void AnalyticsController::trackFeatureValue(CFStringRef code, long long value) {
  if (code == nullptr || validateFeatureCode(code) != 0) return;
  // The value event goes under the full code, which is not split even when it has segmentation
  // dots.
  recordEventValue(code, CFSTR("value"), value);
}
