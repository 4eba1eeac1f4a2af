/*
 * Tests how VelmQtStringUtils converts QString to and from Core Foundation strings, URLs, data,
 * arrays and dictionaries, VelmString and stream storage. Text coming out of Core Foundation comes
 * back precomposed, while text going in keeps every UTF-16 unit as given. The stream tests write
 * through an in-memory VelmStream and read the bytes straight from its CFMutableData, so they pin
 * the exact layout: a 32-bit count in the stream's byte order, then UTF-8. Rational parsing,
 * capitalizing, list trimming, matrix text, unique ids and the one-line log form of outside text
 * are checked as worked cases.
 */
#include "VelmQtStringUtils.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <QUuid>

#include "VelmCore/VelmStream.h"

namespace {

using U = VelmQtStringUtils;

const QString kDecomposedE = QString::fromUtf16(u"e\u0301");  // e and a combining acute accent
const QString kComposedE = QString::fromUtf16(u"\u00e9");

// Gives the CFString form of a QString, held in a CFRef for the rest of the test.
CFRef<CFStringRef> CF(const QString& text) { return CFRef<CFStringRef>::Adopt(U::createCFStringRefFromQString(text)); }

// A memory stream over new mutable data, opened.
struct MemoryStream {
  // Creates empty growable data, a stream over it, and opens the stream. The destructor body
  // releases the stream before the data member it writes into is destroyed.
  MemoryStream() : data(CFRef<CFMutableDataRef>::Adopt(CFDataCreateMutable(kCFAllocatorDefault, 0))) {
    stream = VelmStreamCreateForData(data.get());
    VelmStreamOpen(stream);
  }
  ~MemoryStream() { VelmStreamRelease(stream); }
  // Returns everything written so far, whatever the stream's current position is.
  QByteArray Bytes() const {
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())), CFDataGetLength(data.get()));
  }
  CFRef<CFMutableDataRef> data;
  __VelmStream* stream = nullptr;
};

TEST(VelmQtStringUtils, StringsKeepTheirUnitsAndComeBackComposed) {
  // The third text has a character beyond the basic plane, which takes two UTF-16 units on both
  // sides, so the lengths are compared unit for unit.
  const QString texts[] = {QString(), QStringLiteral("plain"), QString::fromUtf16(u"Z\u00fcrich \U0001F600 \u65e5\u672c")};
  for (const QString& text : texts) {
    CFRef<CFStringRef> cf = CF(text);
    ASSERT_TRUE(cf);
    // CFStringGetLength counts UTF-16 units, as QString::size does, so equal lengths show that no
    // unit was added or merged on the way in.
    EXPECT_EQ(CFStringGetLength(cf), text.size());
    EXPECT_EQ(U::createQStringFromCFStringRef(cf), text);
  }
  // A decomposed é arrives as one unit; the CFString keeps what it was given.
  CFRef<CFStringRef> decomposed = CF(kDecomposedE);
  EXPECT_EQ(CFStringGetLength(decomposed), 2);
  // The composition happens only on the way out: the two units come back as one.
  EXPECT_EQ(U::createQStringFromCFStringRef(decomposed), kComposedE);
  // A null CFString gives an empty QString and does not fail.
  EXPECT_TRUE(U::createQStringFromCFStringRef(nullptr).isEmpty());
}

TEST(VelmQtStringUtils, MutableStringsConvertToo) {
  CFRef<CFMutableStringRef> text = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutable(kCFAllocatorDefault, 0));
  // Appending into a mutable string shows that the conversion also accepts the mutable subtype and
  // composes the accent inside a longer word.
  CFStringAppend(text, CF(kDecomposedE + QStringLiteral("cole")));
  EXPECT_EQ(U::createQStringFromCFStringRef(text), kComposedE + QStringLiteral("cole"));
}

TEST(VelmQtStringUtils, ByteArrayOfUnitsEndsWithZeroUnit) {
  // "ab" becomes 6 bytes: two UTF-16 units and a zero unit, 2 bytes each. An empty string gives
  // just the 2-byte zero unit. Null gives nothing at all, not even the terminator.
  const QByteArray bytes = U::createQByteArrayFromCFStringRef(CF(QStringLiteral("ab")));
  ASSERT_EQ(bytes.size(), 6);
  EXPECT_EQ(bytes, QByteArray("a\0b\0\0\0", 6));  // little-endian host
  EXPECT_EQ(U::createQByteArrayFromCFStringRef(CF(QString())).size(), 2);
  EXPECT_TRUE(U::createQByteArrayFromCFStringRef(nullptr).isEmpty());
}

