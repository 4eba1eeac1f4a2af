/*
 * Points CURL_CA_BUNDLE at one CA file under the test root through a gtest global environment set
 * up before any test runs; TrustMock then replaces that file's contents with a started mock's CA
 * by writing a temporary copy and renaming it over the target.
 */
#include "MockCloudTrust.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "TestRoot.h"

namespace VelmToolboxTest {
namespace {

// Sets CURL_CA_BUNDLE as the tests begin, before anything starts a thread.
class TrustEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ::setenv("CURL_CA_BUNDLE", TrustedCaFile().c_str(), 1); }
};

[[maybe_unused]] ::testing::Environment* const kTrustEnvironment =
    ::testing::AddGlobalTestEnvironment(new TrustEnvironment);

}  // namespace

std::string TrustedCaFile() { return VelmTest::TestRoot() + "/trusted-ca.pem"; }

bool TrustMock(const VelmTest::MockCloudServer& mock) {
  const std::string ca = VelmTest::ReadFile(mock.CaFile());
  const std::string target = TrustedCaFile();
  const std::string temporary = target + ".new";
  // An empty read counts as failure, so an unreadable CA never replaces the trusted file.
  return !ca.empty() && VelmTest::WriteFile(temporary, ca) && std::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace VelmToolboxTest
