/*
 * C entry points over CHTTPMessage. Each call checks the message handle for null and then forwards
 * to the matching member, so a null handle is a no-op or gives null, 0, false or
 * kVelmErrBadParameter. The Create calls return new objects made with plain new. Parameters and
 * body fields are gathered on a message, which is then written to a stream, or read from one and
 * queried.
 */
#include "VelmHttpMessage.h"

#include "CBaseMsg.h"
#include "HTTPMessage.h"

__VelmHttpMessage* VelmHttpMessageCreate(void) { return new CHTTPMessage(); }

__VelmHttpMessage* VelmHttpMessageCreateRequest(CFStringRef path, CFStringRef command) {
  // Every request made here uses kHTTPMethodGet; no other method can be chosen through this call.
  return new CHTTPMessage(kHTTPMethodGet, path, command);
}

__VelmHttpMessage* VelmHttpMessageCreateResponse(void) { return new CHTTPMessage(kHTTPMessageResponse); }

// Both return the object's own count result, and 0 for a null handle.
int VelmHttpMessageRetain(__VelmHttpMessage* message) { return message ? message->AddRef() : 0; }

int VelmHttpMessageRelease(__VelmHttpMessage* message) { return message ? message->Release() : 0; }

void VelmHttpMessageAddParamString(__VelmHttpMessage* message, CFStringRef name, CFStringRef value) {
  if (message) message->SetParam(name, value);
}

void VelmHttpMessageAddParamInt(__VelmHttpMessage* message, CFStringRef name, int value) {
  if (message) message->SetParam(name, value);
}

void VelmHttpMessageAddParams(__VelmHttpMessage* message, CFStringRef name, CFArrayRef values) {
  if (message) message->SetParams(name, values);
}

void VelmHttpMessageSetContentInt(__VelmHttpMessage* message, CFStringRef key, int value) {
  if (message) message->SetContentInt(key, value);
}

void VelmHttpMessageSetContentString(__VelmHttpMessage* message, CFStringRef key, CFStringRef value) {
  if (message) message->SetContentString(key, value);
}

void VelmHttpMessageSetContentValue(__VelmHttpMessage* message, CFStringRef key, CFTypeRef value) {
  if (message) message->SetContentValue(key, value);
}

void VelmHttpMessageSetContent(__VelmHttpMessage* message, CFDictionaryRef dictionary) {
  if (message == nullptr) return;
  // The CoreRef adopts the reference that new gives the wrapper and drops it on return. The
  // content outlives this call only if SetContent keeps a reference of its own.
  CoreRef<CBaseMsg> wrapper = CoreRef<CBaseMsg>::Adopt(new CBaseMsg(dictionary));
  message->SetContent(wrapper.get());
}

void VelmHttpMessageSetContentBinary(__VelmHttpMessage* message, CFDataRef data) {
  if (message) message->SetContentBinary(data);
}

void VelmHttpMessageSetContentJson(__VelmHttpMessage* message, CFDataRef data) {
  if (message) message->SetContentJson(data);
}

void VelmHttpMessageSetResponseCode(__VelmHttpMessage* message, int code) {
  if (message) message->SetResponseCode(code);
}

VelmErrorStatus VelmHttpMessageRead(__VelmHttpMessage* message, __VelmStream* stream) {
  // This status and the ones below for a null handle come back without VELM_TRAIL, unlike the
  // checks in the other flat interfaces.
  return message ? message->Read(stream) : kVelmErrBadParameter;
}

VelmErrorStatus VelmHttpMessageWrite(__VelmHttpMessage* message, __VelmStream* stream) {
  return message ? message->Write(stream) : kVelmErrBadParameter;
}

VelmErrorStatus VelmHttpMessageSendResponse(__VelmHttpMessage* request, __VelmHttpMessage* response) {
  // Both handles are needed; the response is passed to the request by reference.
  return request && response ? request->SendResponse(*response) : kVelmErrBadParameter;
}

CFStringRef VelmHttpMessageGetUri(__VelmHttpMessage* message) { return message ? message->GetUri() : nullptr; }

CFStringRef VelmHttpMessageGetParamCmd(__VelmHttpMessage* message) {
  return message ? message->GetParamCmd() : nullptr;
}

CFTypeRef VelmHttpMessageGetParamString(__VelmHttpMessage* message, CFStringRef name) {
  return message ? message->GetParam(name) : nullptr;
}

// Raw and String forward to the same GetParam call, so for any name they return the same object.
CFTypeRef VelmHttpMessageGetParamRaw(__VelmHttpMessage* message, CFStringRef name) {
  return message ? message->GetParam(name) : nullptr;
}

CFNumberRef VelmHttpMessageGetParamNumberCopy(__VelmHttpMessage* message, CFStringRef name) {
  return message ? message->GetParamNumberCopy(name) : nullptr;
}

int VelmHttpMessageGetParamInt(__VelmHttpMessage* message, CFStringRef name) {
  return message ? message->GetParamInt(name) : 0;
}

double VelmHttpMessageGetParamDouble(__VelmHttpMessage* message, CFStringRef name) {
  return message ? message->GetParamDouble(name) : 0.0;
}

CFArrayRef VelmHttpMessageGetParamAsArrayCopy(__VelmHttpMessage* message, CFStringRef name) {
  return message ? message->GetParamAsArrayCopy(name) : nullptr;
}

CFDictionaryRef VelmHttpMessageGetContent(__VelmHttpMessage* message) {
  // The content dictionary comes from the message's GetResponse member, for requests as well as
  // responses.
  return message ? message->GetResponse() : nullptr;
}

CFDataRef VelmHttpMessageGetRawContent(__VelmHttpMessage* message) {
  return message ? message->GetRawContent() : nullptr;
}

CFStringRef VelmHttpMessageGetRawContentType(__VelmHttpMessage* message) {
  return message ? message->GetContentType() : nullptr;
}

bool VelmHttpMessageIsBinaryContent(__VelmHttpMessage* message) {
  return message ? message->isBinaryContent() : false;
}
