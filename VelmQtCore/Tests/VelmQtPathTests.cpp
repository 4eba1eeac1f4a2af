/*
 * Tests VelmQtPath, a value holding path text, a folder flag, a volume id with a known flag and an
 * optional CoreFoundation security token. Constructors normalise the text, while replace edits it
 * verbatim. The name, component, parent and volume queries all derive from that text. Copies share
 * the token by retain count, and a new text drops the token and marks the volume id unknown. The
 * value is round-tripped through JSON, QDataStream, QMetaType and bookmark dictionaries, and its
 * file system queries run under the test root.
 */
#include "VelmQtPath.h"

#include <CoreFoundation/CFRef.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonDocument>
#include <QMap>
#include <QThread>

#include "TestRoot.h"
#include "VelmBookmark.h"
#include "VelmQtPathQObjectSubclass.h"
#include "VelmCore/VelmUtilsValues.h"

namespace velm_qt_path_tests {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// CFData here holds the C string's bytes without the terminator. Adopt takes over the reference
// that CFDataCreate returns, so retain counts in later tests start from one owner.
CFRef<CFDataRef> Data(const char* bytes) {
  return CFRef<CFDataRef>::Adopt(
      CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes), static_cast<CFIndex>(strlen(bytes))));
}

TEST(VelmQtPath, TextIsNormalised) {
  struct Case {
    const char16_t* in;
    bool folder;
    const char16_t* out;
  } cases[] = {
      {u"C:\\Photos\\", true, u"C:/Photos"}, {u"C:", true, u"C:/"},   {u"C:", false, u"C:"},
      {u"/a/b/", false, u"/a/b"},            {u"/", true, u"/"},      {u"//", true, u"//"},
      {u"a//", true, u"a/"},                 {u"", false, u""},       {u"Cafe\u0301", false, u"Caf\u00e9"},
  };
  for (const Case& c : cases) {
    const VelmQtPath path(QString::fromUtf16(c.in), c.folder);
    EXPECT_EQ(path.path(), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
    EXPECT_EQ(path.isFolder(), c.folder);
  }
  // Composed and decomposed spellings give the same text and length.
  EXPECT_EQ(VelmQtPath(QString::fromUtf16(u"/Cafe\u0301"), false).length(), 5);
}

TEST(VelmQtPath, ComponentsAndNames) {
  // filename is empty for a folder, and baseName keeps everything before the last dot. suffix is
  // lower-cased and is searched over the whole text, so '/a.b/c' gives 'b/c'. split keeps a
  // leading '/' or drive as its own component and skips empty parts.
  struct Case {
    const char* text;
    bool folder;
    const char* filename;
    const char* baseName;
    const char* suffix;
    QStringList split;
  } cases[] = {
      {"/a//b/", false, "b", "b", "", {"/", "a", "b"}},
      {"a/b", false, "b", "b", "", {"a", "b"}},
      {"C:/x", false, "x", "x", "", {"C:/", "x"}},
      {"Pictures", true, "", "Pictures", "", {"Pictures"}},
      {"x.jpg", false, "x.jpg", "x", "jpg", {"x.jpg"}},
      {"/a/archive.tar.gz", false, "archive.tar.gz", "archive.tar", "gz", {"/", "a", "archive.tar.gz"}},
      {"/a.b/c", false, "c", "c", "b/c", {"/", "a.b", "c"}},
      {"/a/IMG.JPG", false, "IMG.JPG", "IMG", "jpg", {"/", "a", "IMG.JPG"}},
      {"", false, "", "", "", {}},
  };
  for (const Case& c : cases) {
    const VelmQtPath path(QString::fromUtf8(c.text), c.folder);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(path.filename(), QString::fromUtf8(c.filename));
    EXPECT_EQ(path.baseName(), QString::fromUtf8(c.baseName));
    EXPECT_EQ(path.suffix(), QString::fromUtf8(c.suffix));
    EXPECT_EQ(path.split(), c.split);
  }
}

TEST(VelmQtPath, ContainingFolderAndAncestors) {
  // pathOnly gives the containing folder, flagged as a folder. A name without a slash returns
  // itself, and a root returns empty text.
  struct Case {
    const char* text;
    bool folder;
    const char* pathOnly;
  } cases[] = {
      {"/a/b/c.txt", false, "/a/b"}, {"/a", false, "/"},          {"/Volumes/Disk", true, "/Volumes"},
      {"file.txt", false, "file.txt"}, {"C:/", true, ""},         {"/", true, ""},
  };
  for (const Case& c : cases) {
    const VelmQtPath parent = VelmQtPath(QString::fromUtf8(c.text), c.folder).pathOnly();
    EXPECT_EQ(parent.path(), QString::fromUtf8(c.pathOnly)) << c.text;
    if (!parent.isEmpty()) {
      EXPECT_TRUE(parent.isFolder()) << c.text;
    }
  }
  // pathOnly carries a known volume id over, here 9.
  VelmQtPath withId(QStringLiteral("/a/b/c.txt"), false, 9);
  EXPECT_EQ(withId.pathOnly().volumeID(), 9u);
  EXPECT_TRUE(withId.pathOnly().isVolumeIDKnown());

  // The parents of a folder include the folder itself, so the file /a/b/c.txt and the folder /a/b
  // give the same list, root first.
  const QStringList expected = {"/", "/a", "/a/b"};
  for (const VelmQtPath& path : {VelmQtPath(QStringLiteral("/a/b/c.txt"), false),
                                 VelmQtPath(QStringLiteral("/a/b"), true)}) {
    QStringList texts;
    for (const VelmQtPath& parent : path.parents()) {
      texts << parent.path();
      EXPECT_TRUE(parent.isFolder());
    }
    EXPECT_EQ(texts, expected) << path.path().toStdString();
  }
}

TEST(VelmQtPath, AppendAndDeleteLastComponent) {
  // append puts exactly one slash between base and component even when the base ends or the
  // component starts with one. An empty base gives '/a'. The result takes the appended item's
  // folder flag.
  struct Append {
    const char* base;
    const char* component;
    const char* out;
  } appends[] = {{"", "a", "/a"}, {"/x/", "y", "/x/y"}, {"/x", "/y", "/x/y"}, {"/", "a", "/a"}};
  for (const Append& c : appends) {
    VelmQtPath path(QString::fromUtf8(c.base), true);
    path.append(QString::fromUtf8(c.component), false);
    EXPECT_EQ(path.path(), QString::fromUtf8(c.out)) << c.base << " + " << c.component;
    EXPECT_FALSE(path.isFolder());
  }
  // Dropping the last component keeps the root slash for '/a' and the share for a UNC path. A lone
  // name is unchanged, and the relative 'a/b' yields '/a'.
  struct Delete {
    const char* text;
    const char* out;
  } deletes[] = {{"/a/b/c", "/a/b"}, {"/a", "/"}, {"//server/share/x", "//server/share"}, {"a/b", "/a"}, {"x", "x"}};
  for (const Delete& c : deletes) {
    VelmQtPath path(QString::fromUtf8(c.text), false);
    path.deleteLastPathComponent();
    EXPECT_EQ(path.path(), QString::fromUtf8(c.out)) << c.text;
  }
  // Appending keeps a known volume id and drops the token.
  VelmQtPath path(QStringLiteral("/v"), true, 5);
  path.setSecurityToken(Data("token"));
  path.append(QStringLiteral("x"), false);
  EXPECT_EQ(path.securityToken(), nullptr);
  EXPECT_EQ(path.volumeID(), 5u);
  EXPECT_TRUE(path.isVolumeIDKnown());
}

TEST(VelmQtPath, ReplaceEditsTextAsGiven) {
  VelmQtPath path(QStringLiteral("/Vol/x"), false, 3);
  // replace is a plain positional edit: the first 4 characters '/Vol' become '/mnt', then the
  // slash inserted at 6 stays, and the volume id 3 survives both.
  path.replace(0, 4, QStringLiteral("/mnt"));
  EXPECT_EQ(path.path(), QStringLiteral("/mnt/x"));
  path.replace(6, 6, QStringLiteral("/"));
  EXPECT_EQ(path.path(), QStringLiteral("/mnt/x/"));  // not normalised
  EXPECT_EQ(path.volumeID(), 3u);
}

// == and compare with CaseInsensitive ignore case and the folder flag. The ordering used by < is
// case-sensitive, so QMap keeps /A/b and /a/B as two keys.
TEST(VelmQtPath, EqualityIgnoresCaseOrderingDoesNot) {
  const VelmQtPath upper(QStringLiteral("/A/b"), false);
  const VelmQtPath lower(QStringLiteral("/a/B"), true);
  EXPECT_TRUE(upper == lower);
  EXPECT_FALSE(upper != lower);
  EXPECT_TRUE(upper == QStringLiteral("/a/b"));
  EXPECT_TRUE(upper < lower);
  EXPECT_FALSE(lower < upper);
  EXPECT_NE(upper.compare(lower, Qt::CaseSensitive), 0);
  EXPECT_EQ(upper.compare(lower, Qt::CaseInsensitive), 0);
  QMap<VelmQtPath, int> map;
  map.insert(upper, 1);
  map.insert(lower, 2);
  EXPECT_EQ(map.size(), 2);
}

TEST(VelmQtPath, PrefixTests) {
  const VelmQtPath folder(QStringLiteral("/a/b"), true);
  // Against a path, startsWith needs whole components, so /a/bc does not start with folder /a/b; a
  // path starts with itself and the empty path with nothing. Text startsWith and endsWith ignore
  // case, an empty text never matches, and contains is case-sensitive.
  EXPECT_TRUE(VelmQtPath(QStringLiteral("/a/b/c"), false).startsWith(folder));
  EXPECT_FALSE(VelmQtPath(QStringLiteral("/a/bc"), false).startsWith(folder));
  EXPECT_TRUE(folder.startsWith(folder));
  EXPECT_FALSE(VelmQtPath().startsWith(folder));
  EXPECT_TRUE(VelmQtPath(QStringLiteral("/A/x.JPG"), false).startsWith(QStringLiteral("/a")));
  EXPECT_TRUE(VelmQtPath(QStringLiteral("/A/x.JPG"), false).endsWith(QStringLiteral(".jpg")));
  EXPECT_FALSE(folder.startsWith(QString()));
  EXPECT_FALSE(folder.endsWith(QString()));
  EXPECT_TRUE(folder.contains(QStringLiteral("a/b")));
  EXPECT_FALSE(folder.contains(QStringLiteral("A/B")));
  // A leading double slash marks a UNC path, and a leading ':/' marks a Qt resource path.
  EXPECT_TRUE(VelmQtPath(QStringLiteral("//srv/x"), true).isUNC());
  VelmQtPath resource(QStringLiteral(":/img.png"), false);
  EXPECT_TRUE(resource.isQRCPath());
}

TEST(VelmQtPath, FileTypesFollowTheSuffixEnding) {
  // Each case calls its type test through a member pointer. Case is ignored (IMG.JPG, x.MP4), jpeg
  // counts as JPG and apng as PNG, but amp4 is not video.
  struct Case {
    const char* text;
    bool (VelmQtPath::*test)() const;
    bool expected;
  } cases[] = {
      {"/a/IMG.JPG", &VelmQtPath::isJPG, true},   {"x.jpeg", &VelmQtPath::isJPG, true},
      {"x.apng", &VelmQtPath::isPNG, true},       {"x.amp4", &VelmQtPath::isVideo, false},
      {"x.MP4", &VelmQtPath::isVideo, true},      {"x.psb", &VelmQtPath::isPhotoshop, true},
      {"x.tif", &VelmQtPath::isTiff, true},       {"x.heic", &VelmQtPath::isHeic, true},
      {"x.velmphoto", &VelmQtPath::isVelmPhoto, true}, {"x.dng", &VelmQtPath::isDNG, true},
      {"x.gif", &VelmQtPath::isGIF, true},        {"x.xmp", &VelmQtPath::isXMP, true},
      {"x.velm", &VelmQtPath::isVelm, true},      {"x.png", &VelmQtPath::isJPG, false},
  };
  for (const Case& c : cases) EXPECT_EQ((VelmQtPath(QString::fromUtf8(c.text), false).*c.test)(), c.expected) << c.text;
}

TEST(VelmQtPath, VolumeRules) {
  // volume is the disk name below /Volumes, '/' for other absolute paths and empty for relative or
  // empty text. extractFullVolume then gives /Volumes/<name>, '/', or the bare '/Volumes/' prefix.
  // /System/Volumes/Data counts as the root volume itself.
  struct Case {
    const char* text;
    const char* volume;
    const char* fullVolume;
    bool isVolume;
  } cases[] = {
      {"/Volumes/Disk 2/Photos/a.jpg", "Disk 2", "/Volumes/Disk 2", false},
      {"/Volumes/Disk", "Disk", "/Volumes/Disk", true},
      {"/Applications/X.app", "/", "/", false},
      {"/", "/", "/", true},
      {"relative/path", "", "/Volumes/", false},
      {"", "", "/Volumes/", false},
      {"/System/Volumes/Data", "/", "/", true},
  };
  for (const Case& c : cases) {
    const VelmQtPath path(QString::fromUtf8(c.text), true);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(path.volume(), QString::fromUtf8(c.volume));
    EXPECT_EQ(path.extractFullVolume(), QString::fromUtf8(c.fullVolume));
    EXPECT_EQ(path.isVolume(), c.isVolume);
  }
  VelmQtPath path(QStringLiteral("/Volumes/A/x"), false, 4);
  EXPECT_EQ(path.fullVolume().volumeID(), 4u);
  // fullVolumeCached answers for the new text both after assignment and after setPath, so neither
  // keeps the old volume.
  EXPECT_EQ(path.fullVolumeCached().path(), QStringLiteral("/Volumes/A"));
  path = VelmQtPath(QStringLiteral("/Volumes/B/y"), false);
  EXPECT_EQ(path.fullVolumeCached().path(), QStringLiteral("/Volumes/B"));
  path.setPath(QStringLiteral("/Volumes/C/z"), false);
  EXPECT_EQ(path.fullVolumeCached().path(), QStringLiteral("/Volumes/C"));
  EXPECT_EQ(VelmQtPath::determineVolumeID(), 0u);
}

TEST(VelmQtPath, CopiesShareTheTokenAndClearDropsIt) {
  // token holds one reference and setSecurityToken adds one, giving 2. The copy adds a third, and
  // leaving the block drops it back to 2.
  CFRef<CFDataRef> token = Data("grant");
  VelmQtPath path(QStringLiteral("/x"), true, 2);
  path.setSecurityToken(token);
  EXPECT_EQ(CFGetRetainCount(token), 2);
  {
    VelmQtPath copy(path);
    EXPECT_EQ(copy.securityToken(), token.get());
    EXPECT_EQ(copy.volumeID(), 2u);
    EXPECT_EQ(CFGetRetainCount(token), 3);
    VelmQtPath other;
    other.setPath(copy);  // text, flag and token; the volume id stays
    EXPECT_EQ(other.securityToken(), token.get());
    EXPECT_FALSE(other.isVolumeIDKnown());
  }
  EXPECT_EQ(CFGetRetainCount(token), 2);
  path.setPath(QStringLiteral("/y"), true);  // a new text drops the token
  EXPECT_EQ(path.securityToken(), nullptr);
  EXPECT_EQ(path.volumeID(), 2u);  // the value stays, no longer known
  EXPECT_FALSE(path.isVolumeIDKnown());
  path.setSecurityToken(token);
  // clear releases the path's reference, leaving only token's own, and resets the volume id to 0.
  path.clear();
  EXPECT_EQ(CFGetRetainCount(token), 1);
  EXPECT_TRUE(path.isEmpty());
  EXPECT_EQ(path.volumeID(), 0u);
}

TEST(VelmQtPath, JsonForm) {
  // Converting to QJsonObject and back through fromJson keeps the text, the folder flag and the
  // volume id 7.
  const VelmQtPath path(QStringLiteral("/x"), true, 7);
  const VelmQtPath back = VelmQtPath::fromJson(static_cast<QJsonObject>(path));
  EXPECT_EQ(back.path(), QStringLiteral("/x"));
  EXPECT_TRUE(back.isFolder());
  EXPECT_EQ(back.volumeID(), 7u);

  // 3000000000 is above the signed 32-bit range. It is written as that number, but reading it back
  // gives volume id 0, still marked known.
  const VelmQtPath big(QStringLiteral("/y"), false, 3000000000u);
  const QJsonObject payload = big.toJson().toObject();
  EXPECT_EQ(QJsonDocument(payload).toJson(QJsonDocument::Compact), QByteArray(R"({"folder":false,"path":"/y","volumeID":3000000000})"));
  const VelmQtPath bigBack = VelmQtPath::fromJson(big.toJson());
  EXPECT_EQ(bigBack.volumeID(), 0u);
  EXPECT_TRUE(bigBack.isVolumeIDKnown());

  const VelmQtPath empty = VelmQtPath::fromJsonPayload(QJsonObject());
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.isFolder());
}

