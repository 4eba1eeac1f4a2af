#include "VelmToolbox/VelmCachedCredentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "VelmToolbox/VelmCredentialKey.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

unsigned ModeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0xFFFF;
  return info.st_mode & 0777;
}

// Every test starts without a cache file and without a key.
class VelmCachedCredentialsTest : public testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(VelmCachedCredentials::filePath());
    QFile::remove(VelmCredentialKey::keyPath());
  }
};

TEST_F(VelmCachedCredentialsTest, FileIsInTheHomeFolder) {
  EXPECT_EQ(VelmCachedCredentials::filePath(), QDir::homePath() + QStringLiteral("/.velmappmgr"));
}

TEST_F(VelmCachedCredentialsTest, AccountsSurviveSaveAndLoad) {
  struct Case {
    QString email;
    QString password;
    int userId;
  };
  const Case cases[] = {
      {QStringLiteral("ann@example.com"), QStringLiteral("s3cret!"), 42},
      {QStringLiteral("jürgen.müller@example.de"), QStringLiteral("pässwörd ☃ 密码"), 7},
      {QStringLiteral("x@y.z"), QStringLiteral("\"quoted\" \\ back"), -3},
      {QString(), QString(), 0},
      {QStringLiteral("long@example.com"), QString(500, QLatin1Char('p')), 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email.toStdString());
    EXPECT_EQ(VelmCachedCredentials::save(c.email, c.password, c.userId), 0);
    QString email = QStringLiteral("stale");
    QString password = QStringLiteral("stale");
    int userId = 99;
    EXPECT_EQ(VelmCachedCredentials::load(email, password, userId), 0);
    EXPECT_EQ(email, c.email);
    EXPECT_EQ(password, c.password);
    EXPECT_EQ(userId, c.userId);
  }
}

TEST_F(VelmCachedCredentialsTest, StoredFileHoldsNoSecretInTheClear) {
  const QString password = QStringLiteral("hunter2-password");
  ASSERT_EQ(VelmCachedCredentials::save(QStringLiteral("ann@example.com"), password, 5), 0);
  const QByteArray stored = ReadAll(VelmCachedCredentials::filePath());
  ASSERT_FALSE(stored.isEmpty());
  QByteArray unmasked;
  VelmCachedCredentials::encryptDecrypt(stored, unmasked);
  const QByteArray json = R"({"e":"ann@example.com","id":5,"p":"hunter2-password"})";
  for (const QByteArray& form : {stored, unmasked}) {
    EXPECT_FALSE(form.contains(password.toUtf8()));
    EXPECT_FALSE(form.contains("ann@example.com"));
    EXPECT_FALSE(form.contains(json.toBase64()));
  }
  // Unmasked, the file is Base64 of the account sealed with the user's key; opened, it is
  // the compact JSON with its keys in the order e, id, p.
  const auto sealed = QByteArray::fromBase64Encoding(unmasked, QByteArray::AbortOnBase64DecodingErrors);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(sealed.decoded.toBase64(), unmasked);
  QByteArray key;
  ASSERT_EQ(VelmCredentialKey::userKey(false, key), 0);
  QByteArray plain;
  ASSERT_EQ(VelmCredentialKey::open(key, *sealed, plain), 0);
  EXPECT_EQ(plain, json);
}

TEST_F(VelmCachedCredentialsTest, FileAndKeyAreReadableByTheUserOnly) {
  WriteAll(VelmCachedCredentials::filePath(), "old");
  ASSERT_EQ(::chmod(QFile::encodeName(VelmCachedCredentials::filePath()).constData(), 0644), 0);
  ASSERT_EQ(VelmCachedCredentials::save(QStringLiteral("a@b.c"), QStringLiteral("pw"), 1), 0);
  EXPECT_EQ(ModeOf(VelmCachedCredentials::filePath()), 0600u);
  EXPECT_EQ(ModeOf(VelmCredentialKey::keyPath()), 0600u);
  EXPECT_EQ(QFileInfo(VelmCredentialKey::keyPath()).size(), VelmCredentialKey::kKeySize);
  EXPECT_EQ(VelmCachedCredentials::clear(), 0);
  EXPECT_EQ(ModeOf(VelmCachedCredentials::filePath()), 0600u);
  // Written whole: no temporary file is left beside them.
  const QStringList leftovers =
      QDir::home().entryList({QStringLiteral(".velmappmgr*")}, QDir::Files | QDir::Hidden, QDir::Name);
  EXPECT_EQ(leftovers, (QStringList{QStringLiteral(".velmappmgr"), QStringLiteral(".velmappmgr.key")}));
}

