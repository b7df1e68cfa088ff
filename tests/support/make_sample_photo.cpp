// Writes the synthetic signature photo used as the shipped sample and as a benchmark input:
//   plumvera-make-sample OUT.jpg [WIDTH HEIGHT [SEED]]
#include "synthetic_images.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4 && argc != 5) {
        std::cerr << "usage: plumvera-make-sample OUT.jpg [WIDTH HEIGHT [SEED]]\n";
        return 2;
    }
    const int width = argc >= 4 ? std::atoi(argv[2]) : 1600;
    const int height = argc >= 4 ? std::atoi(argv[3]) : 1000;
    const unsigned seed = argc == 5 ? static_cast<unsigned>(std::atoi(argv[4])) : 1;
    cv::Mat bgr;
    cv::cvtColor(plumvera::testing::signature_photo(width, height, seed), bgr, cv::COLOR_RGB2BGR);
    if (!cv::imwrite(argv[1], bgr, { cv::IMWRITE_JPEG_QUALITY, 90 })) {
        std::cerr << "plumvera-make-sample: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