TEST(VelmQtPath, StreamForm) {
  QByteArray bytes;
  {
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // 0xFFFFFFF0 checks that an id above the signed range survives the stream unchanged.
    out << VelmQtPath(QStringLiteral("/s/t"), true, 0xFFFFFFF0u);
  }
  VelmQtPath back;
  QDataStream in(bytes);
  in >> back;
  EXPECT_EQ(back.path(), QStringLiteral("/s/t"));
  EXPECT_TRUE(back.isFolder());
  EXPECT_EQ(back.volumeID(), 0xFFFFFFF0u);

  QByteArray v2;
  {
    QDataStream out(&v2, QIODevice::WriteOnly);
    // A stream starting with version 2 followed by flag, text and id is not read as a path. The
    // previous value is replaced by an empty file path.
    out << qint32(2) << true << QStringLiteral("/z") << qint32(1);
  }
  QDataStream in2(v2);
  in2 >> back;
  EXPECT_TRUE(back.isEmpty());
  EXPECT_FALSE(back.isFolder());
}

TEST(VelmQtPath, MetaTypeComparesAndStreams) {
  // The metatype has stream operators registered, and its equals follows the case-insensitive ==.
  const QMetaType type = QMetaType::fromType<VelmQtPath>();
  EXPECT_TRUE(type.isValid());
  EXPECT_TRUE(type.hasRegisteredDataStreamOperators());
  const VelmQtPath a(QStringLiteral("/A"), false);
  const VelmQtPath b(QStringLiteral("/a"), false);
  EXPECT_TRUE(type.equals(&a, &b));
  VelmQtPathQObjectSubclass object;
  object.setPath(QStringLiteral("/q"), true);
  EXPECT_EQ(object.path(), QStringLiteral("/q"));
}

