/*
 * Reports the user's language code from CoreFoundation and keeps a process-wide default code plus
 * a table of per-language string overrides. All mutable state sits in one LocaleState behind a
 * single mutex. Getters hand out borrowed strings that stay valid after the lock drops, because
 * any object replaced later is parked in sRetired. The Copy functions return strings the caller
 * owns, falling back from preferred languages to the current locale to English.
 */
#include "VelmLocale.h"

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFRef.h>

#include <mutex>

const CFStringRef kVelmLocaleLanguageCodeEN = CFSTR("en");
const CFStringRef kVelmLocaleLanguageCodeDE = CFSTR("de");
const CFStringRef kVelmLocaleLanguageCodeES = CFSTR("es");
const CFStringRef kVelmLocaleLanguageCodeFR = CFSTR("fr");
const CFStringRef kVelmLocaleLanguageCodeIT = CFSTR("it");
const CFStringRef kVelmLocaleLanguageCodeJP = CFSTR("jp");
const CFStringRef kVelmLocaleLanguageCodeKO = CFSTR("ko");
const CFStringRef kVelmLocaleLanguageCodeNL = CFSTR("nl");
const CFStringRef kVelmLocaleLanguageCodeRU = CFSTR("ru");
const CFStringRef kVelmLocaleLanguageCodePT = CFSTR("pt");
const CFStringRef kVelmLocaleLanguageCodeZH = CFSTR("zh_cn");

namespace {

// Process-wide language state, created on first use and never freed. Every object that
// was ever handed out borrowed is kept in sRetired once it is replaced, so that a caller
// on another thread never holds a released string.
struct LocaleState {
  std::mutex mutex;
  // When set, this wins over sDefaultLanguageCode.
  CFRef<CFStringRef> sOverrideDefaultLanguageCode;
  // Filled lazily from the preferred languages on first need and never replaced afterwards.
  CFRef<CFStringRef> sDefaultLanguageCode;
  // Maps a language code to a dictionary of key to string, created once.
  CFRef<CFMutableDictionaryRef> sLocaleToTranslationDictionary;
  // Grows by one for each replaced override or string and is never emptied.
  CFRef<CFMutableArrayRef> sRetired;

  void retire(CFTypeRef object) {
    if (object == nullptr) {
      return;
    }
    if (sRetired == nullptr) {
      sRetired.reset(CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
    }
    if (sRetired != nullptr) {
      CFArrayAppendValue(sRetired, object);
    }
  }

  // The default code; the caller holds the mutex.
  CFStringRef defaultCode() {
    if (sOverrideDefaultLanguageCode != nullptr) {
      return sOverrideDefaultLanguageCode;
    }
    if (sDefaultLanguageCode == nullptr) {
      sDefaultLanguageCode.reset(VelmLocaleCopyPreferredLanguageCode());
    }
    return sDefaultLanguageCode;
  }
};

LocaleState& State() {
  // Never deleted, so the strings it keeps outlive every borrowed return.
  static LocaleState* state = new LocaleState;  // immortal
  return *state;
}

CFMutableDictionaryRef NewStringDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

}  // namespace

CFStringRef VelmLocaleCopyCurrentLanguageCode(void) {
  // A missing locale or a non-string value falls back to a copy of kVelmLocaleLanguageCodeEN.
  CFRef<CFLocaleRef> locale = CFRef<CFLocaleRef>::Adopt(CFLocaleCopyCurrent());
  CFTypeRef code = locale ? CFLocaleGetValue(locale, kCFLocaleLanguageCode) : nullptr;
  if (code == nullptr || CFGetTypeID(code) != CFStringGetTypeID()) {
    return CFStringCreateCopy(kCFAllocatorDefault, kVelmLocaleLanguageCodeEN);
  }
  return CFStringCreateCopy(kCFAllocatorDefault, static_cast<CFStringRef>(code));
}

CFStringRef VelmLocaleCopyPreferredLanguageCode(void) {
  CFRef<CFArrayRef> languages = CFRef<CFArrayRef>::Adopt(CFLocaleCopyPreferredLanguages());
  if (!languages || CFArrayGetCount(languages) == 0) {
    return VelmLocaleCopyCurrentLanguageCode();
  }
  CFTypeRef first = CFArrayGetValueAtIndex(languages, 0);
  if (first == nullptr || CFGetTypeID(first) != CFStringGetTypeID() ||
      CFStringGetLength(static_cast<CFStringRef>(first)) == 0) {
    return VelmLocaleCopyCurrentLanguageCode();
  }
  CFStringRef language = static_cast<CFStringRef>(first);
  // Keeps at most two characters, so an entry such as "de-DE" yields "de" and a one-character
  // entry is kept whole.
  const CFIndex length = CFStringGetLength(language) < 2 ? CFStringGetLength(language) : 2;
  return CFStringCreateWithSubstring(kCFAllocatorDefault, language, CFRangeMake(0, length));
}

void VelmLocaleSetDefaultLanguageCode(CFStringRef code) {
  LocaleState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  // The old override may still be held borrowed by a caller of VelmLocaleGetDefaultLanguageCode,
  // so it is retired rather than dropped.
  state.retire(state.sOverrideDefaultLanguageCode);
  state.sOverrideDefaultLanguageCode = CFRef<CFStringRef>(code);
}

CFStringRef VelmLocaleGetDefaultLanguageCode(void) {
  LocaleState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.defaultCode();
}

void VelmLocaleSetString(CFStringRef key, CFStringRef value) {
  if (key == nullptr || value == nullptr) {
    return;
  }
  LocaleState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  CFStringRef language = state.defaultCode();
  if (language == nullptr) {
    return;
  }
  // Only the first call builds the table, keyed by the default code at that moment. Later calls
  // under another default find no inner dictionary and store nothing.
  if (state.sLocaleToTranslationDictionary == nullptr) {
    state.sLocaleToTranslationDictionary.reset(NewStringDictionary());
    CFRef<CFMutableDictionaryRef> strings = CFRef<CFMutableDictionaryRef>::Adopt(NewStringDictionary());
    if (state.sLocaleToTranslationDictionary == nullptr || !strings) {
      return;
    }
    CFDictionarySetValue(state.sLocaleToTranslationDictionary, language, strings);
  }
  CFMutableDictionaryRef strings = static_cast<CFMutableDictionaryRef>(
      const_cast<void*>(CFDictionaryGetValue(state.sLocaleToTranslationDictionary, language)));
  if (strings == nullptr) {
    return;  // the default language changed after the table was made
  }
  // The previous string for key may be in a caller's hands from VelmLocaleGetString, so it is
  // retired before being replaced.
  state.retire(CFDictionaryGetValue(strings, key));
  CFDictionarySetValue(strings, key, value);
}

CFStringRef VelmLocaleGetString(CFStringRef key) {
  if (key == nullptr) {
    return nullptr;
  }
  LocaleState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.sLocaleToTranslationDictionary == nullptr) {
    // With no table yet, the key stands as its own translation, as it also does for a language or
    // key without an entry.
    return key;
  }
  CFStringRef language = state.defaultCode();
  CFDictionaryRef strings = language != nullptr ? static_cast<CFDictionaryRef>(CFDictionaryGetValue(
                                                      state.sLocaleToTranslationDictionary, language))
                                                : nullptr;
  CFTypeRef value = strings != nullptr ? CFDictionaryGetValue(strings, key) : nullptr;
  return value != nullptr ? static_cast<CFStringRef>(value) : key;
}
