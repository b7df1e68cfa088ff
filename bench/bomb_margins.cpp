// How far real pictures at their most compact stay below the decompression bomb rule's limits: a
// grainy blank scan, a signature on a clean 600 dpi page in black and white and a phone photo,
// each in every format at the settings that code it most compactly. For each file, the pixels it
// holds per byte against the most its format may claim, the margin between the two, and for a
// JPEG the passes over a block per byte of its scans against the most allowed. A margin under 4
// fails (exit status 1). The unit tests check the same at half scale; these are the figures at full
// size.
//   build/bench/plumvera_measure_bomb_margins [SCALE]
#include "compact_pictures.h"
#include "decoding_checks.h"
#include "jpeg_header.h"
#include "picture_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

// The margin the limits keep over real pictures.
constexpr double LEAST_MARGIN = 4.0;

} // namespace

int main(int argc, char** argv)
{
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (!(scale > 0)) {
        std::fprintf(stderr, "usage: %s [SCALE]\n", argv[0]);
        return 2;
    }
    std::printf(
        "%-44s %-34s %11s %11s %8s\n", "picture", "encoding", "pixels/byte", "limit", "margin");
    bool all_within = true;
    for (const auto& file : plumvera::testing::compact_files(scale)) {
        const std::span<const std::uint8_t> bytes(file.bytes);
        const auto format = plumvera::picture_format(bytes);
        if (!format) {
            std::printf(
                "%-44s %-34s not recognised\n", file.picture.c_str(), file.encoding.c_str());
            all_within = false;
            continue;
        }
        const double pixels_per_byte
            = static_cast<double>(file.pixels) / static_cast<double>(file.bytes.size());
        const auto limit = plumvera::format_rules(*format).most_pixels_per_byte;
        const double margin = static_cast<double>(limit) / pixels_per_byte;
        const bool within = margin >= LEAST_MARGIN;
        all_within = all_within && within;
        std::printf("%-44s %-34s %11.1f %11lld %8.1f%s\n", file.picture.c_str(),
            file.encoding.c_str(), pixels_per_byte, limit, margin, within ? "" : "  too near");
        if (const auto jpeg = plumvera::jpeg_layout(bytes)) {
            const double passes
                = static_cast<double>(jpeg->block_visits) / static_cast<double>(jpeg->scan_bytes);
            const double pass_margin
                = static_cast<double>(plumvera::MOST_JPEG_BLOCK_VISITS_PER_BYTE) / passes;
            all_within = all_within && pass_margin >= LEAST_MARGIN;
            std::printf("%-44s %-34s %11.2f %11.0f %8.1f%s\n", "", "  passes over a block a byte",
                passes, static_cast<double>(plumvera::MOST_JPEG_BLOCK_VISITS_PER_BYTE), pass_margin,
                pass_margin >= LEAST_MARGIN ? "" : "  too near");
        }
    }
    return all_within ? 0 : 1;
}
