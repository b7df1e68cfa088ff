// Breaks a rule that UndefinedBehaviorSanitizer reports, while the decoders' messages are kept
// off standard error as the batch command does: the report must still reach the log.
#include "platform/quiet_stderr.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char**)
{
    const plumvera::QuietStderr quiet;
    std::fputs("this decoder message is not shown\n", stderr);
    volatile int large = INT_MAX - 1 + argc; // argc keeps the compiler from folding it
    volatile int overflowed = large + 1;
    std::printf("%d\n", overflowed);
    return EXIT_FAILURE;
}
