// Bookmarks and the bookmark registry. This process runs outside a sandbox; the sandboxed
// behaviour is checked by running this test program again with the sandbox marker set.
#include "VelmBookmark.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestRoot.h"
#include "VelmBookmarkManager.h"
#include "VelmCore/VelmProcess.h"
#include "VelmQtPathUtils.h"
#include "VelmCore/VelmUtilsValues.h"

// Exercises the bookmark type and the shared registry in two modes selected by an environment
// marker. Every test first calls InSandboxChild and skips itself unless it belongs to the current
// mode. The parent's InASandbox test relaunches this program through RunSandboxed, which filters
// it down to the VelmBookmarkSandboxedChild suite. The child's Registry test adds, checks out and
// checks in paths on the singleton from sharedInstance, so its steps depend on order. It deletes
// the singleton at the end.
extern char** environ;

namespace {

// Only the presence of this variable matters; any value, even empty, selects child mode.
constexpr char kChildMarker[] = "VELM_BOOKMARK_SANDBOX_CHILD";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Runs one test of this program in a child whose process counts as sandboxed; true when
// it passed.
bool RunSandboxed(const std::string& test) {
  // The marker and container id go ahead of the inherited entries. The vector is complete before
  // pointers into its strings are taken, so no reallocation can invalidate envp.
  std::vector<std::string> env = {std::string(kChildMarker) + "=1", "APP_SANDBOX_CONTAINER_ID=velm.tests"};
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  // The environment array must end with a null pointer.
  envp.push_back(nullptr);
  // With the prefix added here, a name such as "Registry" becomes the filter
  // "VelmBookmarkSandboxedChild.Registry".
  return VelmTest::RunOwnTests("VelmBookmarkSandboxedChild." + test, envp.data());
}

bool InSandboxChild() { return std::getenv(kChildMarker) != nullptr; }

TEST(VelmBookmark, OutsideASandboxEverythingIsGranted) {
  // Skipping in the child keeps the child run limited to the sandboxed suite.
  if (InSandboxChild()) GTEST_SKIP();
  ASSERT_FALSE(VelmProcessGetSandboxed());
  VelmBookmarkManager* registry = VelmBookmarkManager::sharedInstance();
  EXPECT_TRUE(registry->hasSandboxAccess(VelmQtPath(QStringLiteral("/any/where.jpg"), false), nullptr));
  VelmQtPath path(Q(VelmTest::TestRoot()), true);
  // The token starts as a non-null sentinel that is never dereferenced, so the next checks prove
  // that both calls reset it to nullptr.
  CFDataRef token = reinterpret_cast<CFDataRef>(1);
  EXPECT_EQ(registry->createSecurityToken(path, token), 0);
  EXPECT_EQ(token, nullptr);
  EXPECT_EQ(path.makeSecurityToken(token), 0);
  EXPECT_EQ(token, nullptr);
  EXPECT_TRUE(registry->checkOutPath(path));
  registry->addBookmark(path, false);
  // Even after addBookmark, no bookmark data is recorded for the URL outside a sandbox.
  EXPECT_EQ(registry->getBookmarkData(CFRef<CFURLRef>::Adopt(path.createCFUrl()).get(), true), nullptr);

  VelmBookmark* bookmark = nullptr;
  ASSERT_EQ(VelmBookmark::create(path.path(), true, bookmark), 0);
  // Adopt takes over the reference create returned, so the bookmark is released at scope end.
  CoreRef<VelmBookmark> owned = CoreRef<VelmBookmark>::Adopt(bookmark);
  EXPECT_EQ(bookmark->checkout(), 0);
  // Checkout succeeds but counts nothing when not sandboxed.
  EXPECT_EQ(bookmark->checkoutCount(), 0);
  EXPECT_FALSE(bookmark->isFile());
  EXPECT_EQ(bookmark->data(), nullptr);
  EXPECT_TRUE(VelmBookmark::hasSandboxAccess(QStringLiteral("/x"), false));
}

TEST(VelmBookmark, SaveAndLoadRoundTrip) {
  if (InSandboxChild()) GTEST_SKIP();
  CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("bm"), 2));
  VelmBookmark original(CFSTR("/x/a.jpg"));
  original.setData(data);
  original.setIsFile(true);
  original.setRefcon(7);
  QByteArray bytes;
  ASSERT_EQ(original.save(bytes), 0);
  // save writes XML text, which load parses back below.
  EXPECT_TRUE(bytes.startsWith("<?xml"));

  VelmBookmark loaded;
  ASSERT_EQ(loaded.load(bytes), 0);
  EXPECT_EQ(loaded.path(), QStringLiteral("/x/a.jpg"));
  ASSERT_NE(loaded.data(), nullptr);
  EXPECT_TRUE(CFEqual(loaded.data(), data));
  EXPECT_TRUE(loaded.isFile());
  EXPECT_EQ(loaded.refcon(), 7);
  EXPECT_FALSE(loaded.fileIsRemoved());
  EXPECT_EQ(loaded.makePath().path(), QStringLiteral("/x/a.jpg"));
  EXPECT_FALSE(loaded.makePath().isFolder());

  VelmBookmark copy(loaded);
  EXPECT_EQ(copy.path(), loaded.path());
  EXPECT_EQ(copy.refcon(), 7);
  EXPECT_TRUE(copy.isFile());
  EXPECT_EQ(VelmBookmark::compare(&copy, &loaded, nullptr), kCFCompareEqualTo);

  VelmBookmark garbage;
  // Input that is not XML and empty input both fail with -1.
  EXPECT_EQ(garbage.load(QByteArray("garbage")), -1);
  EXPECT_EQ(garbage.load(QByteArray()), -1);

  CFRef<CFMutableDictionaryRef> noFile = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(noFile, kBookmarkPath, CFSTR("/y"));
  VelmBookmark partial;
  // A dictionary holding only the path yields 1009, yet the path is still taken over.
  EXPECT_EQ(partial.load(noFile.get()), 1009);
  EXPECT_EQ(partial.path(), QStringLiteral("/y"));
  // A stored 3 reads back as isFile true, so any nonzero value marks a file.
  VelmUtilsCFDictionarySetValueInt(noFile, kBookmarkFile, 3);
  VelmUtilsCFDictionarySetValueInt(noFile, kBookmarkFileIsRemoved, 1);
  EXPECT_EQ(partial.load(noFile.get()), 0);
  EXPECT_TRUE(partial.isFile());
  EXPECT_TRUE(partial.fileIsRemoved());
  // refcon is absent from the dictionary and comes back as 0.
  EXPECT_EQ(partial.refcon(), 0);
  CFDictionaryRemoveValue(noFile, kBookmarkPath);
  // Without a path the result is 1009 again.
  EXPECT_EQ(partial.load(noFile.get()), 1009);
}

