/*
 * Reads, writes, copies and validates property lists. Parse picks the binary reader when the data
 * begins with "bplist" and the XML reader otherwise, and both public readers go through it. The
 * writer accepts XML or binary after cf::plist::ValidateForWriting. Failures carry the reader's or
 * validator's text, in a CFError or, for the older entry points, a plain string. DeepCopy rebuilds
 * strings, data, arrays and dictionaries under the requested mutability and shares the other leaf
 * values.
 */
#include "CFPropertyList.h"

#include <cstring>
#include <string>

#include "CFArray.h"
#include "CFData.h"
#include "CFDictionary.h"
#include "CFRef.h"
#include "CFRuntime.h"
#include "CFString.h"
#include "PropertyListBinaryReader.h"
#include "PropertyListBinaryWriter.h"
#include "PropertyListSupport.h"
#include "PropertyListXMLReader.h"
#include "PropertyListXMLWriter.h"

namespace {

CFErrorRef CreateError(CFIndex code, const std::string& text) {
  CFRef<CFStringRef> description = CFRef<CFStringRef>::Adopt(cf::CreateStringFromUTF8(text));
  // When the text cannot be made into a string, a fixed message is used instead.
  if (!description) description.reset(cf::CreateStringFromUTF8("Malformed text in the property list"));
  // The same string serves as both the localized and the plain description.
  const void* keys[] = {kCFErrorLocalizedDescriptionKey, kCFErrorDescriptionKey};
  const void* values[] = {description.get(), description.get()};
  CFRef<CFDictionaryRef> userInfo = CFRef<CFDictionaryRef>::Adopt(CFDictionaryCreate(
      nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  return CFErrorCreate(nullptr, kCFErrorDomainCocoa, code, userInfo);
}

bool ValidOptions(CFOptionFlags options) {
  // Only these exact values are accepted, so combined flags are rejected.
  return options == kCFPropertyListImmutable || options == kCFPropertyListMutableContainers ||
         options == kCFPropertyListMutableContainersAndLeaves;
}

// Parses bytes in whichever form they are in.
CFPropertyListRef Parse(const uint8_t* bytes, size_t length, CFOptionFlags options, CFPropertyListFormat* format,
                        std::string* why) {
  // Fewer than six bytes, empty data included, go to the XML reader. format is set before reading,
  // so it is written even when reading fails.
  if (length >= 6 && std::memcmp(bytes, "bplist", 6) == 0) {
    if (format != nullptr) *format = kCFPropertyListBinaryFormat_v1_0;
    return cf::PropertyListBinaryReader::Read(bytes, length, options, why);
  }
  if (format != nullptr) *format = kCFPropertyListXMLFormat_v1_0;
  return cf::PropertyListXMLReader::Read(bytes, length, options, why);
}

CFTypeRef DeepCopy(CFTypeRef value, CFOptionFlags options) {
  using cf::plist::Kind;
  switch (cf::plist::KindOf(value)) {
    case Kind::kString:
      return cf::plist::MakeString(std::u16string(cf::Chars(static_cast<CFStringRef>(value))), options);
    case Kind::kData: {
      const auto data = static_cast<CFDataRef>(value);
      return cf::plist::MakeData(CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)), options);
    }
    case Kind::kArray: {
      std::vector<CFRef<CFTypeRef>> values;
      for (CFTypeRef element : cf::plist::ArrayValues(static_cast<CFArrayRef>(value)))
        values.push_back(CFRef<CFTypeRef>::Adopt(DeepCopy(element, options)));
      return cf::plist::MakeArray(values, options);
    }
    case Kind::kDictionary: {
      std::vector<CFRef<CFTypeRef>> keys, values;
      // Keys are taken in SortedEntries order and rebuilt as new strings; the casts rely on
      // CFPropertyListCreateDeepCopy running ValidateForCopying over the tree first.
      for (const auto& [key, element] : cf::plist::SortedEntries(static_cast<CFDictionaryRef>(value))) {
        keys.push_back(CFRef<CFTypeRef>::Adopt(cf::CreateString(std::u16string(cf::Chars(static_cast<CFStringRef>(key))))));
        values.push_back(CFRef<CFTypeRef>::Adopt(DeepCopy(element, options)));
      }
      return cf::plist::MakeDictionary(keys, values, options);
    }
    default:  // numbers, booleans and dates are immutable
      // Shared rather than copied: the value gains one reference for the caller.
      return CFRef<CFTypeRef>(value).release();
  }
}

}  // namespace

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error) {
  // Cleared first so a caller never sees a stale error after success.
  if (error != nullptr) *error = nullptr;
  std::string why;
  CFPropertyListRef result = nullptr;
  if (CFGetTypeID(data) != CFDataGetTypeID()) {
    why = "No data to read";
  } else if (!ValidOptions(options)) {
    why = "Unknown mutability option";
  } else {
    result = Parse(CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)), options, format, &why);
  }
  // Every failure here, a bad option included, reports kCFPropertyListReadCorruptError.
  if (result == nullptr && error != nullptr) *error = CreateError(kCFPropertyListReadCorruptError, why);
  return result;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef propertyList, CFPropertyListFormat format,
                                   CFOptionFlags, CFErrorRef* error) {
  if (error != nullptr) *error = nullptr;
  std::string why;
  if (format == kCFPropertyListOpenStepFormat) {
    why = "Property lists are not written in the OpenStep format";
  } else if (cf::plist::ValidateForWriting(propertyList, format, &why)) {
    std::string bytes;
    // Only the XML format is written as XML; any other format that passes validation is written as
    // binary. The options argument is ignored.
    if (format == kCFPropertyListXMLFormat_v1_0)
      cf::PropertyListXMLWriter::Write(propertyList, &bytes);
    else
      cf::PropertyListBinaryWriter::Write(propertyList, &bytes);
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  }
  if (error != nullptr) *error = CreateError(kCFPropertyListWriteStreamError, why);
  return nullptr;
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList,
                                               CFOptionFlags mutabilityOption) {
  // The whole tree is validated before copying; an unknown option or a value that is not a
  // property list gives NULL with no error.
  if (!ValidOptions(mutabilityOption) ||
      !cf::plist::ValidateForCopying(propertyList, nullptr))
    return nullptr;
  return DeepCopy(propertyList, mutabilityOption);
}

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  return cf::plist::Validate(plist, format, nullptr);
}

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList) {
  // Same as CFPropertyListCreateData in XML, without error reporting.
  return CFPropertyListCreateData(allocator, propertyList, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString) {
  if (errorString != nullptr) *errorString = nullptr;
  std::string why;
  CFPropertyListRef result = nullptr;
  if (CFGetTypeID(xmlData) != CFDataGetTypeID()) {
    why = "No data to read";
  } else if (!ValidOptions(mutabilityOption)) {
    why = "Unknown mutability option";
  } else {
    // Parse detects the format, so binary data is accepted here too, despite the function's name.
    result = Parse(CFDataGetBytePtr(xmlData), static_cast<size_t>(CFDataGetLength(xmlData)), mutabilityOption,
                   nullptr, &why);
  }
  if (result == nullptr && errorString != nullptr) {
    *errorString = cf::CreateStringFromUTF8(why);
    if (*errorString == nullptr) *errorString = cf::CreateStringFromUTF8("Malformed property list");
  }
  return result;
}
