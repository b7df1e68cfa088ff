// Writes the synthetic signature photos used as the shipped sample and as benchmark inputs:
//   plumvera-make-sample OUT.jpg [WIDTH HEIGHT [SEED]]           smooth, JPEG quality 90
//   plumvera-make-sample --phone OUT.jpg [WIDTH HEIGHT [SEED]]   as a phone takes it, quality 88
//   plumvera-make-sample --desk OUT.jpg [WIDTH HEIGHT [SEED]]    the sheet on a desk, quality 88
//   plumvera-make-sample --sheet N OUT.jpg                       desk photo N of the sheets'
//                                                                benchmarks (0 to 5), as stored
//   plumvera-make-sample --form OUT.png                          the form scanned at 300 dpi
#include "sheet_photos.h"
#include "synthetic_images.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int write_file(const char* out, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(out, std::ios::binary);
    file.write(
        reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) {
        std::cerr << "plumvera-make-sample: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "--sheet" && argc == 4) {
        const auto scenes = plumvera::testing::desk_scenes();
        const auto n = static_cast<std::size_t>(std::atoi(argv[2]));
        if (n >= scenes.size()) {
            std::cerr << "plumvera-make-sample: no desk photo " << argv[2] << "\n";
            return 2;
        }
        return write_file(argv[3], plumvera::testing::desk_sheet_photo(scenes[n]).file);
    }
    if (kind == "--form" && argc == 3)
        return write_file(argv[2], plumvera::testing::scanned_form().file);
    const bool desk = kind == "--desk";
    const bool phone = desk || kind == "--phone";
    const int first = phone ? 2 : 1;
    const int given = argc - first;
    if (given != 1 && given != 3 && given != 4) {
        std::cerr << "usage: plumvera-make-sample [--phone|--desk] OUT.jpg [WIDTH HEIGHT [SEED]]\n"
                     "       plumvera-make-sample --sheet N OUT.jpg | --form OUT.png\n";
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
