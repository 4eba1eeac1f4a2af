#include <gtest/gtest.h>

#include "TestRoot.h"

int main(int argc, char** argv) {
  VelmTest::SetUpTestRoot();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  VelmTest::TearDownTestRoot();
  return result;
}
