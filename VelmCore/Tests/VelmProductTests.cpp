/*
 * Tests the product table: lookups by id, name, plug-in id and version, and the strings and
 * content flags of each record. Folder, bundle and preset URLs are checked as they resolve under
 * the test environment's HOME and XDG variables. Further tests launch a product's bundle and read
 * IPC ports, which another process records in a file or publishes over DNS-SD. They also cover the
 * helper's server-data round trip and refuse a null product. Child runs its lambda in a child
 * process and reports whether it returned true; End ends that process.
 */
#include "VelmCore/VelmProduct.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "OutParamTestSupport.h"
#include "ProductTestSupport.h"
#include "ReportingChild.h"
#include "TestRoot.h"
#include "VelmCore/VelmFileMgr.h"
#include "VelmCore/VelmNetService.h"
#include "VelmCore/VelmUtilsIPC.h"

namespace {

using ProductTest::Env;
using ProductTest::PathOf;
using ProductTest::Text;

using Child = VelmTest::ReportingChild;

}  // namespace

TEST(VelmProduct, ApplicationManagerIsProduct21) {
  // Lookup by enum id and by name must return the same record pointer.
  __VelmProduct* manager = VelmProductGetProductByID(VelmProductIDType::kVelmProductAppManager, nullptr);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(VelmProductGetProduct(kVelmProductAppManager, nullptr), manager);
  EXPECT_EQ(VelmProductGetID(manager), VelmProductIDType::kVelmProductAppManager);
  EXPECT_EQ(Text(VelmProductGetName(manager)), "Velm Application Manager");
  EXPECT_EQ(Text(VelmProductGetDisplayName(manager)), "Velm Application Manager");
  EXPECT_EQ(Text(VelmProductGetPrefName(manager)), "VelmApplicationManager");
  EXPECT_EQ(Text(VelmProductGetPrefFolder(manager)), "Velm/Velm Application Manager");
  EXPECT_EQ(Text(VelmProductGetVersion(manager)), "2024");
  // Version "2024" gives the BCD 202400.
  EXPECT_EQ(VelmProductGetVersionBCD(manager), 202400);
  EXPECT_EQ(VelmProductGetVCBPluginID(manager), nullptr);
  EXPECT_EQ(VelmProductGetPresetExt(manager), nullptr);
  EXPECT_EQ(Text(VelmProductGetHelperServiceName(manager)), "com.zaduzorozorez.Velm_Application_Manager.helper");
  EXPECT_EQ(Text(VelmProductGetHelperServiceDisplayName(manager)), "Velm Application Manager Helper");

  CFRef<CFURLRef> log;
  // Out adopts the returned URL, and the log file sits in the product's preference folder under
  // XDG_DATA_HOME.
  ASSERT_EQ(VelmProductGetLogFilePathCopy(manager, Out(log)), 0);
  EXPECT_EQ(PathOf(log), Env("XDG_DATA_HOME") + "/Velm/Velm Application Manager/Velm Application Manager Log.txt");
}

TEST(VelmProduct, LookupsByPlugInAndListing) {
  __VelmProduct* sovenn = VelmProductGetProductWithVCBPluginID(kVelmVCBPluginIDTesselSovenn);
  ASSERT_NE(sovenn, nullptr);
  EXPECT_EQ(Text(VelmProductGetDisplayName(sovenn)), "Velm Sovenn 2024");
  EXPECT_EQ(Text(VelmProductGetPresetExt(sovenn)), "VelmSovenn");
  // kVelmPreviousProductVersionNumber selects the same record as the name with version "2023".
  EXPECT_EQ(VelmProductGetProductByID(VelmProductIDType::kVelmProductTesselSovenn, kVelmPreviousProductVersionNumber),
            VelmProductGetProduct(kVelmProductTesselSovenn, CFSTR("2023")));

  auto all = CFRef<CFArrayRef>::Adopt(VelmProductGetProductsCopy());
  ASSERT_NE(all.get(), nullptr);
  // Resetting the copy releases only the array: the records it listed stay valid.
  EXPECT_EQ(CFArrayGetCount(all), 31);
  all.reset();
  EXPECT_EQ(Text(VelmProductGetName(sovenn)), "Velm Sovenn") << "records outlive the copy";
}

