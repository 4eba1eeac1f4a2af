#pragma once
// The account a user id belongs to. An account may hand the ranges of user ids listed for it
// in /etc/subuid to the processes of user namespaces it makes (newuidmap): sockets those
// processes open are owned by ids of the range, each of them a user as far as the kernel
// says. The ranges are read from the file when it has changed since the last reading (a bounded
// part of it: the first 1 MiB, complete lines only). Thread-safe.

// The account whose subordinate range holds user, or user itself when none does (or the file
// cannot be read).
unsigned LinuxAccountOfUser(unsigned user);

// For tests: the file read in place of /etc/subuid (null: that one again).
void LinuxSubordinateUsersUseFile(const char* path);
