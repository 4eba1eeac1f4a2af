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
// file beside the target, checks that Qt's INI reader finds every key and its value in the
// text and nothing else (a key with an empty part, "[]", "[a//b]", "/b", "b/", "b//c" or an
// empty key in a file edited by hand, is one no QSettings call reaches: it is left in the copy
// for Qt's writer to write as it writes it, and counts as found), writes it to the save file QSettings gives, and checks the flush and
// the sync before QSettings renames it over the target. On any failure the write answers false, so QSettings
// abandons the save file: the target stays as it was, QSettings keeps the unsaved values (and
// tries again at its next sync), and the log names the file and the reason.
//
// A file that could not be read is not written again until it reads, so values it holds are
// never dropped by a save of the others.
//
// A save also removes the scratch files (and their locks) that a save killed while making its
// text left beside the file: it holds QSettings' lock of the file, as every save does.
//
// Threads: any thread; the read and write run under QSettings' own lock of the file, on the
// thread that syncs, which keeps the failure VelmQtWholeSettingsSync answers in a thread-local.
// sFailedReadsMutex (private to the source) guards the files that could not be read; it is
// taken alone.
#include <QSettings>

#include "VelmCore/VelmCoreExport.h"

// The format, registered on first use.
VELM_EXPORT QSettings::Format VelmQtWholeSettingsFormat();
// The organisation a QSettings made without names takes from the application (its name, else
// its domain): with the application's name, the file of QSettings' default constructor.
VELM_EXPORT QString VelmQtWholeSettingsDefaultOrganization();
// Syncs settings (of any format); 0 when they were saved, else the errno of the failure: the
// one this format met writing the text, or, when QSettings failed before it asked for the text
// (the folder, the file, its lock or its save file), the one met making a file beside it now
// (EIO when that succeeds). Call it on a QSettings made for the save: a QSettings keeps the
// first failure it met.
VELM_EXPORT int VelmQtWholeSettingsSync(QSettings& settings);
