/*
 * Checks how CBaseMsg takes its fields from a dictionary, a name or nothing, and the byte layout
 * of GetPackedContent. The packed data starts with a 4-byte big-endian raw length and the raw
 * bytes. A 4-byte plist length follows, then an XML property list of the remaining fields.
 * BigEndianAt reads those length words.
 */
#include "VelmCore/CBaseMsg.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <string>

namespace {

UInt32 BigEndianAt(CFDataRef data, CFIndex offset) {
  const UInt8* p = CFDataGetBytePtr(data) + offset;
  // Combines four bytes most significant first, so bytes 00 00 00 05 give 5.
  return (UInt32{p[0]} << 24) | (UInt32{p[1]} << 16) | (UInt32{p[2]} << 8) | UInt32{p[3]};
}

TEST(CBaseMsg, RawEntryOfADictionaryBecomesRawContent) {
  CFRef<CFDataRef> raw = CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("12345"), 5));
  CFRef<CFMutableDictionaryRef> fields = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(fields, CFSTR("raw"), raw.get());
  CFDictionarySetValue(fields, CFSTR("msg_name"), CFSTR("preview"));

  CBaseMsg message(fields.get());
  EXPECT_EQ(message.GetRawContent(), raw.get());
  // The "raw" entry moves into raw content, leaving only msg_name as a field.
  EXPECT_EQ(message.GetFieldCount(), 1);
  EXPECT_TRUE(CFEqual(message.GetMsgName(), CFSTR("preview")));
  EXPECT_EQ(CFDictionaryGetCount(fields), 2);  // the caller's dictionary keeps its entry

  CFRef<CFDataRef> packed = CFRef<CFDataRef>::Adopt(message.GetPackedContent());
  ASSERT_TRUE(packed);
  EXPECT_EQ(BigEndianAt(packed, 0), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(packed)) + 4, 5), "12345");
  // The plist length sits at offset 9: the 4-byte raw length plus the 5 raw bytes.
  const UInt32 plistLength = BigEndianAt(packed, 9);
  // 13 bytes precede the plist: 4 for the raw length, 5 of raw bytes and 4 for the plist length.
  EXPECT_EQ(CFDataGetLength(packed), static_cast<CFIndex>(13 + plistLength));
  const std::string plist(reinterpret_cast<const char*>(CFDataGetBytePtr(packed)) + 13, plistLength);
  EXPECT_NE(plist.find("<!DOCTYPE plist"), std::string::npos);
  EXPECT_NE(plist.find("<string>preview</string>"), std::string::npos);
  // The raw bytes are packed only ahead of the plist, never as a plist key.
  EXPECT_EQ(plist.find("<key>raw</key>"), std::string::npos);
}

TEST(CBaseMsg, ConstructorsSetNameAndDestination) {
  CBaseMsg empty;
  EXPECT_EQ(empty.GetFieldCount(), 0);
  EXPECT_EQ(empty.GetDestination(), kBaseMsgDestNone);
  EXPECT_EQ(empty.GetPackedContent(), nullptr);  // no raw content

  CBaseMsg named(CFSTR("update"));
  EXPECT_EQ(named.GetDestination(), kBaseMsgDestNamed);
  EXPECT_TRUE(CFEqual(named.GetMsgName(), CFSTR("update")));
  // The name is also kept as an ordinary field under kParamMsgName.
  EXPECT_TRUE(CFEqual(named.GetField(kParamMsgName), CFSTR("update")));

  // The cast selects the dictionary constructor for a null argument.
  CBaseMsg plain(static_cast<CFDictionaryRef>(nullptr));
  EXPECT_EQ(plain.GetRawContent(), nullptr);
  // Init gives an existing message a new name and destination.
  plain.Init(CFSTR("again"), kBaseMsgDestNamed);
  EXPECT_TRUE(CFEqual(plain.GetMsgName(), CFSTR("again")));
}

}  // namespace
