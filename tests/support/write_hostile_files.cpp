// Writes the tests' hostile, unusual and costly picture files, a tiled noise picture and the pages
// of long outlines (hairlines, combs, waves, a spiral, rings) as one-bit PNG files, the last two
// SIDE pixels a side, to a folder:
//   plumvera-write-hostile-files FOLDER [SIDE]
#include "hostile_files.h"
#include "synthetic_images.h"

#include "file_util.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: plumvera-write-hostile-files FOLDER [SIDE]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& file : plumvera::testing::hostile_files(PLUMVERA_FIXTURES))
        plumvera::testing::write_text(folder / ("hostile-" + file.name), file.bytes);
    for (const auto& file : plumvera::testing::unusual_files(PLUMVERA_FIXTURES))
        plumvera::testing::write_text(folder / ("unusual-" + file.name), file.bytes);
    for (const auto& file : plumvera::testing::costly_files())
        plumvera::testing::write_text(folder / ("costly-" + file.name), file.bytes);
    const int side = argc == 3 ? std::atoi(argv[2]) : 256;
    const auto noise = folder / ("noise-" + std::to_string(side) + ".png");
    if (!cv::imwrite(noise.string(), plumvera::testing::tiled_noise(side))) {
        std::cerr << "plumvera-write-hostile-files: cannot write " << noise << "\n";
        return 1;
    }
    plumvera::testing::for_each_long_outline_page(
        side, [&](plumvera::testing::LongOutlinePage page) {
            plumvera::testing::write_text(folder / ("long-outline-" + page.name + ".png"),
                plumvera::testing::one_bit_png(page.picture));
        });
    return 0;
}
