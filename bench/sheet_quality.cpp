// How the sheet found in a photo keeps the desk out, on desk photos and a scanned form whose ink,
// print and sheet are known: for each, whether a sheet was found and how it lies on the true one,
// the proposed offsets, the signature's box (the share of the signature's ink it holds, the desk's
// and the print's pixels in it), and the whole picture traced at the proposal and at the offsets
// proposed for the box (the ink traced off the sheet, the signature's overlap with its true ink
// and its traced area against the true one); with --grid, the best overlap on the sliders' grid
// beside it.
//   plumvera_measure_sheets [--grid] [NAME_PART]
#include "path_raster.h"
#include "sheet_photos.h"
#include "trace_measures.h"

#include "gray_of_rgb.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/signature_box.h"
#include "trace/trace.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace plumvera;
using namespace plumvera::testing;

namespace {

struct SignatureTraced
{
    double overlap = 0; // of the traced path with the signature's true ink, around it
    double area_ratio = 0; // the traced ink's area over the true ink's, around the signature
    int ink_off_sheet = 0; // traced pixels off the true sheet
};

// Around the signature: its true ink's box, a little larger, where nothing else is printed.
cv::Rect around_signature(const SheetPhoto& photo)
{
    const cv::Rect box = cv::boundingRect(photo.signature);
    const int margin = std::max(4, box.height / 20);
    return (box + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin))
        & cv::Rect(0, 0, photo.signature.cols, photo.signature.rows);
}

SignatureTraced traced_signature(
    const SheetPhoto& photo, const ToneSource& source, ToneOffsets offsets)
{
    SignatureTraced measured;
    TraceResult traced;
    try {
        traced = trace(working_image(source, offsets.brightness, offsets.contrast));
    } catch (const TooMuchInk&) {
        return measured;
    }
    const cv::Mat rendered = rasterize_even_odd(traced.polygons, photo.rgb.size());
    measured.ink_off_sheet = cv::countNonZero(rendered & ~photo.sheet);
    const cv::Rect near = around_signature(photo);
    measured.overlap = overlap(rendered(near), photo.signature(near));
    const double truth = cv::countNonZero(photo.signature(near));
    measured.area_ratio = truth > 0 ? cv::countNonZero(rendered(near)) / truth : 0;
    return measured;
}

} // namespace

int main(int argc, char** argv)
{
    bool grid = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--grid") == 0)
            grid = true;
        else
            only = argv[i];
    }
    std::vector<SheetPhoto> photos;
    for (const SheetScene& scene : desk_scenes()) {
        SheetPhoto photo = desk_sheet_photo(scene);
        if (photo.name.find(only) != std::string::npos)
            photos.push_back(std::move(photo));
    }
    for (const Pen pen : { Pen::black_felt, Pen::blue_ballpoint }) {
        SheetPhoto form = scanned_form(pen);
        if (form.name.find(only) != std::string::npos)
            photos.push_back(std::move(form));
    }
    for (const SheetPhoto& photo : photos) {
        std::printf("%s (%d x %d)\n", photo.name.c_str(), photo.rgb.cols, photo.rgb.rows);
        const ToneSource source = tone_source_of_gray(to_gray(photo.rgb));
        if (source.sheet.is_whole_picture()) {
            std::printf("  sheet: the whole picture\n");
        } else {
            cv::Mat found = cv::Mat::zeros(photo.rgb.size(), CV_8UC1);
            cv::fillConvexPoly(found, source.sheet.outline, cv::Scalar(255));
            std::printf(
                "  sheet: %zu corners, overlap %.4f with the true sheet, %d pixels off it\n",
                source.sheet.outline.size(), overlap(found, photo.sheet),
                cv::countNonZero(found & ~photo.sheet));
        }
        const ToneOffsets offsets = propose_offsets(source);
        const cv::Mat working = working_image(source, offsets.brightness, offsets.contrast);
        const CropBox box = signature_box(ink_levels_bitmap(working));
        const cv::Rect boxed(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        const double ink = cv::countNonZero(photo.signature);
        std::printf("  box %d x %d: %.1f %% of the signature's ink, %d desk pixels, %d printed\n",
            boxed.width, boxed.height, 100.0 * cv::countNonZero(photo.signature(boxed)) / ink,
            cv::countNonZero(~photo.sheet(boxed)), cv::countNonZero(photo.print(boxed)));
        const SignatureTraced proposed = traced_signature(photo, source, offsets);
        std::printf("  proposed %+4d %+4d: overlap %.3f, area %.3f of the true ink, %d pixels "
                    "traced off the sheet\n",
            offsets.brightness, offsets.contrast, proposed.overlap, proposed.area_ratio,
            proposed.ink_off_sheet);
        const ToneOffsets for_box = propose_offsets_for_box(source, box);
        const SignatureTraced boxed_trace = traced_signature(photo, source, for_box);
        std::printf("  the box's %+4d %+4d: overlap %.3f, area %.3f of the true ink\n",
            for_box.brightness, for_box.contrast, boxed_trace.overlap, boxed_trace.area_ratio);
        if (grid) {
            ToneOffsets best_offsets;
            SignatureTraced best;
            for (int brightness = -100; brightness <= 100; brightness += 10)
                for (int contrast = 0; contrast <= 100; contrast += 25) {
                    const SignatureTraced measured
                        = traced_signature(photo, source, { brightness, contrast });
                    if (measured.overlap > best.overlap) {
                        best = measured;
                        best_offsets = { brightness, contrast };
                    }
                }
            std::printf("  best     %+4d %+4d: overlap %.3f, area %.3f\n", best_offsets.brightness,
                best_offsets.contrast, best.overlap, best.area_ratio);
        }
        std::fflush(stdout);
    }
    return 0;
}
