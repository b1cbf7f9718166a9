#pragma once

// The data file's key lives in the program's memory (and in the engine's) for the whole
// run: a core dump would hand it to whoever reads the dump, and with it the books.
namespace CoreDumps {

// From now on the process writes no core dump and no other process of the user may read
// its memory (Linux: not dumpable, and a core size limit of 0). False when the system
// refused; the program still runs.
bool keepKeysOut();

} // namespace CoreDumps
