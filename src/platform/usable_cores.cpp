#include "platform/usable_cores.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace plumvera {

unsigned usable_cores()
{
#ifdef __linux__
    // The machine's count would start a worker for every processor the process may not use, each
    // holding a photo's images. A set too small for this machine's processors fails, and the
    // machine's count serves.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace plumvera
