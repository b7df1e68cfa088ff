#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace plumvera {

// The sheet of paper in a picture: the large bright region, roughly a quadrilateral, that holds
// the page. A photo of a sheet lying on a desk has one, its outline a convex polygon of the
// picture's pixels (four corners, more where the frame cuts the sheet); a picture that is all page
// (a scan, a cropped picture, a signature pad's PNG), or one whose sheet cannot be told with
// confidence, is all sheet.
struct Sheet
{
    // Convex, in the picture's pixels, drawn a few pixels inside the paper's edge so that the
    // edge's blur is no ink; empty for the whole picture.
    std::vector<cv::Point> outline;

    bool is_whole_picture() const { return outline.empty(); }
    bool operator==(const Sheet&) const = default;
};

// The columns of one row that lie on the sheet: from first to last, last exclusive (empty when
// first == last).
struct SheetSpan
{
    int first = 0;
    int last = 0;
};

// The sheet's span on every row of a picture of this size.
std::vector<SheetSpan> sheet_spans(const Sheet& sheet, cv::Size size);

// The sheet of a gray picture, found on its reduced copy (reduced by factor each way, as the
// paper's light is estimated), its edges then placed on the picture itself.
Sheet find_sheet(const cv::Mat& gray, const cv::Mat& reduced, int factor);

// Off the sheet nothing is ink: every level there is lightened to 128 + level / 2, so the desk
// stays visible, paler, and nothing of it is traced.
void lighten_off_sheet(cv::Mat& gray, const Sheet& sheet);

} // namespace plumvera
