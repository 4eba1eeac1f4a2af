#pragma once
// Which files and folders a listing of photo folders shows: photo and video files by
// extension, folders except system, library and package folders.
#include <QString>
#include <QStringList>

#include "VelmCore/VelmCoreExport.h"
#include "VelmQtPath.h"

class VelmQtPathFilter {
 public:
  VelmQtPathFilter();
  virtual ~VelmQtPathFilter();

  static VelmQtPathFilter makeFilter(const QStringList& extensions, bool includeFolders);

  // A folder passes when folders are included; a file when its suffix is one of extensions.
  bool isSupported(const VelmQtPath& path) const;
  static bool isPhoto(const VelmQtPath& path);
  static bool isVideo(const VelmQtPath& path);
  // True when the path is to be left out.
  bool isPathFiltered(const VelmQtPath& path) const;
  // False when nothing exists at text.
  bool isPathFiltered(const QString& text) const;
  bool isPathEndingExcluded(const QString& text) const;
  bool isDirectoryFiltered(const VelmQtPath& folder) const;
  bool isFileNameFiltered(const QString& name) const;

  bool includeFolders = true;
  bool includeFiles = true;
  bool includeHidden = false;
  bool includeAllFileTypes = false;
  bool includeVideos = true;
  bool includePackages = true;
  QStringList extensions;
  QStringList excludedEndings;

  static const QStringList sVideoExtensions;
  static const QStringList sPhotoExtensions;
  static const QStringList sExcludedEndings;
  static const QStringList sFolderNamesToExcludeOnMac;
  static const QStringList sFolderNamesToExcludeOnWin;
  static const QStringList kMacGlobalFolderExcludes;

 private:
  static const QStringList& folderNamesToExclude();
};
