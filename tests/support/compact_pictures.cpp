#include "compact_pictures.h"

#include "handwriting.h"
#include "synthetic_images.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace plumvera::testing {

namespace {

struct Encoding
{
    const char* extension;
    const char* settings_text;
    std::vector<int> settings;
    bool gray_only;
};

const Encoding ENCODINGS[] = {
    { ".png", "compression 9", { cv::IMWRITE_PNG_COMPRESSION, 9 }, false },
    { ".png", "compression 9, black and white",
        { cv::IMWRITE_PNG_COMPRESSION, 9, cv::IMWRITE_PNG_BILEVEL, 1 }, true },
    { ".jpg", "quality 50", { cv::IMWRITE_JPEG_QUALITY, 50 }, false },
    { ".jpg", "quality 95, progressive",
        { cv::IMWRITE_JPEG_QUALITY, 95, cv::IMWRITE_JPEG_PROGRESSIVE, 1 }, false },
    { ".webp", "lossless", { cv::IMWRITE_WEBP_QUALITY, 101 }, false },
    { ".webp", "quality 50", { cv::IMWRITE_WEBP_QUALITY, 50 }, false },
    { ".tif", "LZW", { cv::IMWRITE_TIFF_COMPRESSION, 5 }, false },
    { ".tif", "deflate", { cv::IMWRITE_TIFF_COMPRESSION, 8 }, false },
    { ".bmp", "plain", {}, false },
    { ".pgm", "binary", {}, true },
};

int scaled(int length, double scale)
{
    return std::max(1, static_cast<int>(std::lround(length * scale)));
}

std::string size_text(const cv::Mat& picture)
{
    return std::to_string(picture.cols) + " x " + std::to_string(picture.rows);
}

} // namespace

std::vector<CompactFile> compact_files(double scale)
{
    cv::Mat grainy_scan(scaled(3508, scale), scaled(2480, scale), CV_8UC1);
    cv::randn(grainy_scan, 250, 2);

    // The signature drawn 8 times its size on a 600 dpi page, placed near its top left corner.
    cv::Mat page(scaled(7016, scale), scaled(4960, scale), CV_8UC1, cv::Scalar(255));
    const cv::Mat signature = handwriting(6, 8.0 * scale);
    const cv::Rect placed(scaled(100, scale), scaled(100, scale),
        std::min(signature.cols, page.cols - scaled(160, scale)),
        std::min(signature.rows, page.rows - scaled(216, scale)));
    signature(cv::Rect(cv::Point(0, 0), placed.size())).copyTo(page(placed));
    cv::Mat black_and_white;
    cv::threshold(page, black_and_white, 128, 255, cv::THRESH_BINARY);
    page.release();

    cv::Mat photo;
    cv::cvtColor(phone_photo(scaled(2000, scale), scaled(1500, scale)), photo, cv::COLOR_RGB2BGR);

    struct Picture
    {
        const char* what;
        const cv::Mat* pixels;
    };
    const Picture pictures[] = {
        { "grainy blank scan", &grainy_scan },
        { "signed page in black and white", &black_and_white },
        { "phone photo", &photo },
    };
    std::vector<CompactFile> files;
    for (const Picture& picture : pictures) {
        for (const Encoding& encoding : ENCODINGS) {
            if (encoding.gray_only && picture.pixels->channels() != 1)
                continue;
            CompactFile file;
            file.picture = std::string(picture.what) + " " + size_text(*picture.pixels);
            file.encoding = std::string(encoding.extension) + ", " + encoding.settings_text;
            file.pixels = static_cast<long long>(picture.pixels->total());
            if (!cv::imencode(encoding.extension, *picture.pixels, file.bytes, encoding.settings))
                throw std::runtime_error("OpenCV could not write " + file.encoding);
            files.push_back(std::move(file));
        }
    }
    return files;
}

} // namespace plumvera::testing
