#pragma once
// One product of the maker: its id, names, version and content flags (filled from a row of
// the product table), and its folders, log file, launch location and local IPC port.
//
// Derived names are made together on the first request and cached URLs are filled once;
// both are guarded, so any thread may ask at any time. Strings and URLs handed out without
// Copy in their name are borrowed from the product and live as long as it does.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <mutex>

#include "BaseProductDef.h"
#include "BaseProductVersion.h"
#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmProductTypes.h"

class VELM_EXPORT BaseProduct : public CBaseCore {
 public:
  BaseProduct();
  ~BaseProduct() override;

  // Sets every field to zero or null and creates the versions list (run by the constructor).
  void Init();
  // Fills the record from one row of the product table.
  void Load(const _ProductDef& row);

  // Setters retain the new string (null allowed) and release the old one.
  void SetName(CFStringRef name);
  void SetPresetExt(CFStringRef ext);
  void SetVCBPluginID(CFStringRef pluginID);
  void SetBundleID(CFStringRef bundleID);
  void SetExecName(CFStringRef execName);
  void SetDataFolder(CFStringRef dataFolder);
  void SetDisplayName(CFStringRef displayName);

  // Stored and derived values, borrowed.
  CFStringRef GetName() const { return fName.get(); }
  CFStringRef GetPresetExt() const { return fPresetExt.get(); }
  CFStringRef GetVCBPluginID() const { return fVCBPluginID.get(); }
  CFStringRef GetBundleID() const { return fBundleID.get(); }
  CFStringRef GetVersion() const;
  CFStringRef GetSuiteVersion() const;
  SInt32 GetVersionBCD() const;
  static CFStringRef GetExecExt() { return CFSTR("app"); }
  CFStringRef GetExecFolder();
  CFStringRef GetExecName();
  CFStringRef GetDataFolder();
  CFStringRef GetDisplayName();
  CFStringRef GetPrefName();
  CFStringRef GetPrefFolder();
  CFStringRef GetHelperServiceName();
  CFStringRef GetHelperServiceDisplayName();

  UInt32 GetID() const { return fProductID; }
  SInt32 GetBorders() const { return fBorders; }
  SInt32 GetTextures() const { return fTextures; }
  SInt32 GetColorTables() const { return fColorTables; }
  SInt32 GetCustomBrushes() const { return fCustomBrushes; }
  SInt32 GetSunFlares() const { return fSunFlares; }
  SInt32 GetSkies() const { return fSkies; }
  SInt32 GetWatermarks() const { return fWatermarks; }
  SInt32 GetFilmGrains() const { return fFilmGrains; }
  SInt32 GetBackgrounds() const { return fBackgrounds; }
  SInt32 GetLargeAndSmallSubFolders() const { return fLargeAndSmallSubFolders; }
  SInt32 GetStoredFlag1() const { return fStoredFlag1; }
  SInt32 GetStoredFlag2() const { return fStoredFlag2; }
  bool GetAppendVersion() const { return fAppendVersion; }

  // Folders. user selects the current user's folders, else those shared by all users.
  // The maker folder "Velm", created with its parents when missing.
  static VelmErrorStatus GetKestoUrlCopy(bool user, bool ignored, CFURLRef* out);
  // The product support folder (maker folder + data folder); borrowed, cached once found.
  VelmErrorStatus GetSupportURLInternal(bool user, bool create, CFURLRef* out);
  // The maker folder + "Extras <version>" (not created).
  VelmErrorStatus GetCommonContentFolderCopy(bool user, bool ignored, CFURLRef* out);
  // The folder of a support type with the sub-path S (or null); created when create is set.
  // A sub-path with a ".." component is refused (1005).
  VelmErrorStatus GetSupportUrlCopy(bool user, VelmProductSupportType type, CFStringRef subPath, bool create,
                                    CFURLRef* out);
  // The same folder with a file name appended; the name must be one plain component.
  VelmErrorStatus GetSupportFileUrlCopy(bool user, VelmProductSupportType type, CFStringRef subPath,
                                        CFStringRef fileName, bool create, CFURLRef* out);
  // "<preset name>.<preset extension>" in the factory (all users) or user presets folder,
  // category as sub-path. 1025 for a product without a preset extension.
  VelmErrorStatus CreatePresetPath(CFStringRef category, CFStringRef presetName, bool factory, CFURLRef* out);
  CFStringRef GetPresetPath(bool user) const;
  CFStringRef GetFavoritePath() const;
  CFStringRef GetFactoryPresetPath() const;
  // "<name> Log.txt" in the user product support folder (created when missing).
  VelmErrorStatus GetLogFilePathCopy(CFURLRef* out);

