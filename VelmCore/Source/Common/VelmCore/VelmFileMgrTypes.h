#pragma once
// Value types of the file manager's flat interface.
#include <CoreFoundation/CoreFoundation.h>

// Well-known folders. Kinds 3, 5, 10 and 13 have no meaning here and give no folder; so
// does any value of 19 or more.
typedef UInt32 VelmFolderType;
enum : VelmFolderType {
  kVelmFolderTypeUserAppSupport = 0,      // the user's application support
  kVelmFolderTypeFactoryContent = 1,      // the factory-content location, else kind 2
  kVelmFolderTypeSharedAppSupport = 2,    // application support shared by all users
  kVelmFolderTypeWindowsOnly3 = 3,
  kVelmFolderTypePictures = 4,
  kVelmFolderTypeWindowsOnly5 = 5,
  kVelmFolderTypeDocuments = 6,
  kVelmFolderTypePrivateFrameworks = 7,   // of a bundle
  kVelmFolderTypeBuiltInPlugIns = 8,      // of a bundle
  kVelmFolderTypeApplications = 9,        // where applications are installed
  kVelmFolderTypeWindowsOnly10 = 10,
  kVelmFolderTypeSystemApplications = 11,
  kVelmFolderTypeResources = 12,          // of a bundle
  kVelmFolderTypeWindowsOnly13 = 13,
  kVelmFolderTypeTemporary = 14,
  kVelmFolderTypeMainBundleFolder = 15,   // the folder holding the main bundle
  kVelmFolderTypeHome = 16,
  kVelmFolderTypeCaches = 17,
  kVelmFolderTypeHostPlugIns = 18,        // kind 2 + "Adobe/Plug-Ins/CC"
  kVelmFolderTypeCount = 19
};

// 1 sorts a listing by name; every other value keeps the directory's order.
typedef SInt32 VelmFileSortOrder;
enum : VelmFileSortOrder { kVelmFileSortNone = 0, kVelmFileSortByName = 1 };

typedef struct _VelmVersionInfo {
  UInt32 major;
  UInt32 minor;
  UInt32 bugFix;
} _VelmVersionInfo;
