// The output file named on the command line: checked at the start, and replaced
// whole by the include file at the write key.
#pragma once

#include <cstdio>
#include <functional>

namespace povvesk {

// Whether `name` is standard output: "-".
bool is_standard_output(const char* name);

// Whether `name` can be opened for writing; a missing file is created empty, an
// existing one is left as it is (a device or a FIFO is not opened, only its
// permission checked; standard output must be open for writing). On failure errno
// says why.
bool check_output(const char* name);
// Removes the empty file that check_output created, when it is still that file and
// still empty; nothing when check_output found the name already there.
void remove_created_output();
// Forgets the file check_output created: it is the program's output now, to stay.
void keep_created_output();
// Whether `name` could be written, judged without touching it: an existing file (or
// the target of its links) writable, or, when there is none, its folder. On failure
// errno says why.
bool check_output_untouched(const char* name);

// Puts what `write` writes into the stream it is given at `name` as that name is now,
// whole or not at all. Where `name` is a symbolic link, the file it points to (through
// every link of the chain) is what is replaced, and the link stays. A regular file, or
// a missing one, is written to a temporary file beside it, flushed to the disk and
// renamed over the name: an existing file keeps its mode (and, where the system lets,
// its owner), a new one gets the mode that creating it would give. A device or a pipe
// is written as it is (a pipe that nobody reads fails at once), and so is standard
// output ("-"), which is written through a duplicate of its descriptor. False when any step
// fails or `write` returns false; the file at the name is then as it was, and no
// temporary file is left, nor when a signal comes meanwhile: the signals that would
// end the program wait until the replacement is done or undone. On failure errno says
// why (the first step that failed).
bool replace_output(const char* name, const std::function<bool(std::FILE*)>& write);

}  // namespace povvesk
