#include "tiff_in_memory.h"

#include <opencv2/imgproc.hpp>

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace plumvera::codecs {

namespace {

// The file's bytes and a reading position: what the TIFF library's client calls work on.
struct MemoryFile
{
    const unsigned char* bytes;
    toff_t size;
    toff_t at = 0;
};

MemoryFile& file_of(thandle_t handle)
{
    return *static_cast<MemoryFile*>(handle);
}

tmsize_t read(thandle_t handle, void* buffer, tmsize_t wanted)
{
    MemoryFile& file = file_of(handle);
    const toff_t left = file.size - std::min(file.at, file.size);
    const toff_t count = std::min<toff_t>(left, static_cast<toff_t>(std::max<tmsize_t>(wanted, 0)));
    std::memcpy(buffer, file.bytes + file.at, count);
    file.at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t write(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seek(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile& file = file_of(handle);
    const toff_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.size : 0;
    file.at = base + offset;
    return file.at;
}

int close(thandle_t)
{
    return 0;
}

toff_t size(thandle_t handle)
{
    return file_of(handle).size;
}

int map(thandle_t handle, void** base, toff_t* length)
{
    MemoryFile& file = file_of(handle);
    *base = const_cast<unsigned char*>(file.bytes);
    *length = file.size;
    return 1;
}

void unmap(thandle_t, void*, toff_t) { }

} // namespace

namespace {

// The TIFF opened from memory; closed when it goes.
class OpenedTiff
{
public:
    OpenedTiff(const unsigned char* bytes, std::size_t length)
        : file_ { bytes, static_cast<toff_t>(length) }
        // Read as a mapped file: the library's unmapped route refuses uncompressed tiles.
        , tiff_(TIFFClientOpen("memory", "r", &file_, read, write, seek, close, size, map, unmap))
    { }
    ~OpenedTiff()
    {
        if (tiff_ != nullptr)
            TIFFClose(tiff_);
    }
    OpenedTiff(const OpenedTiff&) = delete;
    OpenedTiff& operator=(const OpenedTiff&) = delete;
    TIFF* get() const { return tiff_; }

private:
    MemoryFile file_;
    TIFF* tiff_;
};

// The picture turned upright as a TIFF's orientation tag (the same eight values EXIF took over)
// asks: mirrored, turned, or both.
cv::Mat upright(cv::Mat picture, int orientation)
{
    cv::Mat turned;
    switch (orientation) {
    case ORIENTATION_TOPRIGHT:
        cv::flip(picture, turned, 1);
        return turned;
    case ORIENTATION_BOTRIGHT:
        cv::flip(picture, turned, -1);
        return turned;
    case ORIENTATION_BOTLEFT:
        cv::flip(picture, turned, 0);
        return turned;
    case ORIENTATION_LEFTTOP:
        cv::transpose(picture, turned);
        return turned;
    case ORIENTATION_RIGHTTOP:
        cv::rotate(picture, turned, cv::ROTATE_90_CLOCKWISE);
        return turned;
    case ORIENTATION_RIGHTBOT:
        cv::transpose(picture, turned);
        cv::flip(turned, turned, -1);
        return turned;
    case ORIENTATION_LEFTBOT:
        cv::rotate(picture, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        return turned;
    default:
        return picture;
    }
}

} // namespace

cv::Mat read_tiff_in_memory(const unsigned char* bytes, std::size_t length)
{
    const OpenedTiff opened(bytes, length);
    TIFF* tiff = opened.get();
    if (tiff == nullptr)
        return {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || width > (1u << 30) / height)
        return {};
    // The library turns a picture only by flips, and takes orientations 5 to 8 for 1 to 4: read
    // as stored, and turned here.
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Each pixel a 32-bit word with red in its lowest byte: red, green, blue, alpha in memory on
    // the little-endian machines the program runs on.
    cv::Mat picture(static_cast<int>(height), static_cast<int>(width), CV_8UC4);
    const int stop_on_error = 1;
    if (TIFFReadRGBAImageOriented(
            tiff, width, height, picture.ptr<std::uint32_t>(), ORIENTATION_TOPLEFT, stop_on_error)
        != 1)
        return {};
    cv::cvtColor(picture, picture, cv::COLOR_RGBA2BGRA);
    return upright(std::move(picture), orientation);
}

bool tiff_has_alpha(const unsigned char* bytes, std::size_t length)
{
    const OpenedTiff opened(bytes, length);
    if (opened.get() == nullptr)
        return false;
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (TIFFGetField(opened.get(), TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || count == 0)
        return false;
    return kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA;
}

cv::Mat on_white_paper_premultiplied(const cv::Mat& bgra)
{
    CV_Assert(bgra.type() == CV_8UC4);
    cv::Mat bgr(bgra.size(), CV_8UC3);
    for (int y = 0; y < bgra.rows; ++y) {
        const auto* in = bgra.ptr<cv::Vec4b>(y);
        auto* out = bgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < bgra.cols; ++x) {
            const int paper = 255 - in[x][3];
            for (int c = 0; c < 3; ++c)
                out[x][c] = static_cast<std::uint8_t>(std::min(255, in[x][c] + paper));
        }
    }
    return bgr;
}

} // namespace plumvera::codecs
