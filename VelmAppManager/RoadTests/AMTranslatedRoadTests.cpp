// The main road in each language of the Language menu (with the crash-report dialog of an
// earlier crash at the start), as a user of that language reads it:
// every text on every screen is translated (product names, the agreement and the update
// notes aside), whole (no label or button cuts its text off) and drawable (the font, with its fallbacks, has every character); the
// East Asian scripts fall back to the Noto Sans CJK variant of the language first.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <string>
#include <vector>

#include "AMRoadSupport.h"

namespace {

using namespace AMRoad;

constexpr char kProduct[] = "Velm Jastrone 2024";  // downloads, installs and updates
constexpr char kFailing[] = "Velm Pravoni 2024";   // its installer cannot be had

// A catalogue's texts as whole-text patterns, each %1, %2... standing for any text.
struct Catalogue {
  std::vector<QRegularExpression> sources;
  std::vector<QRegularExpression> translations;
};

QRegularExpression WholeTextPattern(const QString& text) {
  QString pattern = QRegularExpression::escape(text);
  pattern.replace(QRegularExpression(QStringLiteral("%\\d")), QStringLiteral(".*"));
  return QRegularExpression(QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z"),
                            QRegularExpression::DotMatchesEverythingOption);
}

// A message made of place markers and punctuation ("%1 (%2)") says nothing of its language.
bool HasWords(const QString& text) {
  QString letters = text;
  letters.remove(QRegularExpression(QStringLiteral("%\\d")));
  return letters.count(QRegularExpression(QStringLiteral("\\p{L}"))) >= 3;
}

Catalogue LoadCatalogue(const std::string& file) {
  Catalogue catalogue;
  QFile ts(QString::fromStdString(std::string(VELM_SOURCE_DIR) + "/VelmAppManager/Resources/Translations/" + file));
  EXPECT_TRUE(ts.open(QIODevice::ReadOnly)) << file;
  QXmlStreamReader xml(&ts);
  QString source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation") && HasWords(source)) {
      catalogue.sources.push_back(WholeTextPattern(source));
      catalogue.translations.push_back(WholeTextPattern(xml.readElementText()));
    }
  }
  EXPECT_FALSE(xml.hasError()) << file;
  EXPECT_GT(catalogue.sources.size(), 50u) << file;
  return catalogue;
}

bool MatchesAny(const std::vector<QRegularExpression>& patterns, const QString& text) {
  for (const QRegularExpression& pattern : patterns)
    if (pattern.match(text).hasMatch()) return true;
  return false;
}

