/*
 * Implements locales from identifiers of the form language, language_REGION or
 * language_REGION_variant. Split checks and breaks an identifier into parts; the locale object
 * keeps the identifier and builds language and region strings from them, which CFLocaleGetValue
 * hands out. The current locale and the preferred languages come from POSIX locale environment
 * variables, reduced by FromPosixName to language and region, with fixed fallbacks when nothing
 * usable is set. The system locale is one shared object with an empty identifier.
 */
#include "CFLocale.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CFArray.h"
#include "CFRef.h"
#include "CFRuntime.h"
#include "CFString.h"

const CFStringRef kCFLocaleIdentifier = CFSTR("locale:id");
const CFStringRef kCFLocaleLanguageCode = CFSTR("locale:language code");
const CFStringRef kCFLocaleCountryCode = CFSTR("locale:country code");

namespace cf {

// A locale identifier's parts; a type of a named namespace, as the locale object that holds
// them has a name seen outside this file.
struct LocaleParts {
  std::string language;
  std::string region;
  std::string variant;
};

}  // namespace cf

namespace {

using Parts = cf::LocaleParts;

// Empty text passes, so each caller checks length separately.
bool AllOf(std::string_view text, bool (*test)(char)) {
  for (char c : text)
    if (!test(c)) return false;
  return true;
}
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Accepts lowercase and uppercase letters and digits.
bool IsAlnum(char c) { return IsLower(c) || IsUpperOrDigit(c); }

// Splits "ll[_RR][_variant]"; false when it is not of that form.
bool Split(std::string_view id, Parts* parts) {
  // Cuts at every underscore; for example "de_AT_x" gives "de", "AT" and "x", and an empty id
  // gives one empty piece, which the language check rejects.
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    const size_t end = id.find('_', start);
    pieces.push_back(id.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // More than two underscores cannot fit the form.
  if (pieces.size() > 3) return false;
  const std::string_view language = pieces[0];
  // The language is 2 or 3 lowercase letters, as in "de" or "gsw".
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, IsLower)) return false;
  parts->language = language;
  if (pieces.size() > 1) {
    // A region of up to 3 uppercase letters or digits, as in "AT" or "419"; an empty piece also
    // passes, so "en_" gives language "en" with no region.
    if (pieces[1].size() > 3 || !AllOf(pieces[1], IsUpperOrDigit)) return false;
    parts->region = pieces[1];
  }
  if (pieces.size() > 2) {
    // The variant must be non-empty and alphanumeric, as in "POSIX".
    if (pieces[2].empty() || !AllOf(pieces[2], IsAlnum)) return false;
    parts->variant = pieces[2];
  }
  return true;
}

// "de_AT.UTF-8@euro" gives "de_AT"; "C", "POSIX" and their codeset forms give "".
std::string FromPosixName(std::string_view name) {
  // With neither '.' nor '@' present, find_first_of returns npos and the whole name is kept.
  name = name.substr(0, name.find_first_of(".@"));
  if (name == "C" || name == "POSIX") return {};
  Parts parts;
  // Names with a variant are dropped: "de_AT_x" gives "", while "de" gives "de" and "de_AT" gives
  // "de_AT".
  if (!Split(name, &parts) || !parts.variant.empty()) return {};
  return parts.region.empty() ? parts.language : parts.language + "_" + parts.region;
}

