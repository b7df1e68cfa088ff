#include "lit_photos.h"

#include "handwriting.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>

namespace plumvera::testing {

namespace {

constexpr int JPEG_QUALITY = 88;

// What a page is made of and how it is lit; levels 0 to 255 per channel, red first.
struct Scene
{
    std::string name;
    int stroke = 8; // pen width at scale 1
    double scale = 2.0; // of the handwriting page, 900 x 300 at 1
    cv::Vec3d paper { 0.96, 0.95, 0.93 }; // reflectance
    cv::Vec3d ink { 0.08, 0.08, 0.10 };
    // The light falling on each point, as a level, from x and y in 0..1.
    std::function<double(double x, double y)> light = [](double, double) { return 250.0; };
    double grain = 3.0; // standard deviation of the sensor noise, in levels
    // Extra marks on the paper (ruled lines), drawn on a 0..1 coverage mask.
    std::function<void(cv::Mat& marks)> draw_marks;
    cv::Vec3d marks_colour { 0.6, 0.7, 0.85 };
    bool crop_tight = false;
    bool on_a_desk = false; // the page seen from one side, with the desk around it
    // The share of its full ink the pen laid down, from how hard it pressed (0..1, a smooth
    // random field over the page): a ballpoint lays less where it pressed less.
    std::function<double(double pressed)> pressure;
    // A ballpoint's skips: the share of the ink each pixel may lose at random.
    double skips = 0;
    // The page placed in the middle of a larger frame of paper, as a phone frames a signature.
    cv::Size frame;
    bool lossless = false; // stored as PNG, not JPEG
    double blur = 0.8; // the lens's, in pixels
    int pen_pixels = 0; // the pen's width on the page exactly, instead of stroke at scale
};

// A smooth random field in 0..1 over a picture of this size: a coarse grid of random values
// interpolated, changing over about a fifth of the picture's width.
cv::Mat smooth_field(cv::Size size, unsigned seed)
{
    cv::Mat coarse(3, 8, CV_32F);
    cv::RNG(seed).fill(coarse, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::Mat field;
    cv::resize(coarse, field, size, 0, 0, cv::INTER_CUBIC);
    return cv::min(cv::max(field, 0.0), 1.0);
}

LitPhoto photograph(const Scene& scene, unsigned seed)
{
    const int pen = scene.pen_pixels > 0
        ? scene.pen_pixels
        : static_cast<int>(std::lround(scene.stroke * scene.scale / 2)) * 2;
    // The page averaged down from the drawing made larger, as a camera averages the ink over its
    // pixels: the ink at the traced size and magnified are then one drawing.
    const cv::Mat drawing = handwriting(pen, scene.scale, INK_MAGNIFICATION);
    cv::Mat page;
    cv::resize(drawing, page, drawing.size() / INK_MAGNIFICATION, 0, 0, cv::INTER_AREA);
    cv::Mat magnified;
    if (!scene.on_a_desk && !scene.crop_tight)
        magnified = drawing < 128;
    if (!scene.frame.empty()) {
        // Centred on whole pixels of the plain page, so the magnified drawing stays aligned.
        const int left = (scene.frame.width - page.cols) / 2;
        const int top = (scene.frame.height - page.rows) / 2;
        cv::copyMakeBorder(page, page, top, scene.frame.height - page.rows - top, left,
            scene.frame.width - page.cols - left, cv::BORDER_CONSTANT, cv::Scalar(255));
        if (!magnified.empty()) {
            const int m = INK_MAGNIFICATION;
            cv::copyMakeBorder(magnified, magnified, top * m,
                (scene.frame.height - top) * m - magnified.rows, left * m,
                (scene.frame.width - left) * m - magnified.cols, cv::BORDER_CONSTANT,
                cv::Scalar(0));
        }
    }
    cv::Mat coverage;
    page.convertTo(coverage, CV_32F, -1.0 / 255, 1.0); // 1 where the pen inked fully
    if (scene.pressure) {
        const cv::Mat field = smooth_field(page.size(), seed + 1000);
        cv::Mat skips(page.size(), CV_32F);
        cv::RNG(seed + 2000).fill(skips, cv::RNG::UNIFORM, 1.0 - scene.skips, 1.0);
        for (int y = 0; y < page.rows; ++y) {
            float* ink = coverage.ptr<float>(y);
            const float* pressed = field.ptr<float>(y);
            const float* kept = skips.ptr<float>(y);
            for (int x = 0; x < page.cols; ++x)
                ink[x] *= static_cast<float>(scene.pressure(pressed[x])) * kept[x];
        }
    }
    cv::Mat marks = cv::Mat::zeros(page.size(), CV_32F);
    if (scene.draw_marks)
        scene.draw_marks(marks);

    cv::Mat rgb(page.size(), CV_32FC3);
    for (int y = 0; y < page.rows; ++y) {
        const float* ink = coverage.ptr<float>(y);
        const float* mark = marks.ptr<float>(y);
        auto* out = rgb.ptr<cv::Vec3f>(y);
        for (int x = 0; x < page.cols; ++x) {
            const double light = scene.light(double(x) / page.cols, double(y) / page.rows);
            for (int c = 0; c < 3; ++c) {
                const double paper
                    = scene.paper[c] * (1 - mark[x]) + scene.marks_colour[c] * mark[x];
                out[x][c]
                    = static_cast<float>(light * (paper * (1 - ink[x]) + scene.ink[c] * ink[x]));
            }
        }
    }
    cv::RNG random(seed);
    cv::Mat grain(rgb.size(), CV_32FC3);
    random.fill(grain, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(scene.grain));
    rgb += grain;
    if (scene.blur > 0)
        cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), scene.blur);
    cv::Mat bgr;
    rgb.convertTo(bgr, CV_8UC3);
    cv::cvtColor(bgr, bgr, cv::COLOR_RGB2BGR);
    std::vector<std::uint8_t> stored;
    if (scene.lossless)
        cv::imencode(".png", bgr, stored);
    else
        cv::imencode(".jpg", bgr, stored, { cv::IMWRITE_JPEG_QUALITY, JPEG_QUALITY });
    cv::Mat decoded;
    cv::cvtColor(cv::imdecode(stored, cv::IMREAD_COLOR), decoded, cv::COLOR_BGR2RGB);

