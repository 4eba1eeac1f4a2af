#pragma once
// A QSettings format that keeps Qt's INI text byte for byte and replaces the file whole, what
// QSettings' own INI promises and Qt 6.4 does not keep on a full disk (its QSaveFile commit
// reports success after a failed flush and puts a cut or empty file in place).
//
// The file keeps the name an INI store of the same scope, organisation and application has
// (the extension is "conf"). Reading hands the file to Qt's own INI reader (under its
// /proc/self/root name: QSettings holds its lock of the file's own name meanwhile); a stray
// line is passed over as there. Writing has Qt's own INI writer make the text from a copy of
// the file (so keys keep their places, as when Qt rewrites a file it has read) in a temporary
// file beside the target, checks that the text ends with the key made last, writes it to the
// save file QSettings gives, and checks the flush and the sync before QSettings renames it over
// the target. On any failure the write answers false, so QSettings
// abandons the save file: the target stays as it was, QSettings keeps the unsaved values (and
// tries again at its next sync), and the log names the file and the reason.
//
// A file that could not be read is not written again until it reads, so values it holds are
// never dropped by a save of the others.
//
// Threads: any thread; the read and write run under QSettings' own lock of the file.
// sFailedReadsMutex (private to the source) guards the files that could not be read; it is
// taken alone.
#include <QSettings>

#include "VelmCore/VelmCoreExport.h"

// The format, registered on first use.
VELM_EXPORT QSettings::Format VelmQtWholeSettingsFormat();
// The organisation a QSettings made without names takes from the application (its name, else
// its domain): with the application's name, the file of QSettings' default constructor.
VELM_EXPORT QString VelmQtWholeSettingsDefaultOrganization();