// The first locale variable that is set and not empty.
std::string_view LocaleVariable() {
  // LC_ALL outranks LC_MESSAGES, which outranks LANG; a variable set to an empty string is
  // skipped.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

struct __CFLocale : cf::Object {
  // parts is declared before language and region, so it is already built when their initializers
  // read it; an empty part leaves that string NULL.
  __CFLocale(std::string id, Parts localeParts)
      : cf::Object(cf::kTypeLocale),
        parts(std::move(localeParts)),
        identifier(CFRef<CFStringRef>::Adopt(cf::CreateStringFromUTF8(id))),
        language(parts.language.empty() ? nullptr : CFRef<CFStringRef>::Adopt(cf::CreateStringFromUTF8(parts.language))),
        region(parts.region.empty() ? nullptr : CFRef<CFStringRef>::Adopt(cf::CreateStringFromUTF8(parts.region))) {}

  bool Equal(const cf::Object& other) const override {
    // Equality and hash use only the identifier string.
    return CFEqual(identifier, static_cast<const __CFLocale&>(other).identifier);
  }
  CFHashCode Hash() const override { return CFHash(identifier); }
  CFStringRef CopyDescription() const override {
    return cf::CreateStringFromUTF8("<CFLocale> {" + cf::ToUTF8(identifier) + "}");
  }

  const Parts parts;
  const CFRef<CFStringRef> identifier;
  const CFRef<CFStringRef> language;
  const CFRef<CFStringRef> region;
};

namespace {

const __CFLocale* AsLocale(CFTypeRef ref) { return cf::As<__CFLocale>(ref, cf::kTypeLocale); }

// An empty identifier skips parsing and yields a locale with no parts; any other must pass Split
// or the result is NULL.
CFLocaleRef Create(const std::string& id) {
  Parts parts;
  if (!id.empty() && !Split(id, &parts)) return nullptr;
  return new __CFLocale(id, parts);
}

}  // namespace

CFTypeID CFLocaleGetTypeID(void) { return cf::kTypeLocale; }

CFLocaleRef CFLocaleCopyCurrent(void) {
  const std::string id = FromPosixName(LocaleVariable());
  // With no usable variable, or one naming C or POSIX, the identifier is "en_US_POSIX", which
  // Split parses as language "en", region "US" and variant "POSIX".
  return Create(id.empty() ? "en_US_POSIX" : id);
}

CFLocaleRef CFLocaleGetSystem(void) {
  // Built once on first call and flagged immortal; every call returns that same object.
  static __CFLocale* const system = [] {
    auto* locale = new __CFLocale("", Parts{});
    locale->immortal = true;
    return locale;
  }();
  return system;
}

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef localeIdentifier) {
  // Anything but a string gives NULL, and so does an identifier Split rejects.
  if (CFGetTypeID(localeIdentifier) != cf::kTypeString) return nullptr;
  return Create(cf::ToUTF8(localeIdentifier));
}

CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale) {
  const __CFLocale* object = AsLocale(locale);
  return object == nullptr ? nullptr : object->identifier.get();
}

// Returns the locale's own strings without a new reference; language and region are NULL when the
// identifier lacks them, and an unknown key gives NULL.
CFTypeRef CFLocaleGetValue(CFLocaleRef locale, CFStringRef key) {
  const __CFLocale* object = AsLocale(locale);
  if (object == nullptr || key == nullptr) return nullptr;
  if (CFEqual(key, kCFLocaleIdentifier)) return object->identifier.get();
  if (CFEqual(key, kCFLocaleLanguageCode)) return object->language.get();
  if (CFEqual(key, kCFLocaleCountryCode)) return object->region.get();
  return nullptr;
}

CFArrayRef CFLocaleCopyPreferredLanguages(void) {
  std::vector<std::string> tags;
  // Turns a POSIX name into a tag with hyphens and skips repeats, so "pt_BR.UTF-8" adds "pt-BR"
  // once; names that FromPosixName rejects add nothing.
  auto add = [&](std::string_view posixName) {
    std::string id = FromPosixName(posixName);
    if (id.empty()) return;
    for (char& c : id)
      if (c == '_') c = '-';
    for (const auto& tag : tags)
      if (tag == id) return;
    tags.push_back(id);
  };
  // LANGUAGE lists languages in order of preference and comes first.
  const char* language = std::getenv("LANGUAGE");
  if (language != nullptr) {
    std::string_view list = language;
    // Splits on ':'; an empty piece, as in "de::fr", parses to nothing and is skipped.
    for (size_t start = 0; start <= list.size();) {
      const size_t end = list.find(':', start);
      add(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  // The locale variable counts only when LANGUAGE gave no usable entry.
  if (tags.empty()) add(LocaleVariable());
  // The final fallback means the result always holds at least one tag.
  if (tags.empty()) tags.push_back("en");

  const CFRef<CFMutableArrayRef> array =
      CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  for (const auto& tag : tags) {
    CFRef<CFStringRef> str = CFRef<CFStringRef>::Adopt(cf::CreateStringFromUTF8(tag));
    CFArrayAppendValue(array, str.get());
  }
  // The caller gets an immutable copy; the mutable array is released when its CFRef leaves scope.
  return CFArrayCreateCopy(nullptr, array);
}