TEST(VelmBookmark, ResolvingKeepsTheUrl) {
  if (InSandboxChild()) GTEST_SKIP();
  VelmBookmark empty;
  // A bookmark with no path resolves to no URL.
  EXPECT_EQ(empty.resolveUrlPath(), nullptr);
  VelmBookmark folder(CFSTR("/x/dir"));
  CFURLRef url = folder.resolveUrlPath();
  ASSERT_NE(url, nullptr);
  EXPECT_TRUE(CFURLHasDirectoryPath(url));
  // A second call returns the same pointer, so the resolved URL is kept rather than rebuilt.
  EXPECT_EQ(folder.resolveUrlPath(), url);
}

TEST(VelmBookmark, InASandbox) {
  if (InSandboxChild()) GTEST_SKIP();
  EXPECT_TRUE(RunSandboxed("Registry"));
}

// Runs only in the sandboxed child.
TEST(VelmBookmarkSandboxedChild, Registry) {
  if (!InSandboxChild()) GTEST_SKIP();
  ASSERT_TRUE(VelmProcessGetSandboxed());
  const std::string photos = VelmTest::TestRoot() + "/Disk/Photos";
  ASSERT_TRUE(VelmTest::WriteFile(photos + "/a.jpg", "jpg"));
  VelmBookmarkManager* registry = VelmBookmarkManager::sharedInstance();

  VelmQtPath folder(Q(photos), true);
  CFDataRef token = nullptr;
  // makeSecurityToken also stores the token on the path, which the next checks confirm.
  ASSERT_EQ(folder.makeSecurityToken(token), 0);
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token, folder.securityToken());
  registry->addBookmark(folder, false);

  const VelmQtPath inside(Q(photos + "/a.jpg"), false);
  // Adding a bookmark alone grants nothing; access needs a check-out.
  EXPECT_FALSE(registry->hasSandboxAccess(inside, nullptr));
  EXPECT_TRUE(registry->checkOutPath(folder));
  CFDataRef granted = nullptr;
  // granted receives the token recorded for the folder that covers the item.
  EXPECT_TRUE(registry->hasSandboxAccess(inside, &granted));
  EXPECT_TRUE(granted && CFEqual(granted, token));
  // "PhotosX" shares the folder's text prefix but lies outside the folder, so access is refused.
  EXPECT_FALSE(registry->hasSandboxAccess(VelmQtPath(Q(photos + "X/b.jpg"), false), nullptr));
  // Checking in withdraws the grant.
  registry->checkInPath(folder);
  EXPECT_FALSE(registry->hasSandboxAccess(inside, nullptr));

  // A known URL hands out its recorded data.
  CFDataRef again = nullptr;
  CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(folder.createCFUrl());
  ASSERT_EQ(registry->createSecurityToken(url.get(), again), 0);
  // createSecurityToken returns an owned reference, which is adopted here.
  CFRef<CFDataRef> ownedAgain = CFRef<CFDataRef>::Adopt(again);
  EXPECT_TRUE(ownedAgain && CFEqual(ownedAgain, token));
  // An item that does not exist gets no bookmark data: the system's error comes back.
  VelmQtPath missing(Q(photos + "/none.jpg"), false);
  // A missing item returns the system error and clears the token.
  EXPECT_EQ(missing.makeSecurityToken(token), ENOENT);
  EXPECT_EQ(token, nullptr);

  // Entitled folders grant without a check-out, and cannot be checked out.
  const VelmQtPath entitled(Q(VelmTest::TestRoot() + "/Entitled"), true);
  ASSERT_TRUE(VelmTest::MakeDirs(entitled.path().toStdString()));
  registry->addEntitledPath(entitled);
  EXPECT_TRUE(registry->hasSandboxAccess(VelmQtPath(entitled.path() + "/x.jpg", false), nullptr));
  EXPECT_FALSE(registry->checkOutPath(entitled));
  // The pictures folder is granted like an entitled path.
  EXPECT_TRUE(registry->hasSandboxAccess(VelmQtPath(VelmQtPathUtils::picturesPath().path() + "/p.jpg", false),
                                         nullptr));

  // A loaded bookmark enters its URL; its check-outs and check-ins are counted.
  VelmBookmark* made = nullptr;
  // Created inside the sandbox, the bookmark carries data, unlike the one made outside.
  ASSERT_EQ(VelmBookmark::create(inside.path(), false, made), 0);
  CoreRef<VelmBookmark> owned = CoreRef<VelmBookmark>::Adopt(made);
  ASSERT_NE(made->data(), nullptr);
  QByteArray bytes;
  ASSERT_EQ(made->save(bytes), 0);
  {
    VelmBookmark loaded;
    ASSERT_EQ(loaded.load(bytes), 0);
    // Loading a bookmark alone grants no access.
    EXPECT_FALSE(registry->hasSandboxAccess(inside, nullptr));
    EXPECT_EQ(loaded.checkout(), 0);
    EXPECT_EQ(loaded.checkoutCount(), 1);
    EXPECT_TRUE(registry->hasSandboxAccess(inside, nullptr));
    EXPECT_EQ(loaded.checkin(), 0);
    EXPECT_FALSE(registry->hasSandboxAccess(inside, nullptr));
    // Leaving this check-out open lets the next check show that destruction checks the bookmark
    // in.
    EXPECT_EQ(loaded.checkout(), 0);  // still out when the bookmark dies
  }
  EXPECT_FALSE(registry->hasSandboxAccess(inside, nullptr));  // the destructor checked in
  // A bookmark without a record is refused once, then does nothing.
  VelmBookmark stranger(CFSTR("/elsewhere/x.jpg"));
  stranger.setIsFile(true);
  EXPECT_EQ(stranger.checkout(), 0);
  // With no record for its path the check-out is refused. It still returns 0 and counts nothing.
  EXPECT_TRUE(stranger.accessRefused());
  EXPECT_EQ(stranger.checkoutCount(), 0);
  // deleteInstance clears sInstance, so a later sharedInstance would start a fresh registry.
  VelmBookmarkManager::deleteInstance();
  EXPECT_EQ(VelmBookmarkManager::sInstance, nullptr);
}

}  // namespace