TEST(VelmQtPath, BookmarkDictionary) {
  // A file value of 0 or 2 reads as a folder and 1 as a file. A missing file key or path key makes
  // the read return 1009 with the flag false.
  struct Case {
    int file;  // -1: no "file" key
    bool hasName;
    int status;
    bool folder;
  } cases[] = {{0, true, 0, true}, {1, true, 0, false}, {2, true, 0, true}, {-1, true, 1009, false}, {1, false, 1009, false}};
  for (const Case& c : cases) {
    CFRef<CFMutableDictionaryRef> dictionary = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (c.file >= 0) VelmUtilsCFDictionarySetValueInt(dictionary, kBookmarkFile, c.file);
    if (c.hasName) CFDictionarySetValue(dictionary, kBookmarkPath, CFSTR("/x"));
    VelmQtPath path(QStringLiteral("/old"), false);
    EXPECT_EQ(path.fromVelmBookmarkData(dictionary), c.status) << c.file;
    EXPECT_EQ(path.isFolder(), c.folder) << c.file;
    if (c.status == 0) {
      EXPECT_EQ(path.path(), QStringLiteral("/x"));
    }
  }
  // Written and read back, with the token.
  VelmQtPath path(QStringLiteral("/b/c.jpg"), false);
  path.setSecurityToken(Data("grant"));
  // makeVelmBookmarkData returns a dictionary the caller owns, hence Adopt. For a file it writes
  // file 1, refcon 1 and removed 0. Reading it back restores the text, the flag and an equal
  // token.
  CFRef<CFMutableDictionaryRef> made = CFRef<CFMutableDictionaryRef>::Adopt(path.makeVelmBookmarkData());
  ASSERT_TRUE(made);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueInt(made, kBookmarkFile), 1);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueInt(made, kBookmarkRefcon), 1);
  EXPECT_EQ(VelmUtilsCFDictionaryGetValueInt(made, kBookmarkFileIsRemoved), 0);
  VelmQtPath back;
  ASSERT_EQ(back.fromVelmBookmarkData(made), 0);
  EXPECT_EQ(back.path(), path.path());
  EXPECT_FALSE(back.isFolder());
  ASSERT_NE(back.securityToken(), nullptr);
  EXPECT_TRUE(CFEqual(back.securityToken(), path.securityToken()));
}

