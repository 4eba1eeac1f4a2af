/*
 * Tests VelmQtLocale. Its instances format numbers without group separators. Its static language
 * questions read Qt's process-wide default locale. DefaultLocale switches that default for one
 * brace block and restores the saved one on destruction, so each block sees one locale and later
 * tests see the original. The preferred-language test runs inside a death-test child process, so
 * the process-wide state it checks starts uninitialised.
 */
#include "VelmQtLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Sets Qt's default locale for its lifetime.
class DefaultLocale {
 public:
  // fSaved is default-constructed before this body runs, so it already holds the previous default
  // locale when setDefault replaces it.
  explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~DefaultLocale() { QLocale::setDefault(fSaved); }

 private:
  QLocale fSaved;
};

TEST(VelmQtLocale, NumbersOmitTheGroupSeparator) {
  EXPECT_TRUE(VelmQtLocale().numberOptions().testFlag(QLocale::OmitGroupSeparator));
  const VelmQtLocale german(QLocale::German, QLocale::Germany);
  // With grouping off, 1234567 prints with no separator, while the German decimal comma still
  // applies, as the 1.5 case shows.
  EXPECT_EQ(german.toString(1234567), QStringLiteral("1234567"));
  EXPECT_EQ(german.toString(1.5, 'f', 1), QStringLiteral("1,5"));
}

TEST(VelmQtLocale, LanguageQuestionsFollowTheDefaultLocale) {
  {
    DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(VelmQtLocale::isGermanLanguage());
    EXPECT_FALSE(VelmQtLocale::isEnglish());
    EXPECT_TRUE(VelmQtLocale::usesMetric());
    EXPECT_EQ(VelmQtLocale::getCurrentLanguage(), QLocale::German);
    // convertDecimalChar swaps the dot for the default locale's decimal character: 1.5 becomes 1,5
    // under German and stays 1.5 under US English.
    EXPECT_EQ(VelmQtLocale::convertDecimalChar(QStringLiteral("1.5")), QStringLiteral("1,5"));
  }
  {
    DefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(VelmQtLocale::isEnglish());
    EXPECT_FALSE(VelmQtLocale::isSpanishLanguage());
    EXPECT_FALSE(VelmQtLocale::usesMetric());
    EXPECT_EQ(VelmQtLocale::convertDecimalChar(QStringLiteral("1.5")), QStringLiteral("1.5"));
  }
  {
    DefaultLocale spanish(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_TRUE(VelmQtLocale::isSpanishLanguage());
  }
}

TEST(VelmQtLocale, StandardNames) {
  EXPECT_EQ(VelmQtLocale::standardizeName(QLocale(QLocale::Chinese, QLocale::China)), QStringLiteral("zh-CN"));
  EXPECT_EQ(VelmQtLocale::standardizeName(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("de-DE"));
  EXPECT_EQ(VelmQtLocale::standardizeName(QLocale::c()), QStringLiteral("C"));
  EXPECT_TRUE(VelmQtLocale::getLocalizedDirectoryLabel(QStringLiteral("/home")).isEmpty());
  EXPECT_FALSE(VelmQtLocale::getLocalizedDirectoryLabel(QStandardPaths::PicturesLocation).isEmpty());
}

// The preferred language is process-wide: checked in a fresh child process, where nothing
// has initialised it yet.
TEST(VelmQtLocale, PreferredLanguageIsSetByInitialize) {
  // The style is saved and restored around the death test so that later tests keep the configured
  // one; the threadsafe style re-runs the test binary for the child.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const QLocale::Language before = VelmQtLocale::preferredLanguage();
        VelmQtLocale::initialize();
        const QStringList languages = QLocale::system().uiLanguages();
        const QLocale::Language expected =
            languages.isEmpty() ? QLocale::system().language() : QLocale(languages.first()).language();
        const QLocale::Language after = VelmQtLocale::preferredLanguage();
        std::fprintf(stderr, "before %d, after %d, expected %d\n", int(before), int(after), int(expected));
        std::exit(before == QLocale::AnyLanguage && after == expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
