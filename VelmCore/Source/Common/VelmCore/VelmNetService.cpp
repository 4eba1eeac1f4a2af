/*
 * Flat wrappers over BaseNetService and its records. The calls that answer a status report a null
 * service through VELM_TRAIL with kVelmErrBadParameter, while the others answer null or 0, or do
 * nothing. Resolve acts on the record chosen with SetCurrentServiceRec, so a client browses, finds
 * a record by name, makes it current, resolves it and then reads its port. A publisher initializes
 * and then publishes.
 */
#include "VelmNetService.h"

#include "Base/BaseNetService.h"

__VelmNetService* VelmNetServiceCreate(void) { return new BaseNetService(); }

int VelmNetServiceRetain(__VelmNetService* service) { return service ? service->AddRef() : 0; }

int VelmNetServiceRelease(__VelmNetService* service) { return service ? service->Release() : 0; }

VelmErrorStatus VelmNetServiceInitialize(__VelmNetService* service, CFStringRef domain, CFStringRef name,
                                         CFStringRef type, UInt16 port, bool localOnly) {
  // The null check comes before the call because Init is a member function and needs an object.
  if (service == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return service->Init(domain, name, type, port, localOnly);
}

VelmErrorStatus VelmNetServicePublish(__VelmNetService* service) {
  if (service == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return service->Publish();
}

VelmErrorStatus VelmNetServiceBrowse(__VelmNetService* service) {
  if (service == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return service->Browse();
}

// The record is borrowed from the service, so the caller does not release it.
__VelmNetServiceRec* VelmNetServiceFindServiceWithName(__VelmNetService* service, CFStringRef name) {
  return service ? service->FindServiceWithName(name) : nullptr;
}

void VelmNetServiceSetCurrentServiceRec(__VelmNetService* service, __VelmNetServiceRec* record) {
  // A null service makes this do nothing.
  if (service) service->SetCurrentServiceRec(record);
}

__VelmNetServiceRec* VelmNetServiceGetCurrentServiceRec(__VelmNetService* service) {
  return service ? service->GetCurrentServiceRec() : nullptr;
}

VelmErrorStatus VelmNetServiceResolve(__VelmNetService* service) {
  if (service == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  return service->Resolve();
}

// 0 is returned both for a null record and for a record whose port is 0.
UInt16 VelmNetServiceRecGetPort(__VelmNetServiceRec* record) { return record ? record->GetPort() : 0; }

int VelmNetServiceRecRetain(__VelmNetServiceRec* record) { return record ? record->AddRef() : 0; }

int VelmNetServiceRecRelease(__VelmNetServiceRec* record) { return record ? record->Release() : 0; }
