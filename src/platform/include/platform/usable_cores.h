#pragma once

namespace plumvera {

// How many processors this process may run on, at least 1: on Linux the ones its affinity allows
// (what `taskset` or a container's CPU set leaves it), elsewhere all the machine's.
unsigned usable_cores();

} // namespace plumvera