TEST(VelmProduct, ContentFlagsComeFromTheTable) {
  struct Case {
    CFStringRef name;
    CFStringRef version;
    SInt32 borders, textures, colorTables, brushes, backgrounds, filmGrains, sunFlares, skies, watermarks;
  } cases[] = {
      {kVelmProductTesselLumatrix, nullptr, 1, 1, 1, 1, 1, 0, 1, 1, 1},
      {kVelmProductTesselLumatrix, CFSTR("2023"), 1, 1, 0, 0, 1, 0, 1, 0, 1},
      {kVelmProductCirravel, nullptr, 0, 0, 0, 1, 0, 0, 0, 1, 1},
      {kVelmProductYarvel, nullptr, 1, 1, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    __VelmProduct* p = VelmProductGetProduct(c.name, c.version);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(VelmProductGetBorders(p), c.borders) << Text(c.name);
    EXPECT_EQ(VelmProductGetTextures(p), c.textures) << Text(c.name);
    EXPECT_EQ(VelmProductGetColorTables(p), c.colorTables) << Text(c.name);
    EXPECT_EQ(VelmProductGetCustomBrushes(p), c.brushes) << Text(c.name);
    EXPECT_EQ(VelmProductGetBackgrounds(p), c.backgrounds) << Text(c.name);
    EXPECT_EQ(VelmProductGetFilmGrains(p), c.filmGrains) << Text(c.name);
    EXPECT_EQ(VelmProductGetSunFlares(p), c.sunFlares) << Text(c.name);
    EXPECT_EQ(VelmProductGetSkies(p), c.skies) << Text(c.name);
    EXPECT_EQ(VelmProductGetWatermarks(p), c.watermarks) << Text(c.name);
    // BordersTexturesFlat is 0 for every case listed here.
    EXPECT_EQ(VelmProductGetBordersTexturesFlat(p), 0);
  }
}

TEST(VelmProduct, FoldersResolveInTheTemporaryRoot) {
  __VelmProduct* quorvane = VelmProductGetProduct(kVelmProductQuorvane, nullptr);
  CFRef<CFURLRef> url;
  // (true, false) resolves under XDG_DATA_HOME, while (false, true) resolves under XDG_DATA_DIRS,
  // which the test environment sets to a single folder.
  ASSERT_EQ(VelmProductGetKestoUrlCopy(true, false, Out(url)), 0);
  EXPECT_EQ(PathOf(url), Env("XDG_DATA_HOME") + "/Velm");
  ASSERT_EQ(VelmProductGetKestoUrlCopy(false, true, Out(url)), 0);
  EXPECT_EQ(PathOf(url), Env("XDG_DATA_DIRS") + "/Velm");

  ASSERT_EQ(
      VelmProductGetSupportURLCopy(quorvane, true, kVelmProductSupportBordersSmall, CFSTR("Frames"), true, Out(url)),
      0);
  // The Frames subfolder comes before the size folder Small inside Borders.
  EXPECT_EQ(PathOf(url), Env("XDG_DATA_HOME") + "/Velm/Extras 2024/Borders/Frames/Small");
  ASSERT_EQ(VelmProductGetSupportFileUrlCopy(quorvane, false, kVelmProductSupportContent, nullptr, CFSTR("a.png"),
                                             false, Out(url)),
            0);
  EXPECT_EQ(PathOf(url), Env("XDG_DATA_DIRS") + "/Velm/Extras 2024/a.png");

  __VelmProduct* ambrel = VelmProductGetProduct(kVelmProductAmbrel, nullptr);
  // Presets go under Presets/<group>/<name>, and the file extension is the product's preset
  // extension.
  ASSERT_EQ(VelmProductCreatePresetPath(ambrel, CFSTR("Mono"), CFSTR("Deep"), false, Out(url)), 0);
  EXPECT_EQ(PathOf(url), Env("XDG_DATA_HOME") + "/Velm/Velm Ambrel AI 2024/Presets/Mono/Deep.VelmAmbrel");
}

TEST(VelmProduct, BundleURLCopyLeavesTheCachedLaunchURL) {
  __VelmProduct* product = VelmProductGetProduct(kVelmProductJastrone, nullptr);
  // A non-null sentinel shows the call overwrites the out-parameter.
  CFURLRef copied = reinterpret_cast<CFURLRef>(1);
  ASSERT_EQ(VelmProductGetBundleURLCopy(product, &copied), 0);
  const auto copy = CFRef<CFURLRef>::Adopt(copied);
  ASSERT_NE(copy.get(), nullptr);
  const std::string path = PathOf(copy);
  EXPECT_EQ(path, Env("HOME") + "/Applications/Velm Jastrone 2024/Velm Jastrone 2024.app");
  CFURLRef launch = nullptr;
  // The launch URL is not a copy, so it is not released here; it must hold the same path as the
  // copy.
  ASSERT_EQ(VelmProductGetLaunchURL(product, &launch), 0);
  EXPECT_EQ(PathOf(launch), path);
}

TEST(VelmProduct, LaunchStartsTheBundleWithItsArguments) {
  const std::string bundle = Env("HOME") + "/Applications/Velm Quorvane 2024/Velm Quorvane 2024.app";
  const std::string output = VelmTest::TestRoot() + "/launched.txt";
  ASSERT_TRUE(VelmTest::WriteFile(bundle + "/Contents/Info.plist",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>CFBundleExecutable</key><string>run</string>"
                                  "<key>CFBundleIdentifier</key><string>com.zaduzorozorez.quorvane</string>"
                                  "</dict></plist>\n"));
  const std::string script = bundle + "/Contents/MacOS/run";
  // The script writes to a .part file and then moves it, so the polling below never reads
  // half-written output.
  ASSERT_TRUE(VelmTest::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + output + ".part\"\nmv \"" +
                                              output + ".part\" \"" + output + "\"\n"));
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);

  __VelmProduct* product = VelmProductGetProduct(kVelmProductQuorvane, nullptr);
  const void* items[] = {CFSTR("isSilent=true"), CFSTR("--second")};
  auto arguments = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks));
  UInt32 pid = 0;
  // The reported pid must be positive, and the arguments reach the script in order, one per line.
  ASSERT_EQ(VelmProductLaunch(product, arguments, 0x80000, &pid), 0);
  EXPECT_GT(pid, 0u);
  std::string text;
  // Polls up to 200 times at 25 ms, about 5 s.
  for (int i = 0; i < 200 && (text = VelmTest::ReadFile(output)).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(text, "isSilent=true\n--second\n");
  ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
}

