/*
 * Tests VelmColor, an RGBA colour whose int components are stored without clamping and whose float
 * views divide by 255. It writes itself into a five-key preset dictionary that it owns and reuses,
 * and it reads such a dictionary back, filling in defaults for any missing keys. The tests cover
 * defaults, equality, copying, and destruction through deletePreset.
 */
#include "VelmCore/VelmColor.h"

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "VelmCore/VelmDictionary.h"

namespace {

using PresetTest::NewDictionary;
using PresetTest::SetInt;

void ExpectRgba(const VelmColor& c, int r, int g, int b, int a) {
  EXPECT_EQ(c.red(), r);
  EXPECT_EQ(c.green(), g);
  EXPECT_EQ(c.blue(), b);
  EXPECT_EQ(c.alpha(), a);
}

TEST(VelmColor, DefaultIsOpaqueBlack) {
  VelmColor c;
  EXPECT_TRUE(c.isValid());
  ExpectRgba(c, 0, 0, 0, 255);
  EXPECT_EQ(c.alphaF(), 1.0f);
  EXPECT_EQ(c.redF(), 0.0f);
  c.setRgb(1, 2, 3, 4);
  // clear returns the colour to opaque black whatever it held before.
  c.clear();
  ExpectRgba(c, 0, 0, 0, 255);
}

TEST(VelmColor, ComponentsAreStoredUnclamped) {
  VelmColor c;
  c.setRed(300);
  c.setGreen(-5);
  EXPECT_EQ(c.red(), 300);
  EXPECT_EQ(c.green(), -5);
  // Float views divide by 255 without clamping, so 300 gives about 1.176.
  EXPECT_EQ(c.redF(), static_cast<float>(300 / 255.0));
  EXPECT_GT(c.redF(), 1.0f);
  c.setRgb(51, 102, 255, 0);
  const _VelmVec3F rgb = c.rgbF();
  // 51 / 255 and 102 / 255 come out exactly as 0.2 and 0.4 in float.
  EXPECT_EQ(rgb.x, 0.2f);
  EXPECT_EQ(rgb.y, 0.4f);
  EXPECT_EQ(rgb.z, 1.0f);
  EXPECT_EQ(c.alphaF(), 0.0f);
}

TEST(VelmColor, PresetDataHoldsTheFiveKeys) {
  VelmColor c(10, 20, 30, 40);
  CFMutableDictionaryRef data = c.presetData();
  ASSERT_NE(data, nullptr);
  // The components are stored with the version key qColorVersion, set to 1.
  EXPECT_EQ(CFDictionaryGetCount(data), 5);
  VelmDictionary read{static_cast<CFDictionaryRef>(data)};
  const struct {
    CFStringRef key;
    int value;
  } expected[] = {{CFSTR("red"), 10}, {CFSTR("green"), 20}, {CFSTR("blue"), 30}, {CFSTR("alpha"), 40},
                  {CFSTR("qColorVersion"), 1}};
  for (const auto& e : expected) EXPECT_EQ(read.getIntValue(e.key, -1), e.value);
  EXPECT_EQ(c.presetData(), data) << "the colour's own dictionary, each time";
}

TEST(VelmColor, InitWithPresetDataAppliesDefaultsForMissingKeys) {
  auto dict = NewDictionary();
  SetInt(dict, CFSTR("red"), 5);
  VelmColor c(1, 2, 3, 4);
  // Missing keys take the defaults 0, 0 and 255, not the colour's earlier 2, 3 and 4.
  c.initWithPresetData(dict);
  ExpectRgba(c, 5, 0, 0, 255);
  EXPECT_EQ(CFDictionaryGetCount(dict), 1) << "the source is not changed";

  VelmColor source(9, 8, 7, 6);
  VelmColor copy;
  copy.initWithPresetData(source.presetData());
  EXPECT_TRUE(copy == source);
}

TEST(VelmColor, EqualityComparesAllComponents) {
  VelmColor a(1, 2, 3, 4);
  VelmColor b(1, 2, 3, 4);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a == a);
  b.setAlpha(5);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
}

TEST(VelmColor, CopiesAreIndependent) {
  VelmColor a(1, 2, 3, 4);
  VelmColor b(a);
  b.setRed(100);
  EXPECT_EQ(a.red(), 1);
  VelmColor c;
  c = a;
  ExpectRgba(c, 1, 2, 3, 4);
  VelmColor& same = c;  // self-assignment through an alias
  c = same;
  ExpectRgba(c, 1, 2, 3, 4);
  // Each copy keeps its own preset dictionary.
  EXPECT_NE(c.presetData(), a.presetData());
}

TEST(VelmColor, DeletePresetDestroysTheColour) {
  // Records its destruction, which shows that deletePreset through a base pointer runs the derived
  // destructor.
  struct Tracked : VelmColor {
    explicit Tracked(bool* gone) : fGone(gone) {}
    ~Tracked() override { *fGone = true; }
    bool* fGone;
  };
  bool gone = false;
  VelmColor* c = new Tracked(&gone);
  c->deletePreset();
  EXPECT_TRUE(gone);
}

}  // namespace
