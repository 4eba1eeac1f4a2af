#pragma once
// Conversions between Qt's text and data types and CoreFoundation strings, URLs, data
// and arrays and the core's string value, plus small text helpers.
//
// Every operation whose name begins with "create" and returns a CoreFoundation object
// hands the caller one reference; CoreFoundation objects passed in are only borrowed.
// Strings coming from CoreFoundation are normalised to NFC (composed), except the
// file-system representation of a URL.
#include <CoreFoundation/CoreFoundation.h>

#include <QByteArray>
#include <QMatrix4x4>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <string>
#include <utility>

#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmString.h"

class CBaseStream;
typedef CBaseStream __VelmStream;

class VELM_EXPORT VelmQtStringUtils {
 public:
  VelmQtStringUtils() = delete;

  // The same UTF-16 units; an empty string gives an empty CFString.
  static CFStringRef createCFStringRefFromQString(const QString& text);
  // NFC; null, or characters that cannot be copied, give an empty string.
  static QString createQStringFromCFStringRef(CFStringRef text);
  // The n UTF-16 units in host byte order and one zero unit (2n + 2 bytes); null gives an
  // empty array.
  static QByteArray createQByteArrayFromCFStringRef(CFStringRef text);

  // A URL of any scheme from the fully encoded text; null when it is not a valid URL.
  static CFURLRef createCFURLRefFromQUrl(const QUrl& url);
  // The URL's string form, NFC.
  static QString createQStringFromCFUrlRef(CFURLRef url);
  // The URL's POSIX path (not re-normalised); a null URL gives an empty string.
  static QString createQStringFileSystemRepresentationFromCFUrlRef(CFURLRef url);
  // A file URL for the path; isFolder marks it as a folder.
  static CFURLRef createFileSystemRepresentationFromQString(const QString& path, bool isFolder);

  static QString createQStringFromVelmString(const VelmString& text);
  static VelmString createVelmStringFromQString(const QString& text);
  static QStringList createQStringListFromVelmStringList(const std::deque<VelmString>& list);
  static std::deque<VelmString> createVelmStringListFromQStringList(const QStringList& list);
  // A new mutable array (CFType callbacks) of CFStrings in order.
  static CFMutableArrayRef createCFStringListFromQStringList(const QStringList& list);
  // Each entry NFC; null gives an empty list; entries that are not strings are skipped.
  static QStringList createQStringListFromCFStringList(CFArrayRef list);
  // The core's canonical precomposition, NFC.
  static QString createPrecomposedStringWithCanonicalMapping(const QString& text);

  static CFMutableDataRef createCFDataFromBytes(const QByteArray& bytes);
  // Clears bytes, then copies the data into it; null data leaves it empty.
  static void createBytesFromCFData(CFDataRef data, QByteArray& bytes);
  // Sets key to a CFString of the text (the dictionary retains it).
  static void setValueCFString(CFMutableDictionaryRef dictionary, CFStringRef key, const QString& value);

  // A new random UUID: 36 lower-case characters with hyphens, no braces.
  static QString createUniqueID();
  // The UTF-8 bytes up to the first zero byte.
  static std::string createUnicodeStdString(const QString& text);

  // "n/d": numerator from the first part, denominator from the last; 0/0 without a "/";
  // a part that is not a 32-bit decimal number gives 0 for its member.
  static std::pair<int, int> rationalFromQString(const QString& text);
  // Lower-cases the text and capitalises the first character of every word.
  static QString capitalizeString(const QString& text);
  // Entries trimmed, blanks dropped; then sorted (case-sensitive) when sort is set; then an
  // empty entry put first when prependEmpty is set.
  static QStringList trimStringList(const QStringList& list, bool sort, bool prependEmpty);
  // The 16 values column by column, separated by single blanks.
  static QString toString(const QMatrix4x4& matrix);
  // Writes the list to Qt's debug output.
  static void printStringList(const QStringList& list);
  // Logs the text as one message (never read as a format).
  static void VelmLogQString(const QString& text);
  // Text from outside (the service, a certificate, a transfer), UTF-8 fit for one log line:
  // written by VelmLogCopyPeerText (controls and bidirectional controls as \xNN, at most its
  // cap, then "…"). Every piece of outside text enters a log line through this.
  static QByteArray logText(const QString& text);

  // A u32 byte count in the stream's integer encoding, then that many UTF-8 bytes.
  static int writeUTF8String(__VelmStream* stream, const QString& text);
  // Reads what writeUTF8String wrote; text is left unchanged on failure.
  static int readUTF8String(__VelmStream* stream, QString& text);
};