TEST(VelmQtPath, FileSystemQueries) {
  // These queries return ints, 0 on success; the test expects 1070 from stat and 1001 from created
  // on a missing file, and 1002 for an empty path.
  const std::string root = VelmTest::TestRoot() + "/pathfs";
  ASSERT_TRUE(VelmTest::WriteFile(root + "/f.txt", "x"));
  VelmQtPath file(Q(root + "/f.txt"), false);
  VelmQtPath folder(Q(root), true);
  EXPECT_TRUE(file.exists());
  EXPECT_FALSE(VelmQtPath(Q(root + "/none"), false).exists());
  EXPECT_FALSE(VelmQtPath().exists());
  EXPECT_EQ(VelmQtPath().remove(), 0);  // no URL: nothing is touched

  struct stat st {};
  EXPECT_EQ(file.stat(st), 0);
  EXPECT_EQ(st.st_size, 1);
  EXPECT_EQ(VelmQtPath(Q(root + "/none"), false).stat(st), 1070);
  EXPECT_FALSE(file.isNetwork());

  QDateTime modified;
  EXPECT_EQ(file.lastModifiedDate(modified), 0);
  EXPECT_TRUE(modified.isValid());
  EXPECT_LE(qAbs(modified.secsTo(QDateTime::currentDateTime())), 60);
  QDateTime created;
  EXPECT_EQ(file.created(created), 0);
  // created may come back invalid; only a valid time is checked for UTC.
  if (created.isValid()) {
    EXPECT_EQ(created.timeSpec(), Qt::UTC);
  }
  EXPECT_EQ(VelmQtPath(Q(root + "/none"), false).created(created), 1001);
  EXPECT_EQ(VelmQtPath().lastModifiedDate(modified), 1002);

  // touch moves the modification time forward.
  struct timespec old[2] = {{1000, 0}, {1000, 0}};
  // Access and modification times are set to 1000 s after the epoch, so any later value shows that
  // touch moved the time.
  ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/f.txt").c_str(), old, 0), 0);
  file.touch();
  ASSERT_EQ(file.lastModifiedDate(modified), 0);
  EXPECT_GT(modified.toSecsSinceEpoch(), 1000);

  bool writable = false;
  EXPECT_EQ(file.isWriteable(writable), 0);
  EXPECT_TRUE(writable);
  EXPECT_EQ(folder.isWriteable(writable), 0);
  EXPECT_TRUE(writable);
  VelmQtPath empty;
  // With an empty path, isDirWriteable returns 1002 and resets writable to false.
  EXPECT_EQ(folder.isDirWriteable(empty, writable), 1002);
  EXPECT_FALSE(writable);

  EXPECT_EQ(file.remove(), 0);
  EXPECT_FALSE(file.exists());
}

