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
// account that can be told apart (kLinuxNoAccount), and so is an id of a range whose look-up in
// the password database has no answer in force (it failed, or is under way). Lines are read as
// newuidmap reads them (the first id and count in C's notations: decimal, 0x hexadecimal, 0 octal,
// leading blanks; an owner given as a number only as the uid's exact decimal, else it is a name);
// the lines not taken are logged with a count and the first one's number, as is a file that
// cannot be read, once per reading that finds it so.
//
// The file is looked at (its status) at most once a second, by LinuxAccountOfUser or
// LinuxSubordinateUsersCheck: the first look reads it on the caller's thread (unless it names
// more than 256 owners: until such a reading applies, the file counts as not read), and a file
// changed since is read again on a thread of its own: the callers keep the last reading
// meanwhile, and LinuxSubordinateUsersGeneration changes once the new one applies. A file
// rewritten while it is read is read again (three times at once). A reading that fails for a
// cause that passes (no descriptor, memory or thread, an I/O error, a look-up of an owner that
// failed rather than said there is no such account, a file that kept changing) is not applied:
// the last reading stays in force, the failure is said once, and the file is read again by a
// thread of its own 0.25 s later, then twice as long each time up to 4 s apart, until a reading
// succeeds.
// Answers of the password database about ids are kept 10 s from their answer (at most 16384 of
// them), then asked again while they stay in force; a look-up that failed keeps the last answer
// in force and is asked again a second after its answer. The server's look-ups never wait on the
// database: they are asked by a look-up thread, one at a time from a queue of at most 4096 ids,
// and an id never answered yet is pending meanwhile. Failed look-ups, and those over 1 s, are
// said with a count, the first at once, then at most once every 10 s. A look-up thread the
// system refuses is no answer: the ids stay queued and pending, the next look tries again, and
// the refusal is said once until a thread is made.
// Threads: the callers', a reading's and a retry's (each of its own, detached, ending with
// their work), and the look-up thread (one at a time, ending once its queue is empty and its
// counts are said). Locks: the table's lock, the accounts' lock and the wakes' lock are never
// held together, nor over a look-up in the password database or a read of the file.
#include <pwd.h>
#include <sys/types.h>

constexpr long long kLinuxNoAccount = -1;

// *sharer (when not null): whom the id's clients count as within the bucket of users that
// cannot be told apart, where each holds a part only: the id itself, or, for an id of the ranges
// in that bucket (ranges of two accounts hold it, or its look-up has no answer in force), the
// part of the accounts that overlapping ranges join with the range's owners (one value for all
// their ids, past every id).
// pending (when not null): the call never waits on the password database; *pending is set when
// the id needs a look-up that was never answered (queued; the id counts as not answered yet).
// Else a look-up without an answer in force is made on the caller's thread.
long long LinuxAccountOfUser(unsigned user, long long* sharer = nullptr, bool* pending = nullptr);

// Changes each time the look-up thread keeps an answer.
unsigned long LinuxAccountAnswersGeneration();

// wake(context) is called (from another thread, with a lock of this file held: it must only
// signal) when the look-up thread keeps an answer and when a reading applies. False when it
// could not be noted (no memory). After LinuxSubordinateUsersStopWaking returns, the context's
// wakes are not called any more.
using LinuxSubordinateUsersWake = void (*)(void* context);
bool LinuxSubordinateUsersWakeOnChange(LinuxSubordinateUsersWake wake, void* context);
void LinuxSubordinateUsersStopWaking(void* context);

// Starts a reading of the file when it has changed since the last one (looked at most once a
// second); never waits for it, but for the first reading.
void LinuxSubordinateUsersCheck();
// Changes each time a reading applies.
unsigned long LinuxSubordinateUsersGeneration();

// For tests: the file read in place of /etc/subuid (null: that one again), read at once on
// the caller's thread (so again after each call, with the same path too). An allocation
// failure there reaches the caller; the next look reads the file again.
void LinuxSubordinateUsersUseFile(const char* path);

// For tests: the calls the readings open the file with and ask the password database with
// (null, or a null member: the system's). Kept answers are dropped.
struct LinuxSubordinateUsersCalls {
  int (*open)(const char* path, int flags);
  int (*getpwnam_r)(const char* name, passwd* entry, char* buffer, size_t size, passwd** result);
  int (*getpwuid_r)(uid_t user, passwd* entry, char* buffer, size_t size, passwd** result);
};
void LinuxSubordinateUsersUseCalls(const LinuxSubordinateUsersCalls* calls);

// For tests: whether the look-up thread runs (it ends once its queue is empty and its counts
// are said, at most 10 s after its last look-up).
bool LinuxAccountLookUpsRunning();
