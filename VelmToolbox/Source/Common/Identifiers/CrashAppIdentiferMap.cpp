/*
 * Builds the per-product, per-platform secret table once per process. For the flagship and the
 * mobile product it chooses between two row sets; the other products get the same rows in both
 * cases. instance() takes the branch name from VelmProcessGetBranchName and the build kind from
 * VelmQtSysInfo. The constructor also accepts them directly, so either set can be built without
 * changing the process. The table is only filled in the constructor.
 */
#include "CrashAppIdentiferMap.h"

#include <iterator>

#include "VelmCore/VelmProcess.h"
#include "VelmCore/VelmProductConstants.h"
#include "VelmQtStringUtils.h"
#include "VelmQtSysInfo.h"

const char CrashAppIdentiferMap::kAlternativeBranch[] = "beta";

namespace {

struct Row {
  const CFStringRef* product;
  VelmProductType type;
  VelmProductEditionType edition;
  CrashAppIdentiferKeyPlatform platform;
  CFStringRef secret;
};

}  // namespace

// Builds the table on the first call. The branch and build kind seen then fix the set for the rest
// of the process.
CrashAppIdentiferMap& CrashAppIdentiferMap::instance() {
  // Reachable from static storage for the life of the process.
  static CrashAppIdentiferMap* const map =
      new CrashAppIdentiferMap(VelmProcessGetBranchName(), VelmQtSysInfo::isDebugBuild());
  return *map;
}

// Examples: "beta" selects the alternative set in any build; an empty name selects it only in a
// debug build; any other name, such as "main", keeps the normal set even in a debug build.
bool CrashAppIdentiferMap::usesAlternativeSet(CFStringRef branchName, bool debugBuild) {
  const QString branch = VelmQtStringUtils::createQStringFromCFStringRef(branchName);
  // QString compared with QLatin1String is case-sensitive, so "Beta" does not match.
  if (branch == QLatin1String(kAlternativeBranch)) return true;
  return branch.isEmpty() && debugBuild;
}

