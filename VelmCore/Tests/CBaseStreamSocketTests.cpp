/*
 * Tests socket streams over a connected loopback pair. Typed integers, blocks, property lists and
 * dates written on one side are read back on the other. Line reads and later block reads share the
 * same read-ahead. Lengths announced by the peer are checked against limits before any memory is
 * allocated. Values that arrive in pieces are still read whole. Once the peer closes, buffered
 * bytes can still be read before ENOTCONN. Positional operations are not supported, and a write
 * that misses its time limit fails and shuts the socket down.
 */
#include "Base/CBaseStreamSocket.h"

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "OutParamTestSupport.h"
#include "VelmCore/VelmSocket.h"
#include "VelmCore/VelmStream.h"

namespace {

// A connected pair of socket streams over 127.0.0.1: the client's stream was opened (it
// connected), the server's wraps the accepted socket.
struct StreamPair {
  // The listener's backlog of one holds the connect made by Open, so Accept can follow on the same
  // thread.
  StreamPair() {
    __VelmSocket* listener = VelmSocketCreate();
    VelmSocketSetAddressLoopback(listener, 0);
    EXPECT_EQ(VelmSocketListen(listener, 0, 1), 0);
    __VelmSocket* clientSocket = VelmSocketCreate();
    VelmSocketSetAddressLoopback(clientSocket, VelmSocketGetPort(listener));
    client = VelmStreamCreateForSocket(clientSocket);
    VelmSocketRelease(clientSocket);  // the stream holds its own reference
    EXPECT_EQ(VelmStreamOpen(client), 0);
    __VelmSocket* accepted = nullptr;
    EXPECT_EQ(VelmSocketAccept(listener, &accepted), 0);
    server = VelmStreamCreateForSocket(accepted);
    VelmSocketRelease(accepted);
    VelmSocketRelease(listener);
  }
  ~StreamPair() {
    VelmStreamRelease(client);
    VelmStreamRelease(server);
  }
  __VelmStream* client = nullptr;
  __VelmStream* server = nullptr;
};

TEST(CBaseStreamSocket, TypedValuesBlocksAndDatesCrossTheConnection) {
  StreamPair p;
  // Both ends use the same byte order, so the typed values read back as written.
  VelmStreamSetByteOrder(p.client, 1);
  VelmStreamSetByteOrder(p.server, 1);
  ASSERT_EQ(VelmStreamWriteInt64(p.client, -5), 0);
  CFRef<CFDataRef> payload =
      CFRef<CFDataRef>::Adopt(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("payload"), 7));
  ASSERT_EQ(VelmStreamWriteBlock(p.client, payload), 0);
  ASSERT_EQ(VelmStreamWritePropertyList(p.client, CFSTR("plist"), kCFPropertyListXMLFormat_v1_0), 0);
  __VelmDate* date = nullptr;
  // Unix time 0 is shown as "1970:1:1 0:0:0" after crossing the connection.
  ASSERT_EQ(VelmDateCreateWithUnixTime(0, &date), 0);
  ASSERT_EQ(VelmStreamWriteDate(p.client, date), 0);
  VelmDateRelease(date);

  SInt64 value = 0;
  ASSERT_EQ(VelmStreamReadInt64(p.server, &value), 0);
  EXPECT_EQ(value, -5);
  CFRef<CFDataRef> block;
  ASSERT_EQ(VelmStreamReadBlockCopy(p.server, Out(block)), 0);
  EXPECT_TRUE(CFEqual(block, payload));
  CFRef<CFPropertyListRef> plist;
  ASSERT_EQ(VelmStreamReadPropertyListCopy(p.server, 0, Out(plist)), 0);
  EXPECT_TRUE(CFEqual(plist, CFSTR("plist")));
  ASSERT_EQ(VelmStreamReadDateCopy(p.server, &date), 0);
  CFRef<CFStringRef> shown = CFRef<CFStringRef>::Adopt(VelmDateShow(date));
  EXPECT_TRUE(CFEqual(shown, CFSTR("1970:1:1 0:0:0")));
  VelmDateRelease(date);
}

// Protocol code reads header lines a character at a time, then switches to block reads.
TEST(CBaseStreamSocket, LinesThenBlockReadsShareTheReadAhead) {
  StreamPair p;
  ASSERT_EQ(VelmStreamWriteString(p.client, CFSTR("POST /x HTTP/1.1\r\nLength: 4\r\n\r\nbody")), 0);
  // The line buffer starts at 8 bytes, shorter than the 16-character first line, so ReadLine has
  // to enlarge it through the pointers it is given; the buffer is therefore allocated with malloc
  // and freed with free.
  size_t capacity = 8;
  char* line = static_cast<char*>(std::malloc(capacity));
  const char* expected[] = {"POST /x HTTP/1.1", "Length: 4", ""};
  for (const char* want : expected) {
    ASSERT_EQ(VelmStreamReadLine(p.server, &line, &capacity), 0);
    // The CRLF is stripped, and the blank line ending the header reads as an empty string.
    EXPECT_STREQ(line, want);
  }
  std::free(line);
  char body[4];
  // The body bytes pulled in while reading lines are delivered to the block read.
  ASSERT_EQ(VelmStreamRead(p.server, body, 4, nullptr), 0);
  EXPECT_EQ(std::string(body, 4), "body");
}

