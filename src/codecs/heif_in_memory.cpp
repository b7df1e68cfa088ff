// HEIC and HEIF photos through libheif: the file's structure read first, its primary picture's
// declared size checked, then the picture decoded, turned as the file says, and copied to OpenCV's
// channel order.
#include "heif_in_memory.h"

#include "tiff_in_memory.h"

#include <libheif/heif.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace plumvera::codecs {

namespace {

// libheif's objects, each freed by its own function.
template <typename T, auto Free> struct Freer
{
    void operator()(T* object) const { Free(object); }
};
using Context = std::unique_ptr<heif_context, Freer<heif_context, heif_context_free>>;
using Handle
    = std::unique_ptr<heif_image_handle, Freer<heif_image_handle, heif_image_handle_release>>;
using Image = std::unique_ptr<heif_image, Freer<heif_image, heif_image_release>>;
using Options = std::unique_ptr<heif_decoding_options,
    Freer<heif_decoding_options, heif_decoding_options_free>>;

int status_of(const heif_error& error)
{
    switch (error.code) {
    case heif_error_Ok:
        return OK;
    case heif_error_Memory_allocation_error:
        return NO_MEMORY;
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
        return UNREADABLE;
    default:
        return DAMAGED;
    }
}

// OpenCV's own limit, as its decoders beside this one take it: the programs set it to theirs.
long long pixel_limit()
{
    constexpr long long OPENCV_DEFAULT = 1LL << 30;
    const char* text = std::getenv("OPENCV_IO_MAX_IMAGE_PIXELS");
    if (text == nullptr)
        return OPENCV_DEFAULT;
    char* end = nullptr;
    const long long limit = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && limit > 0 ? limit : OPENCV_DEFAULT;
}

} // namespace

bool is_heif_file(const unsigned char* bytes, std::size_t size)
{
    constexpr std::size_t ENOUGH_TO_TELL = 12;
    return size >= ENOUGH_TO_TELL
        && heif_check_filetype(bytes, static_cast<int>(std::min<std::size_t>(size, 64)))
        == heif_filetype_yes_supported;
}

int decode_heif(const unsigned char* bytes, std::size_t size, Mode mode, cv::Mat& decoded)
{
    const Context context(heif_context_alloc());
    if (!context)
        return NO_MEMORY;
    if (const heif_error error
        = heif_context_read_from_memory_without_copy(context.get(), bytes, size, nullptr);
        error.code != heif_error_Ok)
        return status_of(error);
    heif_image_handle* primary = nullptr;
    if (const heif_error error = heif_context_get_primary_image_handle(context.get(), &primary);
        error.code != heif_error_Ok)
        return status_of(error);
    const Handle handle(primary);

    // The size the file declares, before the decoder allocates anything for it.
    const long long width = heif_image_handle_get_ispe_width(handle.get());
    const long long height = heif_image_handle_get_ispe_height(handle.get());
    if (width <= 0 || height <= 0)
        return DAMAGED;
    if (width * height > pixel_limit())
        return TOO_LARGE;

    const bool alpha = mode == UNCHANGED && heif_image_handle_has_alpha_channel(handle.get());
    // The file's rotation and mirroring are applied (libheif's default), once.
    const Options options(heif_decoding_options_alloc());
    if (!options)
        return NO_MEMORY;
    options->ignore_transformations = 0;
    heif_image* picture = nullptr;
    if (const heif_error error = heif_decode_image(handle.get(), &picture, heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
        error.code != heif_error_Ok)
        return status_of(error);
    const Image image(picture);

    int stride = 0;
    const std::uint8_t* pixels
        = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int shown_width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int shown_height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (pixels == nullptr || shown_width <= 0 || shown_height <= 0)
        return DAMAGED;
    const cv::Mat stored(shown_height, shown_width, alpha ? CV_8UC4 : CV_8UC3,
        const_cast<std::uint8_t*>(pixels), static_cast<std::size_t>(stride));
    cv::cvtColor(stored, decoded, alpha ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
    if (alpha && heif_image_handle_is_premultiplied_alpha(handle.get()))
        decoded = on_white_paper_premultiplied(decoded);
    return OK;
}

} // namespace plumvera::codecs
