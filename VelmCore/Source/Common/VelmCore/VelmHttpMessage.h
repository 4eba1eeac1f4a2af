#pragma once
// Flat interface of the HTTP messages of the local message server (HTTPMessage.h). Results
// are borrowed unless the name says Create or Copy. A null message gives null, 0 or 1005.
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCoreExport.h"
#include "VelmErrorStatus.h"
#include "VelmStream.h"

class CHTTPMessage;
typedef CHTTPMessage __VelmHttpMessage;

VELM_EXTERN_C_BEGIN

// A new response-type message (count 1).
VELM_EXPORT __VelmHttpMessage* VelmHttpMessageCreate(void);
// A new "GET" request for the path with the parameter "cmd" (when not null).
VELM_EXPORT __VelmHttpMessage* VelmHttpMessageCreateRequest(CFStringRef path, CFStringRef command);
VELM_EXPORT __VelmHttpMessage* VelmHttpMessageCreateResponse(void);
VELM_EXPORT int VelmHttpMessageRetain(__VelmHttpMessage* message);
VELM_EXPORT int VelmHttpMessageRelease(__VelmHttpMessage* message);

VELM_EXPORT void VelmHttpMessageAddParamString(__VelmHttpMessage* message, CFStringRef name, CFStringRef value);
// Stored as a number.
VELM_EXPORT void VelmHttpMessageAddParamInt(__VelmHttpMessage* message, CFStringRef name, int value);
VELM_EXPORT void VelmHttpMessageAddParams(__VelmHttpMessage* message, CFStringRef name, CFArrayRef values);

// Fields of the body's dictionary.
VELM_EXPORT void VelmHttpMessageSetContentInt(__VelmHttpMessage* message, CFStringRef key, int value);
VELM_EXPORT void VelmHttpMessageSetContentString(__VelmHttpMessage* message, CFStringRef key, CFStringRef value);
VELM_EXPORT void VelmHttpMessageSetContentValue(__VelmHttpMessage* message, CFStringRef key, CFTypeRef value);
// The dictionary as the body; a "raw" data entry travels as raw bytes in a packed body.
VELM_EXPORT void VelmHttpMessageSetContent(__VelmHttpMessage* message, CFDictionaryRef dictionary);
VELM_EXPORT void VelmHttpMessageSetContentBinary(__VelmHttpMessage* message, CFDataRef data);
VELM_EXPORT void VelmHttpMessageSetContentJson(__VelmHttpMessage* message, CFDataRef data);
VELM_EXPORT void VelmHttpMessageSetResponseCode(__VelmHttpMessage* message, int code);

// Reads one message (its type decides the start line) and keeps the stream.
VELM_EXPORT VelmErrorStatus VelmHttpMessageRead(__VelmHttpMessage* message, __VelmStream* stream);
VELM_EXPORT VelmErrorStatus VelmHttpMessageWrite(__VelmHttpMessage* message, __VelmStream* stream);
// Writes the response to the stream the request was read from.
VELM_EXPORT VelmErrorStatus VelmHttpMessageSendResponse(__VelmHttpMessage* request, __VelmHttpMessage* response);

VELM_EXPORT CFStringRef VelmHttpMessageGetUri(__VelmHttpMessage* message);
VELM_EXPORT CFStringRef VelmHttpMessageGetParamCmd(__VelmHttpMessage* message);
VELM_EXPORT CFTypeRef VelmHttpMessageGetParamString(__VelmHttpMessage* message, CFStringRef name);
VELM_EXPORT CFTypeRef VelmHttpMessageGetParamRaw(__VelmHttpMessage* message, CFStringRef name);
VELM_EXPORT CFNumberRef VelmHttpMessageGetParamNumberCopy(__VelmHttpMessage* message, CFStringRef name);
VELM_EXPORT int VelmHttpMessageGetParamInt(__VelmHttpMessage* message, CFStringRef name);
VELM_EXPORT double VelmHttpMessageGetParamDouble(__VelmHttpMessage* message, CFStringRef name);
VELM_EXPORT CFArrayRef VelmHttpMessageGetParamAsArrayCopy(__VelmHttpMessage* message, CFStringRef name);

// The body's dictionary (see CHTTPMessage::GetResponse).
VELM_EXPORT CFDictionaryRef VelmHttpMessageGetContent(__VelmHttpMessage* message);
VELM_EXPORT CFDataRef VelmHttpMessageGetRawContent(__VelmHttpMessage* message);
VELM_EXPORT CFStringRef VelmHttpMessageGetRawContentType(__VelmHttpMessage* message);
VELM_EXPORT bool VelmHttpMessageIsBinaryContent(__VelmHttpMessage* message);

VELM_EXTERN_C_END
