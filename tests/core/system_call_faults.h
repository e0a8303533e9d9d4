// Faults put into the system calls of the library on demand: the test
// executable is linked with --wrap for each call named in system_call_faults.cpp,
// so every such call of the library passes through here first.
#pragma once

namespace faults {

// From the next call on, counts the calls and makes the nth of them (from 1)
// fail with error; with interruptibleOnly, only calls that a signal can
// interrupt are counted. close still releases its descriptor, as on Linux.
void FailNth(int nth, int error, bool interruptibleOnly);
// Calls counted since the last FailNth, or since Stop.
int Counted();
// No more faults; counting goes on, for the next Counted.
void Stop();
// While on, unnamed temporary files (O_TMPFILE) cannot be made, as on a file
// system without them.
void NoUnnamedFiles(bool on);
// How many times the process umask was set since the last call.
int UmaskCalls();
// The next call of the function named (such as "renameat" or "write") fails
// with error, once, whatever FailNth picked; Stop takes it back. Up to four
// functions at once.
void FailNextCallOf(const char* name, int error);
// The disk holds bytes more (-1: as it is): a write or a reservation
// (fallocate) past them fails with ENOSPC, and fstatvfs tells them free.
// Stop takes it back.
void RoomOnDisk(long long bytes);
// The next call of the function named raises signal first, once: SIGKILL
// ends the process there, SIGSTOP holds it, and what it holds, until it is
// continued. Stop takes it back.
void SignalAtNextCallOf(const char* name, int signal);
// How many temporary files (unnamed, or made under a new name with O_EXCL)
// were made since the last call.
int TemporariesMade();
// While on, every folder is append-only, as chattr +a makes one: it says so
// through statx, or where toldByStatx is false only through its flags
// (FS_IOC_GETFLAGS), and refuses with EPERM to let any name go (renameat,
// unlinkat).
void AppendOnlyFolders(bool on, bool toldByStatx);
// While on, every regular file says through statx that it is a mount point
// of its own, as a file bound from elsewhere is, and renameat refuses with
// EBUSY.
void FilesAreMountPoints(bool on);

// While on, FS_IOC_SETFLAGS refuses with EPERM, as for a flag this user may
// not set.
void RefuseFlagChanges(bool on);

}  // namespace faults
