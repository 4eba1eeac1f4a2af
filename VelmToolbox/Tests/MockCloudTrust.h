#pragma once
// The CA that curl trusts in the toolbox suites. CURL_CA_BUNDLE names one file from before
// the first test, while no thread of the process runs yet: setting the environment while
// another thread reads it (curl, a crash-report sender left by an earlier suite) is a race.
// A mock that starts has its CA copied over that file (a whole copy, then a rename).
#include <string>

#include "MockCloudServer.h"

namespace VelmToolboxTest {

// The file CURL_CA_BUNDLE names.
std::string TrustedCaFile();
// Makes the mock's CA the trusted one: true when copied.
bool TrustMock(const VelmTest::MockCloudServer& mock);

}  // namespace VelmToolboxTest
