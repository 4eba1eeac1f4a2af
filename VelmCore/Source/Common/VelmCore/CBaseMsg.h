#pragma once
// A message record of the local message server: a name (field "msg_name"), fields, and
// optionally raw bytes that travel beside the fields in a packed body. Messages are what
// the server pushes to its clients.
#include "CBaseRecord.h"

VELM_EXPORT extern const CFStringRef kParamMsgName;  // "msg_name"

// Where a message was meant to go; recorded only.
typedef enum : SInt32 { kBaseMsgDestNone = 0, kBaseMsgDestNamed = 2 } BaseMsgDest;

class VELM_EXPORT CBaseMsg : public CBaseRecord {
 public:
  // Empty editable fields.
  CBaseMsg();
  // Empty editable fields named name (when not null).
  explicit CBaseMsg(CFStringRef name);
  // A record over the dictionary (shared until changed). A "raw" data entry becomes the
  // raw content and leaves the fields.
  explicit CBaseMsg(CFDictionaryRef fields);

  void Init(CFStringRef name, BaseMsgDest destination);

  void SetMsgName(CFStringRef name);
  // Borrowed; null when absent or not a string.
  CFStringRef GetMsgName() const;
  // Retains data.
  void SetRawContent(CFDataRef data);
  CFDataRef GetRawContent() const { return fRawContent.get(); }
  BaseMsgDest GetDestination() const { return fDestination; }

  // New data: the raw content's length (u32 big-endian) and bytes, then the length and
  // bytes of the fields as an XML property list. Null when there is no raw content or the
  // parts do not fit 32-bit lengths.
  CFDataRef GetPackedContent() const;

 private:
  BaseMsgDest fDestination = kBaseMsgDestNone;
  CFRef<CFDataRef> fRawContent;
};