CrashAppIdentiferMap::CrashAppIdentiferMap(CFStringRef branchName, bool debugBuild) {
  // Builds a platform-qualified key for each row. insert replaces any existing entry, so a
  // repeated key keeps the later row.
  auto add = [this](const Row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Row& row = rows[i];
      insert(CrashAppIdentiferKey(*row.product, row.type, row.edition, row.platform), row.secret);
    }
  };

  // Flagship product.
  if (usesAlternativeSet(branchName, debugBuild)) {
    // The alternative flagship set has three rows and no entry for edition 2 on platform 1, so
    // that lookup finds nothing when this set is chosen.
    const Row rows[] = {
        {&kVelmProductTesselLumatrix, 0, 3, 2, CFSTR("a1a19657-6e29-4cb4-9f32-33d96c885352")},
        {&kVelmProductTesselLumatrix, 0, 3, 1, CFSTR("4079a93f-e85b-4c0b-a8f9-0415239b26a6")},
        {&kVelmProductTesselLumatrix, 0, 2, 2, CFSTR("a1a19657-6e29-4cb4-9f32-33d96c885352")},
    };
    add(rows, std::size(rows));
  } else {
    // The normal flagship set covers editions 3 and 2 on platforms 2 and 1.
    const Row rows[] = {
        {&kVelmProductTesselLumatrix, 0, 3, 2, CFSTR("67fd6549-941a-4f2f-9d87-f8dae7a3ac4d")},
        {&kVelmProductTesselLumatrix, 0, 3, 1, CFSTR("2fc2e84f-9076-4a6e-9d69-66546440bd67")},
        {&kVelmProductTesselLumatrix, 0, 2, 2, CFSTR("4da6f1b6-15da-4f7b-9588-ced3cb8b594d")},
        {&kVelmProductTesselLumatrix, 0, 2, 1, CFSTR("03527761-ab98-4331-b621-127c61cc06b4")},
    };
    add(rows, std::size(rows));
  }

  // Products whose secrets are the same in both sets.
  const Row shared[] = {
      {&kVelmProductAmbrel, 0, 3, 2, CFSTR("e8848e1c-a09b-4c88-a6e5-0d2b1cf41a10")},
      {&kVelmProductAmbrel, 0, 3, 1, CFSTR("a6926fea-cb16-4835-8ee8-53db15e3566f")},
      {&kVelmProductAmbrel, 1, 1, 1, CFSTR("4013a32d-e686-4a4b-b3ee-51ef4a6ec5d5")},
      {&kVelmProductTesselSovenn, 0, 3, 2, CFSTR("d967949d-c2cb-484c-827c-7ee411c5c0e8")},
      {&kVelmProductTesselSovenn, 0, 3, 1, CFSTR("685a633e-8ec6-47e0-826a-9c457534155f")},
      {&kVelmProductTesselSovenn, 1, 1, 1, CFSTR("270ab03a-9012-4d39-98fc-f19feef9b5b2")},
      {&kVelmProductJastrone, 0, 3, 2, CFSTR("81d88344-4595-4a44-aec2-e1ebc56ccb27")},
      {&kVelmProductJastrone, 0, 3, 1, CFSTR("ad03cc00-b269-46ac-95ea-4748fc1c7d3c")},
      {&kVelmProductJastrone, 1, 1, 1, CFSTR("4181cf6c-2781-446a-9b8e-d3fa081af4d6")},
      {&kVelmProductTesselMirodane, 0, 3, 2, CFSTR("6f3d45a2-43dc-46ce-8cdc-b7da0d6a47d4")},
      {&kVelmProductTesselMirodane, 0, 3, 1, CFSTR("dec6aa5b-e59e-416f-9916-e681ee69594a")},
      {&kVelmProductTesselMirodane, 1, 1, 1, CFSTR("70f6565f-f34e-4e62-ad0e-308e0d37154a")},
      {&kVelmProductFennrick, 0, 3, 2, CFSTR("3b0b9d68-4bf6-4b19-9330-29231f2138f5")},
      {&kVelmProductFennrick, 0, 3, 1, CFSTR("4b147a1e-e277-4cc2-a2c8-ca497f0de22e")},
      {&kVelmProductFennrick, 1, 1, 1, CFSTR("39d0dbe0-efe9-4eac-b269-fc0993db664d")},
      {&kVelmProductCirravel, 0, 3, 2, CFSTR("23fd8e9c-ef93-48a5-920c-16bf2a270bc5")},
      {&kVelmProductCirravel, 0, 3, 1, CFSTR("0db60566-c3a2-49c1-b6e5-5b9a5a4c5ae1")},
      {&kVelmProductCirravel, 1, 1, 1, CFSTR("4bb99197-1b72-48ae-9f57-f218cfbc7a48")},
      {&kVelmProductRuddemar, 0, 3, 2, CFSTR("89bf4e7a-dd0f-4f36-acd1-5d1734d1a758")},
      {&kVelmProductRuddemar, 0, 3, 1, CFSTR("343cd166-a44b-4014-b8c7-74a888b1a88a")},
      {&kVelmProductRuddemar, 1, 1, 1, CFSTR("6f25d200-8bb5-48ab-810b-807201d63b93")},
      {&kVelmProductAppManager, 0, 1, 2, CFSTR("90ec6f52-daa8-48d7-9d46-b3abb8815c6f")},
      {&kVelmProductAppManager, 0, 1, 1, CFSTR("0ad58fa5-affc-4719-b163-68a49ae46e30")},
  };
  // Each of these products has a platform-1 row, which is the platform this build looks up with
  // kCrashAppIdentiferKeyPlatformThis.
  add(shared, std::size(shared));

  // Mobile product.
  if (usesAlternativeSet(branchName, debugBuild)) {
    // usesAlternativeSet is evaluated again with the same arguments, so it picks the same set as
    // for the flagship. The mobile rows use only platforms 3 and 4, so a lookup with platform 1
    // finds no mobile entry in either set.
    const Row rows[] = {
        {&kVelmProductPravoni, 1, 3, 4, CFSTR("a9e48bd2-8156-4bfe-b265-3e8fc1369049")},
        {&kVelmProductPravoni, 1, 3, 3, CFSTR("1e990c44-d580-490c-84af-123addb29312")},
    };
    add(rows, std::size(rows));
  } else {
    const Row rows[] = {
        {&kVelmProductPravoni, 1, 3, 4, CFSTR("4e89e398-a28c-4647-bb45-6966b62098c5")},
        {&kVelmProductPravoni, 1, 3, 3, CFSTR("14301f61-8417-49fe-af03-1832e684d4c7")},
    };
    add(rows, std::size(rows));
  }
}

CrashAppIdentiferMap::~CrashAppIdentiferMap() = default;

void CrashAppIdentiferMap::testMap() const {}
