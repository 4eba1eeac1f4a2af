#pragma once
// Flat interface of the core's IPv4 TCP socket. Statuses are 0 or a system error number
// (errno values); a null socket gives EINVAL.
#include <CoreFoundation/CoreFoundation.h>

#include <stddef.h>

#include "VelmCoreExport.h"

class CBaseSocket;
typedef CBaseSocket __VelmSocket;

VELM_EXTERN_C_BEGIN

// A new socket with count 1, no descriptor and no address. Destroying it closes it.
VELM_EXPORT __VelmSocket* VelmSocketCreate(void);
VELM_EXPORT int VelmSocketRetain(__VelmSocket* socket);
VELM_EXPORT int VelmSocketRelease(__VelmSocket* socket);
// Nothing to prepare on this platform: 0.
VELM_EXPORT int VelmSocketInitialize(void);

// Peer address from dotted IPv4 text (text that does not parse gives 0.0.0.0).
VELM_EXPORT void VelmSocketSetAddress(__VelmSocket* socket, CFStringRef host, UInt16 port);
// Peer address as data holding one IPv4 socket address (retained); borrowed back.
VELM_EXPORT void VelmSocketSetAddressData(__VelmSocket* socket, CFDataRef address);
VELM_EXPORT CFDataRef VelmSocketGetAddressData(__VelmSocket* socket);
// Peer address from the first IPv4 address of the name (null: this machine's own name).
// A failing lookup answers the resolver's (getaddrinfo) error number.
VELM_EXPORT int VelmSocketSetAddressHostName(__VelmSocket* socket, CFStringRef hostName, UInt16 port);
// Peer address 127.0.0.1 or 0.0.0.0 with the port; also the address a later Listen binds.
VELM_EXPORT int VelmSocketSetAddressLoopback(__VelmSocket* socket, UInt16 port);
VELM_EXPORT int VelmSocketSetAddressAny(__VelmSocket* socket, UInt16 port);
// Whole seconds, 0 = none; applied to the descriptor now (when open) and by every Open.
VELM_EXPORT void VelmSocketSetTimeouts(__VelmSocket* socket, int sendSeconds, int receiveSeconds);

// Connects to the peer address, waiting at most 10 seconds (ETIMEDOUT).
VELM_EXPORT int VelmSocketOpen(__VelmSocket* socket);
// Binds the port (0: any free port) and listens.
VELM_EXPORT int VelmSocketListen(__VelmSocket* socket, UInt16 port, int backlog);
// The port bound by Listen, 0 before.
VELM_EXPORT UInt16 VelmSocketGetPort(__VelmSocket* socket);
// Waits for one connection; *out is a new socket (count 1) owned by the caller.
VELM_EXPORT int VelmSocketAccept(__VelmSocket* socket, __VelmSocket** out);

// Reads into buffer; *length holds the bytes wanted and receives the bytes delivered.
// Buffered read-ahead bytes are handed out first. A full read keeps receiving until the
// count is met; otherwise at most one receive that waits. A closed peer answers ENOTCONN.
VELM_EXPORT int VelmSocketReadChunk(__VelmSocket* socket, void* buffer, bool readFully, size_t* length);
// One byte through the 32,768-byte read-ahead.
VELM_EXPORT int VelmSocketReadChar(__VelmSocket* socket, char* out);
// Sends the whole buffer; *length receives the bytes sent. Never raises SIGPIPE.
VELM_EXPORT int VelmSocketWriteChunk(__VelmSocket* socket, const void* buffer, size_t* length);
// Closes the descriptor and drops the peer address: 0. Closing twice is harmless.
VELM_EXPORT int VelmSocketClose(__VelmSocket* socket);

// Resolves a host name for IPv4 TCP and writes the dotted text of the first IPv4 result
// into out (at least 16 bytes); the resolver's status.
VELM_EXPORT int VelmSocketGetAddrInfo(const char* hostName, char* out);

VELM_EXTERN_C_END
