#include "VelmCore/VelmNetService.h"

#include <DNSSD/DNSServiceDiscovery.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Base/BaseNetService.h"
#include "LogCapture.h"
#include "ReportingChild.h"

namespace {

const CFStringRef kType = CFSTR("_kesto._tcp.");
const CFStringRef kDomain = CFSTR("local");

// A service object owned by the test.
struct Service {
  explicit Service(CFStringRef name, UInt16 port = 0) : handle(VelmNetServiceCreate()) {
    EXPECT_EQ(VelmNetServiceInitialize(handle, kDomain, name, kType, port, true), 0);
  }
  ~Service() { VelmNetServiceRelease(handle); }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  __VelmNetService* handle;
};

// Browses for name and resolves it; the port found, or 0.
UInt16 LookUpPort(CFStringRef name, VelmErrorStatus* status) {
  Service lookup(name);
  *status = VelmNetServiceBrowse(lookup.handle);
  if (*status != 0) return 0;
  __VelmNetServiceRec* record = VelmNetServiceFindServiceWithName(lookup.handle, name);
  if (record == nullptr) return 0;
  VelmNetServiceSetCurrentServiceRec(lookup.handle, record);
  *status = VelmNetServiceResolve(lookup.handle);
  return *status == 0 ? VelmNetServiceRecGetPort(record) : 0;
}

bool AnyLineContains(const LogCapture& log, const std::string& text) {
  for (const std::string& line : log.Lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST(VelmNetService, BrowsingWithoutServicesHearsNothingWithin100ms) {
  Service lookup(CFSTR("Nobody"));
  VelmNetServiceInitialize(lookup.handle, kDomain, CFSTR("Nobody"), CFSTR("_nobody._tcp."), 0, true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(VelmNetServiceBrowse(lookup.handle), -1);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(90));
  EXPECT_LT(elapsed, std::chrono::milliseconds(BaseNetService::kReplyTimeoutMs));  // not the reply limit
  EXPECT_EQ(lookup.handle->GetRecordCount(), 0);
  EXPECT_EQ(VelmNetServiceFindServiceWithName(lookup.handle, CFSTR("Nobody")), nullptr);
}

TEST(VelmNetService, PublishedServiceResolvesToItsPort) {
  LogCapture log;
  Service published(CFSTR("Velm Quorvane 2024"), 50123);
  ASSERT_EQ(VelmNetServicePublish(published.handle), 0);
  __VelmNetServiceRec* mine = VelmNetServiceGetCurrentServiceRec(published.handle);
  ASSERT_NE(mine, nullptr);
  EXPECT_STREQ(mine->GetName(), "Velm Quorvane 2024");

  Service lookup(CFSTR("Velm Quorvane 2024"));
  ASSERT_EQ(VelmNetServiceBrowse(lookup.handle), 0);
  __VelmNetServiceRec* record = VelmNetServiceFindServiceWithName(lookup.handle, CFSTR("Velm Quorvane 2024"));
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->GetType(), "_kesto._tcp.");
  EXPECT_STREQ(record->GetDomain(), "local.");
  VelmNetServiceSetCurrentServiceRec(lookup.handle, record);
  EXPECT_EQ(VelmNetServiceGetCurrentServiceRec(lookup.handle), record);
  ASSERT_EQ(VelmNetServiceResolve(lookup.handle), 0);
  EXPECT_EQ(VelmNetServiceRecGetPort(record), 50123);
  EXPECT_STREQ(record->GetIPv4Address(), "127.0.0.1");
  EXPECT_STREQ(record->GetFullName(), "Velm Quorvane 2024._kesto._tcp.local.");
  EXPECT_EQ(lookup.handle->GetLastError(), 0);
  EXPECT_TRUE(AnyLineContains(log, "Service Publish succeeded: "));
  EXPECT_TRUE(AnyLineContains(log, "Connection Test URL: http://127.0.0.1:0 "));
}

TEST(VelmNetService, BrowsingTwiceCollectsTwiceAndFindingIsExact) {
  Service published(CFSTR("Velm Sovenn 2024"), 4242);
  ASSERT_EQ(VelmNetServicePublish(published.handle), 0);

  Service lookup(CFSTR("Velm Sovenn 2024"));
  ASSERT_EQ(VelmNetServiceBrowse(lookup.handle), 0);
  const CFIndex once = lookup.handle->GetRecordCount();
  ASSERT_GE(once, 1);
  ASSERT_EQ(VelmNetServiceBrowse(lookup.handle), 0);
  EXPECT_EQ(lookup.handle->GetRecordCount(), 2 * once);

  __VelmNetServiceRec* found = VelmNetServiceFindServiceWithName(lookup.handle, CFSTR("Velm Sovenn 2024"));
  ASSERT_NE(found, nullptr);
  for (CFIndex i = 0; i < lookup.handle->GetRecordCount(); ++i) {
    if (std::string(lookup.handle->GetRecord(i)->GetName()) == "Velm Sovenn 2024") {
      EXPECT_EQ(lookup.handle->GetRecord(i), found) << "the first match is returned";
      break;
    }
  }
  EXPECT_EQ(VelmNetServiceFindServiceWithName(lookup.handle, CFSTR("velm sovenn 2024")), nullptr);
  EXPECT_EQ(VelmNetServiceFindServiceWithName(lookup.handle, CFSTR("Velm Sovenn")), nullptr);
}

TEST(VelmNetService, SecondPublisherOfANameGetsAnotherName) {
  Service first(CFSTR("Twin"), 1);
  Service second(CFSTR("Twin"), 2);
  ASSERT_EQ(VelmNetServicePublish(first.handle), 0);
  ASSERT_EQ(VelmNetServicePublish(second.handle), 0);
  EXPECT_STREQ(VelmNetServiceGetCurrentServiceRec(second.handle)->GetName(), "Twin (2)");
  VelmErrorStatus status = 0;
  EXPECT_EQ(LookUpPort(CFSTR("Twin (2)"), &status), 2);
  EXPECT_EQ(status, 0);
}

TEST(VelmNetService, ServiceOfAChildProcessIsFoundUntilTheChildEnds) {
  VelmTest::ReportingChild child(
      [] {
        __VelmNetService* service = VelmNetServiceCreate();
        VelmNetServiceInitialize(service, kDomain, CFSTR("Velm Application Manager"), kType, 61000, true);
        return VelmNetServicePublish(service) == 0;  // kept published until the child ends
      },
      true);
  ASSERT_TRUE(child.Succeeded());

  VelmErrorStatus status = 1;
  EXPECT_EQ(LookUpPort(CFSTR("Velm Application Manager"), &status), 61000);
  EXPECT_EQ(status, 0);

  ASSERT_TRUE(child.End());
  EXPECT_EQ(LookUpPort(CFSTR("Velm Application Manager"), &status), 0);
  EXPECT_EQ(status, -1);
}

TEST(VelmNetService, AddressFallsBackToThisMachineWhenTheQueryHasNoAnswer) {
  DNSServiceRef elsewhere = nullptr;
  ASSERT_EQ(DNSServiceRegister(&elsewhere, 0, kDNSServiceInterfaceIndexLocalOnly, "Remote Host", "_kesto._tcp",
                               "local", "elsewhere.example.", htons(7000), 0, nullptr, nullptr, nullptr),
            0);
  Service lookup(CFSTR("Remote Host"));
  ASSERT_EQ(VelmNetServiceBrowse(lookup.handle), 0);
  __VelmNetServiceRec* record = VelmNetServiceFindServiceWithName(lookup.handle, CFSTR("Remote Host"));
  ASSERT_NE(record, nullptr);
  VelmNetServiceSetCurrentServiceRec(lookup.handle, record);
  EXPECT_EQ(VelmNetServiceResolve(lookup.handle), 0);
  EXPECT_EQ(VelmNetServiceRecGetPort(record), 7000);
  EXPECT_EQ(lookup.handle->GetLastError(), kDNSServiceErr_NoSuchRecord);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_STREQ(record->GetHostTarget(), host);
  EXPECT_STRNE(record->GetIPv4Address(), "");
  DNSServiceRefDeallocate(elsewhere);
}

TEST(VelmNetService, ResolvingAVanishedServiceTimesOut) {
  Service lookup(CFSTR("Gone"));
  {
    Service published(CFSTR("Gone"), 9);
    ASSERT_EQ(VelmNetServicePublish(published.handle), 0);
    ASSERT_EQ(VelmNetServiceBrowse(lookup.handle), 0);
  }
  __VelmNetServiceRec* record = VelmNetServiceFindServiceWithName(lookup.handle, CFSTR("Gone"));
  ASSERT_NE(record, nullptr);
  VelmNetServiceSetCurrentServiceRec(lookup.handle, record);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(VelmNetServiceResolve(lookup.handle), kDNSServiceErr_Timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(BaseNetService::kReplyTimeoutMs + 15000));
  EXPECT_EQ(VelmNetServiceRecGetPort(record), 0);
}

TEST(VelmNetService, NullArgumentsAreRefused) {
  EXPECT_EQ(VelmNetServiceInitialize(nullptr, kDomain, nullptr, kType, 0, true), kVelmErrBadParameter);
  EXPECT_EQ(VelmNetServiceBrowse(nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmNetServicePublish(nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmNetServiceResolve(nullptr), kVelmErrBadParameter);
  EXPECT_EQ(VelmNetServiceRecGetPort(nullptr), 0);
  Service lookup(CFSTR("x"));
  EXPECT_EQ(VelmNetServiceResolve(lookup.handle), kVelmErrBadParameter) << "a current record is required";
  EXPECT_EQ(VelmNetServiceFindServiceWithName(lookup.handle, nullptr), nullptr);
}

TEST(VelmNetService, RecordsOutliveTheServiceWhenRetained) {
  __VelmNetServiceRec* kept = nullptr;
  {
    Service published(CFSTR("Kept"), 77);
    ASSERT_EQ(VelmNetServicePublish(published.handle), 0);
    kept = VelmNetServiceGetCurrentServiceRec(published.handle);
    EXPECT_EQ(VelmNetServiceRecRetain(kept), 3);  // the list, the current record and us
  }
  EXPECT_STREQ(kept->GetName(), "Kept");
  EXPECT_EQ(VelmNetServiceRecRelease(kept), 0);
}
