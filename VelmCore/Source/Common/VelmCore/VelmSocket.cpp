/*
 * Forwards each flat C socket call to the matching CBaseSocket method after checking for a null
 * socket. Calls that return a status answer EINVAL for a null socket or a null out-pointer.
 * Getters answer 0 or null instead, setters do nothing, and Retain and Release answer 0. Creation
 * and the resolver lookup need no socket object, so they call CBaseSocket directly.
 */
#include "VelmSocket.h"

#include <netdb.h>

#include <cerrno>

#include "Base/CBaseSocket.h"

__VelmSocket* VelmSocketCreate(void) { return new CBaseSocket(); }

// A null socket answers 0 and no count is touched; Release behaves the same way.
int VelmSocketRetain(__VelmSocket* socket) { return socket ? socket->AddRef() : 0; }

int VelmSocketRelease(__VelmSocket* socket) { return socket ? socket->Release() : 0; }

int VelmSocketInitialize(void) { return CBaseSocket::Initialize(); }

void VelmSocketSetAddress(__VelmSocket* socket, CFStringRef host, UInt16 port) {
  if (socket) socket->SetAddress(host, port);
}

void VelmSocketSetAddressData(__VelmSocket* socket, CFDataRef address) {
  if (socket) socket->SetAddress(address);
}

CFDataRef VelmSocketGetAddressData(__VelmSocket* socket) { return socket ? socket->GetAddress() : nullptr; }

int VelmSocketSetAddressHostName(__VelmSocket* socket, CFStringRef hostName, UInt16 port) {
  return socket ? socket->SetAddressHostName(hostName, port) : EINVAL;
}

int VelmSocketSetAddressLoopback(__VelmSocket* socket, UInt16 port) {
  return socket ? socket->SetAddressLoopback(port) : EINVAL;
}

int VelmSocketSetAddressAny(__VelmSocket* socket, UInt16 port) {
  return socket ? socket->SetAddressAny(port) : EINVAL;
}

void VelmSocketSetTimeouts(__VelmSocket* socket, int sendSeconds, int receiveSeconds) {
  if (socket) socket->SetTimeouts(sendSeconds, receiveSeconds);
}

int VelmSocketOpen(__VelmSocket* socket) { return socket ? socket->Open() : EINVAL; }

int VelmSocketListen(__VelmSocket* socket, UInt16 port, int backlog) {
  return socket ? socket->Listen(port, backlog) : EINVAL;
}

UInt16 VelmSocketGetPort(__VelmSocket* socket) { return socket ? socket->ListeningPort() : 0; }

int VelmSocketAccept(__VelmSocket* socket, __VelmSocket** out) {
  if (socket == nullptr || out == nullptr) return EINVAL;
  *out = nullptr;
  return socket->Accept(*out);
}

int VelmSocketReadChunk(__VelmSocket* socket, void* buffer, bool readFully, size_t* length) {
  // The || tests run left to right, so length is known to be non-null before *length is read. A
  // null buffer is allowed only when the wanted length is 0.
  if (socket == nullptr || length == nullptr || (buffer == nullptr && *length != 0)) return EINVAL;
  // *length goes in as the number of bytes wanted.
  return socket->ReadChunk(buffer, readFully, *length);
}

int VelmSocketReadChar(__VelmSocket* socket, char* out) {
  if (socket == nullptr || out == nullptr) return EINVAL;
  return socket->ReadChar(*out);
}

int VelmSocketWriteChunk(__VelmSocket* socket, const void* buffer, size_t* length) {
  // Same checks as the read: a null buffer is accepted only with a length of 0.
  if (socket == nullptr || length == nullptr || (buffer == nullptr && *length != 0)) return EINVAL;
  return socket->WriteChunk(buffer, *length);
}

int VelmSocketClose(__VelmSocket* socket) { return socket ? socket->Close() : EINVAL; }

// hostName and out are handed to the static resolver as they are; no socket is involved.
int VelmSocketGetAddrInfo(const char* hostName, char* out) { return CBaseSocket::GetAddrInfo(hostName, out); }
