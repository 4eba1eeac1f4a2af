#pragma once
// The login item on this platform: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<helper identifier>.desktop) that starts the program with
// "-minimize". The entry is written whole (temporary file and rename) and only when its
// text differs; an entry the user switched off (Hidden=true) is left alone.
#include <QString>

// The autostart entry's path for the helper identifier.
QString AMLoginItemPath(const QString& helperId);
// The entry's text for a program path: Exec quotes the path as the desktop-entry format asks.
QString AMLoginItemEntry(const QString& programPath);
// Enables the login item (disabling removes the entry): true on success, also when the user
// has hidden the entry.
bool AMLoginItemSetEnabled(const QString& helperId, const QString& programPath, bool enabled);
