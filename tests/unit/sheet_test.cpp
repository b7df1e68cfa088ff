// The sheet found in a photo of a page lying on a desk: the desk's levels take no part in the
// tone, nothing off the sheet is ink, and a picture that is all page is traced as before.
#include "tone/gray_levels.h"
#include "tone/paper_light.h"
#include "tone/sheet.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"
#include "trace/trace.h"

#include "gray_of_rgb.h"
#include "handwriting.h"
#include "lit_photos.h"
#include "sheet_photos.h"
#include "synthetic_images.h"
#include "trace_measures.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

using namespace plumvera;
using namespace plumvera::testing;

namespace {

cv::Mat filled(const Sheet& sheet, cv::Size size)
{
    cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
    if (sheet.is_whole_picture())
        mask.setTo(255);
    else
        cv::fillConvexPoly(mask, sheet.outline, cv::Scalar(255));
    return mask;
}

// The desk photos at half their size: the sheet is found on each, within the true sheet.
std::vector<SheetPhoto> small_desk_photos()
{
    std::vector<SheetPhoto> photos;
    for (const SheetScene& scene : desk_scenes(0.5))
        photos.push_back(desk_sheet_photo(scene));
    return photos;
}

} // namespace

TEST(Sheet, FoundOnEveryDeskWithinThePaper)
{
    for (const SheetPhoto& photo : small_desk_photos()) {
        SCOPED_TRACE(photo.name);
        const ToneSource source = tone_source_of_gray(to_gray(photo.rgb));
        ASSERT_FALSE(source.sheet.is_whole_picture());
        const cv::Mat found = filled(source.sheet, photo.rgb.size());
        EXPECT_GT(overlap(found, photo.sheet), 0.96);
        EXPECT_EQ(cv::countNonZero(found & ~photo.sheet), 0) << "the desk taken for the sheet";
    }
}

TEST(Sheet, NothingOffTheSheetIsTracedAndTheSignatureIsKept)
{
    for (const SheetPhoto& photo : small_desk_photos()) {
        SCOPED_TRACE(photo.name);
        const ToneSource source = tone_source_of_gray(to_gray(photo.rgb));
        const ToneOffsets offsets = propose_offsets(source);
        const cv::Mat working = working_image(source, offsets.brightness, offsets.contrast);
        const cv::Mat off_sheet = ~filled(source.sheet, working.size());
        double darkest = 0;
        cv::minMaxLoc(working, &darkest, nullptr, nullptr, nullptr, off_sheet);
        EXPECT_GE(darkest, 128) << "a level off the sheet would be ink";
        const TraceResult traced = trace(working);
        EXPECT_EQ(cv::countNonZero((traced.bitmap == 0) & ~photo.sheet), 0);
        // The signature's strokes are all there: nearly every true ink pixel traced.
        const double kept = cv::countNonZero((traced.bitmap == 0) & photo.signature)
            / static_cast<double>(cv::countNonZero(photo.signature));
        EXPECT_GT(kept, 0.8);
    }
}

TEST(Sheet, ASelectionPastTheSheetsEdgeIsTracedWithinIt)
{
    const SheetPhoto photo = desk_sheet_photo(desk_scenes(0.5).front());
    const ToneSource source = tone_source_of_gray(to_gray(photo.rgb));
    const cv::Mat working = working_image(source, 0, 0);
    // A box over the sheet's left edge and the desk beside it.
    const cv::Rect sheet_box = cv::boundingRect(photo.sheet);
    const CropBox box { sheet_box.x - 100, sheet_box.y + sheet_box.height / 3, sheet_box.x + 300,
        sheet_box.y + sheet_box.height * 2 / 3 };
    const TraceResult traced = trace(working, box);
    const cv::Mat sheet_in_box
        = photo.sheet(cv::Rect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0));
    EXPECT_EQ(cv::countNonZero((traced.bitmap == 0) & ~sheet_in_box), 0);
}

