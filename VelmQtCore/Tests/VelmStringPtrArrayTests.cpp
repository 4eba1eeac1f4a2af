/*
 * Tests that VelmStringPtrArray turns QStrings into UTF-8 C strings reached through data().
 * Vectors keep their order, sets come out sorted as std::set holds them, and a null QString gives
 * "". The second test checks that pointers taken from data() stay valid after appends that grow
 * the array.
 */
#include "VelmStringPtrArray.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VelmStringPtrArray, VectorsKeepOrderAndSetsSort) {
  VelmStringPtrArray fromSet(std::set<QString>{QStringLiteral("b"), QStringLiteral("a")});
  ASSERT_EQ(fromSet.size(), 2u);
  EXPECT_STREQ(fromSet.data()[0], "a");
  EXPECT_STREQ(fromSet.data()[1], "b");

  VelmStringPtrArray array(std::vector<QString>{QStringLiteral("-x"), QString::fromUtf16(u"Z\u00fcrich"), QString()});
  ASSERT_EQ(array.size(), 3u);
  EXPECT_STREQ(array.data()[0], "-x");
  // The u00fc of the input is encoded as the two UTF-8 bytes C3 BC.
  EXPECT_STREQ(array.data()[1], "Z\xc3\xbcrich");
  EXPECT_STREQ(array.data()[2], "");
}

TEST(VelmStringPtrArray, PointersSurviveLaterAppends) {
  VelmStringPtrArray array;
  EXPECT_EQ(array.size(), 0u);
  array.append(std::vector<QString>{QStringLiteral("first")});
  const char* first = array.data()[0];
  std::vector<QString> many;
  for (int i = 0; i < 100; ++i) many.push_back(QString::number(i));
  array.append(many);
  array.append(std::set<QString>{QStringLiteral("z")});
  ASSERT_EQ(array.size(), 102u);
  // The first entry's pointer is unchanged after 101 more strings are appended.
  EXPECT_EQ(array.data()[0], first);
  EXPECT_STREQ(first, "first");
  EXPECT_STREQ(array.data()[100], "99");
  EXPECT_STREQ(array.data()[101], "z");
}

}  // namespace