TEST(VelmProduct, IPCPortReadsWhatAnotherProcessWrote) {
  __VelmProduct* manager = VelmProductGetProduct(kVelmProductAppManager, nullptr);
  // The child records port 61234 for the application manager. The record outlives the writer,
  // which is ended before the read.
  Child writer([] { return VelmUtilsWriteServerData(kVelmProductAppManager, 61234) == 0; }, false);
  ASSERT_TRUE(writer.Succeeded());
  const pid_t writerPid = writer.Pid();
  writer.End();

  UInt32 pid = 0;
  UInt16 port = 0;
  ASSERT_EQ(VelmProductGetIPCPort(manager, &pid, &port), 0);
  EXPECT_EQ(port, 61234);
  // The pid read back is the writer's as recorded, not the reader's.
  EXPECT_EQ(pid, static_cast<UInt32>(writerPid)) << "the writer's id, as recorded";
  pid = port = 0;
  ASSERT_EQ(VelmProductGetIPCPort2(manager, kVelmProductIPCPortSrcAuto, &pid, &port), 0) << "not sandboxed: the file";
  EXPECT_EQ(port, 61234);
}

TEST(VelmProduct, DNSSDLookupFindsTheServiceOfAnotherProcessAndTimesOutWithoutOne) {
  __VelmProduct* product = VelmProductGetProduct(kVelmProductFennrick, nullptr);
  UInt32 pid = 7;
  UInt16 port = 7;
  // With no service registered the lookup gives -1 and zeroes both outputs, overwriting the 7s.
  EXPECT_EQ(VelmProductGetIPCPort2(product, kVelmProductIPCPortSrcDNSSD, &pid, &port), -1) << "nobody registered";
  EXPECT_EQ(port, 0);
  EXPECT_EQ(pid, 0u);

  Child server(
      [] {
        __VelmNetService* service = VelmNetServiceCreate();
        VelmNetServiceInitialize(service, CFSTR("local"), CFSTR("Velm Fennrick AI 2024"), CFSTR("_kesto._tcp."),
                                 62000, true);
        return VelmNetServicePublish(service) == 0;  // kept published until the child ends
      },
      true);
  ASSERT_TRUE(server.Succeeded());

  ASSERT_EQ(VelmProductGetIPCPort2(product, kVelmProductIPCPortSrcDNSSD, &pid, &port), 0);
  EXPECT_EQ(port, 62000);
  // DNS-SD gives a port but no pid, so pid is 0.
  EXPECT_EQ(pid, 0u);
  EXPECT_EQ(VelmProductGetIPCPort(product, &pid, &port), ENOENT) << "the plain lookup never uses DNS-SD";
  EXPECT_EQ(port, 0);

  server.End();
  // Once the child has ended, its service is gone and the lookup fails again.
  EXPECT_EQ(VelmProductGetIPCPort2(product, kVelmProductIPCPortSrcDNSSD, &pid, &port), -1);
  EXPECT_EQ(port, 0);
}

