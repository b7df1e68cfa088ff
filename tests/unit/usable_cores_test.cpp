#include "platform/usable_cores.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

#ifdef __linux__

// usable_cores() as seen from a thread allowed only the first `count` of the processors this
// process may use; 0 when there are fewer.
unsigned counted_with_processors(int count)
{
    unsigned counted = 0;
    std::thread restricted([&] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < count)
            return;
        cpu_set_t first;
        CPU_ZERO(&first);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &first);
                ++taken;
            }
        if (sched_setaffinity(0, sizeof first, &first) == 0)
            counted = plumvera::usable_cores();
    });
    restricted.join();
    return counted;
}

// Under `taskset -c 0,1` or a container's CPU set, the batch starts one worker per processor it
// may use, not one per processor of the machine.
TEST(UsableCores, AreTheProcessorsTheAffinityAllows)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(plumvera::usable_cores(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    EXPECT_EQ(counted_with_processors(1), 1u);
    if (CPU_COUNT(&allowed) >= 2) {
        EXPECT_EQ(counted_with_processors(2), 2u);
    }
}

#endif

} // namespace
