/*
 * Checks that CoreFoundation locales follow the process environment, and that locale identifiers
 * split into a language and a country. LocaleEnvironment saves the four locale variables, sets one
 * table row's values, and restores the old values when it goes out of scope. Each row therefore
 * sees only its own settings. The preferred languages and the current locale are then compared
 * with the row's expected values, read through Text.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace cf_locale_tests {
namespace {

// Yields "" both for a null reference and when the UTF-8 conversion fails, for example when the
// text does not fit in 256 bytes.
std::string Text(CFTypeRef str) {
  char buffer[256];
  return str != nullptr && CFStringGetCString((CFStringRef)str, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer
                                                                                                              : "";
}

// Sets the locale variables for one test and puts the old values back afterwards.
class LocaleEnvironment {
 public:
  // Reads all four old values before setting any, so the restore puts back what the process had. A
  // null argument unsets the variable rather than setting it to empty.
  LocaleEnvironment(const char* language, const char* all, const char* messages, const char* lang) {
    for (int i = 0; i < 4; ++i) {
      const char* old = std::getenv(kNames[i]);
      saved_[i] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    Set("LANGUAGE", language);
    Set("LC_ALL", all);
    Set("LC_MESSAGES", messages);
    Set("LANG", lang);
  }
  // A variable that was unset before the object existed is unset again, not left empty.
  ~LocaleEnvironment() {
    for (int i = 0; i < 4; ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // The order matches saved_ and the constructor's Set calls, so index i names the same variable
  // in both.
  static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[4];
};

// The copied array is adopted, so it is released on return. Each element goes through Text.
std::vector<std::string> PreferredLanguages() {
  CFRef<CFArrayRef> languages = CFRef<CFArrayRef>::Adopt(CFLocaleCopyPreferredLanguages());
  std::vector<std::string> out;
  for (CFIndex i = 0; i < CFArrayGetCount(languages); ++i) out.push_back(Text(CFArrayGetValueAtIndex(languages, i)));
  return out;
}

// One row: four environment values, where null means unset, then the expected preferred languages,
// current identifier and language code.
struct LocaleCase {
  const char* language;
  const char* all;
  const char* messages;
  const char* lang;
  std::vector<std::string> preferred;
  const char* current;
  const char* languageCode;
};

}  // namespace

TEST(CFLocale, PreferredLanguagesAndCurrentLocaleFollowTheEnvironment) {
  // The rows fix the precedence. For the current locale, LC_ALL wins over LC_MESSAGES, which wins
  // over LANG. LANGUAGE feeds only the preferred list, and C, POSIX or unparsable values fall back
  // to en and en_US_POSIX. For example, "ko::ko:C" drops the empty entry, the repeat and C,
  // leaving {"ko"}. With no LANG, the current locale stays en_US_POSIX.
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, nullptr, {"en"}, "en_US_POSIX", "en"},
      {nullptr, nullptr, nullptr, "C", {"en"}, "en_US_POSIX", "en"},
      {nullptr, nullptr, nullptr, "POSIX", {"en"}, "en_US_POSIX", "en"},
      {nullptr, nullptr, nullptr, "C.UTF-8", {"en"}, "en_US_POSIX", "en"},
      {nullptr, nullptr, nullptr, "de_AT.UTF-8", {"de-AT"}, "de_AT", "de"},
      {nullptr, nullptr, nullptr, "fr_FR.UTF-8@euro", {"fr-FR"}, "fr_FR", "fr"},
      {nullptr, nullptr, "it_IT.UTF-8", "de_DE.UTF-8", {"it-IT"}, "it_IT", "it"},
      {nullptr, "ja_JP.UTF-8", "it_IT.UTF-8", "de_DE.UTF-8", {"ja-JP"}, "ja_JP", "ja"},
      {"", nullptr, nullptr, "nl_NL.UTF-8", {"nl-NL"}, "nl_NL", "nl"},
      {"pt_BR:pt:en", nullptr, nullptr, "de_DE.UTF-8", {"pt-BR", "pt", "en"}, "de_DE", "de"},
      {"ko::ko:C", nullptr, nullptr, nullptr, {"ko"}, "en_US_POSIX", "en"},
      {"C", nullptr, nullptr, "es_ES.UTF-8", {"es-ES"}, "es_ES", "es"},
      {nullptr, nullptr, nullptr, "garbage!", {"en"}, "en_US_POSIX", "en"},
  };
  for (const auto& c : cases) {
    // Scoped to one iteration, so the next row starts again from the saved environment.
    LocaleEnvironment environment(c.language, c.all, c.messages, c.lang);
    const std::string label = std::string(c.language ? c.language : "-") + " " + (c.lang ? c.lang : "-");
    EXPECT_EQ(PreferredLanguages(), c.preferred) << label;
    CFRef<CFLocaleRef> current = CFRef<CFLocaleRef>::Adopt(CFLocaleCopyCurrent());
    // The checks below need a locale, so a null result stops the test here.
    ASSERT_TRUE(current);
    EXPECT_EQ(CFGetTypeID(current), CFLocaleGetTypeID());
    EXPECT_EQ(Text(CFLocaleGetIdentifier(current)), c.current) << label;
    EXPECT_EQ(Text(CFLocaleGetValue(current, kCFLocaleLanguageCode)), c.languageCode) << label;
  }
}

TEST(CFLocale, IdentifiersSplitIntoLanguageAndCountry) {
  CFRef<CFLocaleRef> locale = CFRef<CFLocaleRef>::Adopt(CFLocaleCreate(nullptr, CFSTR("zh_CN")));
  ASSERT_TRUE(locale);
  EXPECT_EQ(Text(CFLocaleGetValue(locale, kCFLocaleLanguageCode)), "zh");
  EXPECT_EQ(Text(CFLocaleGetValue(locale, kCFLocaleCountryCode)), "CN");
  EXPECT_EQ(Text(CFLocaleGetValue(locale, kCFLocaleIdentifier)), "zh_CN");
  CFRef<CFLocaleRef> same = CFRef<CFLocaleRef>::Adopt(CFLocaleCreate(nullptr, CFSTR("zh_CN")));
  EXPECT_TRUE(CFEqual(locale, same));
  CFRef<CFLocaleRef> bare = CFRef<CFLocaleRef>::Adopt(CFLocaleCreate(nullptr, CFSTR("de")));
  // A language-only identifier has no country entry, and an unknown key gives null rather than an
  // error.
  EXPECT_EQ(CFLocaleGetValue(bare, kCFLocaleCountryCode), nullptr);
  EXPECT_EQ(CFLocaleGetValue(bare, CFSTR("unknown key")), nullptr);
  // Each is refused with null: too short, wrong case, a hyphen, too many parts, path characters.
  for (CFStringRef bad : {CFSTR("x"), CFSTR("EN_us"), CFSTR("en-US"), CFSTR("en_US_a_b"), CFSTR("../etc")})
    EXPECT_EQ(CFLocaleCreate(nullptr, bad), nullptr) << Text(bad);
  EXPECT_EQ(Text(CFLocaleGetIdentifier(CFLocaleGetSystem())), "");
}
}  // namespace cf_locale_tests
