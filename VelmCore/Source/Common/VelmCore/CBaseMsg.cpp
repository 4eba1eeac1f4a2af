#include "CBaseMsg.h"

#include <cstdint>
#include <limits>

namespace {

const CFStringRef kRawKey = CFSTR("raw");

void AppendUInt32BigEndian(CFMutableDataRef data, UInt32 value) {
  const UInt8 bytes[4] = {static_cast<UInt8>(value >> 24), static_cast<UInt8>(value >> 16),
                          static_cast<UInt8>(value >> 8), static_cast<UInt8>(value)};
  CFDataAppendBytes(data, bytes, 4);
}

}  // namespace

const CFStringRef kParamMsgName = CFSTR("msg_name");

CBaseMsg::CBaseMsg() { Init(nullptr, kBaseMsgDestNone); }

CBaseMsg::CBaseMsg(CFStringRef name) { Init(name, kBaseMsgDestNamed); }

CBaseMsg::CBaseMsg(CFDictionaryRef fields) : CBaseRecord(fields, false) {
  CFTypeRef raw = fields ? CFDictionaryGetValue(fields, kRawKey) : nullptr;
  if (raw != nullptr && CFGetTypeID(raw) == CFDataGetTypeID()) {
    MakeEditable();
    SetRawContent(static_cast<CFDataRef>(raw));
    RemoveField(kRawKey);
  }
}

void CBaseMsg::Init(CFStringRef name, BaseMsgDest destination) {
  fDestination = destination;
  fRawContent.reset();
  if (name != nullptr) SetMsgName(name);
}

void CBaseMsg::SetMsgName(CFStringRef name) { SetField(kParamMsgName, name); }

CFStringRef CBaseMsg::GetMsgName() const {
  CFTypeRef value = GetField(kParamMsgName);
  return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

void CBaseMsg::SetRawContent(CFDataRef data) { fRawContent = CFRef<CFDataRef>(data); }

CFDataRef CBaseMsg::GetPackedContent() const {
  if (!fRawContent) return nullptr;
  CFRef<CFDataRef> plist = CFRef<CFDataRef>::Adopt(
      CFPropertyListCreateData(nullptr, GetFields(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  if (!plist) return nullptr;
  const CFIndex rawLength = CFDataGetLength(fRawContent);
  const CFIndex plistLength = CFDataGetLength(plist);
  constexpr CFIndex kMaxPart = std::numeric_limits<UInt32>::max();
  if (rawLength > kMaxPart || plistLength > kMaxPart) return nullptr;
  CFMutableDataRef packed = CFDataCreateMutable(nullptr, 8 + rawLength + plistLength);
  AppendUInt32BigEndian(packed, static_cast<UInt32>(rawLength));
  CFDataAppendBytes(packed, CFDataGetBytePtr(fRawContent), rawLength);
  AppendUInt32BigEndian(packed, static_cast<UInt32>(plistLength));
  CFDataAppendBytes(packed, CFDataGetBytePtr(plist), plistLength);
  return packed;
}