// Latin words and not one character of the Cyrillic, Japanese, Korean or Chinese scripts.
bool LooksEnglish(const QString& text) {
  if (text == QLatin1String("OK") || text.contains(u'@') || text.startsWith(QLatin1String("http"))) return false;
  if (!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")))) return false;
  return !text.contains(QRegularExpression(
      QStringLiteral("[\\x{0400}-\\x{04ff}\\x{1100}-\\x{11ff}\\x{3040}-\\x{30ff}\\x{3130}-\\x{318f}\\x{3400}-\\x{9fff}"
                     "\\x{ac00}-\\x{d7af}\\x{ff00}-\\x{ffef}]")));
}

// Where a text is English in every language on purpose: the agreement, one legal text,
// and the update notes, the service's own text of the product.
const char* const kEnglishOnPurpose[] = {"KestoTextEdit mTextEdit", "KestoTextEdit mChanges"};

bool EnglishOnPurpose(const QString& where) {
  for (const char* place : kEnglishOnPurpose)
    if (where == QLatin1String(place)) return true;
  return false;
}

struct Language {
  const char* setting;    // the Language setting
  const char* file;       // its catalogue
  bool ownScript;         // a language that writes no Latin words: any English shows
  const char* cjkFamily;  // the first font for the East Asian scripts
};

void PrintTo(const Language& language, std::ostream* os) { *os << language.setting; }

class AMTranslatedRoad : public ::testing::TestWithParam<Language> {
 protected:
  // The faults of one screen's texts, each as "screen: where: text: what".
  void Check(const char* screen, const QJsonObject& answer) {
    const QJsonArray texts = answer.value(QStringLiteral("texts")).toArray();
    EXPECT_FALSE(texts.isEmpty()) << screen;
    for (const QJsonValue& value : texts) {
      const QJsonObject text = value.toObject();
      const QString raw = text.value(QStringLiteral("text")).toString();
      const QString plain = text.value(QStringLiteral("plain")).toString();
      const std::string at = std::string(screen) + ": " + text.value(QStringLiteral("where")).toString().toStdString() +
                             ": \"" + plain.toStdString() + "\": ";
      if (text.value(QStringLiteral("cut")).toBool()) fFaults.push_back(at + "cut off");
      const QString missing = text.value(QStringLiteral("missing")).toString();
      if (!missing.isEmpty()) fFaults.push_back(at + "no glyph for \"" + missing.toStdString() + "\"");
      if (text.value(QStringLiteral("product")).toBool()) continue;
      if (EnglishOnPurpose(text.value(QStringLiteral("where")).toString())) continue;
      const bool source = MatchesAny(fCatalogue.sources, raw) || MatchesAny(fCatalogue.sources, plain);
      const bool translation = MatchesAny(fCatalogue.translations, raw) || MatchesAny(fCatalogue.translations, plain);
      if (source && !translation) fFaults.push_back(at + "untranslated");
      if (!source && GetParam().ownScript && LooksEnglish(plain)) fFaults.push_back(at + "English");
    }
  }

  Catalogue fCatalogue;
  std::vector<std::string> fFaults;
};

TEST_P(AMTranslatedRoad, EveryScreenIsTranslatedWholeAndDrawable) {
  const Language& language = GetParam();
  fCatalogue = LoadCatalogue(std::string("VelmAppManager_") + language.file + ".ts");
  ASSERT_NE(Mock(), nullptr);
  ASSERT_TRUE(Mock()->ClearFaults());
  ASSERT_TRUE(Mock()->SetRate(0));
  Root root(std::string("translated-") + language.file);
  root.UseMock(false, -1);  // first launch: the agreement and the usage-data question come too
  root.Set(QStringLiteral("Language"), QString::fromLatin1(language.setting));
  // The report of an earlier crash waits: its dialog comes with the start.
  ASSERT_TRUE(VelmTest::MakeDirs(root.AppData() + "/CrashReports"));
  ASSERT_TRUE(VelmTest::WriteFile(root.AppData() + "/CrashReports/1714558830000-7.crash",
                                  "VelmCrashReport 1\ntime_ms=1714558830000\nsignal=11\npid=7\nbacktrace:\nend\n"));
  App app;
  ASSERT_TRUE(app.Start(root));
  const QJsonArray substitutes = app.Must({{"cmd", "state"}}).value("fontSubstitutes").toArray();
  ASSERT_FALSE(substitutes.isEmpty());
  EXPECT_EQ(substitutes.first().toString().toLower().toStdString(), QString::fromLatin1(language.cjkFamily).toLower().toStdString());

  Check("crash report", app.Must({{"cmd", "texts"}, {"dialog", "CrashReportDialog"}}));
  app.Must({{"cmd", "dismiss"}});
  Check("agreement", app.Must({{"cmd", "texts"}, {"dialog", "AMEulaDlg"}}));
  app.Must({{"cmd", "eula"}, {"accept", true}});
  Check("sign-in", app.Must({{"cmd", "texts"}, {"dialog", "AMSignInDlg"}}));
  const QJsonObject refused = app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", "not the password"}});
  EXPECT_FALSE(refused.value("message").toString().isEmpty());
  Check("sign-in refused", app.Must({{"cmd", "texts"}, {"dialog", "AMSignInDlg"}}));
  app.Must({{"cmd", "signin"}, {"email", kEmail}, {"password", kPassword}});
  Check("usage data", app.Must({{"cmd", "texts"}, {"dialog", "QueryImproveProductsDlg"}}));
  app.Must({{"cmd", "consent"}, {"participate", false}});
  app.Must({{"cmd", "section"}, {"section", 2}, {"select", true}});
  const QJsonArray names = app.Must({{"cmd", "available"}}).value("names").toArray();
  ASSERT_TRUE(names.contains(QString::fromLatin1(kProduct)) && names.contains(QString::fromLatin1(kFailing)))
      << QJsonDocument(names).toJson().toStdString();

  // One row failed (its installer is not found), one downloading.
  ASSERT_TRUE(Mock()->SetFault("files", R"({"kind":"status","status":404})"));
  app.Must({{"cmd", "press"}, {"name", kFailing}});
  app.Must({{"cmd", "row"}, {"name", kFailing}, {"state", "failed"}});
  ASSERT_TRUE(Mock()->ClearFaults());
  ASSERT_TRUE(Mock()->SetRate(32768));
  app.Must({{"cmd", "press"}, {"name", kProduct}});
  app.Must({{"cmd", "row"}, {"name", kProduct}, {"state", "downloading"}});
  Check("Available, downloading and failed", app.Must({{"cmd", "texts"}}));
  ASSERT_TRUE(Mock()->SetRate(0));
  app.Must({{"cmd", "row"}, {"name", kProduct}, {"state", "installed"}});

  app.Must({{"cmd", "section"}, {"section", 1}, {"select", true}});
  Check("Installed", app.Must({{"cmd", "texts"}}));

  ASSERT_TRUE(Mock()->Publish(kProduct));
  app.Must({{"cmd", "refresh"}});
  app.Must({{"cmd", "notes"}, {"name", kProduct}});
  Check("Updates with notes", app.Must({{"cmd", "texts"}}));

  app.Must({{"cmd", "settingsMenu"}});
  Check("settings pop-up", app.Must({{"cmd", "texts"}, {"wait", "popup"}}));
  app.Must({{"cmd", "dismiss"}});
  app.Must({{"cmd", "action"}, {"name", "mSignOutAction"}});
  Check("message box", app.Must({{"cmd", "texts"}, {"wait", "modal"}}));
  app.Must({{"cmd", "dismiss"}});

  app.Must({{"cmd", "action"}, {"name", "mExitAction"}});
  EXPECT_EQ(app.WaitExit(), 0);
  std::string report;
  for (const std::string& fault : fFaults) report += fault + "\n";
  EXPECT_TRUE(fFaults.empty()) << report;
}

INSTANTIATE_TEST_SUITE_P(Languages, AMTranslatedRoad,
                         ::testing::Values(Language{"German", "de", false, "Noto Sans CJK JP"},
                                           Language{"Japanese", "ja", true, "Noto Sans CJK JP"},
                                           Language{"Korean", "ko", true, "Noto Sans CJK KR"},
                                           Language{"Chinese", "zh-CN", true, "Noto Sans CJK SC"},
                                           Language{"French", "fr", false, "Noto Sans CJK JP"},
                                           Language{"Spanish", "es", false, "Noto Sans CJK JP"},
                                           Language{"Italian", "it", false, "Noto Sans CJK JP"},
                                           Language{"Dutch", "nl", false, "Noto Sans CJK JP"},
                                           Language{"Portuguese", "pt", false, "Noto Sans CJK JP"},
                                           Language{"Russian", "ru", true, "Noto Sans CJK JP"}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           return std::string(info.param.setting);
                         });

}  // namespace