TEST_F(VelmCachedCredentialsTest, ClearLeavesAnEmptyFileThatLoadsAsNothing) {
  ASSERT_EQ(VelmCachedCredentials::save(QStringLiteral("a@b.c"), QStringLiteral("pw"), 12), 0);
  EXPECT_EQ(VelmCachedCredentials::clear(), 0);
  EXPECT_TRUE(QFileInfo::exists(VelmCachedCredentials::filePath()));
  EXPECT_EQ(QFileInfo(VelmCachedCredentials::filePath()).size(), 0);
  QString email = QStringLiteral("x");
  QString password = QStringLiteral("x");
  int userId = 1;
  EXPECT_EQ(VelmCachedCredentials::load(email, password, userId), 0);
  EXPECT_TRUE(email.isEmpty());
  EXPECT_TRUE(password.isEmpty());
  EXPECT_EQ(userId, 0);
}

TEST_F(VelmCachedCredentialsTest, LoadWithoutFileCreatesAnEmptyPrivateOne) {
  QString email;
  QString password;
  int userId = 5;
  EXPECT_EQ(VelmCachedCredentials::load(email, password, userId), 0);
  EXPECT_TRUE(email.isEmpty());
  EXPECT_TRUE(password.isEmpty());
  EXPECT_EQ(userId, 0);
  EXPECT_TRUE(QFileInfo::exists(VelmCachedCredentials::filePath()));
  EXPECT_EQ(QFileInfo(VelmCachedCredentials::filePath()).size(), 0);
  EXPECT_EQ(ModeOf(VelmCachedCredentials::filePath()), 0600u);
  // Reading makes no key.
  EXPECT_FALSE(QFileInfo::exists(VelmCredentialKey::keyPath()));
}

TEST_F(VelmCachedCredentialsTest, ShorterContentLeavesNoTrailingBytes) {
  ASSERT_EQ(VelmCachedCredentials::storeMac(QByteArray(300, 'x')), 0);
  ASSERT_EQ(VelmCachedCredentials::storeMac("abc"), 0);
  EXPECT_EQ(ReadAll(VelmCachedCredentials::filePath()), QByteArray("abc"));
  QByteArray data = "unchanged";
  EXPECT_EQ(VelmCachedCredentials::loadMac(data), 0);
  EXPECT_EQ(data, QByteArray("abc"));

  ASSERT_EQ(VelmCachedCredentials::save(QStringLiteral("long-address@example.com"), QString(200, QLatin1Char('p')), 1), 0);
  const qint64 longSize = QFileInfo(VelmCachedCredentials::filePath()).size();
  ASSERT_EQ(VelmCachedCredentials::save(QStringLiteral("a@b.c"), QStringLiteral("p"), 2), 0);
  EXPECT_LT(QFileInfo(VelmCachedCredentials::filePath()).size(), longSize);
  QString email;
  QString password;
  int userId = 0;
  VelmCachedCredentials::load(email, password, userId);
  EXPECT_EQ(email, QStringLiteral("a@b.c"));
  EXPECT_EQ(password, QStringLiteral("p"));
  EXPECT_EQ(userId, 2);
}

TEST_F(VelmCachedCredentialsTest, DamagedOrForeignContentLoadsAsNothing) {
  ASSERT_EQ(VelmCachedCredentials::save(QStringLiteral("a@b.c"), QStringLiteral("pw"), 3), 0);
  const QByteArray good = ReadAll(VelmCachedCredentials::filePath());
  QByteArray flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
  QByteArray maskedPlainJson;  // the account merely masked and encoded, not sealed
  VelmCachedCredentials::encryptDecrypt(QByteArray(R"({"e":"a@b.c","id":3,"p":"pw"})").toBase64(),
                                        maskedPlainJson);
  const QByteArray contents[] = {flipped, good.left(good.size() - 4), "garbage!", maskedPlainJson};
  for (const QByteArray& content : contents) {
    WriteAll(VelmCachedCredentials::filePath(), content);
    QString email = QStringLiteral("x");
    QString password = QStringLiteral("x");
    int userId = 9;
    EXPECT_EQ(VelmCachedCredentials::load(email, password, userId), 0);
    EXPECT_TRUE(email.isEmpty());
    EXPECT_TRUE(password.isEmpty());
    EXPECT_EQ(userId, 0);
  }
}

