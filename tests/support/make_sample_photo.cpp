// Writes the synthetic signature photos used as the shipped sample and as benchmark inputs:
//   plumvera-make-sample OUT.jpg [WIDTH HEIGHT [SEED]]           smooth, JPEG quality 90
//   plumvera-make-sample --phone OUT.jpg [WIDTH HEIGHT [SEED]]   as a phone takes it, quality 88
//   plumvera-make-sample --desk OUT.jpg [WIDTH HEIGHT [SEED]]    the sheet on a desk, quality 88
#include "synthetic_images.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    const bool desk = kind == "--desk";
    const bool phone = desk || kind == "--phone";
    const int first = phone ? 2 : 1;
    const int given = argc - first;
    if (given != 1 && given != 3 && given != 4) {
        std::cerr << "usage: plumvera-make-sample [--phone|--desk] OUT.jpg [WIDTH HEIGHT [SEED]]\n";
        return 2;
    }
    const char* out = argv[first];
    const int width = given >= 3 ? std::atoi(argv[first + 1]) : 1600;
    const int height = given >= 3 ? std::atoi(argv[first + 2]) : 1000;
    const unsigned seed = given == 4 ? static_cast<unsigned>(std::atoi(argv[first + 3])) : 1;
    const cv::Mat rgb = desk ? plumvera::testing::desk_photo(width, height, seed)
        : phone              ? plumvera::testing::phone_photo(width, height, seed)
                             : plumvera::testing::signature_photo(width, height, seed);
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    const int quality = phone ? plumvera::testing::PHONE_JPEG_QUALITY : 90;
    if (!cv::imwrite(out, bgr, { cv::IMWRITE_JPEG_QUALITY, quality })) {
        std::cerr << "plumvera-make-sample: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}
