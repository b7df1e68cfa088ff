// Signed sheets made from known drawings, in the order a photo of one is made:
//  1. the page: paper, the typed letter or the form's print, the signature (each drawn as a
//     coverage mask, so that its true pixels are known);
//  2. the desk under it, in one of four kinds;
//  3. the page laid on the desk, turned and seen a little from one side;
//  4. the light (a gentle fall-off and the phone's shadow), then the lens's blur, the sensor's
//     grain and the phone's JPEG coding.
#include "sheet_photos.h"

#include "handwriting.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

namespace plumvera::testing {

namespace {

constexpr int PHOTO_JPEG_QUALITY = 88;
const cv::Vec3f PAPER { 0.93f, 0.92f, 0.89f }; // reflectance, red first
const cv::Vec3f TYPE { 0.10f, 0.10f, 0.11f };
const cv::Vec3f BALLPOINT { 0.15f, 0.22f, 0.62f };
const cv::Vec3f FELT { 0.06f, 0.06f, 0.08f };
// The light on the paper, as a level, and the share of it the phone's shadow leaves.
constexpr float LIGHT = 250.0f;
constexpr float IN_SHADOW = 0.55f;

const char* const LETTER[] = {
    "Benvolguda senyora,",
    "",
    "Ens adrecem a voste per comunicar-li que la seva sol.licitud de data 12 de",
    "novembre ha estat estudiada per la comissio de valoracio, que ha acordat",
    "concedir-li l'ajut demanat en els termes que consten a la resolucio adjunta.",
    "L'import es fara efectiu en el termini de trenta dies des de la recepcio",
    "d'aquesta carta, un cop hagi retornat signat el document d'acceptacio.",
    "",
    "Per a qualsevol aclariment, pot adrecar-se a l'oficina d'atencio ciutadana",
    "de dilluns a divendres, de 9 a 14 hores, o al telefon que figura al peu.",
    "",
    "Atentament,",
};

// Coverage masks of a page: 0 to 255, how much of each pixel the ink covers.
struct Page
{
    cv::Mat signature;
    cv::Mat print;
};

// The signature's drawing at this width on the page, its pen this wide, placed with its top-left
// at the point; the ballpoint's lighter stretches and skips come later, in the colours.
void draw_signature(cv::Mat& coverage, cv::Point at, int width, int pen)
{
    const double scale = width / 900.0;
    const cv::Mat drawing = handwriting(pen, scale);
    const cv::Rect place
        = cv::Rect(at, drawing.size()) & cv::Rect(0, 0, coverage.cols, coverage.rows);
    cv::Mat inked = 255 - drawing(cv::Rect(0, 0, place.width, place.height));
    cv::Mat target = coverage(place);
    target = cv::max(target, inked);
}

void type_line(cv::Mat& coverage, const std::string& text, cv::Point at, double font, int weight)
{
    cv::putText(
        coverage, text, at, cv::FONT_HERSHEY_SIMPLEX, font, cv::Scalar(255), weight, cv::LINE_AA);
}

// The letter: its body typed across the upper half, the signature under it, the name typed below.
Page letter_page(cv::Size size, Pen pen)
{
    Page page { cv::Mat::zeros(size, CV_8UC1), cv::Mat::zeros(size, CV_8UC1) };
    const double px_per_mm = size.height / 297.0;
    const double font = 2.6 * px_per_mm / 22.0; // capitals 2.6 mm high
    const int weight = std::max(1, static_cast<int>(std::lround(0.3 * px_per_mm)));
    const int left = static_cast<int>(25 * px_per_mm);
    int y = static_cast<int>(60 * px_per_mm);
    type_line(page.print, "Girona, 4 de desembre",
        { size.width / 2, static_cast<int>(40 * px_per_mm) }, font, weight);
    for (const char* line : LETTER) {
        type_line(page.print, line, { left, y }, font, weight);
        y += static_cast<int>(6.5 * px_per_mm);
    }
    const int pen_width = std::max(
        2, static_cast<int>(std::lround((pen == Pen::black_felt ? 0.9 : 0.5) * px_per_mm)));
    const int signature_width = static_cast<int>(85 * px_per_mm);
    draw_signature(page.signature, { left, y }, signature_width, pen_width);
    y += static_cast<int>(signature_width / 3.0 + 6 * px_per_mm);
    type_line(page.print, "Maria Puig i Soler", { left, y }, font, weight);
    type_line(page.print, "Cap del Servei de Subvencions",
        { left, y + static_cast<int>(5.5 * px_per_mm) }, font, weight);
    return page;
}

// A smooth random field in 0..1, changing over about a fifth of the picture's width.
cv::Mat smooth_field(cv::Size size, unsigned seed)
{
    cv::Mat coarse(4, 6, CV_32F);
    cv::RNG(seed).fill(coarse, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::Mat field;
    cv::resize(coarse, field, size, 0, 0, cv::INTER_CUBIC);
    return cv::min(cv::max(field, 0.0), 1.0);
}

// The page's reflectance, red first, from its coverage masks and the pen.
cv::Mat page_colours(const Page& page, Pen pen, unsigned seed)
{
    const cv::Size size = page.print.size();
    const cv::Mat pressed = smooth_field(size, seed + 11);
    cv::Mat skips(size, CV_32F);
    cv::RNG(seed + 12).fill(skips, cv::RNG::UNIFORM, 0.8, 1.0);
    const cv::Vec3f ink = pen == Pen::black_felt ? FELT : BALLPOINT;
    cv::Mat colours(size, CV_32FC3);
    for (int y = 0; y < size.height; ++y) {
        const auto* signed_ = page.signature.ptr<std::uint8_t>(y);
        const auto* printed = page.print.ptr<std::uint8_t>(y);
        const float* pressure = pressed.ptr<float>(y);
        const float* kept = skips.ptr<float>(y);
        auto* out = colours.ptr<cv::Vec3f>(y);
        for (int x = 0; x < size.width; ++x) {
            float pen_share = signed_[x] / 255.0f;
            if (pen == Pen::blue_ballpoint)
                pen_share *= (0.45f + 0.55f * pressure[x]) * kept[x];
            const float type_share = printed[x] / 255.0f;
            const cv::Vec3f under = PAPER * (1 - type_share) + TYPE * type_share;
            out[x] = under * (1 - pen_share) + ink * pen_share;
        }
    }
    return colours;
}

// The desk's reflectance over the whole frame, red first.
cv::Mat desk_colours(Desk desk, cv::Size size, unsigned seed)
{
    cv::Mat colours(size, CV_32FC3);
    cv::Mat fine(size, CV_32F);
    cv::RNG(seed + 21).fill(fine, cv::RNG::NORMAL, 0.0, 1.0);
    const cv::Mat wander = smooth_field(size, seed + 22);
    const double period = size.width / 55.0;
    for (int y = 0; y < size.height; ++y) {
        auto* out = colours.ptr<cv::Vec3f>(y);
        const float* speck = fine.ptr<float>(y);
        const float* drift = wander.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            cv::Vec3f c;
            switch (desk) {
            case Desk::striped_wood: {
                // Grain running along the frame, bending slowly, with dark late-wood lines.
                const double phase = (y + 25.0 * period * drift[x]) / period;
                const double ring = 0.5 + 0.5 * std::sin(2 * CV_PI * phase);
                const double shade = 0.72 + 0.38 * std::pow(ring, 3.0) + 0.02 * speck[x];
                c = cv::Vec3f(0.62f, 0.42f, 0.26f) * static_cast<float>(shade);
                break;
            }
            case Desk::dark_plain:
                c = cv::Vec3f(0.19f, 0.18f, 0.17f) * (1.0f + 0.04f * speck[x]);
                break;
            case Desk::patterned_cloth: {
                // A tartan: red and blue squares with light threads between them.
                const int cx = static_cast<int>(x / (1.4 * period));
                const int cy = static_cast<int>(y / (1.4 * period));
                const bool thread = std::fmod(x, 1.4 * period) < 0.12 * period
                    || std::fmod(y, 1.4 * period) < 0.12 * period;
                c = thread          ? cv::Vec3f(0.72f, 0.70f, 0.62f)
                    : (cx + cy) % 2 ? cv::Vec3f(0.62f, 0.20f, 0.18f)
                                    : cv::Vec3f(0.20f, 0.26f, 0.45f);
                c *= 1.0f + 0.05f * speck[x];
                break;
            }
            case Desk::keyboard_edge:
                c = cv::Vec3f(0.36f, 0.31f, 0.27f) * (1.0f + 0.04f * speck[x]);
                break;
            }
            out[x] = c;
        }
    }
    if (desk == Desk::keyboard_edge) {
        // The keyboard along the top of the frame: dark keys in rows, their legends light.
        const int key = size.width / 28;
        const cv::Rect board(0, 0, size.width, static_cast<int>(3.2 * key));
        colours(board).setTo(cv::Scalar(0.09, 0.09, 0.10));
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k * key < size.width; ++k) {
                const cv::Point corner(k * key + row * key / 3 + key / 10, row * key + key / 10);
                cv::rectangle(colours, cv::Rect(corner, cv::Size(key * 8 / 10, key * 8 / 10)),
                    cv::Scalar(0.16, 0.16, 0.18), cv::FILLED);
                const std::string legend(1, static_cast<char>('A' + (k + 7 * row) % 26));
                cv::putText(colours, legend, corner + cv::Point(key / 5, key / 2),
                    cv::FONT_HERSHEY_SIMPLEX, key / 70.0, cv::Scalar(0.8, 0.8, 0.8),
                    std::max(1, key / 40), cv::LINE_AA);
            }
    }
    return colours;
}

// The light over the frame: a gentle fall-off from one side, and the phone's shadow (a rounded
// slab coming in from the bottom right, its edge soft) over the desk and the signature's end.
cv::Mat light_field(cv::Size size, bool shadow, cv::Point2f shadow_tip)
{
    cv::Mat light(size, CV_32F);
    for (int y = 0; y < size.height; ++y) {
        float* out = light.ptr<float>(y);
        for (int x = 0; x < size.width; ++x)
            out[x]
                = LIGHT * (1.0f - 0.08f * static_cast<float>(x) / static_cast<float>(size.width));
    }
    if (shadow) {
        cv::Mat shade(size, CV_32F, cv::Scalar(1.0));
        const float w = static_cast<float>(size.width);
        const cv::RotatedRect slab(
            shadow_tip + cv::Point2f(0.22f * w, 0.30f * w), cv::Size2f(0.30f * w, 0.9f * w), -35);
        cv::ellipse(shade, slab, cv::Scalar(IN_SHADOW), cv::FILLED, cv::LINE_AA);
        cv::GaussianBlur(shade, shade, cv::Size(0, 0), 0.006 * w);
        light = light.mul(shade);
    }
    return light;
}

// The photo's pixels: the light falling on the reflectance, the lens's blur, the sensor's grain.
cv::Mat photographed(const cv::Mat& reflectance, const cv::Mat& light, unsigned seed)
{
    cv::Mat lit(reflectance.size(), CV_32FC3);
    for (int y = 0; y < lit.rows; ++y) {
        const auto* in = reflectance.ptr<cv::Vec3f>(y);
        const float* l = light.ptr<float>(y);
        auto* out = lit.ptr<cv::Vec3f>(y);
        for (int x = 0; x < lit.cols; ++x)
            out[x] = in[x] * l[x];
    }
    cv::GaussianBlur(lit, lit, cv::Size(0, 0), 1.0);
    cv::Mat grain(lit.size(), CV_32FC3);
    cv::RNG(seed + 31).fill(grain, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(4));
    lit += grain;
    cv::Mat rgb;
    lit.convertTo(rgb, CV_8UC3);
    return rgb;
}

void store(SheetPhoto& photo, const cv::Mat& rgb, bool lossless)
{
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    if (lossless)
        cv::imencode(".png", bgr, photo.file);
    else
        cv::imencode(".jpg", bgr, photo.file, { cv::IMWRITE_JPEG_QUALITY, PHOTO_JPEG_QUALITY });
    cv::cvtColor(cv::imdecode(photo.file, cv::IMREAD_COLOR), photo.rgb, cv::COLOR_BGR2RGB);
}

// A coverage mask carried to the frame, as true pixels: those at least half covered.
cv::Mat placed_mask(const cv::Mat& coverage, const cv::Mat& transform, cv::Size frame)
{
    cv::Mat carried;
    cv::warpPerspective(
        coverage, carried, transform, frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return carried >= 128;
}

std::string desk_name(Desk desk)
{
    switch (desk) {
    case Desk::striped_wood:
        return "striped wood";
    case Desk::dark_plain:
        return "dark plain desk";
    case Desk::patterned_cloth:
        return "patterned cloth";
    case Desk::keyboard_edge:
        return "keyboard's edge";
    }
    return {};
}

} // namespace

SheetPhoto desk_sheet_photo(const SheetScene& scene)
{
    const cv::Size frame = scene.frame;
    // An A4 sheet about four fifths of the frame's height, portrait.
    const int page_height = static_cast<int>(0.76 * frame.height);
    const cv::Size page_size(static_cast<int>(page_height / std::sqrt(2.0)), page_height);
    const Page page = letter_page(page_size, scene.pen);

    // Turned about the frame's middle, a little nearer the camera at the bottom.
    const float pw = static_cast<float>(page_size.width);
    const float ph = static_cast<float>(page_size.height);
    const cv::Point2f centre(0.5f * frame.width, 0.5f * frame.height);
    const double turn = scene.turned_degrees * CV_PI / 180.0;
    const float c = static_cast<float>(std::cos(turn));
    const float s = static_cast<float>(std::sin(turn));
    const cv::Point2f flat[] = { { 0, 0 }, { pw, 0 }, { pw, ph }, { 0, ph } };
    cv::Point2f seen[4];
    const float widen[] = { 0.97f, 0.97f, 1.03f, 1.03f }; // the near edge looks wider
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f d((flat[i].x - pw / 2) * widen[i], flat[i].y - ph / 2);
        seen[i] = centre + cv::Point2f(c * d.x - s * d.y, s * d.x + c * d.y);
    }
    const cv::Mat transform = cv::getPerspectiveTransform(flat, seen);

