#pragma once
// Which process and user are at the other end of a TCP connection on this machine. Linux
// gives SO_PEERCRED credentials for local sockets only (a TCP socket reports process 0), so
// the peer's socket is asked of the kernel's socket diagnostics (netlink), or else found in
// its socket table (/proc/net/tcp, tcp6 for IPv4-mapped addresses), and its holders among
// the descriptors of /proc/<pid>/fd. Processes of other users cannot be seen there, which
// only ever makes an answer false.
//
// Reading the socket tables costs time in proportion to the sockets of the whole machine.
// LinuxPeerUser reads them only when the diagnostics cannot answer, and at most
// kLinuxPeerTableReadBurst times at once and kLinuxPeerTableReadsPerSecond times a second
// on average, in the whole process; beyond that it answers EAGAIN. Thread-safe.

// The socket table reads LinuxPeerUser may make: a burst, then a steady rate.
constexpr unsigned kLinuxPeerTableReadBurst = 4;
constexpr unsigned kLinuxPeerTableReadsPerSecond = 10;

// True when one process holds the peer sockets of both connected descriptors: their peers
// were made by, or handed to, the same process. False when either peer cannot be found.
bool LinuxSamePeerProcess(int first, int second);

// The user id of the peer of a connected descriptor: for a local socket its process's, for
// a TCP connection on this machine the owner of its peer socket. 0 with the user; ENOTCONN
// when the peer has gone, without a look at the socket tables: it ended its stream before
// sending anything, or no process holds its socket any more; EAGAIN when only the socket
// tables could tell and reading them now would exceed their rate (see above); another error
// number when the user cannot be learnt.
int LinuxPeerUser(int descriptor, unsigned* user);

// For tests: whether the kernel's socket diagnostics are asked (true, the default) or the
// socket tables are read at once, and how many times a socket table has been read (each
// look-up in the tables reads tcp, then tcp6 when the socket was not in tcp).
void LinuxLoopbackPeersUseDiagnostics(bool use);
unsigned long LinuxLoopbackPeersTableReads();
