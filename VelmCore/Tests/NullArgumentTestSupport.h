#pragma once
// A table runner for the argument checks of flat interfaces: each case calls one function
// with a null argument, alone under a log capture; its answer is checked, and that it wrote
// exactly one line holding the expected text (or none when that is null).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"

struct NullCase {
  const char* name;
  std::function<int64_t()> call;
  int64_t answer;
  const char* logged = "Event (1005)";
};

// source, when given, must appear in the line too (the file that found the null).
inline void ExpectNullCases(const std::vector<NullCase>& cases, const char* source = nullptr) {
  for (const NullCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_EQ(c.call(), c.answer);
    const std::vector<std::string> lines = log.Lines();
    if (!c.logged) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    if (source) {
      EXPECT_NE(lines[0].find(source), std::string::npos) << lines[0];
    }
  }
}