  // The application bundle; borrowed, cached.
  VelmErrorStatus GetLaunchURL(CFURLRef* out);
  VelmErrorStatus Launch(CFArrayRef arguments, int flags, UInt32* pid);

  // The port of the product's running local server, and the writer's process id. The pid
  // is what the file records: check it before acting on it.
  VelmErrorStatus GetIPCPort(VelmProductIPCPortSrcType source, UInt32* pid, UInt16* port);
  VelmErrorStatus GetHelperIPCPort(VelmProductIPCPortSrcType source, UInt16* port);

  // Server-data files: {"listen_port", "pid", optional "version"} as XML, written whole
  // with mode 0600.
  VelmErrorStatus CreateHelperServerDataPath(CFURLRef* out);
  static VelmErrorStatus WriteServerData(CFURLRef url, UInt16 port, CFStringRef version);
  static VelmErrorStatus ReadServerDataCopy(CFURLRef url, UInt16* port, UInt32* pid, CFStringRef* version);
  VelmErrorStatus WriteHelperServerData(UInt16 port, CFStringRef version);
  VelmErrorStatus ReadHelperServerDataCopy(UInt16* port, UInt32* pid, CFStringRef* version);
  VelmErrorStatus DeleteHelperServerData();

 private:
  void MakeNamesOnce();
  bool LanguageIsGerman() const;
  VelmErrorStatus LookUpPortWithDNSSD(CFStringRef serviceName, UInt16* port);
  VelmErrorStatus CreateSizeSubPath(CFStringRef folder, bool small, CFStringRef subPath, CFStringRef* out) const;

  CFRef<CFStringRef> fName;
  CFRef<CFStringRef> fExecFolder;
  CFRef<CFStringRef> fExecName;
  CFRef<CFStringRef> fDataFolder;
  CFRef<CFStringRef> fDisplayName;
  CFRef<CFStringRef> fPrefName;
  CFRef<CFStringRef> fPresetExt;
  CFRef<CFStringRef> fPrefFolder;
  CFRef<CFStringRef> fVCBPluginID;
  CFRef<CFStringRef> fBundleID;
  CFRef<CFURLRef> fUserSupportFolder;
  CFRef<CFURLRef> fGlobalSupportFolder;
  CFRef<CFURLRef> fLaunchURL;
  CFRef<CFMutableArrayRef> fVersions;
  UInt32 fProductID = 0;
  SInt32 fBorders = 0;
  SInt32 fTextures = 0;
  SInt32 fColorTables = 0;
  SInt32 fCustomBrushes = 0;
  SInt32 fSunFlares = 0;
  SInt32 fSkies = 0;
  SInt32 fWatermarks = 0;
  SInt32 fFilmGrains = 0;
  SInt32 fBackgrounds = 0;
  SInt32 fLargeAndSmallSubFolders = 0;
  SInt32 fStoredFlag1 = 0;
  SInt32 fStoredFlag2 = 0;
  CFRef<CFStringRef> fHelperServiceName;
  CFRef<CFStringRef> fHelperServiceDisplayName;
  bool fAppendVersion = true;

  std::once_flag fNamesOnce;
  std::mutex fCacheMutex;  // the cached URLs and the name setters
};
