// The unit tests run with the program's image memory and image limits, as the program does from
// its start, so every exact-result test covers them too.
#include "files/image_file.h"
#include "platform/image_memory.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    plumvera::prepare_image_memory();
    plumvera::apply_image_limits_to_opencv();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