TEST(VelmProduct, HelperServerDataFunctions) {
  __VelmProduct* product = VelmProductGetProduct(kVelmProductRuddemar, nullptr);
  // The read-back pid is this process's, because this process wrote the data.
  ASSERT_EQ(VelmProductWriteHelperServerData2(product, 3333, CFSTR("7.1")), 0);
  UInt16 port = 0;
  UInt32 pid = 0;
  ASSERT_EQ(VelmProductReadHelperServerData(product, &port, &pid), 0);
  EXPECT_EQ(port, 3333);
  EXPECT_EQ(pid, static_cast<UInt32>(::getpid()));
  CFRef<CFStringRef> version;
  ASSERT_EQ(VelmProductReadHelperServerDataCopy2(product, &port, &pid, Out(version)), 0);
  EXPECT_EQ(Text(version), "7.1");
  // Writing without a version leaves the version null on the next read.
  ASSERT_EQ(VelmProductWriteHelperServerData(product, 3334), 0);
  ASSERT_EQ(VelmProductReadHelperServerDataCopy2(product, &port, &pid, Out(version)), 0);
  EXPECT_EQ(port, 3334);
  EXPECT_EQ(version.get(), nullptr);
  EXPECT_EQ(VelmProductDeleteHelperServerData(product), 0);
  // After deletion a read gives ENOENT, and DNS-SD is not a supported source for the helper port.
  EXPECT_EQ(VelmProductReadHelperServerData(product, &port, &pid), ENOENT);
  EXPECT_EQ(VelmProductGetHelperIPCPort(product, kVelmProductIPCPortSrcDNSSD, &port), kVelmErrNotSupported);
}

TEST(VelmProduct, NullProductIsRefused) {
  // The sentinel must be cleared to null by the refused calls.
  CFURLRef url = reinterpret_cast<CFURLRef>(1);
  UInt16 port = 0;
  UInt32 pid = 0;
  EXPECT_EQ(VelmProductGetSupportURLCopy(nullptr, true, 1, nullptr, false, &url), kVelmErrBadParameter);
  EXPECT_EQ(VelmProductGetBundleURLCopy(nullptr, &url), kVelmErrBadParameter);
  EXPECT_EQ(url, nullptr);
  EXPECT_EQ(VelmProductGetIPCPort(nullptr, &pid, &port), kVelmErrBadParameter);
  EXPECT_EQ(VelmProductLaunch(nullptr, nullptr, 0, &pid), kVelmErrBadParameter);
  EXPECT_EQ(VelmProductDeleteHelperServerData(nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmProductGetName(nullptr), nullptr);
  EXPECT_EQ(VelmProductGetVersionBCD(nullptr), 0);
  EXPECT_EQ(VelmProductGetID(nullptr), VelmProductIDType::kVelmProductNone);
  // An unknown product name gives null.
  EXPECT_EQ(VelmProductGetProduct(CFSTR("Velm Nothing"), nullptr), nullptr);
}
