#include "VelmCore/VelmLocale.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "VelmCore/VelmUtilsStrings.h"

namespace velm_locale_tests {
namespace {

std::string Text(CFStringRef s) { return s != nullptr ? VelmUtilsCFStringToStdString(s) : "<null>"; }

// Sets the locale variables for the life of the object; the test root starts from
// LANG=C.UTF-8 with the others unset.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* language, const char* lcAll, const char* lang) {
    Set("LANGUAGE", language);
    Set("LC_ALL", lcAll);
    Set("LANG", lang);
  }
  ~LocaleEnvironment() {
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    setenv("LANG", "C.UTF-8", 1);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
};

// The process-wide state is set up once, so its whole life runs in a fresh process
// (a re-executed test binary) and ends with an exit code that tells the outcome.
void LanguageStateLifeCycle() {
  LocaleEnvironment environment("de_AT:fr", nullptr, "C.UTF-8");
  // Without any translation a key stands for itself.
  EXPECT_EQ(VelmLocaleGetString(CFSTR("Favorites")), CFSTR("Favorites"));

  EXPECT_EQ(Text(VelmLocaleGetDefaultLanguageCode()), "de");
  VelmLocaleSetString(CFSTR("Favorites"), CFSTR("Favoriten"));
  EXPECT_EQ(Text(VelmLocaleGetString(CFSTR("Favorites"))), "Favoriten");
  EXPECT_EQ(VelmLocaleGetString(CFSTR("Other")), CFSTR("Other"));

  // The override wins over the preferences; strings of "de" are not found for "fr",
  // and strings set for "fr" are dropped because the table has no "fr" dictionary.
  VelmLocaleSetDefaultLanguageCode(kVelmLocaleLanguageCodeFR);
  EXPECT_EQ(Text(VelmLocaleGetDefaultLanguageCode()), "fr");
  EXPECT_EQ(VelmLocaleGetString(CFSTR("Favorites")), CFSTR("Favorites"));
  VelmLocaleSetString(CFSTR("Favorites"), CFSTR("Favoris"));
  EXPECT_EQ(VelmLocaleGetString(CFSTR("Favorites")), CFSTR("Favorites"));

  // Removing the override returns to the cached preferred code, even after the
  // preferences change.
  setenv("LANGUAGE", "ru", 1);
  VelmLocaleSetDefaultLanguageCode(nullptr);
  EXPECT_EQ(Text(VelmLocaleGetDefaultLanguageCode()), "de");
  EXPECT_EQ(Text(VelmLocaleGetString(CFSTR("Favorites"))), "Favoriten");

  // A replaced translation stays valid for a caller that borrowed it.
  CFStringRef borrowed = VelmLocaleGetString(CFSTR("Favorites"));
  CFRef<CFStringRef> replacement =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "Lieblinge", kCFStringEncodingUTF8));
  VelmLocaleSetString(CFSTR("Favorites"), replacement);
  EXPECT_EQ(Text(borrowed), "Favoriten");
  EXPECT_EQ(Text(VelmLocaleGetString(CFSTR("Favorites"))), "Lieblinge");

  // Readers and writers on several threads.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        if (t == 0) {
          VelmLocaleSetString(CFSTR("Key"), (i % 2) != 0 ? CFSTR("A") : CFSTR("B"));
        } else {
          CFStringRef value = VelmLocaleGetString(CFSTR("Key"));
          EXPECT_GT(CFStringGetLength(value), 0);
          EXPECT_NE(VelmLocaleGetDefaultLanguageCode(), nullptr);
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(VelmLocale, DefaultLanguageAndTranslatedStrings) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LanguageStateLifeCycle(), ::testing::ExitedWithCode(0), "");
}

TEST(VelmLocale, PreferredLanguageCodeTakesTwoCharacters) {
  struct {
    const char* language;
    const char* lcAll;
    const char* lang;
    const char* expected;
  } cases[] = {
      {"de_AT:fr", nullptr, "C.UTF-8", "de"},
      {nullptr, "ko_KR.UTF-8", "C.UTF-8", "ko"},
      {nullptr, nullptr, "pt_BR.UTF-8", "pt"},
      {nullptr, nullptr, "C.UTF-8", "en"},
  };
  for (const auto& c : cases) {
    LocaleEnvironment environment(c.language, c.lcAll, c.lang);
    CFRef<CFStringRef> code = CFRef<CFStringRef>::Adopt(VelmLocaleCopyPreferredLanguageCode());
    EXPECT_EQ(Text(code), c.expected) << (c.language ? c.language : "") << (c.lcAll ? c.lcAll : "") << c.lang;
  }
}

TEST(VelmLocale, CurrentLanguageCode) {
  struct {
    const char* lcAll;
    const char* lang;
    const char* expected;
  } cases[] = {{"it_IT.UTF-8", "C.UTF-8", "it"}, {nullptr, "nl_NL.UTF-8", "nl"}, {nullptr, "C.UTF-8", "en"}};
  for (const auto& c : cases) {
    LocaleEnvironment environment(nullptr, c.lcAll, c.lang);
    CFRef<CFStringRef> code = CFRef<CFStringRef>::Adopt(VelmLocaleCopyCurrentLanguageCode());
    EXPECT_EQ(Text(code), c.expected) << c.lang;
  }
}

TEST(VelmLocale, LanguageCodeConstants) {
  struct {
    CFStringRef constant;
    const char* text;
  } cases[] = {{kVelmLocaleLanguageCodeEN, "en"}, {kVelmLocaleLanguageCodeDE, "de"}, {kVelmLocaleLanguageCodeES, "es"},
               {kVelmLocaleLanguageCodeFR, "fr"}, {kVelmLocaleLanguageCodeIT, "it"}, {kVelmLocaleLanguageCodeJP, "jp"},
               {kVelmLocaleLanguageCodeKO, "ko"}, {kVelmLocaleLanguageCodeNL, "nl"}, {kVelmLocaleLanguageCodeRU, "ru"},
               {kVelmLocaleLanguageCodePT, "pt"}, {kVelmLocaleLanguageCodeZH, "zh_cn"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Text(c.constant), c.text);
  }
}

}  // namespace
}  // namespace velm_locale_tests
