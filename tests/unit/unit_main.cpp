// The unit tests run with the program's image memory, as the program does from its start, so
// every exact-result test covers it too.
#include "platform/image_memory.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    plumvera::use_large_pages_for_images();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