TEST(CBaseStreamSocket, HugeBlockLengthIsRefusedBeforeAllocating) {
  StreamPair p;
  // A length of 256 MiB plus one is refused with 1006, and no block is returned.
  ASSERT_EQ(VelmStreamWriteUInt64(p.client, (UInt64{256} << 20) + 1), 0);
  CFDataRef block = nullptr;
  EXPECT_EQ(VelmStreamReadBlockCopy(p.server, &block), 1006);
  EXPECT_EQ(block, nullptr);
  // A string length of 0x7FFFFFFF units is refused in the same way.
  ASSERT_EQ(VelmStreamWriteUInt32(p.client, 0x7FFFFFFF), 0);  // a string of two billion units
  CFStringRef text = nullptr;
  EXPECT_EQ(VelmStreamReadUnicodeStringWithLenCopy(p.server, &text), 1006);
}

TEST(CBaseStreamSocket, ValuesSentInPiecesAreReadWhole) {
  StreamPair p;
  std::thread writer([&] {
    // The four bytes are sent one at a time, 20 ms apart, and the read waits until all four have
    // arrived.
    for (char byte : {'\x01', '\x02', '\x03', '\x04'}) {
      VelmStreamWrite(p.client, &byte, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  UInt32 value = 0;
  EXPECT_EQ(VelmStreamReadUInt32(p.server, &value), 0);
  writer.join();
  // The first byte sent ends up as the lowest byte of the value under the default byte order.
  EXPECT_EQ(value, 0x04030201u);
}

TEST(CBaseStreamSocket, ClosedPeerAndUnsupportedOperations) {
  StreamPair p;
  ASSERT_EQ(VelmStreamWrite(p.client, "ab", 2), 0);
  // Skipping on a socket reads the byte and discards it.
  ASSERT_EQ(VelmStreamSkip(p.server, 1), 0);  // read character by character
  VelmStreamClose(p.client);
  char c = 0;
  // After the peer closes, the byte already received is still delivered, and the next read answers
  // ENOTCONN.
  ASSERT_EQ(VelmStreamRead(p.server, &c, 1, nullptr), 0);
  EXPECT_EQ(c, 'b');
  UInt32 value;
  EXPECT_EQ(VelmStreamReadUInt32(p.server, &value), ENOTCONN);

  UInt64 pos = 0;
  EXPECT_EQ(VelmStreamGetPos(p.server, &pos), kVelmStreamErrUnsupported);
  EXPECT_EQ(VelmStreamSetPos(p.server, 0), kVelmStreamErrUnsupported);
  UInt64 length = 99;
  // Even though GetLength is unsupported, it sets the length to 0.
  EXPECT_EQ(VelmStreamGetLength(p.server, &length), kVelmStreamErrUnsupported);
  EXPECT_EQ(length, 0u);
  __VelmStream* copy = nullptr;
  // Socket streams cannot be copied; the copy call answers 1025.
  EXPECT_EQ(VelmStreamCreateCopy(p.server, &copy), 1025);
  EXPECT_FALSE(VelmStreamIsEOF(p.server));
  EXPECT_EQ(VelmStreamGetData(p.server), nullptr);
}

}  // namespace

namespace {

TEST(CBaseStreamSocket, WritesOverTheTimeLimitFailAndShutTheSocketDown) {
  StreamPair pair;
  // The C handle converts to CBaseStream, and dynamic_cast checks that it is socket-backed before
  // its socket is used.
  auto* socketStream = dynamic_cast<CBaseStreamSocket*>(static_cast<CBaseStream*>(pair.server));
  ASSERT_NE(socketStream, nullptr);
  CBaseSocket* socket = socketStream->GetSocket();
  // Within the limit, a write that fits the buffers is done at once.
  socket->SetWriteTimeLimit(200);
  const std::string small(1000, 's');
  size_t length = small.size();
  ASSERT_EQ(socket->WriteChunk(small.data(), length), 0);
  EXPECT_EQ(length, small.size());
  // The client sends a request and reads nothing: a block larger than every buffer misses
  // the limit.
  CBaseSocket* client = dynamic_cast<CBaseStreamSocket*>(static_cast<CBaseStream*>(pair.client))->GetSocket();
  size_t sent = 3;
  // The client sends three bytes and the server waits until they can be read, so unread input is
  // pending when the socket is shut down.
  ASSERT_EQ(client->WriteChunk("abc", sent), 0);
  ASSERT_EQ(socket->WaitReadable(5000), 0);
  // 64 MiB is far more than the socket buffers can hold while the client reads nothing, so the
  // write misses the limit and reports a partial length.
  const std::string large(size_t{64} << 20, 'l');
  length = large.size();
  EXPECT_EQ(socket->WriteChunk(large.data(), length), ETIMEDOUT);
  EXPECT_LT(length, large.size());
  // The socket is shut down: what the client sent is not read any more, nothing more is
  // written, and the client reads what was sent, then the end.
  char request[3];
  size_t count = sizeof request;
  // Once the socket is shut down, the pending three bytes are no longer readable and both calls
  // answer ENOTCONN.
  EXPECT_EQ(socket->ReadChunk(request, true, count), ENOTCONN);
  EXPECT_EQ(socket->WaitReadable(0), ENOTCONN);
  length = small.size();
  EXPECT_NE(socket->WriteChunk(small.data(), length), 0);
  // static keeps the 64 KiB buffer off the test's stack.
  static char buffer[65536];
  size_t total = 0;
  int status = 0;
  // Drains the client until a read fails or returns nothing, adding each read's count to the
  // total; the end is reported as ENOTCONN.
  for (size_t count = 1; status == 0 && count > 0; total += count) {
    count = sizeof buffer;
    status = client->ReadChunk(buffer, false, count);
  }
  EXPECT_EQ(status, ENOTCONN);
  EXPECT_GE(total, small.size());
}

}  // namespace
