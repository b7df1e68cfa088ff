// Writes a picture as a lossless HEIC stored as a phone held that way stores it, the turn in the
// file (tests/support/heic_writer.h): for the reader's fixture and the Windows tests.
//   plumvera-write-heic IN_PICTURE ORIENTATION OUT.heic      ORIENTATION as EXIF's, 1 to 8
#include "heic_writer.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    const int orientation = argc == 4 ? std::atoi(argv[2]) : 0;
    if (orientation < 1 || orientation > 8) {
        std::cerr << "usage: plumvera-write-heic IN_PICTURE ORIENTATION(1-8) OUT.heic\n";
        return 2;
    }
    const cv::Mat bgr = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (bgr.empty()) {
        std::cerr << "plumvera-write-heic: cannot read " << argv[1] << "\n";
        return 1;
    }
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    try {
        const auto heic = plumvera::testing::heic_of_upright(rgb, orientation);
        std::ofstream out(argv[3], std::ios::binary);
        out.write(
            reinterpret_cast<const char*>(heic.data()), static_cast<std::streamsize>(heic.size()));
        if (!out.flush())
            throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "plumvera-write-heic: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