    LitPhoto photo { scene.name, decoded, cv::Mat(), magnified };
    cv::threshold(page, photo.ink, 127, 255, cv::THRESH_BINARY_INV);
    if (scene.on_a_desk) {
        // The camera a little to one side: the page's corners move by a few per cent, and a dark
        // desk shows around it.
        const float w = static_cast<float>(page.cols);
        const float h = static_cast<float>(page.rows);
        const cv::Point2f flat[] = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
        const cv::Point2f seen[] = { { 0.04f * w, 0.08f * h }, { 0.97f * w, 0.02f * h },
            { 0.94f * w, 0.95f * h }, { 0.02f * w, 0.90f * h } };
        const cv::Mat transform = cv::getPerspectiveTransform(flat, seen);
        cv::warpPerspective(photo.rgb, photo.rgb, transform, page.size(), cv::INTER_LINEAR,
            cv::BORDER_CONSTANT, cv::Scalar(62, 55, 48));
        cv::warpPerspective(photo.ink, photo.ink, transform, page.size(), cv::INTER_NEAREST);
    }
    if (scene.crop_tight) {
        cv::Rect box = cv::boundingRect(photo.ink);
        const int margin = static_cast<int>(10 * scene.scale);
        box = (box + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin))
            & cv::Rect(0, 0, page.cols, page.rows);
        photo.rgb = photo.rgb(box).clone();
        photo.ink = photo.ink(box).clone();
    }
    return photo;
}

} // namespace

