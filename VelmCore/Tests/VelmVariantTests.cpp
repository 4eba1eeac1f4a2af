/*
 * Checks the tagged value type across its kinds 0 to 22. Each constructor must set exactly one
 * kind, and values must survive copy construction and assignment. A held object gains one
 * reference per variant holding it. clear, the create functions and reset replace or drop the held
 * value. kTests ties each kind number to its is-test, so ExpectOnlyKind checks the kind number and
 * that no other is-test answers true.
 */
#include "VelmCore/VelmVariant.h"

#include <gtest/gtest.h>

#include <functional>

#include "VelmCore/CBaseCore.h"
#include "PresetTestSupport.h"

namespace velm_variant_tests {
namespace {

using PresetTest::Text;

// The test that answers true for each kind, in kind order.
using Test = bool (VelmVariant::*)() const;
// The 23 entries are indexed by kind number, so inserting one out of place breaks every later
// kind.
const Test kTests[] = {&VelmVariant::isEmpty,        &VelmVariant::isUInt8,           &VelmVariant::isUInt16,
                       &VelmVariant::isInt16,        &VelmVariant::isUInt32,          &VelmVariant::isInt32,
                       &VelmVariant::isInt64,        &VelmVariant::isFloat,           &VelmVariant::isDouble,
                       &VelmVariant::isBool,         &VelmVariant::isVelmPoint,       &VelmVariant::isVelmPointF,
                       &VelmVariant::isVelmSize,     &VelmVariant::isVelmSizeF,       &VelmVariant::isVelmRect,
                       &VelmVariant::isVelmRectF,    &VelmVariant::isVelmOrientation, &VelmVariant::isVelmPreviewScene,
                       &VelmVariant::isColor,        &VelmVariant::isString,          &VelmVariant::isStringList,
                       &VelmVariant::isIntVector,    &VelmVariant::isObjectPtr};

void ExpectOnlyKind(const VelmVariant& v, uint32_t kind) {
  EXPECT_EQ(v.kind(), kind);
  // Every entry is asked, so an is-test that also answers true for some other kind fails too. For
  // kind 5 this expects isInt32 true and the other 22 false.
  for (uint32_t k = 0; k < sizeof(kTests) / sizeof(kTests[0]); ++k) {
    EXPECT_EQ((v.*kTests[k])(), k == kind) << "kind " << kind << ", test " << k;
  }
}

// A reference-counted object to hold.
class Counted : public CBaseCore {};

TEST(VelmVariant, EveryKindKeepsItsValueThroughCopies) {
  const _VelmRectF rectF{0.5f, 1.5f, 2.0f, 3.0f};
  const VelmOrientation orientation{1, 2, 3, 4, 5, 6, 7};
  const VelmPreviewScene scene{1, 2, 3, 4, 0.5f, 0.25f};
  // A stack object starts with one reference; variants add to it, and its count is checked after
  // the loop.
  Counted object;
  struct Case {
    VelmVariant value;
    uint32_t kind;
    std::function<bool(const VelmVariant&)> holds;
  };
  // Each case pairs a variant with its kind number and a check of its value. Values such as 60000,
  // 4000000000 and 2^40 lie outside the next smaller type, so a narrowed copy would fail its
  // check.
  const Case cases[] = {
      {VelmVariant(uint8_t{200}), 1, [](const VelmVariant& v) { return v.uint8Value() == 200; }},
      {VelmVariant(uint16_t{60000}), 2, [](const VelmVariant& v) { return v.uint16Value() == 60000; }},
      {VelmVariant(int16_t{-3}), 3, [](const VelmVariant& v) { return v.int16Value() == -3; }},
      {VelmVariant(uint32_t{4000000000u}), 4, [](const VelmVariant& v) { return v.uint32Value() == 4000000000u; }},
      {VelmVariant(int32_t{-7}), 5, [](const VelmVariant& v) { return v.int32Value() == -7; }},
      {VelmVariant(int64_t{1} << 40), 6, [](const VelmVariant& v) { return v.int64Value() == int64_t{1} << 40; }},
      {VelmVariant(1.5f), 7, [](const VelmVariant& v) { return v.floatValue() == 1.5f; }},
      {VelmVariant(2.25), 8, [](const VelmVariant& v) { return v.doubleValue() == 2.25; }},
      {VelmVariant(true), 9, [](const VelmVariant& v) { return v.boolValue(); }},
      {VelmVariant(_VelmPoint{3, -4}), 10,
       [](const VelmVariant& v) { return v.velmPointValue().x == 3 && v.velmPointValue().y == -4; }},
      {VelmVariant(_VelmPointF{0.5f, 1.5f}), 11, [](const VelmVariant& v) { return v.velmPointFValue().y == 1.5f; }},
      {VelmVariant(_VelmSize{5, 6}), 12, [](const VelmVariant& v) { return v.velmSizeValue().height == 6; }},
      {VelmVariant(_VelmSizeF{5.5f, 6.5f}), 13, [](const VelmVariant& v) { return v.velmSizeFValue().width == 5.5f; }},
      {VelmVariant(_VelmRect{1, 2, 3, 4}), 14, [](const VelmVariant& v) { return v.velmRectValue().height == 4; }},
      {VelmVariant(rectF), 15, [](const VelmVariant& v) { return v.velmRectFValue().x == 0.5f; }},
      {VelmVariant(orientation), 16, [](const VelmVariant& v) { return v.velmOrientationValue().shearY == 7; }},
      {VelmVariant(scene), 17, [](const VelmVariant& v) { return v.velmPreviewSceneValue().magY == 0.25f; }},
      {VelmVariant(VelmColor(1, 2, 3, 4)), 18,
       [](const VelmVariant& v) { return v.colorValue() == VelmColor(1, 2, 3, 4); }},
      {VelmVariant(VelmString("text")), 19, [](const VelmVariant& v) { return Text(v.stringValue()) == "text"; }},
      {VelmVariant(std::deque<VelmString>{VelmString("a"), VelmString("b")}), 20,
       [](const VelmVariant& v) {
         return PresetTest::Texts(v.stringListValue()) == std::vector<std::string>{"a", "b"};
       }},
      {VelmVariant(std::vector<int32_t>{1, -2, 3}), 21,
       [](const VelmVariant& v) { return v.intVectorValue() == std::vector<int32_t>{1, -2, 3}; }},
      {VelmVariant(&object), 22, [&object](const VelmVariant& v) { return v.objectPtrValue() == &object; }},
  };
  for (const Case& c : cases) {
    ExpectOnlyKind(c.value, c.kind);
    EXPECT_TRUE(c.holds(c.value)) << "kind " << c.kind;
    VelmVariant copy(c.value);
    ExpectOnlyKind(copy, c.kind);
    EXPECT_TRUE(c.holds(copy)) << "copy of kind " << c.kind;
    // Starting from a string makes the assignment switch kinds instead of copying into the same
    // kind.
    VelmVariant assigned(VelmString("replaced"));
    assigned = c.value;
    ExpectOnlyKind(assigned, c.kind);
    EXPECT_TRUE(c.holds(assigned)) << "assigned kind " << c.kind;
  }
  // The object starts at 1 and the table's variant adds 1. The loop's copy and assigned release
  // theirs each iteration, so any kept reference would push the count above 2.
  EXPECT_EQ(object.RefCount(), 2) << "only the table still holds the object";
}

TEST(VelmVariant, AssigningAnotherKindFreesTheOldValue) {
  VelmVariant v(VelmString("text"));
  // String to int32: the old value goes and kind 5 is set.
  v = VelmVariant(int32_t{4});
  ExpectOnlyKind(v, 5);
  EXPECT_EQ(v.int32Value(), 4);
  v = VelmVariant();
  ExpectOnlyKind(v, 0);
  VelmVariant& same = v;  // self-assignment through an alias
  v = same;
  ExpectOnlyKind(v, 0);
}

// Adopt takes the new object with a count of 1, so each count below is that plus the variants
// holding it.
TEST(VelmVariant, ObjectsAreHeldByOneReference) {
  const auto object = CoreRef<Counted>::Adopt(new Counted());
  {
    VelmVariant v(object.get());
    EXPECT_EQ(object->RefCount(), 2);
    VelmVariant copy(v);
    EXPECT_EQ(object->RefCount(), 3);
    copy.clear();
    EXPECT_EQ(object->RefCount(), 2);
    // A second clear on an already empty variant must not release again, so the count stays at 2.
    copy.clear();
    ExpectOnlyKind(copy, 0);
    EXPECT_EQ(object->RefCount(), 2);
  }
  // Leaving the scope drops v's reference.
  EXPECT_EQ(object->RefCount(), 1);

  // A null object pointer is still kind 22, not empty, and copying it must not touch any count.
  VelmVariant none(static_cast<CBaseCore*>(nullptr));
  ExpectOnlyKind(none, 22);
  EXPECT_EQ(none.objectPtrValue(), nullptr);
  VelmVariant copy(none);
  ExpectOnlyKind(copy, 22);
}

TEST(VelmVariant, ColourCopiesAreIndependent) {
  VelmVariant a(VelmColor(1, 2, 3, 4));
  VelmVariant b(a);
  // colorValue hands out a changeable reference, so b must hold its own colour rather than share
  // a's.
  b.colorValue().setRed(99);
  EXPECT_EQ(a.colorValue().red(), 1);
  EXPECT_EQ(b.colorValue().red(), 99);
}

TEST(VelmVariant, CreateReplacesTheHeldValue) {
  VelmVariant v(VelmString("old"));
  v.createInt32(8);
  ExpectOnlyKind(v, 5);
  EXPECT_EQ(v.int32Value(), 8);
  // The kind switches from 5 to 19.
  v.createVelmString(VelmString("new"));
  ExpectOnlyKind(v, 19);
  // Replacing a value by a copy of itself.
  v.createVelmString(v.stringValue());
  // The argument refers to the string the variant already holds, so the copy has to be made before
  // the old value goes.
  EXPECT_EQ(Text(v.stringValue()), "new");
}

TEST(VelmVariant, ResetForgetsWithoutFreeing) {
  VelmVariant v(VelmString("kept"));
  // held points at the string the variant holds; after reset the variant no longer frees it.
  VelmString* held = &v.stringValue();
  v.reset();
  ExpectOnlyKind(v, 0);
  EXPECT_EQ(Text(*held), "kept") << "the value is still alive";
  // Since reset only forgets the string, the test deletes it itself.
  delete held;
}

}  // namespace
}  // namespace velm_variant_tests
