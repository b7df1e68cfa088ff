// The codecs module's entry points; nothing of the program but its interface header.
#include "codecs/codecs_interface.h"

#include "tiff_in_memory.h"
#include "webp_in_memory.h"
#ifdef PLUMVERA_HEIF
#include "heif_in_memory.h"
#endif

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#ifdef _WIN32
#define PLUMVERA_CODECS_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUMVERA_CODECS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

namespace codecs = plumvera::codecs;

// Runs a codec call; no exception leaves the module.
template <typename Call> int status_of_call(Call&& call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return codecs::NO_MEMORY;
    } catch (const cv::Exception& e) {
        // Sizes beyond OpenCV's limits were refused from the header before decoding.
        return e.code == cv::Error::StsNoMem ? codecs::NO_MEMORY : codecs::FAILED;
    } catch (...) {
        return codecs::FAILED;
    }
}

// OpenCV's TIFF reader goes on past a strip or tile the TIFF library cannot decode (damaged LZW or
// deflate data, a fax coding gone wrong) and returns the picture with black in its place. The
// library reports each such failure, some as errors and some as warnings of its decoders; both
// are noted here for the decoding under way. Other warnings (an unknown tag, a misspelt field)
// leave the pixels whole and are let pass.
thread_local bool tiff_data_failed = false;

void note_tiff_error(const char*, const char*, va_list)
{
    tiff_data_failed = true;
}

void note_tiff_warning(const char*, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    const std::string_view warning(text);
    for (const std::string_view failure : { "Decoding error", "code not yet in table", "Corrupted",
             "Not enough data", "Premature", "Bad code", "Read error" })
        if (warning.find(failure) != std::string_view::npos)
            tiff_data_failed = true;
}

// OpenCV sets its own TIFF handlers once, when it first reads a TIFF header; ours replace them
// after that, so a tiny TIFF is read first.
void watch_tiff_errors()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static const unsigned char ONE_PIXEL[] = { 'I', 'I', 42, 0, 8, 0, 0, 0, 6, 0, //
            0, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, // width 1
            1, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, // length 1
            2, 1, 3, 0, 1, 0, 0, 0, 8, 0, 0, 0, // 8 bits
            6, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, // black is zero
            17, 1, 4, 0, 1, 0, 0, 0, 86, 0, 0, 0, // the pixel's offset
            23, 1, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0, // one byte
            0, 0, 0, 0, 255 };
        const cv::Mat encoded(
            1, static_cast<int>(sizeof ONE_PIXEL), CV_8UC1, const_cast<unsigned char*>(ONE_PIXEL));
        (void)cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
        TIFFSetErrorHandler(note_tiff_error);
        TIFFSetWarningHandler(note_tiff_warning);
    });
}

bool is_tiff(const unsigned char* bytes, unsigned long long size)
{
    return size >= 4
        && (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0
            || std::memcmp(bytes, "II+\0", 4) == 0 || std::memcmp(bytes, "MM\0+", 4) == 0);
}

} // namespace

PLUMVERA_CODECS_EXPORT int plumvera_codecs_decode(
    const unsigned char* bytes, unsigned long long size, int mode, void* image)
{
    return status_of_call([&] {
        // imdecode takes the bytes as one row, whose length is an int.
        if (size > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            return codecs::TOO_LARGE;
        const cv::Mat encoded(
            1, static_cast<int>(size), CV_8UC1, const_cast<unsigned char*>(bytes));
        cv::Mat& decoded = *static_cast<cv::Mat*>(image);
        const int flags = mode == codecs::UNCHANGED ? cv::IMREAD_UNCHANGED : cv::IMREAD_COLOR;
#ifdef PLUMVERA_HEIF
        if (plumvera::codecs::is_heif_file(bytes, size))
            return static_cast<codecs::Status>(plumvera::codecs::decode_heif(
                bytes, size, static_cast<codecs::Mode>(mode), decoded));
#endif
        watch_tiff_errors();
        tiff_data_failed = false;
        if (is_tiff(bytes, size) && plumvera::codecs::tiff_has_alpha(bytes, size)) {
            // OpenCV hands back some transparent TIFFs' colours multiplied by their alpha and
            // some not; the TIFF library multiplies all, and they are laid on white here, once.
            decoded = plumvera::codecs::read_tiff_in_memory(bytes, size);
            if (!decoded.empty())
                decoded = plumvera::codecs::on_white_paper_premultiplied(decoded);
            if (tiff_data_failed) {
                decoded.release();
                return codecs::DAMAGED;
            }
            return decoded.empty() ? codecs::UNREADABLE : codecs::OK;
        }
        if (plumvera::codecs::is_webp(bytes, size))
            return plumvera::codecs::read_webp_in_memory(
                bytes, size, static_cast<codecs::Mode>(mode), decoded);
        decoded = cv::imdecode(encoded, flags | cv::IMREAD_IGNORE_ORIENTATION);
        if (decoded.empty() && is_tiff(bytes, size)) {
            // OpenCV cannot read some valid TIFFs from memory (uncompressed ones stored in
            // tiles); the TIFF library reads them itself, and its reports count afresh.
            tiff_data_failed = false;
            decoded = plumvera::codecs::read_tiff_in_memory(bytes, size);
            if (!decoded.empty() && mode == codecs::COLOR)
                cv::cvtColor(decoded, decoded, cv::COLOR_BGRA2BGR);
        }
        if (tiff_data_failed) {
            decoded.release();
            return codecs::DAMAGED;
        }
        return decoded.empty() ? codecs::UNREADABLE : codecs::OK;
    });
}

PLUMVERA_CODECS_EXPORT int plumvera_codecs_encode_png(const void* image, void* bytes)
{
    return status_of_call([&] {
        auto& out = *static_cast<std::vector<unsigned char>*>(bytes);
        return cv::imencode(".png", *static_cast<const cv::Mat*>(image), out) ? codecs::OK
                                                                              : codecs::FAILED;
    });
}

PLUMVERA_CODECS_EXPORT const char* plumvera_codecs_build()
{
    return codecs::BUILD_TEXT;
}

static_assert(std::is_same_v<decltype(&plumvera_codecs_decode), codecs::Decode>);
static_assert(std::is_same_v<decltype(&plumvera_codecs_encode_png), codecs::EncodePng>);
static_assert(std::is_same_v<decltype(&plumvera_codecs_build), codecs::Build>);
