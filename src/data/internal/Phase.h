#pragma once

// Named moments inside the operations that write the data file or put another in its
// place, reached in the order they come. A test's worker process listens, stops at the
// moment it was told and is killed there, so that a test of a kill aims instead of
// guessing; the program itself never listens.
namespace Phase {

using Listener = void (*)(const char* name);
// Sets the one listener of this process (null: none).
void listen(Listener listener);
// Tells the listener, if there is one, that `name` was reached.
void reach(const char* name);

} // namespace Phase
