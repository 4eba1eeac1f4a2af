#pragma once
// The account a user id counts as. An account may hand the ranges of user ids listed for it
// in /etc/subuid to the processes of user namespaces it makes (newuidmap): sockets those
// processes open are owned by ids of the range, each of them a user as far as the kernel
// says. Thread-safe.
//
// An id with an entry in the password database is always its own account, whatever range
// holds it. An id without one counts as the owner of the ranges that hold it; an id that
// ranges of two accounts hold, and, while the file cannot be read whole (missing, unreadable,
// beyond its bound of 8 MiB), an id without an account outside the ranges read, is of no
// account that can be told apart (kLinuxNoAccount). Lines are read as newuidmap reads them
// (numbers in C's notations: decimal, 0x hexadecimal, 0 octal, leading blanks); the lines not
// taken are logged with a count and the first one's number, as is a file that cannot be read,
// once per reading that finds it so.
//
// The file is looked at (its status) at most once a second, by LinuxAccountOfUser or
// LinuxSubordinateUsersCheck: the first look reads it on the caller's thread (unless it names
// more than 256 owners: until such a reading applies, the file counts as not read), and a file
// changed since is read again on a thread of its own: the callers keep the last reading
// meanwhile, and LinuxSubordinateUsersGeneration changes once the new one applies.
// Answers of the password database are kept 10 s (at most 16384 of them).
// Locks: the table's lock and the accounts' lock are never held together, nor over a look-up
// in the password database or a read of the file.

constexpr long long kLinuxNoAccount = -1;

long long LinuxAccountOfUser(unsigned user);

// Starts a reading of the file when it has changed since the last one (looked at most once a
// second); never waits for it, but for the first reading.
void LinuxSubordinateUsersCheck();
// Changes each time a reading applies.
unsigned long LinuxSubordinateUsersGeneration();

// For tests: the file read in place of /etc/subuid (null: that one again), read at once on
// the caller's thread (so again after each call, with the same path too).
void LinuxSubordinateUsersUseFile(const char* path);
