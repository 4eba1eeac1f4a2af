#include "CBaseRecord.h"

namespace {

CFMutableDictionaryRef NewFields() {
  return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

}  // namespace

CBaseRecord::CBaseRecord() { Init(nullptr, true); }

CBaseRecord::CBaseRecord(CFDictionaryRef fields, bool editable) { Init(fields, editable); }

void CBaseRecord::Init(CFDictionaryRef fields, bool editable) {
  fEditable = editable;
  if (fields == nullptr) {
    fFields.reset(NewFields());
    fOwnsMutable = true;
  } else if (editable) {
    fFields.reset(CFDictionaryCreateMutableCopy(nullptr, 0, fields));
    fOwnsMutable = true;
  } else {
    fFields = CFRef<CFDictionaryRef>(fields);
    fOwnsMutable = false;
  }
}

void CBaseRecord::MakeEditable() {
  if (fEditable) return;
  fFields.reset(CFDictionaryCreateMutableCopy(nullptr, 0, fFields));
  fOwnsMutable = true;
}

CFMutableDictionaryRef CBaseRecord::Mutable() {
  if (!fOwnsMutable) {
    fFields.reset(CFDictionaryCreateMutableCopy(nullptr, 0, fFields));
    fOwnsMutable = true;
  }
  return const_cast<CFMutableDictionaryRef>(fFields.get());
}

void CBaseRecord::SetField(CFStringRef name, CFTypeRef value) {
  if (name == nullptr || value == nullptr) return;
  CFDictionarySetValue(Mutable(), name, value);
}

void CBaseRecord::SetField(CFStringRef name, int value) {
  SInt32 number = value;
  CFRef<CFNumberRef> boxed = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
  SetField(name, boxed.get());
}

void CBaseRecord::SetField(CFStringRef name, unsigned value) {
  SInt64 number = value;
  CFRef<CFNumberRef> boxed = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberSInt64Type, &number));
  SetField(name, boxed.get());
}

void CBaseRecord::SetField(CFStringRef name, double value) {
  CFRef<CFNumberRef> boxed = CFRef<CFNumberRef>::Adopt(CFNumberCreate(nullptr, kCFNumberDoubleType, &value));
  SetField(name, boxed.get());
}

void CBaseRecord::RemoveField(CFStringRef name) {
  if (name == nullptr || !CFDictionaryContainsKey(fFields, name)) return;
  CFDictionaryRemoveValue(Mutable(), name);
}

CFTypeRef CBaseRecord::GetField(CFStringRef name) const {
  return name ? CFDictionaryGetValue(fFields, name) : nullptr;
}

int CBaseRecord::GetFieldInt(CFStringRef name) const {
  CFTypeRef value = GetField(name);
  SInt32 number = 0;
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID()) return 0;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number);
  return number;
}

double CBaseRecord::GetFieldDouble(CFStringRef name) const {
  CFTypeRef value = GetField(name);
  double number = 0.0;
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID()) return 0.0;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
  return number;
}

void CBaseRecord::SetFields(CFDictionaryRef fields) {
  if (fields == nullptr) return;
  CFDictionaryApplyFunction(
      fields,
      [](const void* key, const void* value, void* context) {
        if (value != nullptr && key != nullptr && CFGetTypeID(key) == CFStringGetTypeID())
          static_cast<CBaseRecord*>(context)->SetField(static_cast<CFStringRef>(key), static_cast<CFTypeRef>(value));
      },
      this);
}

CFIndex CBaseRecord::GetFieldCount() const { return CFDictionaryGetCount(fFields); }