TEST_F(VelmCachedCredentialsTest, ALostOrExposedKeyMakesTheCacheUnreadable) {
  struct Case {
    const char* what;
    void (*change)();
  };
  const Case cases[] = {
      {"removed", [] { QFile::remove(VelmCredentialKey::keyPath()); }},
      {"readable by others",
       [] { ::chmod(QFile::encodeName(VelmCredentialKey::keyPath()).constData(), 0644); }},
      {"wrong size", [] { WriteAll(VelmCredentialKey::keyPath(), "short"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(VelmCachedCredentials::save(QStringLiteral("a@b.c"), QStringLiteral("pw"), 3), 0);
    c.change();
    QString email;
    QString password;
    int userId = 0;
    EXPECT_EQ(VelmCachedCredentials::load(email, password, userId), 0);
    EXPECT_TRUE(password.isEmpty());
    // The next save makes a new private key and works again.
    ASSERT_EQ(VelmCachedCredentials::save(QStringLiteral("a@b.c"), QStringLiteral("pw2"), 4), 0);
    EXPECT_EQ(ModeOf(VelmCredentialKey::keyPath()), 0600u);
    VelmCachedCredentials::load(email, password, userId);
    EXPECT_EQ(password, QStringLiteral("pw2"));
    EXPECT_EQ(userId, 4);
  }
}

TEST_F(VelmCachedCredentialsTest, WriteFailureIsReported) {
  // A folder where the file should be cannot be replaced.
  ASSERT_TRUE(QDir().mkpath(VelmCachedCredentials::filePath()));
  EXPECT_NE(VelmCachedCredentials::storeMac("abc"), 0);
  EXPECT_NE(VelmCachedCredentials::save(QStringLiteral("a@b.c"), QStringLiteral("pw"), 1), 0);
  QByteArray data = "unchanged";
  EXPECT_EQ(VelmCachedCredentials::loadMac(data), 0);
  EXPECT_EQ(data, QByteArray("unchanged"));
  ASSERT_TRUE(QDir().rmdir(VelmCachedCredentials::filePath()));
}

TEST(VelmCachedCredentials, MaskingTwiceGivesTheInputBack) {
  QByteArray all;
  for (int byte = 0; byte < 256; ++byte) all.append(static_cast<char>(byte));
  QByteArray masked = "prefix";
  VelmCachedCredentials::encryptDecrypt(all, masked);
  ASSERT_EQ(masked.size(), 6 + 256);
  EXPECT_TRUE(masked.startsWith("prefix"));
  for (int i = 0; i < 256; ++i) EXPECT_NE(masked[6 + i], all[i]);
  QByteArray back;
  VelmCachedCredentials::encryptDecrypt(masked.mid(6), back);
  EXPECT_EQ(back, all);
}

TEST(VelmCredentialKey, SealedDataOpensOnlyWithItsKeyAndUnchanged) {
  const QByteArray keyA(VelmCredentialKey::kKeySize, 'a');
  const QByteArray keyB(VelmCredentialKey::kKeySize, 'b');
  for (const QByteArray& plain : {QByteArray(), QByteArray("x"), QByteArray(1000, 'z')}) {
    QByteArray sealed1;
    QByteArray sealed2;
    ASSERT_EQ(VelmCredentialKey::seal(keyA, plain, sealed1), 0);
    ASSERT_EQ(VelmCredentialKey::seal(keyA, plain, sealed2), 0);
    EXPECT_NE(sealed1, sealed2);  // a fresh nonce every time
    EXPECT_EQ(sealed1.size(), plain.size() + 4 + 12 + 16);
    QByteArray opened;
    ASSERT_EQ(VelmCredentialKey::open(keyA, sealed1, opened), 0);
    EXPECT_EQ(opened, plain);
    QByteArray other = "untouched";
    EXPECT_EQ(VelmCredentialKey::open(keyB, sealed1, other), 1006);
    EXPECT_EQ(other, QByteArray("untouched"));
    for (int i = 0; i < sealed1.size(); i += 7) {
      QByteArray damaged = sealed1;
      damaged[i] = static_cast<char>(damaged[i] ^ 0x80);
      EXPECT_EQ(VelmCredentialKey::open(keyA, damaged, other), 1006) << "byte " << i;
    }
  }
  QByteArray out;
  EXPECT_EQ(VelmCredentialKey::seal(QByteArray("short"), "x", out), 1005);
  EXPECT_EQ(VelmCredentialKey::open(keyA, QByteArray("VCK1"), out), 1006);
}

}  // namespace
