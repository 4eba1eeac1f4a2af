/*
 * Checks the property-list helpers in both directions: turning a dictionary or array into XML or
 * binary data, and parsing data or raw bytes back into objects. Serialised output is compared as
 * text through the Text helper, and each round trip is judged with CFEqual against the source. The
 * integer-returning functions answer 0 on success and a numeric code on failure, writing null to
 * their output pointer. The pointer-returning XML readers answer null on failure and can report a
 * message through an optional error string.
 */
#include "VelmCore/VelmUtilsPropertyList.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <string>

#include "OutParamTestSupport.h"

namespace velm_utils_property_list_tests {
namespace {

// Copies by length rather than up to a zero byte, so binary plist data, which contains zero bytes,
// is kept whole.
std::string Text(CFDataRef data) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), static_cast<size_t>(CFDataGetLength(data)));
}

// Builds a two-key dictionary with one number and one string of non-ASCII letters, shared by the
// round-trip tests.
CFRef<CFMutableDictionaryRef> SampleDictionary() {
  CFRef<CFMutableDictionaryRef> dict = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  int port = 50123;
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &port));
  CFDictionarySetValue(dict, CFSTR("Port"), number);
  CFDictionarySetValue(dict, CFSTR("Name"), CFSTR("Gr\u00fc\u00dfe"));
  return dict;
}

TEST(VelmUtilsPropertyList, XMLDataHasNoDocumentTypeLine) {
  CFRef<CFMutableDictionaryRef> empty = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFRef<CFDataRef> xml = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(nullptr, empty));
  ASSERT_TRUE(xml);
  const std::string text = Text(xml);
  EXPECT_EQ(text.find("DOCTYPE"), std::string::npos) << text;
  // Output must begin with the XML declaration, then a blank line, then the plist element, with no
  // DOCTYPE in between.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<plist", 0), 0u) << text;
  // 0xEF is the first byte of a UTF-8 byte-order mark.
  EXPECT_NE(static_cast<unsigned char>(text[0]), 0xEF);  // no byte-order mark

  // Starts null so the check below shows that a successful parse reports no message.
  CFStringRef error = nullptr;
  CFRef<CFDictionaryRef> back =
      CFRef<CFDictionaryRef>::Adopt(VelmUtilsCreateDictionaryFromXMLData(nullptr, xml, 0, &error));
  ASSERT_TRUE(back);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(back), 0);
}

TEST(VelmUtilsPropertyList, XMLDataKeepsNonASCIIText) {
  CFRef<CFMutableDictionaryRef> dict = SampleDictionary();
  CFRef<CFDataRef> xml = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(nullptr, dict));
  ASSERT_TRUE(xml);
  // The literal is split after \x9F because the hex escape would otherwise swallow the following
  // e. The raw UTF-8 bytes must appear as they are, not as character references, and the parse
  // must give back an equal dictionary.
  EXPECT_NE(Text(xml).find("Gr\xC3\xBC\xC3\x9F" "e"), std::string::npos);
  CFRef<CFDictionaryRef> back =
      CFRef<CFDictionaryRef>::Adopt(VelmUtilsCreateDictionaryFromXMLData(nullptr, xml, 0, nullptr));
  ASSERT_TRUE(back);
  EXPECT_TRUE(CFEqual(back, dict));
}

TEST(VelmUtilsPropertyList, DataRoundTripsInBothFormats) {
  CFRef<CFMutableDictionaryRef> dict = SampleDictionary();
  // Binary data must start with the bplist00 signature and XML data with its declaration, and each
  // must parse back equal to the source.
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    CFDataRef raw = nullptr;
    ASSERT_EQ(VelmUtilsCreatePropertyListData(dict, format, &raw), 0);
    CFRef<CFDataRef> data = CFRef<CFDataRef>::Adopt(raw);
    const std::string text = Text(data);
    EXPECT_EQ(text.rfind(format == kCFPropertyListBinaryFormat_v1_0 ? "bplist00" : "<?xml", 0), 0u);

    CFPropertyListRef parsed = nullptr;
    ASSERT_EQ(VelmUtilsCreatePropertyListFromData(data, 0, &parsed), 0);
    CFRef<CFPropertyListRef> holder = CFRef<CFPropertyListRef>::Adopt(parsed);
    EXPECT_TRUE(CFEqual(parsed, dict));

    // Parses the same bytes from a pointer and a length instead of from a CFData.
    ASSERT_EQ(VelmUtilsCreatePropertyList(CFDataGetBytePtr(data), CFDataGetLength(data), 0, &parsed), 0);
    // reset releases the first parse result and takes over the second, so neither leaks.
    holder.reset(parsed);
    EXPECT_TRUE(CFEqual(parsed, dict));
  }
}

