// A PNM picture read in three steps: the header's numbers (magic, width, height, maximum value),
// the samples (as text, or raw in one or two bytes each, or as bits), then the levels scaled to
// 0..255 and laid out as red, green and blue.
#include "pnm_reader.h"

#include "files/image_file.h"

#include <cctype>
#include <string>

namespace plumvera {

namespace {

// The largest maximum value the format allows.
constexpr long long LARGEST_MAXIMUM = 65535;

[[noreturn]] void refuse(const std::string& why)
{
    throw ImageError(ImageProblem::damaged, "the PNM picture is damaged: " + why);
}

class Reader
{
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    { }

    // Blanks and comments.
    void skip_blanks()
    {
        while (at_ < bytes_.size()) {
            if (bytes_[at_] == '#') {
                skip_comment();
            } else if (std::isspace(bytes_[at_])) {
                ++at_;
            } else {
                return;
            }
        }
    }

    // A decimal number after blanks and comments; a comment may follow it at once.
    long long number(const char* what)
    {
        skip_blanks();
        if (at_ >= bytes_.size() || !std::isdigit(bytes_[at_]))
            refuse(std::string("no ") + what + " where one is due");
        long long value = 0;
        for (; at_ < bytes_.size() && std::isdigit(bytes_[at_]); ++at_) {
            value = value * 10 + (bytes_[at_] - '0');
            if (value > (1LL << 31))
                refuse(std::string("the ") + what + " is too large");
        }
        return value;
    }

    // A PBM's text bit: "0" or "1", blanks and comments before it but not needed between.
    int bit()
    {
        skip_blanks();
        if (at_ >= bytes_.size())
            refuse("it ends before the picture does");
        const std::uint8_t c = bytes_[at_++];
        if (c != '0' && c != '1')
            refuse("a bit that is neither 0 nor 1");
        return c - '0';
    }

    // The single blank between the header and raw samples; a comment may come before it.
    void end_of_header()
    {
        if (at_ < bytes_.size() && bytes_[at_] == '#')
            skip_comment();
        if (at_ >= bytes_.size() || !std::isspace(bytes_[at_]))
            refuse("no blank after the header");
        ++at_;
    }

    std::span<const std::uint8_t> rest() const { return bytes_.subspan(at_); }

private:
    // A comment runs from "#" to the end of its line, which is left to be read.
    void skip_comment()
    {
        while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r')
            ++at_;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace

cv::Mat decode_pnm_rgb(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        refuse("it does not start with P1 to P6");
    const int kind = bytes[1] - '0';
    const bool bits = kind == 1 || kind == 4;
    const bool raw = kind >= 4;
    const int samples = kind == 3 || kind == 6 ? 3 : 1;
    Reader reader(bytes.subspan(2));
    const long long width = reader.number("width");
    const long long height = reader.number("height");
    const long long maximum = bits ? 1 : reader.number("maximum value");
    if (width <= 0 || height <= 0)
        refuse("its width or height is zero");
    if (maximum < 1 || maximum > LARGEST_MAXIMUM)
        refuse("its maximum value is outside 1..65535");
    if (raw)
        reader.end_of_header();

    // Each level scaled to 0..255, rounded; a PBM's set bit is black.
    const auto level = [&](long long value) -> std::uint8_t {
        if (value > maximum)
            refuse("a sample above the maximum value");
        if (bits)
            return value ? 0 : 255;
        return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
    };
    cv::Mat rgb(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
    const std::span<const std::uint8_t> data = reader.rest();
    const int sample_bytes = maximum > 255 ? 2 : 1;
    const std::size_t row_bytes = kind == 4
        ? static_cast<std::size_t>((width + 7) / 8)
        : static_cast<std::size_t>(width) * samples * sample_bytes;
    if (raw && data.size() < row_bytes * static_cast<std::size_t>(height))
        refuse("it ends before the picture does");
    for (int y = 0; y < rgb.rows; ++y) {
        auto* out = rgb.ptr<cv::Vec3b>(y);
        const std::uint8_t* row
            = raw ? data.data() + row_bytes * static_cast<std::size_t>(y) : nullptr;
        for (int x = 0; x < rgb.cols; ++x) {
            std::uint8_t values[3];
            for (int s = 0; s < samples; ++s) {
                long long value = 0;
                if (kind == 4)
                    value = (row[x / 8] >> (7 - x % 8)) & 1;
                else if (kind == 1)
                    value = reader.bit();
                else if (!raw)
                    value = reader.number("sample");
                else if (sample_bytes == 2)
                    value = (row[2 * (samples * x + s)] << 8) | row[2 * (samples * x + s) + 1];
                else
                    value = row[samples * x + s];
                values[s] = level(value);
            }
            out[x] = samples == 3 ? cv::Vec3b(values[0], values[1], values[2])
                                  : cv::Vec3b(values[0], values[0], values[0]);
        }
    }
    return rgb;
}

} // namespace plumvera
