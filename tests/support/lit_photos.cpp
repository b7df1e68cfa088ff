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
};

LitPhoto photograph(const Scene& scene, unsigned seed)
{
    const cv::Mat page = handwriting(
        static_cast<int>(std::lround(scene.stroke * scene.scale / 2)) * 2, scene.scale);
    cv::Mat coverage;
    page.convertTo(coverage, CV_32F, -1.0 / 255, 1.0); // 1 where the pen inked fully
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
    cv::GaussianBlur(rgb, rgb, cv::Size(0, 0), 0.8);
    cv::Mat bgr;
    rgb.convertTo(bgr, CV_8UC3);
    cv::cvtColor(bgr, bgr, cv::COLOR_RGB2BGR);
    std::vector<std::uint8_t> jpeg;
    cv::imencode(".jpg", bgr, jpeg, { cv::IMWRITE_JPEG_QUALITY, JPEG_QUALITY });
    cv::Mat decoded;
    cv::cvtColor(cv::imdecode(jpeg, cv::IMREAD_COLOR), decoded, cv::COLOR_BGR2RGB);

    LitPhoto photo { scene.name, decoded, cv::Mat() };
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

} // namespace plumvera::testing
