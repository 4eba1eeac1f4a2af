#pragma once
// A stream over a connected socket: chunk and character reads and writes go to the
// socket (with its read-ahead); positions are not supported and the end is never seen.
#include "CBaseSocket.h"
#include "CBaseStream.h"

class CBaseStreamSocket : public CBaseStream {
 public:
  // Retains the socket.
  explicit CBaseStreamSocket(CBaseSocket* socket);

  // Connects the socket to its peer address.
  VelmErrorStatus Open() override;
  void Close() override;
  // With readFully the socket keeps receiving until the count is met; otherwise one receive.
  VelmErrorStatus ReadChunk(void* buffer, bool readFully, UInt64& count) override;
  VelmErrorStatus WriteChunk(const void* buffer, UInt64& count) override;
  VelmErrorStatus ReadChar(char& out) override;
  bool IsEOF() override { return false; }

  CBaseSocket* GetSocket() const { return fSocket.get(); }

 private:
  CoreRef<CBaseSocket> fSocket;
};
