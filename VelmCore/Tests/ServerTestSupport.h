#pragma once
// Test helpers of the server suites: client streams to the local server, the text of
// string values, becoming another user and doing without the kernel's socket diagnostics.
#include <CoreFoundation/CoreFoundation.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "LinuxLoopbackPeers.h"

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmServer.h"
#include "VelmCore/VelmSocket.h"
#include "VelmCore/VelmStream.h"

namespace ServerTest {

// A closed socket stream aimed at 127.0.0.1:port; reads give up after the given seconds.
inline CoreRef<CBaseStream> StreamTo(UInt16 port, int seconds = 5) {
  __VelmSocket* socket = VelmSocketCreate();
  VelmSocketSetAddressLoopback(socket, port);
  VelmSocketSetTimeouts(socket, seconds, seconds);
  CoreRef<CBaseStream> stream = CoreRef<CBaseStream>::Adopt(VelmStreamCreateForSocket(socket));
  VelmSocketRelease(socket);
  return stream;
}

// The UTF-8 text of a string value; "<none>" for anything else.
inline std::string Text(CFTypeRef value) {
  if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return "<none>";
  char buffer[256];
  CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8);
  return buffer;
}

// A server listening on 127.0.0.1 with a connection-create callback, shut down and
// released with its holder.
struct ListeningServer {
  ListeningServer(VelmServerRequestCB onCreate, void* context) : server(VelmServerCreate()) {
    if (VelmServerInitialize(server) != 0) return;
    VelmServerSetConnectionCreateCB(server, onCreate, context);
    if (VelmServerStartListening(server, kVelmServerListenLoopback, 0) == 0) port = VelmServerGetListeningPort(server);
  }
  ~ListeningServer() {
    VelmServerShutdown(server);
    VelmServerSetConnectionCreateCB(server, nullptr, nullptr);
    VelmServerRelease(server);
  }
  ListeningServer(const ListeningServer&) = delete;
  ListeningServer& operator=(const ListeningServer&) = delete;

  __VelmServer* server;
  UInt16 port = 0;  // 0 when it does not listen
};

// Makes the calling process (a forked child) the given user, for the tests that act as
// another user; false when it cannot.
inline bool BecomeUser(const passwd& user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.pw_gid) == 0 && ::setuid(user.pw_uid) == 0;
}

// Peers are looked up with the kernel's socket diagnostics or without them (the socket
// tables only) while it lives; with them again afterwards.
struct UseDiagnostics {
  explicit UseDiagnostics(bool use) { LinuxLoopbackPeersUseDiagnostics(use); }
  ~UseDiagnostics() { LinuxLoopbackPeersUseDiagnostics(true); }
  UseDiagnostics(const UseDiagnostics&) = delete;
  UseDiagnostics& operator=(const UseDiagnostics&) = delete;
};

}  // namespace ServerTest
