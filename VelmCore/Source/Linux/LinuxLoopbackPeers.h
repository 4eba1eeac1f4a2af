#pragma once
// Which process and user are at the other end of a TCP connection on this machine. Linux
// gives SO_PEERCRED credentials for local sockets only (a TCP socket reports process 0), so
// the peer's socket is asked of the kernel's socket diagnostics (netlink), or else found in
// its socket table (/proc/net/tcp, tcp6 for IPv4-mapped addresses), and its holders among
// the descriptors of /proc/<pid>/fd. Processes of other users cannot be seen there, which
// only ever makes an answer false.
//
// Reading the socket tables takes time in proportion to the machine's TCP sockets and hash
// table (tens of milliseconds): LinuxPeerUser never reads them; LinuxPeerUsersFromTables
// reads them once for many connections, for callers that can wait. Thread-safe.

#include <cstddef>

// True when one process holds the peer sockets of both connected descriptors: their peers
// were made by, or handed to, the same process. False when either peer cannot be found.
bool LinuxSamePeerProcess(int first, int second);

// Whether one process of the user holds both sockets, named by their inode numbers (as
// LinuxPeerUser gives them): 0 when one does; ENOENT when none does, or either is 0; E2BIG
// when the search met its bound before it found one; EACCES when none was found and this process
// may not read the descriptors of the user's processes (another user's, to a process that is not
// root and lacks CAP_SYS_PTRACE). The search takes no more than a fixed
// number of look-ups (8192, a descriptor looked at counting 1, a process opened 2, and where
// the kernel gives no descriptor counts, the program of a process of root's read 1), whatever
// the user holds: the newest processes first (by the order the kernel handed out their
// numbers, also once they have come round), it looks first at each process's newest
// descriptors (those below its first free number), then at its first 64, then at the rest,
// so a user whose processes hold more than that may not be found. Where the kernel gives a
// process's descriptor count, the count only orders the search (as many as the process held
// are looked at before the rest of any process): a process is left out only once its whole
// table has been looked at, whatever its other threads open and close meanwhile, or at once
// when it holds no descriptor at all (a kernel thread, a process ending); where the kernel
// gives no count, a process of root's without a program (the same) is left out at once. It
// reads the descriptors' links, never the files they name.
// It keeps the processes /proc listed, with their owners, and looks up only the numbers the
// kernel has handed out since, where they are few and cannot have come round: it reads again,
// as a listing would, the owners of the user's processes, of root's and of a slice of the
// others. It lists /proc where the numbers since are many, and where no process it knows
// holds both sockets (numbers of another pid namespace); other users' processes cost a
// listing their entries only, once it has read their owners.
int LinuxFindSocketsHolder(unsigned user, unsigned long first, unsigned long second);
// LinuxFindSocketsHolder(...) == 0.
bool LinuxProcessHoldsSockets(unsigned user, unsigned long first, unsigned long second);

// The user id of the peer of a connected descriptor: for a local socket its process's, for
// a TCP connection on this machine the owner of its peer socket, from the kernel's socket
// diagnostics. 0 with the user; ENOTCONN when the peer has gone: it ended its stream before
// sending anything, or no process holds its socket any more; EPIPE when no process holds
// it any more but what the peer sent is still to be read (a request sent before the close);
// EAGAIN when only the socket tables could tell (the diagnostics cannot answer); another
// error number when the user cannot be learnt. With the user, *socket (when not null) gets
// the peer socket's inode number (0 for a local socket).
int LinuxPeerUser(int descriptor, unsigned* user, unsigned long* socket = nullptr);

// For each of count descriptors, what LinuxPeerUser says, with the socket tables read where
// it says EAGAIN: one read of them for all, and then ENOTCONN (EPIPE) also for a peer socket
// that no process holds and ENOENT for one that is not found.
void LinuxPeerUsersFromTables(const int* descriptors, size_t count, int* results, unsigned* users,
                              unsigned long* sockets = nullptr);

// For tests: whether the kernel's socket diagnostics are asked (true, the default) or the
// socket tables are read at once, and how many times a socket table has been read (each
// read of the tables reads tcp, then tcp6 for the sockets not in tcp).
void LinuxLoopbackPeersUseDiagnostics(bool use);
unsigned long LinuxLoopbackPeersTableReads();
// For tests: the look-ups all searches for a socket's holder have taken (a descriptor looked
// at counts 1, a process opened 2).
unsigned long LinuxLoopbackPeersHolderLookups();
// For tests: whether the search takes a process's descriptor count from its /proc fd folder
// (true, the default, where the kernel gives one) or does as on kernels that give 0.
void LinuxLoopbackPeersUseDescriptorCounts(bool use);
// For tests: how many times a search has read the owner of a process (listed in /proc, or
// under a number the kernel has handed out since).
unsigned long LinuxLoopbackPeersOwnerReads();
// For tests and figures: whether a search keeps the processes of the last listing of /proc
// and looks up the numbers handed out since (true, the default) or lists /proc each time; and
// how many times a search has listed it.
void LinuxLoopbackPeersKeepProcesses(bool keep);
unsigned long LinuxLoopbackPeersListings();
