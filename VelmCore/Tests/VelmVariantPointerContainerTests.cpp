/*
 * Checks that a reference-counted holder of an int pointer never owns or changes its target. Copy
 * construction copies the pointer with a fresh count of 1, assignment swaps the pointer but keeps
 * the count, and a variant that held it leaves the count as it was once the variant is gone.
 */
#include "VelmCore/VelmVariantPointerContainer.h"

#include <gtest/gtest.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmVariant.h"

namespace {

TEST(VelmVariantPointerContainer, CarriesAPointerItDoesNotOwn) {
  int target = 5;
  int other = 6;
  const auto container = CoreRef<VelmVariantPointerContainer>::Adopt(new VelmVariantPointerContainer(&target));
  EXPECT_EQ(container->RefCount(), 1);
  EXPECT_EQ(container->value(), &target);

  auto second = container;
  VelmVariantPointerContainer copy(*container.get());
  EXPECT_EQ(copy.value(), &target);
  EXPECT_EQ(copy.RefCount(), 1) << "a copy starts with its own count";

  copy.setValue(&other);
  *container.get() = copy;
  EXPECT_EQ(container->value(), &other);
  // The count of 2 comes from second, so assignment must not take copy's count of 1.
  EXPECT_EQ(container->RefCount(), 2) << "assignment copies the pointer only";

  {
    VelmVariant held(container.get());
    EXPECT_EQ(static_cast<VelmVariantPointerContainer*>(held.objectPtrValue())->value(), &other);
  }
  EXPECT_EQ(container->RefCount(), 2);
  second = nullptr;
  EXPECT_EQ(container->RefCount(), 1);
  EXPECT_EQ(target, 5);
}

}  // namespace
