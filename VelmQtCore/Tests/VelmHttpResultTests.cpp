// VelmHttpResult: success, its text, and the log line of a failure.
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "VelmHttpResult.h"

namespace {

TEST(VelmHttpResult, SuccessIsStatus200WithoutError) {
  struct Case {
    int httpCode;
    int error;
    bool success;
  };
  const Case cases[] = {{200, 0, true}, {201, 0, false}, {0, 0, false}, {200, 1105, false}, {404, 0, false}};
  for (const Case& c : cases) {
    VelmHttpResult result;
    result.httpCode = c.httpCode;
    result.error = c.error;
    EXPECT_EQ(result.success(), c.success) << c.httpCode << " " << c.error;
  }
}

TEST(VelmHttpResult, ToStringShowsAllThree) {
  VelmHttpResult result;
  result.httpCode = 401;
  result.error = 1089;
  result.message = "denied";
  EXPECT_EQ(result.toString(), "Code: 401 Error: 1089 Msg: denied");
  EXPECT_EQ(VelmHttpResult().toString(), "Code: 0 Error: 0 Msg: ");
}

TEST(VelmHttpResult, LogsOnlyFailuresAndNeverAsAFormat) {
  VelmHttpTest::LogCapture capture;
  VelmHttpResult ok;
  ok.httpCode = 200;
  ok.log(1, "Fetch");
  EXPECT_TRUE(capture.Lines().empty());

  VelmHttpResult created;
  created.httpCode = 201;
  created.message = "100% done %@ %s %d";  // server text: must not act as a format
  created.log(2, "Fetch");
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string expected = "Fetch - Code: 201 Error: 0 Msg: 100% done %@ %s %d\n";
  ASSERT_GE(lines[0].size(), expected.size());
  EXPECT_EQ(lines[0].substr(lines[0].size() - expected.size()), expected);
  EXPECT_NE(lines[0].find("Syncing - "), std::string::npos);

  VelmHttpResult dropped;
  dropped.httpCode = 500;
  dropped.log(5, "Fetch");  // above the threshold: nothing
  EXPECT_EQ(capture.Lines().size(), 1u);
}

}  // namespace