TEST(VelmQtPath, UrlsAndFileInfo) {
  VelmQtPath path(QStringLiteral("/a b/c"), true);
  // createCFUrl returns an owned URL, adopted here. For a folder the URL has a directory path, and
  // setPath from it restores the text. Volume id 0 leaves the id unknown, while 6 marks it known.
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(path.createCFUrl());
  ASSERT_TRUE(url);
  EXPECT_TRUE(CFURLHasDirectoryPath(url));
  VelmQtPath back;
  back.setPath(url.get(), true, 0);
  EXPECT_EQ(back.path(), path.path());
  EXPECT_FALSE(back.isVolumeIDKnown());
  back.setPath(url.get(), true, 6);
  EXPECT_TRUE(back.isVolumeIDKnown());
  EXPECT_EQ(VelmQtPath().createCFUrl(), nullptr);
  EXPECT_EQ(path.makeQUrl(), QUrl::fromLocalFile(QStringLiteral("/a b/c")));

  const std::string root = VelmTest::TestRoot() + "/info";
  ASSERT_TRUE(VelmTest::MakeDirs(root + "/sub"));
  // Brace initialisation keeps these declarations from parsing as functions. A QFileInfo gives the
  // holding folder, while a QUrl gives the entry itself.
  const VelmQtPath fromInfo{QFileInfo(Q(root + "/sub"))};
  EXPECT_EQ(fromInfo.path(), Q(root));  // the folder that holds the entry
  EXPECT_TRUE(fromInfo.isFolder());
  const VelmQtPath fromUrl{QUrl::fromLocalFile(Q(root + "/sub"))};
  EXPECT_EQ(fromUrl.path(), Q(root + "/sub"));
  EXPECT_TRUE(fromUrl.isFolder());
  EXPECT_TRUE(VelmQtPath{QUrl()}.isEmpty());
  // dumpVelmQtPathList joins the path texts with ', '.
  EXPECT_EQ(VelmQtPath::dumpVelmQtPathList({VelmQtPath(QStringLiteral("/a"), true), VelmQtPath(QStringLiteral("/b"), false)}),
            QStringLiteral("/a, /b"));
}

}  // namespace
}  // namespace velm_qt_path_tests
