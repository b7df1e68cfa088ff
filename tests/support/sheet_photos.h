#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace plumvera::testing {

// A signed sheet as people bring it, with everything on it known: a phone photo of a typed letter
// lying at an angle on a desk, the phone's shadow across the desk and the sheet, or a scanned
// form. The ink is drawn geometrically, so its true masks are exact.
struct SheetPhoto
{
    std::string name;
    std::vector<std::uint8_t> file; // as stored: JPEG for a photo, PNG for a scan
    cv::Mat rgb; // as decoded from the file
    cv::Mat signature; // 255 where the pen put the signature's ink
    cv::Mat print; // 255 where the letter's type, the form's captions and lines are printed
    cv::Mat sheet; // 255 on the sheet of paper; the whole picture for a scan
};

enum class Desk { striped_wood, dark_plain, patterned_cloth, keyboard_edge };
enum class Pen { blue_ballpoint, black_felt };

struct SheetScene
{
    Desk desk = Desk::striped_wood;
    Pen pen = Pen::blue_ballpoint;
    cv::Size frame { 4000, 3000 }; // 12 MP; 2304 x 1728 is 4 MP
    double turned_degrees = 8; // the sheet on the desk, 5 to 15 either way
    bool shadow = true; // the phone's, across the desk and the signature's end
    unsigned seed = 1;
};

// A phone photo of the scene: the sheet (A4, a typed letter, the signature under it and the
// typed name below) turned on the desk and seen a little from one side, in the phone's light,
// blur, grain and JPEG coding (quality 88).
SheetPhoto desk_sheet_photo(const SheetScene& scene);

// The desk photos the benchmarks measure: three desks and a keyboard's edge, 12 and 4 MP, both
// pens, the sheet turned 5 to 15 degrees, the phone's shadow over most of them. At frame_scale
// below 1 the same scenes on smaller frames, for the tests.
std::vector<SheetScene> desk_scenes(double frame_scale = 1.0);

// A form scanned at 300 dpi (an A4 page, 2480 x 3508), its fields and a signature line with
// printed captions around it ("Signatura de la persona interessada:", "Segell de l'entitat i
// data: ___/___/______"), signed across the line; stored as PNG. scale below 1 scans it smaller.
SheetPhoto scanned_form(Pen pen = Pen::black_felt, double scale = 1.0);

} // namespace plumvera::testing