    SheetPhoto photo;
    photo.name = desk_name(scene.desk) + ", "
        + (scene.pen == Pen::black_felt ? "black felt pen" : "blue ballpoint") + ", "
        + std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", turned "
        + std::to_string(static_cast<int>(scene.turned_degrees)) + " degrees"
        + (scene.shadow ? ", the phone's shadow" : "");
    cv::Mat reflectance = desk_colours(scene.desk, frame, scene.seed);
    cv::warpPerspective(page_colours(page, scene.pen, scene.seed), reflectance, transform, frame,
        cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    // The shadow's tip over the end of the signature: the page's point carried to the frame.
    std::vector<cv::Point2f> tip { { 0.42f * pw, 0.40f * ph } };
    cv::perspectiveTransform(tip, tip, transform);
    store(photo,
        photographed(reflectance, light_field(frame, scene.shadow, tip.front()), scene.seed),
        false);
    photo.signature = placed_mask(page.signature, transform, frame);
    photo.print = placed_mask(page.print, transform, frame);
    photo.sheet = placed_mask(cv::Mat(page_size, CV_8UC1, cv::Scalar(255)), transform, frame);
    return photo;
}

std::vector<SheetScene> desk_scenes(double frame_scale)
{
    const auto sized = [&](int width, int height) {
        return cv::Size(
            static_cast<int>(width * frame_scale), static_cast<int>(height * frame_scale));
    };
    const cv::Size mp12 = sized(4000, 3000);
    const cv::Size mp4 = sized(2304, 1728);
    return {
        { Desk::striped_wood, Pen::blue_ballpoint, mp12, 8, true, 1 },
        { Desk::dark_plain, Pen::blue_ballpoint, mp12, -12, true, 2 },
        { Desk::patterned_cloth, Pen::black_felt, mp12, 6, true, 3 },
        { Desk::keyboard_edge, Pen::black_felt, mp4, 14, true, 4 },
        { Desk::striped_wood, Pen::black_felt, mp4, -5, false, 5 },
        { Desk::dark_plain, Pen::blue_ballpoint, mp4, 10, true, 6 },
    };
}

SheetPhoto scanned_form(Pen pen, double scale)
{
    const cv::Size size(static_cast<int>(2480 * scale), static_cast<int>(3508 * scale));
    const double px_per_mm = size.height / 297.0;
    Page page { cv::Mat::zeros(size, CV_8UC1), cv::Mat::zeros(size, CV_8UC1) };
    const double font = 2.6 * px_per_mm / 22.0;
    const int weight = std::max(1, static_cast<int>(std::lround(0.3 * px_per_mm)));
    const auto at = [&](double x_mm, double y_mm) {
        return cv::Point(static_cast<int>(x_mm * px_per_mm), static_cast<int>(y_mm * px_per_mm));
    };
    type_line(page.print, "SOL.LICITUD D'AJUT", at(20, 30), 2 * font, 2 * weight);
    const char* const fields[] = { "Nom i cognoms: ______________________________________",
        "DNI / NIE: ________________   Telefon: ____________________",
        "Adreca: ____________________________________________________",
        "Municipi: ___________________   Codi postal: _____________",
        "Import sol.licitat: ____________ euros",
        "Declaro que les dades d'aquesta sol.licitud son certes." };
    double y = 55;
    for (const char* field : fields) {
        type_line(page.print, field, at(20, y), font, weight);
        y += 11;
    }
    // The signature's place: the captions above it, the line under it.
    const double line_y = 176;
    type_line(page.print, "Signatura de la persona interessada:", at(20, 150), font, weight);
    type_line(page.print, "Segell de l'entitat i data: ___/___/______", at(112, 150), font, weight);
    cv::line(page.print, at(20, line_y), at(95, line_y), cv::Scalar(255),
        std::max(1, weight / 2 + 1), cv::LINE_AA);
    const int pen_width = std::max(
        2, static_cast<int>(std::lround((pen == Pen::black_felt ? 0.9 : 0.5) * px_per_mm)));
    draw_signature(page.signature, at(25, 158), static_cast<int>(63 * px_per_mm), pen_width);
    type_line(page.print, "Carrer Major, 1  17001 Girona  Tel. 972 00 00 00  www.example.cat",
        at(20, 285), 0.8 * font, weight);

    const cv::Mat reflectance = page_colours(page, pen, 7);
    const cv::Mat light(size, CV_32F, cv::Scalar(LIGHT + 3));
    SheetPhoto photo;
    photo.name = std::string("scanned form at 300 dpi, ")
        + (pen == Pen::black_felt ? "black felt pen" : "blue ballpoint");
    cv::Mat rgb = photographed(reflectance, light, 7);
    store(photo, rgb, true);
    photo.signature = page.signature >= 128;
    photo.print = page.print >= 128;
    photo.sheet = cv::Mat(size, CV_8UC1, cv::Scalar(255));
    return photo;
}

} // namespace plumvera::testing
