#include "platform/image_memory.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uintptr_t LARGE_PAGE = 2u << 20;

// The test program's main installs the program's image memory.
TEST(ImageMemory, LargeImagesStartOnALargePageAndBehaveAsAnyOther)
{
    cv::Mat large(3000, 4000, CV_8UC3);
#ifdef __linux__
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data) % LARGE_PAGE, 0u);
#endif
    large.setTo(cv::Scalar(1, 2, 3));
    large.at<cv::Vec3b>(2999, 3999) = cv::Vec3b(7, 8, 9);

    const cv::Mat copy = large.clone();
    EXPECT_NE(copy.data, large.data);
    EXPECT_EQ(cv::norm(copy, large, cv::NORM_INF), 0);
    const cv::Mat corner = large(cv::Rect(3998, 2998, 2, 2));
    EXPECT_EQ(corner.at<cv::Vec3b>(1, 1), cv::Vec3b(7, 8, 9));
    large.release();
    EXPECT_EQ(corner.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3)); // the view keeps the pixels alive

    const cv::Mat small(10, 10, CV_8UC1, cv::Scalar(5));
    EXPECT_EQ(cv::sum(small)[0], 500);
}

// A buffer kept from a large image may be taken by a smaller one; each image keeps its own
// pixels while it lives, and the buffer, back again, holds a large image whole.
TEST(ImageMemory, BuffersKeptFromLargeImagesServeSmallerOnesAndComeBackWhole)
{
    for (int round = 0; round < 3; ++round) {
        cv::Mat first(3000, 4000, CV_8UC1, cv::Scalar(1));
        first.release();
        cv::Mat smaller(1000, 3000, CV_8UC1, cv::Scalar(2));
        cv::Mat large(3000, 4000, CV_8UC1, cv::Scalar(3));
        EXPECT_NE(large.data, smaller.data);
        EXPECT_EQ(cv::countNonZero(smaller != 2), 0);
        smaller.release();
        cv::Mat again(3000, 4000, CV_8UC1, cv::Scalar(4));
        EXPECT_EQ(cv::countNonZero(again != 4), 0);
        EXPECT_EQ(cv::countNonZero(large != 3), 0);
    }
}

#ifdef __linux__
// The pages the process holds, as the system counts them.
long resident_megabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4096 / (1 << 20);
}

// A buffer freed by a large image is kept for the next one until the memory is given back, and
// one larger than any photo's needs is not kept at all: a costly trace leaves the window no
// larger than its images.
TEST(ImageMemory, FreedBuffersGoBackToTheSystemWhenAskedOrWhenHuge)
{
    const auto after_freeing = [](int megabytes) {
        cv::Mat image(megabytes, 1 << 20, CV_8UC1);
        image.setTo(cv::Scalar(1));
        const long with_image = resident_megabytes();
        image.release();
        return with_image - resident_megabytes();
    };
    // Room among the kept buffers first; then a three-channel size, so that no spare buffer of
    // its length is made ahead.
    plumvera::give_back_spare_memory(plumvera::SpareMemory::all);
    cv::Mat kept(20, 1 << 20, CV_8UC3);
    kept.setTo(cv::Scalar(1, 2, 3));
    kept.release();
    const long before = resident_megabytes();
    plumvera::give_back_spare_memory(plumvera::SpareMemory::all);
    EXPECT_GE(before - resident_megabytes(), 50);
    EXPECT_GE(after_freeing(400), 350);
}
#endif

} // namespace