std::vector<LitPhoto> unevenly_lit_photos()
{
    Scene vignette { "underexposed, vignette" };
    vignette.light = [](double x, double y) {
        const double r2 = (x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5);
        return 92.0 * (1.0 - 0.9 * r2);
    };
    Scene gradient { "light falling across the page" };
    gradient.light = [](double x, double) { return 250.0 - 150.0 * x; };
    vignette.grain = 6.0;
    Scene dim { "underexposed, even" };
    dim.light = [](double, double) { return 88.0; };
    dim.grain = 6.0;
    Scene desk { "a page on a dark desk" };
    desk.on_a_desk = true;
    Scene shadow { "the phone's shadow across the signature" };
    shadow.light = [](double x, double y) {
        // A hard-edged shadow over the right part, its edge slanted.
        const double edge = 0.55 + 0.2 * (y - 0.5);
        const double softness = 0.004;
        const double inside = std::clamp((x - edge) / softness + 0.5, 0.0, 1.0);
        return 248.0 * (1.0 - 0.6 * inside);
    };
    return { photograph(vignette, 1), photograph(dim, 2), photograph(gradient, 3),
        photograph(shadow, 4), photograph(desk, 5) };
}

std::vector<LitPhoto> evenly_lit_photos()
{
    Scene scan { "clean scan" };
    scan.paper = { 0.99, 0.99, 0.99 };
    scan.grain = 1.0;
    Scene faded { "faded ink" };
    faded.ink = { 0.62, 0.64, 0.70 };
    faded.light = [](double, double) { return 240.0; };
    Scene ruled { "ruled paper" };
    ruled.draw_marks = [](cv::Mat& marks) {
        for (int y = 40; y < marks.rows; y += 56)
            cv::line(marks, cv::Point(0, y), cv::Point(marks.cols - 1, y), cv::Scalar(1.0), 2);
    };
    Scene grainy { "grainy paper" };
    grainy.paper = { 0.90, 0.88, 0.84 };
    grainy.grain = 11.0;
    Scene pencil { "pencil on grainy paper" };
    pencil.ink = { 0.42, 0.42, 0.44 };
    pencil.grain = 14.0;
    Scene blue { "blue ink" };
    blue.ink = { 0.15, 0.22, 0.62 };
    Scene yellow { "coloured paper" };
    yellow.paper = { 0.99, 0.93, 0.62 };
    Scene broad { "broad pen, cropped tight" };
    broad.stroke = 34;
    broad.scale = 1.0;
    broad.crop_tight = true;
    return { photograph(scan, 11), photograph(faded, 12), photograph(ruled, 13),
        photograph(grainy, 14), photograph(pencil, 18), photograph(blue, 15),
        photograph(yellow, 16), photograph(broad, 17) };
}

std::vector<LitPhoto> pen_photos()
{
    // A phone holds the signature at about 2.2 times the scan's size, in a 3000 x 2250 frame.
    const auto as_photo = [](Scene scene) {
        scene.name += ", phone photo";
        scene.scale = 2.2;
        scene.stroke = std::max(1, scene.stroke);
        scene.frame = cv::Size(3000, 2250);
        scene.grain = std::max(scene.grain, 4.0);
        return scene;
    };
    const auto as_scan = [](Scene scene) {
        scene.name += ", scan";
        scene.scale = 1.0;
        scene.paper = { 0.99, 0.99, 0.99 };
        scene.grain = std::min(scene.grain, 2.0);
        scene.blur = 0.6;
        return scene;
    };
    Scene ballpoint { "blue ballpoint" };
    ballpoint.stroke = 3;
    ballpoint.ink = { 0.15, 0.22, 0.62 };
    ballpoint.pressure = [](double pressed) { return 0.4 + 0.6 * pressed; };
    ballpoint.skips = 0.25;
    Scene gel { "light-blue gel pen" };
    gel.stroke = 3;
    gel.ink = { 90.0 / 250, 130.0 / 250, 225.0 / 250 };
    Scene faded { "faded ink" };
    faded.stroke = 4;
    // On paper at 210, the ink at 150 to 190.
    faded.paper = { 0.84, 0.84, 0.84 };
    faded.ink = { 0.6, 0.6, 0.6 };
    faded.pressure = [](double pressed) { return 0.5 + 0.5 * pressed; };
    Scene pencil { "pencil" };
    pencil.stroke = 3;
    pencil.ink = { 0.40, 0.40, 0.42 };
    pencil.pressure = [](double pressed) { return 0.6 + 0.4 * pressed; };
    pencil.skips = 0.45;
    std::vector<LitPhoto> photos;
    unsigned seed = 31;
    for (const Scene& pen : { ballpoint, gel, faded, pencil }) {
        photos.push_back(photograph(as_photo(pen), seed++));
        photos.push_back(photograph(as_scan(pen), seed++));
    }
    return photos;
}

