// The ten catalogues against the sources: lupdate, run over the sources into copies of the
// .ts files (scripts/translations --into), must leave them unchanged and find every text
// finished in every language, texts behind helper functions and tables included; the
// compiled-in catalogues translate every text it collects.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTranslator>
#include <QXmlStreamReader>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AMApplication.h"
#include "AMCloudTestSupport.h"
#include "TestRoot.h"

namespace {

const char* const kFiles[] = {"de", "es", "fr", "it", "ja", "ko", "nl", "pt", "ru", "zh-CN"};

struct Message {
  QString context;
  QString source;
  QString translation;
  QString type;  // "" when finished; "unfinished", "vanished", "obsolete"
};

std::vector<Message> ReadMessages(const QString& path) {
  std::vector<Message> messages;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader xml(&file);
  QString context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      messages.push_back(Message{context, xml.readElementText(), QString(), QString()});
    } else if (xml.name() == QLatin1String("translation") && !messages.empty()) {
      messages.back().type = xml.attributes().value(QLatin1String("type")).toString();
      messages.back().translation = xml.readElementText();
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return messages;
}

QString Committed(const char* language) {
  return QStringLiteral(VELM_SOURCE_DIR "/VelmAppManager/Resources/Translations/VelmAppManager_%1.ts")
      .arg(QString::fromLatin1(language));
}

// The folder of the copies lupdate updated, once per test process.
const QString& CollectedFolder() {
  static const QString folder = [] {
    const QString into = QString::fromStdString(VelmTest::TestRoot() + "/lupdate");
    QDir(into).removeRecursively();
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral("/bin/bash"), {QStringLiteral(VELM_SOURCE_DIR "/scripts/translations"),
                                                QStringLiteral("--into"), into});
    const bool ended = lupdate.waitForFinished(240000);
    EXPECT_TRUE(ended && lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0)
        << lupdate.readAll().toStdString();
    return into;
  }();
  return folder;
}

QString Collected(const char* language) {
  return CollectedFolder() + QStringLiteral("/VelmAppManager_%1.ts").arg(QString::fromLatin1(language));
}

TEST(AMTranslations, LupdateFindsEveryTextFinishedInEveryLanguageAndChangesNothing) {
  for (const char* language : kFiles) {
    SCOPED_TRACE(language);
    const std::vector<Message> messages = ReadMessages(Collected(language));
    EXPECT_GT(messages.size(), 100u);
    std::string unfinished;
    for (const Message& message : messages) {
      if (message.type.isEmpty() && !message.translation.isEmpty()) continue;
      unfinished += (message.context + u' ' + message.source + QStringLiteral(" [") +
                     (message.type.isEmpty() ? QStringLiteral("empty") : message.type) + QStringLiteral("]\n"))
                        .toStdString();
    }
    EXPECT_TRUE(unfinished.empty()) << "translate these, then run scripts/translations:\n" << unfinished;
    QFile committed(Committed(language));
    QFile collected(Collected(language));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(collected.open(QIODevice::ReadOnly));
    EXPECT_TRUE(committed.readAll() == collected.readAll())
        << "VelmAppManager_" << language << ".ts is not what lupdate makes of the sources: run scripts/translations";
  }
}

TEST(AMTranslations, TextsBehindHelpersAndTablesAreCollected) {
  std::set<std::pair<QString, QString>> collected;
  for (const Message& message : ReadMessages(Collected("de"))) collected.emplace(message.context, message.source);
  const struct {
    const char* context;
    const char* source;
  } cases[] = {
      {"AMInstallRowDriver", "Downloading %1%"},
      {"AMInstallRowDriver", "Retry"},
      {"AMInstallRowDriver", "Are you sure you want to cancel the download of %1?"},
      {"AMMainWindow", "Velm Application Manager %1"},
      {"AMMainWindow", "My Acount..."},
      {"AMMainWindow", "Open the Help Webpage"},
      {"AMMainWindow", "https://www.velm.com/account/"},
      {"AMMenuBar", "File"},
      {"AMMenuBar", "Sign-Out..."},
      {"AMMenuBar", "Japanese"},
      {"AMUtils", "System Requirements"},
      {"AMUtils", "The operating system does not meet minimum requirements."},
      {"AMSignInDlg", "Trouble signing-in?"},
      {"AMSignInDlg", "https://www.zaduzorozorez.com/go/analytics"},
      {"AMSectionsListWidget", "Updates"},
      {"QueryImproveProductsDlg", "Help Improve Velm Products"},
      {"KestoMessageBox", "Don't show me this message again"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collected.count({QString::fromLatin1(c.context), QString::fromUtf8(c.source)}), 1u)
        << c.context << " " << c.source;
  }
}

// Texts shown side by side with different meanings read differently in every language.
TEST(AMTranslations, RefreshAndARowsUpdateAreTwoWords) {
  for (const char* language : kFiles) {
    QString refresh, menuRefresh, update;
    for (const Message& message : ReadMessages(Committed(language))) {
      if (message.source == QLatin1String("Refresh") && message.context == QLatin1String("AMMainWindow"))
        refresh = message.translation;
      if (message.source == QLatin1String("Refresh") && message.context == QLatin1String("AMMenuBar"))
        menuRefresh = message.translation;
      if (message.source == QLatin1String("Update") && message.context == QLatin1String("AMUpdateEntry"))
        update = message.translation;
    }
    ASSERT_FALSE(refresh.isEmpty() || update.isEmpty()) << language;
    EXPECT_EQ(menuRefresh, refresh) << language;
    EXPECT_NE(refresh, update) << language << ": " << refresh.toStdString();
  }
}

// French puts a space before ? ! : and ; that must not break: a no-break space keeps the
// mark with its sentence in a wrapping label (the crash report's question).
TEST(AMTranslations, FrenchPunctuationStaysWithItsSentence) {
  int marks = 0;
  for (const Message& message : ReadMessages(Committed("fr"))) {
    for (qsizetype at = 1; at < message.translation.size(); ++at) {
      const QChar mark = message.translation[at];
      if (mark != u'?' && mark != u'!' && mark != u':' && mark != u';') continue;
      const QChar before = message.translation[at - 1];
      if (before == QChar(0x00A0)) ++marks;
      EXPECT_NE(before, QChar(u' ')) << message.source.toStdString() << " -> " << message.translation.toStdString();
    }
  }
  EXPECT_GE(marks, 9);
}

TEST(AMTranslations, CompiledCataloguesTranslateEveryCollectedText) {
  AMApplication::initializeResources();
  AMCloudTest::App();
  const std::vector<Message> messages = ReadMessages(Collected("de"));
  ASSERT_FALSE(messages.empty());
  int languages = 0;
  for (const AMApplication::t_Language& language : AMApplication::kLanguages) {
    if (language.ownResource == nullptr) continue;
    SCOPED_TRACE(language.ownResource);
    ++languages;
    QTranslator translator;
    ASSERT_TRUE(translator.load(QString::fromLatin1(language.ownResource), QString(), QString(), QString()));
    std::string missing;
    for (const Message& message : messages) {
      const QByteArray context = message.context.toUtf8();
      const QByteArray source = message.source.toUtf8();
      if (translator.translate(context.constData(), source.constData()).isEmpty())
        missing += (message.context + u' ' + message.source + u'\n').toStdString();
    }
    EXPECT_TRUE(missing.empty()) << missing;
  }
  EXPECT_EQ(languages, 10);
}

}  // namespace
