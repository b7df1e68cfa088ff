#pragma once

namespace plumvera {

// Starts every thread OpenCV's parallel loops run on, and waits until each has run once (a
// fraction of a second at most). The pool starts its threads only when a loop first asks for
// them, and most of them are started by other threads of the pool: a thread that cannot be had
// then, its memory taken by a large picture, ends the whole process from inside the pool, with
// no failure for the program to catch and report. Started before any picture exists, the pool's
// threads are all there, and a picture too large for the memory left fails where it asks for
// its memory, as running out of memory. Call it once at start, before the first picture.
void start_worker_threads();

} // namespace plumvera