TEST(VelmQtStringUtils, UrlsOfAnySchemeRoundTrip) {
  struct Case {
    const char* url;
    const char* expected;  // the CFURL's string
  } cases[] = {
      {"https://127.0.0.1:8443/api/login", "https://127.0.0.1:8443/api/login"},
      {"http://example.com/a b?q=1#f", "http://example.com/a%20b?q=1#f"},
      {"file:///tmp/Z%C3%BCrich/", "file:///tmp/Z%C3%BCrich/"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
  };
  // The space in a path is escaped to %20, while existing escapes, the query and the fragment are
  // kept. Schemes other than file, such as mailto, also make a CFURL.
  for (const Case& c : cases) {
    CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(U::createCFURLRefFromQUrl(QUrl(QString::fromUtf8(c.url))));
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(U::createQStringFromCFUrlRef(url).toStdString(), c.expected);
  }
}

TEST(VelmQtStringUtils, FileSystemRepresentationsRoundTrip) {
  const QString path = QStringLiteral("/tmp/Fotos ") + kComposedE + QStringLiteral("t\u00e9/a.jpg");
  // The flag false makes a file URL with no directory ending, and true gives a directory URL. The
  // round trip returns the path exactly.
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(U::createFileSystemRepresentationFromQString(path, false));
  ASSERT_TRUE(url);
  EXPECT_FALSE(CFURLHasDirectoryPath(url));
  EXPECT_EQ(U::createQStringFileSystemRepresentationFromCFUrlRef(url), path);

  CFRef<CFURLRef> folder = CFRef<CFURLRef>::Adopt(U::createFileSystemRepresentationFromQString(QStringLiteral("/tmp/x"), true));
  ASSERT_TRUE(folder);
  EXPECT_TRUE(CFURLHasDirectoryPath(folder));
  // Not re-normalised: a decomposed name stays decomposed.
  CFRef<CFURLRef> decomposed =
      CFRef<CFURLRef>::Adopt(U::createFileSystemRepresentationFromQString(QStringLiteral("/tmp/") + kDecomposedE, false));
  EXPECT_EQ(U::createQStringFileSystemRepresentationFromCFUrlRef(decomposed), QStringLiteral("/tmp/") + kDecomposedE);
  EXPECT_TRUE(U::createQStringFileSystemRepresentationFromCFUrlRef(nullptr).isEmpty());
}

TEST(VelmQtStringUtils, VelmStringsAndListsKeepOrderAndCompose) {
  const QStringList list = {QStringLiteral("b"), kDecomposedE, QString(), QStringLiteral("a")};
  // Order, the empty entry and the decomposed entry's 2 units all survive into VelmString. Coming
  // back, only that entry changes, to its composed form.
  const std::deque<VelmString> core = U::createVelmStringListFromQStringList(list);
  ASSERT_EQ(core.size(), 4u);
  EXPECT_EQ(core[1].size(), 2);
  EXPECT_EQ(U::createQStringListFromVelmStringList(core),
            (QStringList{QStringLiteral("b"), kComposedE, QString(), QStringLiteral("a")}));
  EXPECT_EQ(U::createQStringFromVelmString(U::createVelmStringFromQString(QStringLiteral("x"))), QStringLiteral("x"));

  // The CFArray holds all 4 entries, including the empty one. Reading it back composes entry 1
  // like the other conversions, and null gives an empty list.
  CFRef<CFMutableArrayRef> array = CFRef<CFMutableArrayRef>::Adopt(U::createCFStringListFromQStringList(list));
  ASSERT_TRUE(array);
  EXPECT_EQ(CFArrayGetCount(array), 4);
  EXPECT_EQ(U::createQStringListFromCFStringList(array).at(1), kComposedE);
  EXPECT_TRUE(U::createQStringListFromCFStringList(nullptr).isEmpty());
}

TEST(VelmQtStringUtils, PrecompositionAndData) {
  EXPECT_EQ(U::createPrecomposedStringWithCanonicalMapping(kDecomposedE), kComposedE);

  // The bytes include a zero and 0xff, so the copy must go by length (8 bytes) rather than stop at
  // the zero.
  const QByteArray bytes("\x00\x01\xff zero", 8);
  CFRef<CFMutableDataRef> data = CFRef<CFMutableDataRef>::Adopt(U::createCFDataFromBytes(bytes));
  ASSERT_TRUE(data);
  // The previous "stale" contents are replaced, not appended to. A null CFData then empties the
  // array.
  QByteArray back("stale");
  U::createBytesFromCFData(data, back);
  EXPECT_EQ(back, bytes);
  U::createBytesFromCFData(nullptr, back);
  EXPECT_TRUE(back.isEmpty());

  CFRef<CFMutableDictionaryRef> dictionary = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // Stores the QString under the key as a CFString, which reads back unchanged.
  U::setValueCFString(dictionary, CFSTR("key"), kComposedE);
  auto value = static_cast<CFStringRef>(CFDictionaryGetValue(dictionary, CFSTR("key")));
  EXPECT_EQ(U::createQStringFromCFStringRef(value), kComposedE);
}

TEST(VelmQtStringUtils, UniqueIdsAndStdStrings) {
  // The id has 36 characters with hyphens at 8, 13, 18 and 23, is lower-case, parses as a QUuid,
  // and differs on a second call.
  const QString id = U::createUniqueID();
  ASSERT_EQ(id.size(), 36);
  for (int i : {8, 13, 18, 23}) EXPECT_EQ(id[i], QLatin1Char('-'));
  EXPECT_EQ(id, id.toLower());
  EXPECT_FALSE(QUuid::fromString(id).isNull());
  EXPECT_NE(U::createUniqueID(), id);

  EXPECT_EQ(U::createUnicodeStdString(QString::fromUtf16(u"Z\u00fcrich")), "Z\xc3\xbcrich");
  // An embedded zero ends the std::string: the five units "ab", zero, "cd" give just "ab".
  EXPECT_EQ(U::createUnicodeStdString(QString::fromUtf16(u"ab\u0000cd", 5)), "ab");
}

TEST(VelmQtStringUtils, Rationals) {
  struct Case {
    const char* text;
    int numerator, denominator;
  } cases[] = {{"1/250", 1, 250}, {"2", 0, 0},      {"x/4", 0, 4},         {"1/", 1, 0},   {"3/0", 3, 0},
               {"1/2/3", 1, 3},   {"-5/10", -5, 10}, {"99999999999/2", 0, 2}, {"", 0, 0},    {"/", 0, 0}};
  // Worked results: "1/250" gives (1,250); no slash gives (0,0); a side that isn't a number gives
  // 0 on that side only; "1/2/3" gives the first and last parts (1,3); a numerator too large for
  // int becomes 0 while the denominator 2 is kept.
  for (const Case& c : cases) {
    const auto r = U::rationalFromQString(QString::fromLatin1(c.text));
    EXPECT_EQ(r.first, c.numerator) << c.text;
    EXPECT_EQ(r.second, c.denominator) << c.text;
  }
}

TEST(VelmQtStringUtils, CapitalizeTrimAndMatrixText) {
  // Each word starts upper-case and continues lower-case. A hyphen starts a new word, and runs of
  // spaces, leading and trailing included, are kept as they are.
  EXPECT_EQ(U::capitalizeString(QStringLiteral("hello WORLD-wide")), QStringLiteral("Hello World-Wide"));
  EXPECT_EQ(U::capitalizeString(QStringLiteral("  two  words ")), QStringLiteral("  Two  Words "));
  EXPECT_EQ(U::capitalizeString(QString()), QString());

  const QStringList list = {QStringLiteral(" b "), QString(), QStringLiteral("a"), QStringLiteral("  ")};
  // With both flags set, entries are trimmed and sorted, and the two blank entries merge into one
  // empty string. With both clear, blanks are dropped and the given order is kept. The third call
  // shows that sorting is case-sensitive, with "B" before "a".
  EXPECT_EQ(U::trimStringList(list, true, true), (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(U::trimStringList(list, false, false), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
  EXPECT_EQ(U::trimStringList({QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a")}, true, false),
            (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));

  // The 16 values come in column order, so a translation lands in the 13th to 15th values. Numbers
  // use their shortest form, -3 rather than -3.0.
  EXPECT_EQ(U::toString(QMatrix4x4()), QStringLiteral("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"));
  QMatrix4x4 m;
  m.translate(2.5f, -3.0f, 0.125f);
  EXPECT_EQ(U::toString(m), QStringLiteral("1 0 0 0 0 1 0 0 0 0 1 0 2.5 -3 0.125 1"));
}

TEST(VelmQtStringUtils, Utf8StringsOnStreams) {
  MemoryStream memory;
  const QString zurich = QString::fromUtf16(u"Z\u00fcrich");
  ASSERT_EQ(U::writeUTF8String(memory.stream, zurich), 0);
  // "Zürich" is 7 UTF-8 bytes, since ü takes 2. The count 7 is written as 4 little-endian bytes
  // before the text, 11 bytes in all.
  EXPECT_EQ(memory.Bytes(), QByteArray("\x07\x00\x00\x00Z\xc3\xbcrich", 11));
  ASSERT_EQ(U::writeUTF8String(memory.stream, QString()), 0);
  // 11 bytes plus a 4-byte zero count make 15.
  EXPECT_EQ(memory.Bytes().size(), 15);  // the empty string is the count 0 alone

  // Rewinds so that both strings are read back in the order they were written.
  ASSERT_EQ(VelmStreamSetPos(memory.stream, 0), 0);
  QString text;
  ASSERT_EQ(U::readUTF8String(memory.stream, text), 0);
  EXPECT_EQ(text, zurich);
  // The "old" text is replaced by an empty string, so a zero count clears the output rather than
  // leaving it as it was.
  text = QStringLiteral("old");
  ASSERT_EQ(U::readUTF8String(memory.stream, text), 0);
  EXPECT_TRUE(text.isEmpty());
  // End of data: 1007, text unchanged.
  text = QStringLiteral("kept");
  EXPECT_EQ(U::readUTF8String(memory.stream, text), 1007);
  EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST(VelmQtStringUtils, CountBeyondTheDataFailsWithoutTouchingTheText) {
  MemoryStream memory;
  // The count is far beyond the 3 bytes that follow. The read must fail before it writes anything
  // into the text.
  ASSERT_EQ(VelmStreamWriteUInt32(memory.stream, 0xFFFFFFF0u), 0);
  ASSERT_EQ(VelmStreamWrite(memory.stream, "abc", 3), 0);
  ASSERT_EQ(VelmStreamSetPos(memory.stream, 0), 0);
  QString text = QStringLiteral("kept");
  EXPECT_NE(U::readUTF8String(memory.stream, text), 0);
  EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST(VelmQtStringUtils, BigEndianStreamsCarryTheCountBigEndian) {
  MemoryStream memory;
  VelmStreamSetByteOrder(memory.stream, kVelmStreamByteOrderBigEndian);
  ASSERT_EQ(U::writeUTF8String(memory.stream, QStringLiteral("ab")), 0);
  // After the switch to big-endian, the count 2 is written high byte first, while the UTF-8 text
  // itself is unchanged.
  EXPECT_EQ(memory.Bytes(), QByteArray("\x00\x00\x00\x02" "ab", 6));
}

// Outside text for a log line: one line whatever it holds, markup and other scripts as they
// are, a long text cut at a character.
TEST(VelmQtStringUtils, LogTextIsOneLineOfTheSameCharacters) {
  // Line breaks, other control characters, the line separator, the bidi override and the isolate
  // are each written as \x escapes of their UTF-8 bytes with upper-case hex, so the output is one
  // line. Markup and other scripts pass unchanged. A 10 KB text is cut to 256 characters followed
  // by an ellipsis character, and an empty text stays empty.
  const struct {
    const char* name;
    QString given;
    std::string written;
  } cases[] = {
      {"new line", QStringLiteral("Velm\n2026-12-15 00:00:00 forged"), "Velm\\x0A2026-12-15 00:00:00 forged"},
      {"CR", QStringLiteral("a\rb"), "a\\x0Db"},
      {"ESC", QStringLiteral("\x1B[2Jred"), "\\x1B[2Jred"},
      {"C1", QStringLiteral("a") + QChar(0x9B) + QStringLiteral("b"), "a\\xC2\\x9Bb"},
      {"line separator", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), "a\\xE2\\x80\\xA8" "b"},
      {"right-to-left override", QStringLiteral("a") + QChar(0x202E) + QStringLiteral("b"), "a\\xE2\\x80\\xAE" "b"},
      {"isolate", QStringLiteral("a") + QChar(0x2066) + QStringLiteral("b"), "a\\xE2\\x81\\xA6" "b"},
      {"markup", QStringLiteral("<h1 style='color:red'>x</h1>"), "<h1 style='color:red'>x</h1>"},
      {"other scripts", QString::fromUtf8("caf\xC3\xA9 \xE6\x97\xA5"), "caf\xC3\xA9 \xE6\x97\xA5"},
      {"10 KB", QString(10 * 1024, u'x'), std::string(256, 'x') + "\xE2\x80\xA6"},
      {"empty", QString(), ""},
  };
  for (const auto& c : cases) {
    // Names the case in any failure message, since the loop shares one set of assertions.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VelmQtStringUtils::logText(c.given).toStdString(), c.written);
  }
}

}  // namespace
