#include "heic_writer.h"

#include <libheif/heif.h>

#include <opencv2/core.hpp>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace plumvera::testing {

namespace {

void check(const heif_error& error, const char* step)
{
    if (error.code != heif_error_Ok)
        throw std::runtime_error(std::string("libheif cannot ") + step + ": " + error.message);
}

// The stored pixels from which the orientation's turn gives the upright picture: the turn undone.
cv::Mat stored_for(const cv::Mat& upright, int orientation)
{
    cv::Mat stored;
    switch (orientation) {
    case 2: // mirrored left to right to view
        cv::flip(upright, stored, 1);
        break;
    case 3: // half a turn
        cv::rotate(upright, stored, cv::ROTATE_180);
        break;
    case 4: // flipped top to bottom
        cv::flip(upright, stored, 0);
        break;
    case 5: // transposed
        cv::transpose(upright, stored);
        break;
    case 6: // a quarter turn clockwise to view: stored a quarter turn the other way
        cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    case 7: // transposed across the other diagonal
        cv::transpose(upright, stored);
        cv::rotate(stored, stored, cv::ROTATE_180);
        break;
    case 8:
        cv::rotate(upright, stored, cv::ROTATE_90_CLOCKWISE);
        break;
    default:
        stored = upright.clone();
    }
    return stored;
}

} // namespace

std::vector<std::uint8_t> heic_of_upright(const cv::Mat& rgb, int orientation, bool grid)
{
    CV_Assert(rgb.type() == CV_8UC3);
    const cv::Mat stored = stored_for(rgb, orientation);

    heif_image* raw_image = nullptr;
    check(heif_image_create(stored.cols, stored.rows, heif_colorspace_RGB,
              heif_chroma_interleaved_RGB, &raw_image),
        "make a picture");
    const std::unique_ptr<heif_image, void (*)(const heif_image*)> image(
        raw_image, heif_image_release);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, stored.cols, stored.rows, 8),
        "make a plane");
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < stored.rows; ++y)
        std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, stored.ptr(y),
            static_cast<std::size_t>(stored.cols) * 3);

    // Colours coded as they are (no luma and chroma), each at full resolution: lossless.
    const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> colours(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    colours->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
    colours->full_range_flag = 1;
    check(heif_image_set_nclx_color_profile(image.get(), colours.get()), "set the colours");

    const std::unique_ptr<heif_context, void (*)(heif_context*)> context(
        heif_context_alloc(), heif_context_free);
    heif_encoder* raw_encoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw_encoder),
        "find an HEVC encoder");
    const std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(
        raw_encoder, heif_encoder_release);
    check(heif_encoder_set_lossless(encoder.get(), 1), "encode losslessly");
    check(heif_encoder_set_parameter_string(encoder.get(), "chroma", "444"), "keep the chroma");

    const std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->output_nclx_profile = colours.get();
    options->macOS_compatibility_workaround = grid ? 1 : 0;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    options->image_orientation = static_cast<heif_orientation>(orientation);
    heif_image_handle* raw_handle = nullptr;
    check(heif_context_encode_image(
              context.get(), image.get(), encoder.get(), options.get(), &raw_handle),
        "encode");
    const std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        raw_handle, heif_image_handle_release);

    // EXIF after its 4-byte offset, which libheif writes: big-endian, one entry, the orientation.
    const std::uint8_t exif[] = { 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
        0, static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0 };
    check(heif_context_add_exif_metadata(context.get(), handle.get(), exif, sizeof exif),
        "add the EXIF block");

    std::vector<std::uint8_t> bytes;
    heif_writer writer {};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        auto& out = *static_cast<std::vector<std::uint8_t>*>(userdata);
        const auto* begin = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), begin, begin + size);
        return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
    };
    check(heif_context_write(context.get(), &writer, &bytes), "write");
    return bytes;
}

std::vector<std::size_t> heic_size_places(const std::vector<std::uint8_t>& heic)
{
    // The properties come before the coded pixels ("mdat"), whose bytes could look like anything.
    std::vector<std::size_t> places;
    for (std::size_t at = 4; at + 12 <= heic.size(); ++at) {
        if (std::memcmp(heic.data() + at, "mdat", 4) == 0)
            break;
        if (std::memcmp(heic.data() + at, "ispe", 4) == 0)
            places.push_back(at + 8); // after the type, the version and the flags
    }
    return places;
}

} // namespace plumvera::testing

#ifdef PLUMVERA_SANITIZED
// x265, the encoder libheif writes HEIC with, keeps a few blocks of each encoder until the process
// ends, however the encoder is released; they are the test tool's, not the program's. Every test
// program that writes HEIC links this file.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libx265.so\n";
}
#endif
