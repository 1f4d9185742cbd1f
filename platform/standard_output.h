// Standard output as the compiler writes it: the C library's stdout, over a
// stream that keeps the reason of its first failed write. The C library
// keeps only that a write failed; by the time the run ends and asks,
// errno has long moved on.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace platform {

// Puts stdout on descriptor 1 through the watching stream, and keeps
// descriptors 1 and 2 from being taken by a file the compiler opens when
// they were closed (writes to them then fail with EBADF). Called once,
// before anything is written.
void watchStandardOutput();

// errno of the first write to standard output that failed; 0 when none did
// (or the output is not watched).
int standardOutputError();

// write(2) of `size` bytes to `descriptor` with SIGPIPE held back on the
// calling thread: a reader that has gone away fails the write with EPIPE,
// as a full disk fails it with ENOSPC, instead of ending the process before
// its outputs are written. The signal that write raised is taken; one sent
// from outside, or already pending, is left to end the process as before.
ssize_t writeWithoutPipeSignal(int descriptor, const void* data, size_t size);

}  // namespace platform
