// How well traces hold the ink people drew, on photos and pictures whose ink is known: for each,
// the proposed offsets, the overlap of the traced path with the true ink at the traced size and
// four times larger, with the bitmap it was traced from, the share of its outline drawn as
// one-pixel staircase steps, the document's size and corners; with --grid, the same at the best
// setting of the sliders' grid beside it.
// --write FOLDER also writes each picture (as PNG) and its trace at the proposal (as SVG) there;
// --percentiles takes the percentile offsets alone, without the guard that looks at the picture.
//   plumvera_measure_traces [--grid] [--percentiles] [--write FOLDER] [NAME_PART]
#include "lit_photos.h"
#include "trace_measures.h"

#include "document/svg_document.h"
#include "tone/tone_proposal.h"
#include "trace/trace.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace plumvera;
using namespace plumvera::testing;

namespace {

void print_row(const char* what, const TracedPhoto& traced)
{
    std::printf("  %-9s %+4d %+4d  overlap %.3f  area %.3f  stray %5d  at %dx %.3f  bitmap %.3f"
                "  stairs %4.1f %%  %6.1f KB  %6lld corners  %4d shapes\n",
        what, traced.offsets.brightness, traced.offsets.contrast, traced.overlap, traced.area_ratio,
        traced.stray_pixels, INK_MAGNIFICATION, traced.overlap_magnified,
        traced.overlap_with_bitmap, 100 * traced.staircase,
        static_cast<double>(traced.document_bytes) / 1000.0, traced.corners, traced.subpaths);
}

// A file name from a photo's name: letters and digits, the rest as dashes.
std::string file_name(const std::string& name)
{
    std::string file;
    for (const char c : name)
        file += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return file;
}

void write_picture_and_trace(
    const std::string& folder, const LitPhoto& photo, const ToneSource& source, ToneOffsets offsets)
{
    const std::string stem = folder + "/" + file_name(photo.name);
    cv::Mat bgr;
    cv::cvtColor(photo.rgb, bgr, cv::COLOR_RGB2BGR);
    cv::imwrite(stem + ".png", bgr);
    try {
        const TraceResult traced
            = trace(working_image(source, offsets.brightness, offsets.contrast));
        std::ofstream(stem + ".svg", std::ios::binary) << with_platform_line_endings(svg_document(
            traced.polygons, traced.bitmap.size(), { traced.bitmap.cols, traced.bitmap.rows }));
    } catch (const TooMuchInk&) { }
}

} // namespace

int main(int argc, char** argv)
{
    bool grid = false;
    bool percentiles_only = false;
    std::string folder;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grid") == 0)
            grid = true;
        else if (std::strcmp(argv[i], "--percentiles") == 0)
            percentiles_only = true;
        else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc)
            folder = argv[++i];
        else
            only = argv[i];
    }
    std::vector<LitPhoto> photos;
    for (auto kind : { drawn_signatures, evenly_lit_photos, unevenly_lit_photos, pen_photos,
             fine_pen_pictures, hard_condition_photos })
        for (LitPhoto& photo : kind())
            if (photo.name.find(only) != std::string::npos)
                photos.push_back(std::move(photo));

    double staircase_sum = 0;
    double bytes_sum = 0;
    double proposed_sum = 0;
    double best_sum = 0;
    double worst_gap = 0;
    std::string worst;
    for (const LitPhoto& photo : photos) {
        std::printf("%s (%d x %d)\n", photo.name.c_str(), photo.rgb.cols, photo.rgb.rows);
        const ToneSource source = tone_source_of(photo);
        const ToneOffsets offsets
            = percentiles_only ? percentile_offsets(source.histogram) : propose_offsets(source);
        const TracedPhoto proposed = traced_photo(photo, source, offsets);
        print_row("proposed", proposed);
        if (!folder.empty())
            write_picture_and_trace(folder, photo, source, proposed.offsets);
        staircase_sum += proposed.staircase;
        bytes_sum += static_cast<double>(proposed.document_bytes);
        proposed_sum += proposed.overlap;
        if (grid) {
            const TracedPhoto best = best_on_slider_grid(photo, source);
            print_row("best", best);
            best_sum += best.overlap;
            if (best.overlap - proposed.overlap > worst_gap) {
                worst_gap = best.overlap - proposed.overlap;
                worst = photo.name;
            }
        }
        std::fflush(stdout);
    }
    if (!photos.empty())
        std::printf("mean over %zu: stairs %.1f %%, document %.1f KB\n", photos.size(),
            100 * staircase_sum / static_cast<double>(photos.size()),
            bytes_sum / static_cast<double>(photos.size()) / 1000.0);
    if (!photos.empty()) {
        std::printf(
            "mean overlap: proposed %.4f", proposed_sum / static_cast<double>(photos.size()));
        if (grid)
            std::printf(", best %.4f; widest gap %.3f (%s)",
                best_sum / static_cast<double>(photos.size()), worst_gap, worst.c_str());
        std::printf("\n");
    }
    return 0;
}
