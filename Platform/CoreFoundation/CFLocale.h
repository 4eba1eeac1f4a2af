#pragma once
// Locales and the user's preferred languages, taken from the POSIX locale variables.
#include "CFBase.h"

CF_EXTERN_C_BEGIN

CF_EXPORT const CFStringRef kCFLocaleIdentifier;
CF_EXPORT const CFStringRef kCFLocaleLanguageCode;
CF_EXPORT const CFStringRef kCFLocaleCountryCode;

CF_EXPORT CFTypeID CFLocaleGetTypeID(void);
// The locale of LC_ALL, else LC_MESSAGES, else LANG ("de_AT.UTF-8" gives "de_AT");
// "C", "POSIX" or nothing set gives "en_US_POSIX".
CF_EXPORT CFLocaleRef CFLocaleCopyCurrent(void);
// The locale with no language or region preferences ("").
CF_EXPORT CFLocaleRef CFLocaleGetSystem(void);
// NULL for an identifier that is not of the form language[_REGION][_variant].
CF_EXPORT CFLocaleRef CFLocaleCreate(CFAllocatorRef allocator, CFStringRef localeIdentifier);
CF_EXPORT CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale);
// kCFLocaleIdentifier, kCFLocaleLanguageCode or kCFLocaleCountryCode; NULL for other keys
// and for parts the identifier does not have.
CF_EXPORT CFTypeRef CFLocaleGetValue(CFLocaleRef locale, CFStringRef key);
// Language tags ("de-AT", "en") from LANGUAGE (a colon-separated list), else from the
// first of LC_ALL, LC_MESSAGES and LANG that is set; ["en"] when none names a language.
CF_EXPORT CFArrayRef CFLocaleCopyPreferredLanguages(void);

CF_EXTERN_C_END