std::vector<LitPhoto> drawn_signatures()
{
    std::vector<LitPhoto> drawn;
    for (const double scale : { 1.0, 2.5 })
        for (const int stroke : { 2, 3, 4, 6, 8, 12 }) {
            LitPhoto photo;
            photo.name = "drawn, pen " + std::to_string(stroke) + " px, scale "
                + std::to_string(scale).substr(0, 3);
            const cv::Mat drawing = handwriting(stroke, scale, INK_MAGNIFICATION);
            cv::Mat page;
            cv::resize(drawing, page, drawing.size() / INK_MAGNIFICATION, 0, 0, cv::INTER_AREA);
            cv::cvtColor(page, photo.rgb, cv::COLOR_GRAY2RGB);
            photo.ink = page < 128;
            photo.ink_magnified = drawing < 128;
            drawn.push_back(std::move(photo));
        }
    return drawn;
}

std::vector<LitPhoto> fine_pen_pictures()
{
    std::vector<LitPhoto> pictures;
    for (const int width : { 1, 2, 3 }) {
        Scene fine { "fine pen " + std::to_string(width) + " px, small PNG" };
        fine.pen_pixels = width;
        fine.scale = 400.0 / 900.0;
        fine.paper = { 1.0, 1.0, 1.0 };
        fine.ink = { 0.05, 0.05, 0.08 };
        fine.grain = 0;
        fine.blur = 0;
        fine.lossless = true;
        pictures.push_back(photograph(fine, 40 + static_cast<unsigned>(width)));
    }
    return pictures;
}

std::vector<LitPhoto> hard_condition_photos()
{
    // Rules of luma about 175 under ink of about 25: lighter than the pen, darker than the cut
    // of a page at 250 would be were it taken at the paper's own level.
    const auto rules_every = [](int spacing, int thickness) {
        return [spacing, thickness](cv::Mat& marks) {
            for (int y = spacing * 2 / 3; y < marks.rows; y += spacing)
                cv::line(marks, cv::Point(0, y), cv::Point(marks.cols - 1, y), cv::Scalar(1.0),
                    thickness);
        };
    };
    Scene ruled { "ruled paper, rules lighter than the ink" };
    ruled.draw_marks = rules_every(64, 3);
    ruled.marks_colour = { 0.62, 0.70, 0.80 };
    Scene small_ruled { "fine pen 2 px on ruled paper, small" };
    small_ruled.pen_pixels = 2;
    small_ruled.scale = 600.0 / 900.0;
    small_ruled.draw_marks = rules_every(28, 1);
    small_ruled.marks_colour = { 0.62, 0.70, 0.80 };
    Scene defocus { "defocused page" };
    defocus.blur = 2.2;
    Scene defocused_fine { "fine pen 2 px, defocused" };
    defocused_fine.pen_pixels = 2;
    defocused_fine.scale = 600.0 / 900.0;
    defocused_fine.blur = 1.6;
    Scene faded_fine { "faded ink, fine pen 3 px" };
    faded_fine.pen_pixels = 3;
    faded_fine.scale = 1.0;
    faded_fine.ink = { 0.55, 0.57, 0.62 };
    faded_fine.light = [](double, double) { return 240.0; };
    Scene pad { "signature pad PNG" };
    pad.pen_pixels = 2;
    pad.scale = 500.0 / 900.0;
    pad.paper = { 1.0, 1.0, 1.0 };
    pad.ink = { 0.0, 0.0, 0.0 };
    pad.light = [](double, double) { return 255.0; };
    pad.grain = 0;
    pad.blur = 0;
    pad.lossless = true;
    return { photograph(ruled, 51), photograph(small_ruled, 52), photograph(defocus, 53),
        photograph(defocused_fine, 54), photograph(faded_fine, 55), photograph(pad, 56) };
}

} // namespace plumvera::testing
