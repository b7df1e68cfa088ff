// The signature found in a picture: the box around its strokes and a small margin, without the
// desk, the sheet's edge, shadows and specks.
#include "trace/signature_box.h"

#include "lit_photos.h"
#include "sheet_photos.h"
#include "trace_measures.h"

#include "gray_of_rgb.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>
#include <vector>

using namespace plumvera;
using plumvera::testing::to_gray;

namespace {

// How much paper the box may hold beyond the signature on each side, as a share of the
// signature's diagonal, and at least some pixels.
constexpr double MOST_MARGIN_SHARE = 0.05;
constexpr int MOST_MARGIN_PIXELS = 8;

cv::Rect as_rect(const CropBox& box)
{
    return { box.x0, box.y0, box.width(), box.height() };
}

// A signature of a few strokes, a dot and a loop, drawn on white paper of 600 x 400 with its box
// at (150, 120) to (450, 280).
cv::Mat signature_on_paper()
{
    cv::Mat bitmap(400, 600, CV_8UC1, cv::Scalar(255));
    const cv::Scalar ink(0);
    cv::line(bitmap, { 160, 260 }, { 220, 140 }, ink, 5);
    cv::line(bitmap, { 220, 140 }, { 260, 270 }, ink, 5);
    cv::ellipse(bitmap, { 330, 210 }, { 40, 60 }, 0, 0, 360, ink, 5);
    cv::line(bitmap, { 380, 250 }, { 440, 180 }, ink, 5);
    cv::circle(bitmap, { 420, 135 }, 6, ink, cv::FILLED); // the dot, apart from the rest
    return bitmap;
}

const cv::Rect SIGNATURE(150, 120, 300, 160);

void expect_around_the_signature(const cv::Rect& box, const cv::Rect& signature)
{
    EXPECT_EQ(box & signature, signature) << "the box leaves part of the signature out";
    const int margin = std::max(MOST_MARGIN_PIXELS,
        static_cast<int>(MOST_MARGIN_SHARE * std::hypot(signature.width, signature.height)));
    const cv::Rect widest
        = signature + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin);
    EXPECT_EQ(box & widest, box) << "the box holds more than a small margin of paper";
}

TEST(SignatureBox, TheStrokesWithoutWhatLiesAroundThem)
{
    struct Case
    {
        const char* what;
        std::function<void(cv::Mat&)> add;
    };
    const cv::Scalar ink(0);
    const std::vector<Case> cases = {
        { "a signature on paper", [](cv::Mat&) {} },
        { "a dark desk at the corners of a turned sheet",
            [&](cv::Mat& m) {
                cv::fillConvexPoly(
                    m, std::vector<cv::Point> { { 0, 0 }, { 120, 0 }, { 0, 60 } }, ink);
                cv::fillConvexPoly(
                    m, std::vector<cv::Point> { { 600, 400 }, { 480, 400 }, { 600, 330 } }, ink);
                cv::fillConvexPoly(
                    m, std::vector<cv::Point> { { 599, 0 }, { 599, 90 }, { 560, 0 } }, ink);
            } },
        { "the sheet's edge, a thin line along the border",
            [&](cv::Mat& m) {
                cv::line(m, { 0, 392 }, { 599, 385 }, ink, 2);
            } },
        { "a shadow coming in from one border",
            [&](cv::Mat& m) {
                cv::ellipse(m, { 0, 200 }, { 90, 150 }, 0, 0, 360, ink, cv::FILLED);
            } },
        { "an object lying on the sheet, far thicker than a stroke",
            [&](cv::Mat& m) {
                cv::circle(m, { 520, 330 }, 45, ink, cv::FILLED);
            } },
        { "specks far from the signature",
            [&](cv::Mat& m) {
                for (const cv::Point speck :
                    { cv::Point(40, 350), cv::Point(560, 60), cv::Point(30, 30) })
                    cv::rectangle(m, speck, speck + cv::Point(3, 3), ink, cv::FILLED);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cv::Mat bitmap = signature_on_paper();
        c.add(bitmap);
        expect_around_the_signature(as_rect(signature_box(bitmap)), SIGNATURE);
    }
}

TEST(SignatureBox, WithNothingLeftTheWholePicture)
{
    cv::Mat specks(400, 600, CV_8UC1, cv::Scalar(255));
    for (int i = 0; i < 40; ++i)
        specks.at<std::uint8_t>(10 * i % 390 + 5, 37 * i % 590 + 5) = 0;
    cv::Mat desk_only(400, 600, CV_8UC1, cv::Scalar(255));
    cv::rectangle(desk_only, { 0, 0 }, { 599, 40 }, cv::Scalar(0), cv::FILLED);
    for (const cv::Mat& bitmap : { cv::Mat(400, 600, CV_8UC1, cv::Scalar(255)), specks, desk_only })
        EXPECT_EQ(signature_box(bitmap), (CropBox { 0, 0, 600, 400 }));
}

// Photos whose ink is known, traced as the programs trace them: the box holds the whole
// signature and little paper, and none of the desk around a sheet seen from one side, under
// every light and with every pen, photographed or scanned.
TEST(SignatureBox, FoundInPhotosOfSignedSheets)
{
    std::vector<plumvera::testing::LitPhoto> photos;
    for (auto kind : { plumvera::testing::pen_photos, plumvera::testing::unevenly_lit_photos,
             plumvera::testing::evenly_lit_photos })
        for (auto& photo : kind())
            // A picture cropped so tight that its strokes reach the border is all signature.
            if (photo.name.find("cropped tight") == std::string::npos)
                photos.push_back(std::move(photo));
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        const ToneSource source = plumvera::testing::tone_source_of(photo);
        const ToneOffsets offsets = propose_offsets(source);
        const cv::Rect box = as_rect(signature_box(
            ink_levels_bitmap(working_image(source, offsets.brightness, offsets.contrast))));
        expect_around_the_signature(box, cv::boundingRect(photo.ink));
    }
}

} // namespace

