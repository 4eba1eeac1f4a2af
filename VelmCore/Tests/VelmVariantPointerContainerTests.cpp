#include "VelmCore/VelmVariantPointerContainer.h"

#include <gtest/gtest.h>

#include "VelmCore/VelmVariant.h"

namespace {

TEST(VelmVariantPointerContainer, CarriesAPointerItDoesNotOwn) {
  int target = 5;
  int other = 6;
  auto* container = new VelmVariantPointerContainer(&target);
  EXPECT_EQ(container->RefCount(), 1);
  EXPECT_EQ(container->value(), &target);

  container->AddRef();
  VelmVariantPointerContainer copy(*container);
  EXPECT_EQ(copy.value(), &target);
  EXPECT_EQ(copy.RefCount(), 1) << "a copy starts with its own count";

  copy.setValue(&other);
  *container = copy;
  EXPECT_EQ(container->value(), &other);
  EXPECT_EQ(container->RefCount(), 2) << "assignment copies the pointer only";

  {
    VelmVariant held(container);
    EXPECT_EQ(static_cast<VelmVariantPointerContainer*>(held.objectPtrValue())->value(), &other);
  }
  EXPECT_EQ(container->Release(), 1);
  container->Release();
  EXPECT_EQ(target, 5);
}

}  // namespace
