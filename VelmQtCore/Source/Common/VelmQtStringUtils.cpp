/*
 * Converts text, URLs, lists and bytes between Qt, Core Foundation and the core's VelmString, with
 * a few string helpers and length-prefixed UTF-8 stream I/O. Strings coming out of Core Foundation
 * pass through UnitsOf and then Composed, so callers get NFC text; strings going into Core
 * Foundation keep their UTF-16 units as they are. The CF objects built here come from CF Create
 * calls, so the caller releases them.
 */
#include "VelmQtStringUtils.h"

#include <CoreFoundation/CFRef.h>

#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmStream.h"
#include "VelmCore/VelmUtilsStrings.h"

namespace {

// The string's UTF-16 units as they are.
QString UnitsOf(CFStringRef text) {
  // A null or non-string reference gives an empty QString rather than a failed CF call.
  if (text == nullptr || CFGetTypeID(text) != CFStringGetTypeID()) return QString();
  const CFIndex length = CFStringGetLength(text);
  if (length <= 0) return QString();
  // When CF exposes its internal UTF-16 buffer the units are copied straight from it; otherwise
  // they are copied out into a string of the right length.
  if (const UniChar* units = CFStringGetCharactersPtr(text)) {
    return QString(reinterpret_cast<const QChar*>(units), static_cast<qsizetype>(length));
  }
  QString result(static_cast<qsizetype>(length), Qt::Uninitialized);
  CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(result.data()));
  return result;
}

// Decomposed input such as "e" followed by a combining acute (two units) becomes the single unit
// "é".
QString Composed(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

// A decimal 32-bit integer, or 0.
int IntOrZero(const QString& text) {
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok, 10);
  // Anything that doesn't parse, or parses outside int, becomes 0: "abc" and "3000000000" both
  // give 0.
  if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(value);
}

}  // namespace

// The length passed is the count of UTF-16 units, and no normalization happens in this direction.
CFStringRef VelmQtStringUtils::createCFStringRefFromQString(const QString& text) {
  return CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<const UniChar*>(text.utf16()),
                                      static_cast<CFIndex>(text.size()));
}

// Because NFC is applied here, a decomposed string sent to CF comes back composed, with fewer
// units.
QString VelmQtStringUtils::createQStringFromCFStringRef(CFStringRef text) { return Composed(UnitsOf(text)); }

// Raw host-order UTF-16 without NFC; a null string gives an empty array, otherwise the length is 2
// × units + 2, so "ab" gives 6 bytes.
QByteArray VelmQtStringUtils::createQByteArrayFromCFStringRef(CFStringRef text) {
  if (text == nullptr) return QByteArray();
  const QString units = UnitsOf(text);
  // QString's storage holds the units followed by a zero unit.
  return QByteArray(reinterpret_cast<const char*>(units.utf16()), 2 * units.size() + 2);
}

CFURLRef VelmQtStringUtils::createCFURLRefFromQUrl(const QUrl& url) {
  // The URL is fully percent-encoded first, so the bytes CF parses are plain ASCII; no base URL is
  // used.
  const QByteArray encoded = url.toEncoded(QUrl::FullyEncoded);
  return CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(encoded.constData()),
                              static_cast<CFIndex>(encoded.size()), kCFStringEncodingUTF8, nullptr);
}

QString VelmQtStringUtils::createQStringFromCFUrlRef(CFURLRef url) {
  if (url == nullptr) return QString();
  // This is the URL's string form, not a file-system path.
  return createQStringFromCFStringRef(CFURLGetString(url));
}

QString VelmQtStringUtils::createQStringFileSystemRepresentationFromCFUrlRef(CFURLRef url) {
  // The units come zero-terminated and are released with free once copied, so fromUtf16 reads up
  // to the terminator.
  UniChar* units = VelmFileMgrGetFileSystemRepresentationUnicharCopy(url);
  if (units == nullptr) return QString();
  const QString path = QString::fromUtf16(reinterpret_cast<const char16_t*>(units));
  free(units);
  // Native separators become '/', the inverse of createFileSystemRepresentationFromQString.
  return QDir::fromNativeSeparators(path);
}

CFURLRef VelmQtStringUtils::createFileSystemRepresentationFromQString(const QString& path, bool isFolder) {
  // '/' becomes the native separator before the file manager sees the path.
  CFRef<CFStringRef> text =
      CFRef<CFStringRef>::Adopt(createCFStringRefFromQString(QDir::toNativeSeparators(path)));
  return VelmFileMgrCreateFileSystemRepresentation(text.get(), isFolder);
}

