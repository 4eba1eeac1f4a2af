#pragma once
// The response record of the local message server: the result of a request and, in the
// connect handshake, the connection's identifier and the protocol version.
#include "CBaseRecord.h"

VELM_EXPORT extern const CFStringRef kBaseResponseResult;        // "result": integer status, 0 success
VELM_EXPORT extern const CFStringRef kBaseResponseConnectionID;  // "connection-id": string

class CBaseResponse : public CBaseRecord {
 public:
  CBaseResponse() = default;
  CBaseResponse(CFDictionaryRef fields, bool editable) : CBaseRecord(fields, editable) {}

  void SetResult(int result);
  int GetResult() const;
  void SetConnectionID(CFStringRef identifier);
  // Borrowed; null when absent or not a string.
  CFStringRef GetConnectionID() const;
  void SetAPIVersion(int version);
  int GetAPIVersion() const;
};
