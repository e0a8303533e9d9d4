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

}  // namespace faults