QString VelmQtStringUtils::createQStringFromVelmString(const VelmString& text) {
  return createQStringFromCFStringRef(text.toCFString());
}

VelmString VelmQtStringUtils::createVelmStringFromQString(const QString& text) {
  CFRef<CFStringRef> string = CFRef<CFStringRef>::Adopt(createCFStringRefFromQString(text));
  return VelmString(string.get());
}

QStringList VelmQtStringUtils::createQStringListFromVelmStringList(const std::deque<VelmString>& list) {
  QStringList result;
  result.reserve(static_cast<qsizetype>(list.size()));
  for (const VelmString& s : list) result.append(createQStringFromVelmString(s));
  return result;
}

std::deque<VelmString> VelmQtStringUtils::createVelmStringListFromQStringList(const QStringList& list) {
  std::deque<VelmString> result;
  for (const QString& s : list) result.push_back(createVelmStringFromQString(s));
  return result;
}

// Strings that fail to convert are skipped, so the array can be shorter than list; the array
// retains each value, so the local CFRef can release its own reference.
CFMutableArrayRef VelmQtStringUtils::createCFStringListFromQStringList(const QStringList& list) {
  CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  if (array == nullptr) return nullptr;
  for (const QString& s : list) {
    CFRef<CFStringRef> string = CFRef<CFStringRef>::Adopt(createCFStringRefFromQString(s));
    if (string) CFArrayAppendValue(array, string.get());
  }
  return array;
}

QStringList VelmQtStringUtils::createQStringListFromCFStringList(CFArrayRef list) {
  QStringList result;
  if (list == nullptr) return result;
  const CFIndex count = CFArrayGetCount(list);
  for (CFIndex i = 0; i < count; ++i) {
    const void* value = CFArrayGetValueAtIndex(list, i);
    // Null and non-string entries are skipped, so the result can be shorter than the array.
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) continue;
    result.append(createQStringFromCFStringRef(static_cast<CFStringRef>(value)));
  }
  return result;
}

QString VelmQtStringUtils::createPrecomposedStringWithCanonicalMapping(const QString& text) {
  CFRef<CFStringRef> string = CFRef<CFStringRef>::Adopt(createCFStringRefFromQString(text));
  // The core composes the text, and createQStringFromCFStringRef applies NFC once more on the way
  // back.
  CFRef<CFStringRef> composed =
      CFRef<CFStringRef>::Adopt(VelmUtilsCreatePrecomposedStringWithCanonicalMapping(string.get()));
  return createQStringFromCFStringRef(composed.get());
}

CFMutableDataRef VelmQtStringUtils::createCFDataFromBytes(const QByteArray& bytes) {
  // Empty bytes still give a new, empty CFData, and null only when creation fails.
  CFMutableDataRef data = CFDataCreateMutable(kCFAllocatorDefault, 0);
  if (data != nullptr && !bytes.isEmpty()) {
    CFDataAppendBytes(data, reinterpret_cast<const UInt8*>(bytes.constData()), static_cast<CFIndex>(bytes.size()));
  }
  return data;
}

void VelmQtStringUtils::createBytesFromCFData(CFDataRef data, QByteArray& bytes) {
  // bytes is cleared first, so null or empty data leaves it empty.
  bytes.clear();
  if (data == nullptr) return;
  const CFIndex length = CFDataGetLength(data);
  if (length > 0) bytes = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), length);
}

void VelmQtStringUtils::setValueCFString(CFMutableDictionaryRef dictionary, CFStringRef key, const QString& value) {
  // A null dictionary or key leaves the dictionary as it was; an existing value for key is
  // replaced.
  if (dictionary == nullptr || key == nullptr) return;
  CFRef<CFStringRef> string = CFRef<CFStringRef>::Adopt(createCFStringRefFromQString(value));
  if (string) CFDictionarySetValue(dictionary, key, string.get());
}

// The UUID's hyphenated form with no braces, 36 characters.
QString VelmQtStringUtils::createUniqueID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::string VelmQtStringUtils::createUnicodeStdString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData());
}

