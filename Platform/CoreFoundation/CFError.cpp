/*
 * Implements error objects that hold a copied domain string, a code and a copied user-info
 * dictionary that is never NULL. Creation rejects a domain that is not a string and replaces a
 * missing or non-dictionary user info with an empty dictionary, so later readers need no NULL
 * check on it. Descriptions come from user-info strings when present and otherwise from the domain
 * and code. Equality covers all three fields, while the hash uses only the code.
 */
#include "CFError.h"

#include <string>
#include <utility>

#include "CFDictionary.h"
#include "CFRef.h"
#include "CFRuntime.h"
#include "CFString.h"

const CFErrorDomain kCFErrorDomainPOSIX = CFSTR("NSPOSIXErrorDomain");
const CFErrorDomain kCFErrorDomainOSStatus = CFSTR("NSOSStatusErrorDomain");
const CFErrorDomain kCFErrorDomainCocoa = CFSTR("NSCocoaErrorDomain");

const CFStringRef kCFErrorLocalizedDescriptionKey = CFSTR("NSLocalizedDescription");
const CFStringRef kCFErrorLocalizedFailureReasonKey = CFSTR("NSLocalizedFailureReason");
const CFStringRef kCFErrorDescriptionKey = CFSTR("NSDescription");
const CFStringRef kCFErrorUnderlyingErrorKey = CFSTR("NSUnderlyingError");
const CFStringRef kCFErrorFilePathKey = CFSTR("NSFilePath");

struct __CFError : cf::Object {
  // The domain and user info arrive as owning references and are moved into the members, so no
  // extra retain happens here.
  __CFError(CFRef<CFStringRef> errorDomain, CFIndex errorCode, CFRef<CFDictionaryRef> info)
      : cf::Object(cf::kTypeError), domain(std::move(errorDomain)), code(errorCode), userInfo(std::move(info)) {}

  bool Equal(const cf::Object& other) const override {
    const auto& o = static_cast<const __CFError&>(other);
    return code == o.code && CFEqual(domain, o.domain) && CFEqual(userInfo, o.userInfo);
  }
  // Consistent with Equal, which requires equal codes.
  CFHashCode Hash() const override { return static_cast<CFHashCode>(code); }

  // The user info's string for key, or NULL.
  CFStringRef StringFor(CFStringRef key) const {
    // A value of any other type yields NULL, so a non-string entry is ignored.
    const void* value = CFDictionaryGetValue(userInfo, key);
    return CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
  }

  CFStringRef CopyErrorDescription() const {
    if (CFStringRef localized = StringFor(kCFErrorLocalizedDescriptionKey)) return CFStringCreateCopy(nullptr, localized);
    // For example, domain kCFErrorDomainPOSIX with code 2 gives "The operation couldn't be
    // completed. (NSPOSIXErrorDomain error 2.)".
    std::string text = "The operation couldn't be completed. (" + cf::ToUTF8(domain) + " error " +
                       std::to_string(code) + ".)";
    return cf::CreateStringFromUTF8(text);
  }

  // For example "Error Domain=NSPOSIXErrorDomain Code=2" followed by the quoted error description,
  // with the user info's description appended only when it has entries.
  CFStringRef CopyDescription() const override {
    CFRef<CFStringRef> description = CFRef<CFStringRef>::Adopt(CopyErrorDescription());
    std::string text = "Error Domain=" + cf::ToUTF8(domain) + " Code=" + std::to_string(code) + " \"" +
                       cf::ToUTF8(description) + "\"";
    if (CFDictionaryGetCount(userInfo) > 0) {
      CFRef<CFStringRef> info = CFRef<CFStringRef>::Adopt(CFCopyDescription(userInfo));
      text += " UserInfo=" + cf::ToUTF8(info);
    }
    return cf::CreateStringFromUTF8(text);
  }

  const CFRef<CFStringRef> domain;
  const CFIndex code;
  const CFRef<CFDictionaryRef> userInfo;  // never NULL
};

namespace {
const __CFError* AsError(CFTypeRef ref) { return cf::As<__CFError>(ref, cf::kTypeError); }
}  // namespace

CFTypeID CFErrorGetTypeID(void) { return cf::kTypeError; }

CFErrorRef CFErrorCreate(CFAllocatorRef, CFErrorDomain domain, CFIndex code, CFDictionaryRef userInfo) {
  // A domain that is not a string gives NULL before anything is allocated.
  if (CFGetTypeID(domain) != CFStringGetTypeID()) return nullptr;
  // The user info is copied into an immutable snapshot, so later changes to a mutable dictionary
  // the caller passed do not reach the error; NULL or a non-dictionary becomes an empty dictionary
  // with the CF type callbacks.
  auto info = CFRef<CFDictionaryRef>::Adopt(
      CFGetTypeID(userInfo) == CFDictionaryGetTypeID()
          ? CFDictionaryCreateCopy(nullptr, userInfo)
          : CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                               &kCFTypeDictionaryValueCallBacks));
  return new __CFError(CFRef<CFStringRef>::Adopt(CFStringCreateCopy(nullptr, domain)), code, std::move(info));
}

CFErrorDomain CFErrorGetDomain(CFErrorRef err) {
  const __CFError* error = AsError(err);
  // Returned without a new reference, under the Get naming.
  return error == nullptr ? nullptr : error->domain.get();
}

CFIndex CFErrorGetCode(CFErrorRef err) {
  const __CFError* error = AsError(err);
  return error == nullptr ? 0 : error->code;
}

CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err) {
  const __CFError* error = AsError(err);
  // Named Copy, so the caller owns the returned reference and must release it.
  return error == nullptr ? nullptr : CFRef<CFDictionaryRef>(error->userInfo.get()).release();
}

CFStringRef CFErrorCopyDescription(CFErrorRef err) {
  const __CFError* error = AsError(err);
  return error == nullptr ? nullptr : error->CopyErrorDescription();
}

CFStringRef CFErrorCopyFailureReason(CFErrorRef err) {
  const __CFError* error = AsError(err);
  CFStringRef reason = error == nullptr ? nullptr : error->StringFor(kCFErrorLocalizedFailureReasonKey);
  // NULL when the reason is absent or not a string; otherwise the caller owns the returned copy.
  return reason == nullptr ? nullptr : CFStringCreateCopy(nullptr, reason);
}