// On a scanned form the box holds the signature and leaves out the printed captions beside and
// above its line ("Signatura de la persona interessada:", "Segell de l'entitat i data: ..."),
// in both pens; the line it is signed across may stay.
TEST(SignatureBox, LeavesOutTheFormsPrintedCaptions)
{
    for (const plumvera::testing::Pen pen :
        { plumvera::testing::Pen::black_felt, plumvera::testing::Pen::blue_ballpoint }) {
        const plumvera::testing::SheetPhoto form = plumvera::testing::scanned_form(pen);
        SCOPED_TRACE(form.name);
        const ToneSource source = tone_source_of_gray(to_gray(form.rgb));
        const ToneOffsets offsets = propose_offsets(source);
        const CropBox box = signature_box(
            ink_levels_bitmap(working_image(source, offsets.brightness, offsets.contrast)));
        const cv::Rect boxed(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        EXPECT_GE(cv::countNonZero(form.signature(boxed)), 0.98 * cv::countNonZero(form.signature));
        // What print the box holds is the signature line alone: no row of letters.
        cv::Mat print_in_box = form.print(boxed).clone();
        cv::Mat rows;
        cv::reduce(print_in_box, rows, 1, cv::REDUCE_MAX);
        EXPECT_LE(cv::countNonZero(rows), 6) << "printed rows in the box";
    }
}

// A typed letter above the signature and the typed name below it, on a sheet turned on a desk:
// the box leaves out the slanted lines of type and never reaches the desk.
TEST(SignatureBox, LeavesOutATurnedLettersTypeAndTheDesk)
{
    const std::vector<plumvera::testing::SheetScene> scenes = plumvera::testing::desk_scenes();
    for (const std::size_t n : { 3u, 4u }) {
        const plumvera::testing::SheetPhoto photo = plumvera::testing::desk_sheet_photo(scenes[n]);
        SCOPED_TRACE(photo.name);
        const ToneSource source = tone_source_of_gray(to_gray(photo.rgb));
        const ToneOffsets offsets = propose_offsets(source);
        const CropBox box = signature_box(
            ink_levels_bitmap(working_image(source, offsets.brightness, offsets.contrast)));
        const cv::Rect boxed(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        EXPECT_GE(
            cv::countNonZero(photo.signature(boxed)), 0.98 * cv::countNonZero(photo.signature));
        EXPECT_EQ(cv::countNonZero(~photo.sheet(boxed)), 0) << "the desk in the box";
        // The box's sides run along the picture, not the turned sheet: its corners may catch the
        // ends of the lines nearest the signature, a few letters, no more.
        EXPECT_LT(cv::countNonZero(photo.print(boxed)), 0.05 * cv::countNonZero(photo.print));
    }
}
