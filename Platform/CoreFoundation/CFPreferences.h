#pragma once
// Application preferences: one XML property list per application identifier, kept in
// $XDG_CONFIG_HOME/Velm/Preferences/<identifier>.plist ($HOME/.config when XDG_CONFIG_HOME
// is unset). Changes stay in memory until CFPreferencesAppSynchronize writes the file
// whole (temporary file and rename).
#include "CFBase.h"

CF_EXTERN_C_BEGIN

// The main bundle's identifier, or the program's file name when it has none.
CF_EXPORT const CFStringRef kCFPreferencesCurrentApplication;

// The stored value (one reference for the caller), or NULL.
CF_EXPORT CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
// Stores a copy of value; NULL removes the key. Values that are not property lists, and
// identifiers that could not be file names ("", "..", "a/b", ".hidden"), are ignored.
CF_EXPORT void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
// Writes pending changes, or reads the file again when there are none. FALSE when the
// file could not be written.
CF_EXPORT Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);
// The value as a boolean (a boolean, a number, or "YES"/"NO"/"true"/"false" text).
CF_EXPORT Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef applicationID,
                                                  Boolean* keyExistsAndHasValidFormat);
// The value as an integer (a number or decimal text).
CF_EXPORT CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                                  Boolean* keyExistsAndHasValidFormat);

CF_EXTERN_C_END
