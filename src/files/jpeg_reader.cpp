#include "jpeg_reader.h"

#include "files/image_file.h"
#include "image_limits.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs: the message codes.
#include <jerror.h>

namespace plumvera {

namespace {

struct ErrorManager
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    // The entropy-coded data ran out before the picture did: libjpeg fills the rest with gray
    // and only warns.
    bool data_ended_early = false;
};

[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Messages go nowhere; of the warnings, those that say the data ended early are kept.
void note(j_common_ptr info, int level)
{
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF))
        reinterpret_cast<ErrorManager*>(info->err)->data_ended_early = true;
}

// One row of Adobe's inverted CMYK as OpenCV's reader turns it into colours: each of C, M and Y
// taken down by K, giving red, green and blue; and their gray by the BT.601 weights in 14-bit
// fixed point, as OpenCV's conversion to gray rounds them.
void cmyk_row_to(const JSAMPLE* cmyk, std::uint8_t* out, int width, int channels)
{
    constexpr int SHIFT = 14;
    constexpr int RED = 4899; // 0.299
    constexpr int GREEN = 9617; // 0.587
    constexpr int BLUE = 1868; // 0.114
    for (int x = 0; x < width; ++x, cmyk += 4) {
        const int k = cmyk[3];
        const int red = k - (((255 - cmyk[0]) * k) >> 8);
        const int green = k - (((255 - cmyk[1]) * k) >> 8);
        const int blue = k - (((255 - cmyk[2]) * k) >> 8);
        if (channels == 3) {
            out[3 * x] = static_cast<std::uint8_t>(red);
            out[3 * x + 1] = static_cast<std::uint8_t>(green);
            out[3 * x + 2] = static_cast<std::uint8_t>(blue);
        } else {
            out[x] = static_cast<std::uint8_t>(
                (RED * red + GREEN * green + BLUE * blue + (1 << (SHIFT - 1))) >> SHIFT);
        }
    }
}

bool has_own_tables(const jpeg_decompress_struct& info)
{
    return info.ac_huff_tbl_ptrs[0] || info.ac_huff_tbl_ptrs[1] || info.dc_huff_tbl_ptrs[0]
        || info.dc_huff_tbl_ptrs[1];
}

class Decompressor
{
public:
    Decompressor()
    {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = leave;
        errors_.manager.emit_message = note;
        jpeg_create_decompress(&info_);
    }
    ~Decompressor() { jpeg_destroy_decompress(&info_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Each step returns false where libjpeg gave up; the longjmp lands in the step's own frame.
    bool read_header(std::span<const std::uint8_t> bytes)
    {
        if (setjmp(errors_.jump))
            return false;
        jpeg_mem_src(&info_, bytes.data(), static_cast<unsigned long>(bytes.size()));
        return jpeg_read_header(&info_, TRUE) == JPEG_HEADER_OK;
    }

    // Decodes into the picture, as red, green and blue (JCS_RGB, three channels) or as the gray
    // levels alone (JCS_GRAYSCALE, one).
    bool read(cv::Mat& picture, J_COLOR_SPACE colours)
    {
        std::vector<JSAMPROW> rows(static_cast<std::size_t>(picture.rows));
        for (int y = 0; y < picture.rows; ++y)
            rows[static_cast<std::size_t>(y)] = picture.ptr<JSAMPLE>(y);
        if (setjmp(errors_.jump))
            return false;
        info_.out_color_space = colours;
        info_.out_color_components = picture.channels();
        jpeg_start_decompress(&info_);
        while (info_.output_scanline < info_.output_height)
            jpeg_read_scanlines(&info_, rows.data() + info_.output_scanline,
                info_.output_height - info_.output_scanline);
        jpeg_finish_decompress(&info_);
        return true;
    }

    // Decodes a CMYK picture a row at a time, each row made into the picture's colours (three
    // channels, red first) or gray levels (one).
    bool read_cmyk(cv::Mat& picture)
    {
        if (setjmp(errors_.jump))
            return false;
        info_.out_color_space = JCS_CMYK;
        jpeg_start_decompress(&info_);
        JSAMPARRAY row = (*info_.mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(&info_), JPOOL_IMAGE, info_.output_width * 4, 1);
        while (info_.output_scanline < info_.output_height) {
            const int y = static_cast<int>(info_.output_scanline);
            jpeg_read_scanlines(&info_, row, 1);
            cmyk_row_to(row[0], picture.ptr<std::uint8_t>(y), picture.cols, picture.channels());
        }
        jpeg_finish_decompress(&info_);
        return true;
    }

    // Decodes the whole picture a row at a time into one row of libjpeg's own, kept nowhere: for
    // the files left to OpenCV, whose reader does not tell when the data ends early.
    bool read_through()
    {
        if (setjmp(errors_.jump))
            return false;
        jpeg_start_decompress(&info_);
        JSAMPARRAY row = (*info_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info_),
            JPOOL_IMAGE, info_.output_width * static_cast<JDIMENSION>(info_.output_components), 1);
        while (info_.output_scanline < info_.output_height)
            jpeg_read_scanlines(&info_, row, 1);
        jpeg_finish_decompress(&info_);
        return true;
    }

    const jpeg_decompress_struct& info() const { return info_; }
    bool data_ended_early() const { return errors_.data_ended_early; }

private:
    jpeg_decompress_struct info_ {};
    ErrorManager errors_ {};
};

} // namespace

