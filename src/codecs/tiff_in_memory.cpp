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

cv::Mat read_tiff_in_memory(const unsigned char* bytes, std::size_t length)
{
    MemoryFile file { bytes, static_cast<toff_t>(length) };
    // Read as a mapped file: the library's unmapped route refuses uncompressed tiles.
    TIFF* tiff = TIFFClientOpen("memory", "r", &file, read, write, seek, close, size, map, unmap);
    if (tiff == nullptr)
        return {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    cv::Mat picture;
    if (width > 0 && height > 0 && width <= (1u << 30) / height) {
        // Each pixel a 32-bit word with red in its lowest byte: red, green, blue, alpha in
        // memory on the little-endian machines the program runs on.
        picture.create(static_cast<int>(height), static_cast<int>(width), CV_8UC4);
        const int stop_on_error = 1;
        if (TIFFReadRGBAImageOriented(tiff, width, height, picture.ptr<std::uint32_t>(),
                ORIENTATION_TOPLEFT, stop_on_error)
            == 1)
            cv::cvtColor(picture, picture, cv::COLOR_RGBA2BGRA);
        else
            picture.release();
    }
    TIFFClose(tiff);
    return picture;
}

} // namespace plumvera::codecs
