#pragma once
// The process-wide default language code and the table of translated strings.
//
// The default language is the application's override when one is set, otherwise the
// user's first preferred language (computed once). Strings are looked up by key in the
// table of the default language; a key without a translation stands for itself. All
// functions are thread-safe, and strings handed out borrowed stay valid for the life of
// the process.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"

VELM_EXTERN_C_BEGIN

VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeEN;  // "en"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeDE;  // "de"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeES;  // "es"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeFR;  // "fr"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeIT;  // "it"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeJP;  // "jp"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeKO;  // "ko"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeNL;  // "nl"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeRU;  // "ru"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodePT;  // "pt"
VELM_EXPORT extern const CFStringRef kVelmLocaleLanguageCodeZH;  // "zh_cn"

// The first two characters of the user's first preferred language ("de" from "de-AT"),
// or the current locale's language when there is none. Owned by the caller.
VELM_EXPORT CFStringRef VelmLocaleCopyPreferredLanguageCode(void);
// The language code of the current locale ("en" when it names none). Owned by the caller.
VELM_EXPORT CFStringRef VelmLocaleCopyCurrentLanguageCode(void);

// Retains code as the override; null removes the override.
VELM_EXPORT void VelmLocaleSetDefaultLanguageCode(CFStringRef code);
// The override, else the preferred code computed on first use. Borrowed.
VELM_EXPORT CFStringRef VelmLocaleGetDefaultLanguageCode(void);

// Stores value under key for the current default language. The first call creates the
// table with a dictionary for that language only; strings for another language are
// dropped.
VELM_EXPORT void VelmLocaleSetString(CFStringRef key, CFStringRef value);
// The translation of key for the current default language, or key itself. Borrowed.
VELM_EXPORT CFStringRef VelmLocaleGetString(CFStringRef key);

VELM_EXTERN_C_END
