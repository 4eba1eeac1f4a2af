/*
 * Converts between property lists and their bytes on top of CFPropertyList. VelmUtilsCreateXMLData
 * serializes to XML, strips the document-type declaration and re-encodes the text as UTF-8.
 * VelmUtilsCreatePropertyListFromData forwards to VelmUtilsCreatePropertyList, which parses caller
 * bytes through a non-copying CFData view. The status-returning functions clear *out first and set
 * it only on success; the XML readers return null instead and can hand back the parser's error
 * text.
 */
#include "VelmUtilsPropertyList.h"

#include <CoreFoundation/CFRef.h>

#include <string>

namespace {

// What the property-list writer puts between the XML declaration and the plist element.
const CFStringRef kDocumentTypeDeclaration =
    CFSTR("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");

// UTF-8 bytes of the whole string, no byte-order mark.
CFDataRef CreateUTF8Data(CFAllocatorRef allocator, CFStringRef text) {
  const CFRange all = CFRangeMake(0, CFStringGetLength(text));
  CFIndex size = 0;
  // The first call only measures; converting fewer characters than the whole string answers null.
  if (CFStringGetBytes(text, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &size) != all.length) return nullptr;
  std::string bytes(static_cast<size_t>(size), '\0');
  CFStringGetBytes(text, all, kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(bytes.data()), size, &size);
  // The bytes land in a CFData from the caller's allocator; the temporary std::string is freed on
  // return.
  return CFDataCreate(allocator, reinterpret_cast<const UInt8*>(bytes.data()), size);
}

}  // namespace

CFDataRef VelmUtilsCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef plist) {
  if (plist == nullptr) return nullptr;
  CFRef<CFDataRef> xml =
      CFRef<CFDataRef>::Adopt(CFPropertyListCreateData(nullptr, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (!xml) return nullptr;
  CFRef<CFStringRef> text = CFRef<CFStringRef>::Adopt(CFStringCreateWithBytes(
      nullptr, CFDataGetBytePtr(xml), CFDataGetLength(xml), kCFStringEncodingUTF8, false));
  if (!text) return nullptr;
  CFRef<CFMutableStringRef> edited = CFRef<CFMutableStringRef>::Adopt(CFStringCreateMutableCopy(nullptr, 0, text));
  if (!edited) return nullptr;
  // Every occurrence is removed, compared without regard to case.
  CFStringFindAndReplace(edited, kDocumentTypeDeclaration, CFSTR(""), CFRangeMake(0, CFStringGetLength(edited)),
                         kCFCompareCaseInsensitive);
  return CreateUTF8Data(allocator, edited);
}

VelmErrorStatus VelmUtilsCreatePropertyListData(CFPropertyListRef plist, CFPropertyListFormat format, CFDataRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  if (plist == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  CFDataRef data = CFPropertyListCreateData(nullptr, plist, format, 0, nullptr);
  if (data == nullptr) return VELM_TRAIL(kVelmErrWriteFailed);
  *out = data;
  return kVelmNoErr;
}

VelmErrorStatus VelmUtilsCreatePropertyList(const void* bytes, CFIndex length, CFOptionFlags options,
                                            CFPropertyListRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  if ((bytes == nullptr && length != 0) || length < 0) return VELM_TRAIL(kVelmErrBadParameter);
  // kNothing gives the view a real address when bytes is null and length is 0.
  static const UInt8 kNothing = 0;
  const auto* start = bytes != nullptr ? static_cast<const UInt8*>(bytes) : &kNothing;
  CFRef<CFDataRef> view =
      CFRef<CFDataRef>::Adopt(CFDataCreateWithBytesNoCopy(nullptr, start, length, kCFAllocatorNull));
  if (!view) return VELM_TRAIL(kVelmErrOutOfMemory);
  CFPropertyListRef plist = CFPropertyListCreateWithData(nullptr, view, options, nullptr, nullptr);
  // Any parse failure becomes a read-failed status; the parser's error is not collected.
  if (plist == nullptr) return VELM_TRAIL(kVelmErrReadFailed);
  *out = plist;
  return kVelmNoErr;
}

VelmErrorStatus VelmUtilsCreatePropertyListFromData(CFDataRef data, CFOptionFlags options, CFPropertyListRef* out) {
  if (out == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  *out = nullptr;
  if (data == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(VelmUtilsCreatePropertyList(CFDataGetBytePtr(data), CFDataGetLength(data), options, out));
  return kVelmNoErr;
}

CFPropertyListRef VelmUtilsCreatePropertyListFromXMLData(CFAllocatorRef allocator, CFDataRef data,
                                                         CFOptionFlags options, CFStringRef* outError) {
  if (outError != nullptr) *outError = nullptr;
  if (data == nullptr) return nullptr;
  CFErrorRef errorCopy = nullptr;
  // The CFError is adopted so it is released; its description, if any, is a new string the caller
  // releases.
  CFPropertyListRef plist = CFPropertyListCreateWithData(allocator, data, options, nullptr, &errorCopy);
  const auto error = CFRef<CFErrorRef>::Adopt(errorCopy);
  if (error && outError != nullptr) *outError = CFErrorCopyDescription(error);
  return plist;
}

CFDictionaryRef VelmUtilsCreateDictionaryFromXMLData(CFAllocatorRef allocator, CFDataRef data, CFOptionFlags options,
                                                     CFStringRef* outError) {
  CFRef<CFPropertyListRef> plist =
      CFRef<CFPropertyListRef>::Adopt(VelmUtilsCreatePropertyListFromXMLData(allocator, data, options, outError));
  // A non-dictionary result is released by plist on return; release() hands a dictionary's
  // reference to the caller.
  if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFDictionaryRef>(plist.release());
}