namespace {

enum class Wanted { rgb, gray };

[[noreturn]] void refuse_as_ending_early()
{
    throw ImageError(
        ImageProblem::damaged, "the JPEG data is damaged: it ends before the picture does");
}

std::optional<cv::Mat> decode_jpeg(std::span<const std::uint8_t> bytes, Wanted wanted)
{
    Decompressor jpeg;
    if (!jpeg.read_header(bytes))
        return std::nullopt;
    const jpeg_decompress_struct& info = jpeg.info();
    const long long width = info.image_width;
    const long long height = info.image_height;
    // Beyond the limit OpenCV's route refuses the file with the reader's message.
    if (width <= 0 || height <= 0 || width * height > image_pixel_limit())
        return std::nullopt;
    // Tables left out, as motion JPEG frames leave them, go to OpenCV, which adds the standard
    // ones, once the data is known to reach the picture's end.
    if (!has_own_tables(info)) {
        if (jpeg.read_through() && jpeg.data_ended_early())
            refuse_as_ending_early();
        return std::nullopt;
    }
    if (info.num_components == 4) {
        // CMYK (or YCCK, which libjpeg turns into CMYK), decoded once, a row at a time, into the
        // colours or the gray OpenCV's reader has always made of it.
        cv::Mat picture(static_cast<int>(height), static_cast<int>(width),
            wanted == Wanted::gray ? CV_8UC1 : CV_8UC3);
        if (!jpeg.read_cmyk(picture))
            return std::nullopt;
        if (jpeg.data_ended_early())
            refuse_as_ending_early();
        return picture;
    }
    // The gray levels straight from the stored luma: YCbCr and gray files only.
    if (wanted == Wanted::gray && info.jpeg_color_space != JCS_YCbCr
        && info.jpeg_color_space != JCS_GRAYSCALE)
        return std::nullopt;
    const bool gray = wanted == Wanted::gray;
    cv::Mat picture(static_cast<int>(height), static_cast<int>(width), gray ? CV_8UC1 : CV_8UC3);
    if (!jpeg.read(picture, gray ? JCS_GRAYSCALE : JCS_RGB))
        return std::nullopt;
    if (jpeg.data_ended_early())
        refuse_as_ending_early();
    return picture;
}

} // namespace

std::optional<cv::Mat> decode_jpeg_rgb(std::span<const std::uint8_t> bytes)
{
    return decode_jpeg(bytes, Wanted::rgb);
}

std::optional<cv::Mat> decode_jpeg_gray(std::span<const std::uint8_t> bytes)
{
    return decode_jpeg(bytes, Wanted::gray);
}

} // namespace plumvera
