#pragma once
// A record of the local message server: named fields (property-list values) that travel as
// the body of an HTTP message. A record made over a caller's dictionary without editing
// shares it until the first change, which takes a private mutable copy. A record is built
// by one thread and only read once it is handed on.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "CBaseCore.h"
#include "VelmCoreExport.h"

class VELM_EXPORT CBaseRecord : public CBaseCore {
 public:
  // Empty and editable.
  CBaseRecord();
  CBaseRecord(CFDictionaryRef fields, bool editable);

  // A null dictionary gives empty mutable fields; editable takes a mutable copy, otherwise
  // the dictionary is kept (retained) until the first change.
  void Init(CFDictionaryRef fields, bool editable);

  // A null value is ignored.
  void SetField(CFStringRef name, CFTypeRef value);
  void SetField(CFStringRef name, int value);
  void SetField(CFStringRef name, unsigned value);
  void SetField(CFStringRef name, double value);
  void RemoveField(CFStringRef name);
  // Borrowed; null when absent.
  CFTypeRef GetField(CFStringRef name) const;
  // The value of a number field; 0 when absent or not a number.
  int GetFieldInt(CFStringRef name) const;
  double GetFieldDouble(CFStringRef name) const;
  // Copies every entry of fields.
  void SetFields(CFDictionaryRef fields);
  CFIndex GetFieldCount() const;
  // The fields, borrowed.
  CFDictionaryRef GetFields() const { return fFields.get(); }

  // When the record is not editable, replaces the fields by a mutable copy.
  void MakeEditable();
  bool IsEditable() const { return fEditable; }

 private:
  // The fields when they may be changed, copying a shared dictionary first.
  CFMutableDictionaryRef Mutable();

  CFRef<CFDictionaryRef> fFields;
  bool fEditable = true;
  // True once fFields is a dictionary of our own that may be changed.
  bool fOwnsMutable = true;
};
