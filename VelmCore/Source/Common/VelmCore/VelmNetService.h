#pragma once
// Flat interface of DNS-SD net services: publish the local message server, or browse for,
// choose and resolve a service that another process published. Statuses are 0 or DNS-SD
// error codes; -1 means that a browse heard nothing within 100 ms. A null handle gives 1005.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"

class BaseNetService;
class BaseNetServiceRec;
typedef BaseNetService __VelmNetService;
typedef BaseNetServiceRec __VelmNetServiceRec;

VELM_EXTERN_C_BEGIN

// A new service with count 1. Destroying it withdraws its registration.
VELM_EXPORT __VelmNetService* VelmNetServiceCreate(void);
VELM_EXPORT int VelmNetServiceRetain(__VelmNetService* service);
VELM_EXPORT int VelmNetServiceRelease(__VelmNetService* service);

// Stores domain, name, type ("_kesto._tcp."), port and whether to stay on this machine.
VELM_EXPORT VelmErrorStatus VelmNetServiceInitialize(__VelmNetService* service, CFStringRef domain,
                                                     CFStringRef name, CFStringRef type, UInt16 port,
                                                     bool localOnly);
VELM_EXPORT VelmErrorStatus VelmNetServicePublish(__VelmNetService* service);
VELM_EXPORT VelmErrorStatus VelmNetServiceBrowse(__VelmNetService* service);
// The first record found whose name is exactly name, borrowed, or null.
VELM_EXPORT __VelmNetServiceRec* VelmNetServiceFindServiceWithName(__VelmNetService* service, CFStringRef name);
VELM_EXPORT void VelmNetServiceSetCurrentServiceRec(__VelmNetService* service, __VelmNetServiceRec* record);
VELM_EXPORT __VelmNetServiceRec* VelmNetServiceGetCurrentServiceRec(__VelmNetService* service);
// Resolves the current record (one is required).
VELM_EXPORT VelmErrorStatus VelmNetServiceResolve(__VelmNetService* service);

// The record's port in host byte order (0 for null).
VELM_EXPORT UInt16 VelmNetServiceRecGetPort(__VelmNetServiceRec* record);
VELM_EXPORT int VelmNetServiceRecRetain(__VelmNetServiceRec* record);
VELM_EXPORT int VelmNetServiceRecRelease(__VelmNetServiceRec* record);

VELM_EXTERN_C_END