// A signature running off the sheet's edge keeps its strokes up to the edge: the sheet is drawn a
// few pixels inside the paper, no more.
TEST(Sheet, ASignatureRunningToTheEdgeKeepsItsStrokes)
{
    cv::Mat gray(1200, 1600, CV_8UC1, cv::Scalar(55)); // a dark desk
    const cv::RotatedRect paper(cv::Point2f(800, 600), cv::Size2f(1000, 900), 9);
    cv::Point2f corners[4];
    paper.points(corners);
    std::vector<cv::Point> outline(corners, corners + 4);
    cv::fillConvexPoly(gray, outline, cv::Scalar(235), cv::LINE_AA);
    cv::Mat ink = cv::Mat::zeros(gray.size(), CV_8UC1);
    // A stroke from the middle of the sheet out across its right edge.
    cv::line(ink, cv::Point(800, 600), cv::Point(1500, 640), cv::Scalar(255), 6);
    cv::Mat paper_mask = cv::Mat::zeros(gray.size(), CV_8UC1);
    cv::fillConvexPoly(paper_mask, outline, cv::Scalar(255));
    ink &= paper_mask;
    gray.setTo(40, ink);
    // The same page with no desk around it: all sheet.
    cv::Mat page = gray.clone();
    page.setTo(235, ~paper_mask);
    cv::GaussianBlur(gray, gray, cv::Size(0, 0), 0.8);
    cv::GaussianBlur(page, page, cv::Size(0, 0), 0.8);
    const ToneSource on_desk = tone_source_of_gray(gray);
    const ToneSource alone = tone_source_of_gray(page);
    ASSERT_FALSE(on_desk.sheet.is_whole_picture());
    ASSERT_TRUE(alone.sheet.is_whole_picture());
    const cv::Mat traced = trace(working_image(on_desk, 0, 0)).bitmap == 0;
    const cv::Mat traced_alone = trace(working_image(alone, 0, 0)).bitmap == 0;
    // More than eight pixels inside the paper, the stroke is traced as on the page alone.
    cv::Mat inside;
    cv::erode(paper_mask, inside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(17, 17)));
    EXPECT_GT(cv::countNonZero(traced_alone & inside), 3000);
    EXPECT_EQ(cv::countNonZero((traced ^ traced_alone) & inside), 0);
    EXPECT_EQ(cv::countNonZero(traced & ~paper_mask), 0);
}

// A picture that is all page (a scan, a cropped picture, a pad's PNG, a blank or dark frame) is
// all sheet: its levels, histogram and working image are those of the whole picture, as before.
TEST(Sheet, APictureThatIsAllPageIsAllSheet)
{
    struct Case
    {
        std::string name;
        cv::Mat gray;
    };
    std::vector<Case> cases {
        { "scanned form", to_gray(scanned_form(Pen::blue_ballpoint, 0.4).rgb) },
        { "signature photo", to_gray(signature_photo(1600, 1000, 3)) },
        { "drawn signature", handwriting(4, 2.5) },
        { "blank page", cv::Mat(900, 1200, CV_8UC1, cv::Scalar(240)) },
        { "dark frame", cv::Mat(900, 1200, CV_8UC1, cv::Scalar(20)) },
        { "noise", to_gray(random_rgb(800, 600, 5)) },
    };
    for (const LitPhoto& picture : fine_pen_pictures())
        cases.push_back({ picture.name, to_gray(picture.rgb) });
    for (const LitPhoto& picture : evenly_lit_photos())
        cases.push_back({ picture.name, to_gray(picture.rgb) });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToneSource source = tone_source_of_gray(c.gray.clone());
        EXPECT_TRUE(source.sheet.is_whole_picture());
        if (!source.flattened) {
            EXPECT_EQ(source.histogram, histogram_of(c.gray));
        }
    }
}

TEST(Sheet, SpansOfAQuadrilateral)
{
    const Sheet sheet { { { 10, 0 }, { 20, 10 }, { 10, 20 }, { 0, 10 } } };
    const std::vector<SheetSpan> spans = sheet_spans(sheet, { 30, 25 });
    ASSERT_EQ(spans.size(), 25u);
    EXPECT_EQ(spans[0].first, 10);
    EXPECT_EQ(spans[0].last, 11);
    EXPECT_EQ(spans[10].first, 0);
    EXPECT_EQ(spans[10].last, 21);
    EXPECT_EQ(spans[5].first, 5);
    EXPECT_EQ(spans[5].last, 16);
    EXPECT_EQ(spans[22].first, spans[22].last) << "below the sheet, no column";
    cv::Mat gray(25, 30, CV_8UC1, cv::Scalar(0));
    lighten_off_sheet(gray, sheet);
    EXPECT_EQ(gray.at<std::uint8_t>(10, 5), 0);
    EXPECT_EQ(gray.at<std::uint8_t>(10, 25), 128);
    EXPECT_EQ(gray.at<std::uint8_t>(0, 0), 128);
}