TEST(VelmUtilsPropertyList, FailuresAnswerTheirCodes) {
  // Output pointers start non-null so each check can show that the failing call wrote null back;
  // the test itself never dereferences this value.
  CFDataRef data = reinterpret_cast<CFDataRef>(1);
  // Dictionary keys of a property list must be strings.
  CFRef<CFMutableDictionaryRef> bad = CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  int key = 1;
  CFRef<CFNumberRef> number = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberIntType, &key));
  CFDictionarySetValue(bad, number, CFSTR("value"));
  // A dictionary with a number key cannot be written as a plist, so serialising fails with 1073
  // and clears the output.
  EXPECT_EQ(VelmUtilsCreatePropertyListData(bad, kCFPropertyListXMLFormat_v1_0, &data), 1073);
  EXPECT_EQ(data, nullptr);

  CFPropertyListRef plist = reinterpret_cast<CFPropertyListRef>(1);
  // Bytes that are not a plist and a null buffer both fail with 1074, while a missing output
  // pointer or missing data fails with 1005.
  EXPECT_EQ(VelmUtilsCreatePropertyList("not a plist", 11, 0, &plist), 1074);
  EXPECT_EQ(plist, nullptr);
  EXPECT_EQ(VelmUtilsCreatePropertyList(nullptr, 0, 0, &plist), 1074);
  EXPECT_EQ(VelmUtilsCreatePropertyList("x", 1, 0, nullptr), 1005);
  EXPECT_EQ(VelmUtilsCreatePropertyListFromData(nullptr, 0, &plist), 1005);
}

TEST(VelmUtilsPropertyList, XMLParsingReportsTheProblem) {
  // The 26 bytes cover the 25-character literal plus its terminating zero, an unclosed dict that
  // cannot parse.
  CFRef<CFDataRef> broken = CFRef<CFDataRef>::Adopt(
      CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("<plist><dict><key>a</key>"), 26));
  CFRef<CFStringRef> error;
  // On failure the reader returns null and fills the error string with a non-empty message; null
  // is also accepted in place of the error slot.
  EXPECT_EQ(VelmUtilsCreatePropertyListFromXMLData(nullptr, broken, 0, Out(error)), nullptr);
  ASSERT_NE(error.get(), nullptr);
  EXPECT_GT(CFStringGetLength(error), 0);
  EXPECT_EQ(VelmUtilsCreatePropertyListFromXMLData(nullptr, broken, 0, nullptr), nullptr);
}

TEST(VelmUtilsPropertyList, DictionaryFromXMLRefusesOtherRoots) {
  CFRef<CFMutableArrayRef> array =
      CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(array, CFSTR("one"));
  // An array root serialises and parses through the general XML reader, but the dictionary reader
  // refuses it.
  CFRef<CFDataRef> xml = CFRef<CFDataRef>::Adopt(VelmUtilsCreateXMLData(nullptr, array));
  ASSERT_TRUE(xml);
  CFRef<CFPropertyListRef> any =
      CFRef<CFPropertyListRef>::Adopt(VelmUtilsCreatePropertyListFromXMLData(nullptr, xml, 0, nullptr));
  EXPECT_TRUE(any);
  EXPECT_EQ(VelmUtilsCreateDictionaryFromXMLData(nullptr, xml, 0, nullptr), nullptr);
}

}  // namespace
}  // namespace velm_utils_property_list_tests
