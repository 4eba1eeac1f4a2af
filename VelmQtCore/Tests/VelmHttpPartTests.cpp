// VelmHttpPart: headers by name and the body.
#include <gtest/gtest.h>

#include "VelmHttpPart.h"

namespace {

TEST(VelmHttpPart, HeadersAreKeptByNameInOrder) {
  auto part = CoreRef<VelmHttpPart>::Adopt(new VelmHttpPart);
  EXPECT_TRUE(part->headers().isEmpty());
  EXPECT_TRUE(part->body().isEmpty());
  EXPECT_EQ(part->RefCount(), 1);
  part->setHeader("Content-Type", "application/http");
  part->setHeader("Content-ID", "<1>");
  part->setHeader("Content-Type", "text/plain");
  part->setBody("one");
  part->setBody("two");
  ASSERT_EQ(part->headers().size(), 2);
  EXPECT_EQ(part->headers().firstKey(), "Content-ID");
  EXPECT_EQ(part->headers().value("Content-Type"), "text/plain");
  EXPECT_EQ(part->body(), "two");
}

}  // namespace