// Only the first and last parts count: "3/4" gives {3, 4}, "1/2/3" gives {1, 3}, "/4" gives {0,
// 4}, and "5" with no slash gives {0, 0}.
std::pair<int, int> VelmQtStringUtils::rationalFromQString(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('/'), Qt::KeepEmptyParts);
  if (parts.size() < 2) return {0, 0};
  return {IntOrZero(parts.first()), IntOrZero(parts.last())};
}

QString VelmQtStringUtils::capitalizeString(const QString& text) {
  static const QRegularExpression kWordBoundary(QStringLiteral("\\b"));
  // Splitting the lowered text at word boundaries keeps the spaces as their own parts: "hELLO
  // wORLD" gives "", "hello", " ", "world", "", which join back as "Hello World".
  QStringList parts = text.toLower().split(kWordBoundary, Qt::KeepEmptyParts);
  for (QString& part : parts) {
    if (!part.isEmpty()) part[0] = part[0].toUpper();
  }
  return parts.join(QString());
}

// Entries are trimmed and blank ones dropped; the empty entry is added after sorting, so it always
// stays first.
QStringList VelmQtStringUtils::trimStringList(const QStringList& list, bool sort, bool prependEmpty) {
  QStringList result;
  for (const QString& s : list) {
    const QString trimmed = s.trimmed();
    if (!trimmed.isEmpty()) result.append(trimmed);
  }
  if (sort) result.sort(Qt::CaseSensitive);
  if (prependEmpty) result.prepend(QString());
  return result;
}

QString VelmQtStringUtils::toString(const QMatrix4x4& matrix) {
  QStringList values;
  const float* data = matrix.constData();  // column by column
  for (int i = 0; i < 16; ++i) {
    // Precision -1 with 'g' writes each float in its shortest form, so 1.0 is "1" and 0.5 is
    // "0.5".
    values.append(QStringLiteral("%1").arg(static_cast<double>(data[i]), 0, 'g', -1, QLatin1Char(' ')));
  }
  return values.join(QLatin1Char(' '));
}

void VelmQtStringUtils::printStringList(const QStringList& list) {
  qDebug().noquote() << "StringList contains:";
  for (const QString& s : list) qDebug().noquote() << QStringLiteral("   ") + s;
}

void VelmQtStringUtils::VelmLogQString(const QString& text) {
  CFRef<CFStringRef> string = CFRef<CFStringRef>::Adopt(createCFStringRefFromQString(text));
  // The text goes in as the argument of "%@", so any '%' in it is printed and never read as a
  // format directive.
  VelmLog(CFSTR("%@"), string.get());
}

QByteArray VelmQtStringUtils::logText(const QString& text) {
  const auto string = CFRef<CFStringRef>::Adopt(createCFStringRefFromQString(text));
  const auto escaped = CFRef<CFStringRef>::Adopt(VelmLogCopyPeerText(string.get()));
  // A null result from the core gives an empty array.
  return escaped ? createQStringFromCFStringRef(escaped.get()).toUtf8() : QByteArray();
}

// The format is a UInt32 byte count followed by the UTF-8 bytes, with no terminator: "héllo"
// writes 6 and then 6 bytes, and an empty string writes only the count 0; readUTF8String reads it
// back.
int VelmQtStringUtils::writeUTF8String(__VelmStream* stream, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  VELM_TRY(VelmStreamWriteUInt32(stream, static_cast<UInt32>(utf8.size())));
  if (!utf8.isEmpty()) VELM_TRY(VelmStreamWrite(stream, utf8.constData(), utf8.size()));
  return kVelmNoErr;
}

int VelmQtStringUtils::readUTF8String(__VelmStream* stream, QString& text) {
  UInt32 count = 0;
  VELM_TRY(VelmStreamReadUInt32(stream, &count));
  // A zero count gives an empty string without allocating or reading further.
  if (count == 0) {
    text = QString();
    return kVelmNoErr;
  }
  // A damaged stream can carry any count: a buffer that cannot be had is a failure, not
  // a crash.
  std::unique_ptr<char, decltype(&free)> buffer(static_cast<char*>(malloc(count)), &free);
  if (!buffer) return VELM_TRAIL(kVelmErrOutOfMemory);
  VELM_TRY(VelmStreamRead(stream, buffer.get(), count, nullptr));
  // The count is the byte length, not a character count; malformed UTF-8 becomes replacement
  // characters rather than a failure.
  text = QString::fromUtf8(buffer.get(), static_cast<qsizetype>(count));
  return kVelmNoErr;
}
