#include "CBaseResponse.h"

#include "VelmServer.h"

const CFStringRef kBaseResponseResult = CFSTR("result");
const CFStringRef kBaseResponseConnectionID = CFSTR("connection-id");

void CBaseResponse::SetResult(int result) { SetField(kBaseResponseResult, result); }

int CBaseResponse::GetResult() const { return GetFieldInt(kBaseResponseResult); }

void CBaseResponse::SetConnectionID(CFStringRef identifier) { SetField(kBaseResponseConnectionID, identifier); }

CFStringRef CBaseResponse::GetConnectionID() const {
  CFTypeRef value = GetField(kBaseResponseConnectionID);
  return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

void CBaseResponse::SetAPIVersion(int version) { SetField(kParamAPIVersion, version); }

int CBaseResponse::GetAPIVersion() const { return GetFieldInt(kParamAPIVersion); }
