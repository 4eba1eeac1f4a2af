/*
 * Adapts a socket to the stream interface by passing opening, closing, chunk reads, chunk writes
 * and character reads to it. Each call answers EBADF when no socket is held. Counts are narrowed
 * to size_t for the socket, and the length it delivers is written back as the stream's count.
 */
#include "CBaseStreamSocket.h"

#include <cerrno>

CBaseStreamSocket::CBaseStreamSocket(CBaseSocket* socket) : fSocket(socket) {}

VelmErrorStatus CBaseStreamSocket::Open() { return fSocket ? fSocket->Open() : EBADF; }

void CBaseStreamSocket::Close() {
  if (fSocket) fSocket->Close();
}

VelmErrorStatus CBaseStreamSocket::ReadChunk(void* buffer, bool readFully, UInt64& count) {
  if (!fSocket) {
    count = 0;
    return EBADF;
  }
  size_t length = static_cast<size_t>(count);
  const int status = fSocket->ReadChunk(buffer, readFully, length);
  count = length;
  // The socket's status is passed on unchanged.
  return status;
}

VelmErrorStatus CBaseStreamSocket::WriteChunk(const void* buffer, UInt64& count) {
  if (!fSocket) {
    count = 0;
    return EBADF;
  }
  size_t length = static_cast<size_t>(count);
  const int status = fSocket->WriteChunk(buffer, length);
  count = length;
  return status;
}

VelmErrorStatus CBaseStreamSocket::ReadChar(char& out) { return fSocket ? fSocket->ReadChar(out) : EBADF; }
