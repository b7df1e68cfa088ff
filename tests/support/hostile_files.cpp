#include "hostile_files.h"

#include "file_util.h"
#include "synthetic_images.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

#include <string>
#include <utility>

namespace plumvera::testing {

namespace {

// Gives the low size bytes of value, lowest first: little(0x1234, 2) is 34 12. Higher bits are
// dropped silently, and size may be at most 4, since shifting a 32-bit value by 32 or more is
// undefined.
std::string little(std::uint32_t value, int size)
{
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

std::string big(std::uint32_t value, int size)
{
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(i)]
            = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
    return bytes;
}

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// A PNG whose header is valid and whose next chunk claims nearly 2 GB.
std::string png_with_chunk_claiming_2_gb()
{
    const std::string header
        = png_chunk("IHDR", big(64, 4) + big(64, 4) + std::string("\x08\0\0\0\0", 5));
    // 0x7FFFFFF0 stays below PNG's own chunk limit of 2^31 - 1, so the length is legal in itself;
    // only the 8 bytes that really follow show it to be false.
    return PNG_SIGNATURE + header + big(0x7FFFFFF0, 4) + "IDAT" + std::string(8, '\0');
}

// A progressive gray JPEG of the given size whose scans hold no data at all.
std::string jpeg_of_empty_scans(int width, int height, int scans)
{
    // Segment lengths count their own two bytes but not the marker: 67 is 2 + 1 table id + 64
    // divisors. The frame's 11, the table's 20 and the scan's 8 add up the same way and must
    // change with their contents.
    const std::string quantization
        = "\xff\xdb" + big(67, 2) + std::string(1, '\0') + std::string(64, '\x01');
    const std::string frame = "\xff\xc2" + big(11, 2) + "\x08"
        + big(static_cast<std::uint32_t>(height), 2) + big(static_cast<std::uint32_t>(width), 2)
        + std::string("\x01\x01\x11\x00", 4);
    // One DC code of one bit, for the difference 0.
    const std::string table = "\xff\xc4" + big(20, 2) + std::string(1, '\0') + "\x01"
        + std::string(15, '\0') + std::string(1, '\0');
    const std::string scan = "\xff\xda" + big(8, 2) + std::string("\x01\x01\x00\x00\x00\x00", 6);
    std::string jpeg = "\xff\xd8" + quantization + frame + table;
    for (int i = 0; i < scans; ++i)
        jpeg += scan;
    return jpeg + "\xff\xd9";
}

// TIFF directory entries, written little-endian with their values in the entry.
struct TiffEntry
{
    std::uint16_t tag;
    std::uint16_t type; // 1 BYTE, 3 SHORT, 4 LONG, 8 SSHORT, 9 SLONG
    std::uint32_t value;
};

constexpr std::uint16_t BYTE = 1, SHORT = 3, LONG = 4, SSHORT = 8, SLONG = 9;
constexpr std::uint16_t WIDTH = 256, LENGTH = 257, BITS = 258, COMPRESSION = 259, PHOTOMETRIC = 262,
                        STRIP_OFFSETS = 273, ORIENTATION = 274, SAMPLES = 277, ROWS_PER_STRIP = 278,
                        STRIP_BYTES = 279, TILE_WIDTH = 322, TILE_LENGTH = 323, TILE_OFFSETS = 324,
                        TILE_BYTES = 325, EXTRA_SAMPLES = 338;

int value_size(std::uint16_t type)
{
    return type == BYTE ? 1 : type == SHORT || type == SSHORT ? 2 : 4;
}

// A little-endian TIFF of one directory. data follows the directory; an entry's value of
// DATA_START + n points n bytes into it.
constexpr std::uint32_t DATA_START = 0x80000000;

// Entries are written in the order given, without sorting, so callers list them by rising tag as
// TIFF requires.
std::string tiff(std::vector<TiffEntry> entries, const std::string& data)
{
    // Header 8, entry count 2, 12 for each entry and 4 for the next-directory offset: nine entries
    // put the data at 122. unusual_files repeats this sum to find its tiles, so the two must
    // agree.
    const std::uint32_t data_offset = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    std::string file = std::string("II*\0", 4) + little(8, 4)
        + little(static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& entry : entries) {
        const std::uint32_t value
            = entry.value >= DATA_START ? data_offset + (entry.value - DATA_START) : entry.value;
        // The count is fixed at 1, and the value sits at the front of its 4-byte field with zeros
        // behind it: a SHORT of 8 becomes 08 00 00 00. A value too large for its type would lose
        // its high bytes.
        file += little(entry.tag, 2) + little(entry.type, 2) + little(1, 4)
            + little(value, value_size(entry.type))
            + std::string(static_cast<std::size_t>(4 - value_size(entry.type)), '\0');
    }
    return file + little(0, 4) + data;
}

// A gray 8-bit TIFF of one strip holding data, compressed as compression says.
std::string gray_tiff(std::uint32_t width, std::uint32_t height, std::uint16_t compression,
    const std::string& data, std::uint16_t size_type = LONG)
{
    return tiff({ { WIDTH, size_type, width }, { LENGTH, size_type, height }, { BITS, SHORT, 8 },
                    { COMPRESSION, SHORT, compression }, { PHOTOMETRIC, SHORT, 1 },
                    { STRIP_OFFSETS, LONG, DATA_START }, { SAMPLES, SHORT, 1 },
                    { ROWS_PER_STRIP, LONG, height },
                    { STRIP_BYTES, LONG, static_cast<std::uint32_t>(data.size()) } },
        data);
}

// An 8-bit BMP whose rows are run-length coded: its data is the end-of-bitmap code alone, which
// leaves every pixel at the first palette colour.
std::string rle8_bmp(int width, int height)
{
    // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes: the pixels
    // start at 1078, and with the 2-byte code the file is 1080 bytes long whatever size it claims.
    const std::uint32_t data_offset = 14 + 40 + 1024;
    return "BM" + little(data_offset + 2, 4) + little(0, 4) + little(data_offset, 4) + little(40, 4)
        + little(static_cast<std::uint32_t>(width), 4)
        + little(static_cast<std::uint32_t>(height), 4) + little(1, 2) + little(8, 2) + little(1, 4)
        + little(2, 4) + little(2835, 4) + little(2835, 4) + little(256, 4) + little(0, 4)
        + std::string(1024, '\xff') + std::string("\x00\x01", 2);
}

// The JPEG cut halfway through its last scan's data, with its end marker put back.
std::string jpeg_cut_in_its_data(const std::string& jpeg)
{
    // Searching from the back finds the last scan; coded data cannot imitate a marker, because
    // JPEG follows a data byte ff with 00. With the scan at 600 and the end at 1000, the first 800
    // bytes are kept.
    const std::size_t scan = jpeg.rfind("\xff\xda");
    const std::size_t end = jpeg.rfind("\xff\xd9");
    return jpeg.substr(0, scan + (end - scan) / 2) + "\xff\xd9";
}

// The JPEG without its Huffman tables, as motion JPEG frames are stored: decoders use the
// standard tables, which libjpeg's encoder wrote.
std::string jpeg_without_tables(const std::string& jpeg)
{
    std::string out = jpeg;
    for (std::size_t at;
         (at = out.find("\xff\xc4")) != std::string::npos && at < out.find("\xff\xda");) {
        // The length field counts itself but not the two marker bytes, so a table of length 31
        // takes 33 bytes out. The search then starts over and stops at the first scan header.
        const std::size_t length = (static_cast<std::uint8_t>(out[at + 2]) << 8)
            | static_cast<std::uint8_t>(out[at + 3]);
        out.erase(at, 2 + length);
    }
    return out;
}

// A lossless WebP stream of the given size whose five codes each hold one symbol: every pixel is
// white and costs no bit at all. Bits are packed from the lowest up.
std::string white_lossless_stream(std::uint32_t width, std::uint32_t height)
{
    std::string stream;
    std::uint64_t pending = 0;
    int count = 0;
    const auto put = [&](std::uint32_t value, int bits) {
        pending |= static_cast<std::uint64_t>(value) << count;
        count += bits;
        while (count >= 8) {
            stream += static_cast<char>(pending & 0xFF);
            pending >>= 8;
            count -= 8;
        }
    };
    put(0x2F, 8); // the signature
    put(width - 1, 14);
    put(height - 1, 14);
    put(0, 1); // no alpha
    put(0, 3); // version 0
    put(0, 1); // no transform
    put(0, 1); // no colour cache
    put(0, 1); // no meta codes
    for (int code = 0; code < 4; ++code) { // green, red, blue, alpha: one 8-bit symbol, 255
        put(1, 1); // a simple code
        put(0, 1); // of one symbol
        put(1, 1); // of 8 bits
        put(255, 8);
    }
    put(1, 1); // the distances: one 1-bit symbol, 0
    put(0, 1);
    put(0, 1);
    put(0, 1);
    put(0, 8); // the last bits, and room to spare
    return stream + std::string(24, '\0');
}

// A WebP of that stream right after the file header, without the chunk header that names it,
// as libwebp also reads it.
std::string headerless_lossless_webp(std::uint32_t width, std::uint32_t height)
{
    const std::string stream = white_lossless_stream(width, height);
    return "RIFF" + little(static_cast<std::uint32_t>(4 + stream.size()), 4) + "WEBP" + stream;
}

} // namespace

std::string white_lossless_webp(std::uint32_t width, std::uint32_t height, std::size_t padding)
{
    const std::string stream = white_lossless_stream(width, height) + std::string(padding, '\0');
    return "RIFF" + little(static_cast<std::uint32_t>(12 + stream.size()), 4) + "WEBP" + "VP8L"
        + little(static_cast<std::uint32_t>(stream.size()), 4) + stream;
}

namespace {

// A fax page coded by the CCITT group 4 rules, every row blank: each row one bit (the same as the
// row above), then the end of the page, two codes of 12 bits.
std::string blank_group_4_rows(std::uint32_t height)
{
    std::string bits(height, '1');
    bits += "000000000001000000000001";
    bits.resize((bits.size() + 7) / 8 * 8, '0');
    std::string bytes;
    for (std::size_t at = 0; at < bits.size(); at += 8)
        bytes += static_cast<char>(std::stoi(bits.substr(at, 8), nullptr, 2));
    return bytes;
}

// A blank fax page of the given size, its strip followed by zero bytes: inside the strip's byte
// count, or after it.
std::string fax_tiff(
    std::uint32_t width, std::uint32_t height, std::size_t padding, bool padding_in_strip)
{
    constexpr std::uint16_t GROUP_4 = 4, WHITE_IS_ZERO = 0;
    const std::string rows = blank_group_4_rows(height);
    const std::string data = rows + std::string(padding, '\0');
    const auto counted = static_cast<std::uint32_t>(padding_in_strip ? data.size() : rows.size());
    return tiff({ { WIDTH, LONG, width }, { LENGTH, LONG, height }, { BITS, SHORT, 1 },
                    { COMPRESSION, SHORT, GROUP_4 }, { PHOTOMETRIC, SHORT, WHITE_IS_ZERO },
                    { STRIP_OFFSETS, LONG, DATA_START }, { SAMPLES, SHORT, 1 },
                    { ROWS_PER_STRIP, LONG, height }, { STRIP_BYTES, LONG, counted } },
        data);
}

// A progressive arithmetic-coded CMYK JPEG of the given size whose one DC scan, holding no data,
// is repeated: every copy another pass over all four components' blocks. Padding segments make
// the file as large as its pixels pass the pixels-per-byte rule.
std::string repeated_arithmetic_scans(int width, int height, int scans, std::size_t padding)
{
    const std::string quantization
        = "\xff\xdb" + big(67, 2) + std::string(1, '\0') + std::string(64, '\x01');
    std::string frame = "\xff\xca" + big(8 + 3 * 4, 2) + "\x08"
        + big(static_cast<std::uint32_t>(height), 2) + big(static_cast<std::uint32_t>(width), 2)
        + "\x04";
    std::string scan = "\xff\xda" + big(6 + 2 * 4, 2) + "\x04";
    for (char id = 1; id <= 4; ++id) {
        frame += std::string(1, id) + "\x11" + std::string(1, '\0');
        scan += std::string(1, id) + std::string(1, '\0');
    }
    scan += std::string(3, '\0'); // the DC coefficient, first pass
    std::string jpeg = "\xff\xd8";
    constexpr std::size_t LARGEST_SEGMENT = 65533;
    for (std::size_t left = padding; left > 0;) {
        const std::size_t part = std::min(left, LARGEST_SEGMENT);
        jpeg += "\xff\xe9" + big(static_cast<std::uint32_t>(part + 2), 2) + std::string(part, '\0');
        left -= part;
    }
    jpeg += quantization + frame;
    for (int i = 0; i < scans; ++i)
        jpeg += scan;
    return jpeg + "\xff\xd9";
}

// A TIFF of 4 x 4 pixels, all zero, gray of 32-bit integers or colour of 64-bit floating point:
// valid, but of samples no decoder here takes. (One number of bits stands for every sample, as
// the TIFF library reads a count of one.)
std::string deep_tiff(std::uint32_t bits, std::uint16_t sample_format, std::uint32_t samples)
{
    constexpr std::uint16_t SAMPLE_FORMAT = 339, GRAY = 1, RGB = 2;
    const std::string data(4 * 4 * samples * bits / 8, '\0');
    return tiff({ { WIDTH, SHORT, 4 }, { LENGTH, SHORT, 4 }, { BITS, SHORT, bits },
                    { COMPRESSION, SHORT, 1 }, { PHOTOMETRIC, SHORT, samples == 1 ? GRAY : RGB },
                    { STRIP_OFFSETS, LONG, DATA_START }, { SAMPLES, SHORT, samples },
                    { ROWS_PER_STRIP, LONG, 4 },
                    { STRIP_BYTES, LONG, static_cast<std::uint32_t>(data.size()) },
                    { SAMPLE_FORMAT, SHORT, sample_format } },
        data);
}

// An RGBA TIFF of 32-bit floating point samples of the given size, whose strip claims the whole
// picture but holds a few kilobytes: each pixel 16 bytes once decoded.
std::string float_rgba_tiff(std::uint32_t side)
{
    constexpr std::uint16_t SAMPLE_FORMAT = 339, FLOATING_POINT = 3, RGB = 2, UNASSOCIATED = 2;
    return tiff(
        { { WIDTH, LONG, side }, { LENGTH, LONG, side }, { BITS, SHORT, 32 },
            { COMPRESSION, SHORT, 1 }, { PHOTOMETRIC, SHORT, RGB },
            { STRIP_OFFSETS, LONG, DATA_START }, { SAMPLES, SHORT, 4 },
            { ROWS_PER_STRIP, LONG, side }, { STRIP_BYTES, LONG, 0xFFFFFFF0 },
            { EXTRA_SAMPLES, SHORT, UNASSOCIATED }, { SAMPLE_FORMAT, SHORT, FLOATING_POINT } },
        std::string(8192, '\x11'));
}

} // namespace

// The length covers the data alone, while the CRC covers type and data. Empty data still gives a
// full 12-byte chunk, as for IEND.
std::string png_chunk(const std::string& type, const std::string& data)
{
    return big(static_cast<std::uint32_t>(data.size()), 4) + type + data
        + big(crc32(type + data), 4);
}

std::string bmp_header_claiming(int width, int height)
{
    return "BM" + little(54 + 16, 4) + little(0, 4) + little(54, 4) + little(40, 4)
        + little(static_cast<std::uint32_t>(width), 4)
        + little(static_cast<std::uint32_t>(height), 4) + little(1, 2) + little(24, 2)
        + std::string(24, '\0') + std::string(16, '\x7f');
}

std::string png_header_claiming(std::uint32_t width, std::uint32_t height)
{
    return PNG_SIGNATURE + big(13, 4) + "IHDR" + big(width, 4) + big(height, 4)
        + std::string("\x01\x00\x00\x00\x00", 5) + big(0, 4) + big(16, 4) + "IDAT"
        + std::string(16, '\0') + big(0, 4) + big(0, 4) + "IEND" + big(0, 4);
}

std::string webp_header_claiming(std::uint32_t width, std::uint32_t height)
{
    // VP8L stores each side minus one in 14 bits, so both must lie in 1 to 16384. At 16384 by
    // 16384 packed is 0x0FFFFFFF, which leaves the alpha bit and the version at zero.
    const std::uint32_t packed = (width - 1) | ((height - 1) << 14);
    return "RIFF" + little(26, 4) + "WEBP" + "VP8L" + little(14, 4) + "\x2f" + little(packed, 4)
        + std::string(9, '\0');
}

std::string jpeg_with_scans(const std::string& jpeg, int extra)
{
    const std::size_t last_scan = jpeg.rfind("\xff\xda");
    const std::size_t end = jpeg.rfind("\xff\xd9");
    // The copy runs from the last scan's header up to the end marker, so repeats are whole scans
    // and land before that marker. An extra of 0 gives the JPEG back unchanged.
    std::string scan = jpeg.substr(last_scan, end - last_scan);
    std::string out = jpeg.substr(0, end);
    for (int i = 0; i < extra; ++i)
        out += scan;
    return out + jpeg.substr(end);
}

std::vector<HostileFile> hostile_files(const std::filesystem::path& fixtures)
{
    const std::string progressive_jpeg = read_text(fixtures / "progressive.jpg");
    const std::string cmyk_jpeg = read_text(fixtures / "cmyk.jpg");
    std::vector<std::uint8_t> encoded;
    cv::imencode(".jpg", phone_photo(320, 240), encoded);
    const std::string baseline_jpeg(encoded.begin(), encoded.end());
    const std::string garbage(200, '\xa5');
    return {
        { "chunk.png", png_with_chunk_claiming_2_gb(), "PNG data is damaged" },
        { "scans.jpg", jpeg_of_empty_scans(20000, 20000, 100), "decompression bomb" },
        { "endless.jpg", jpeg_with_scans(progressive_jpeg, 6000),
            "scans, more than any camera or program writes" },
        { "lossless.webp", webp_header_claiming(16384, 16384), "decompression bomb" },
        { "slong.tif", gray_tiff(20000, 20000, 5, garbage, SLONG), "decompression bomb" },
        { "rle.bmp", rle8_bmp(16000, 16000), "decompression bomb" },
        { "zeros.png", png_header_claiming(30000, 30000), "over the limit of 400 megapixels" },
        { "picture.jp2",
            std::string("\0\0\0\x0cjP  \r\n\x87\n\0\0\0\x14"
                        "ftypjp2 \0\0\0\0jp2 ",
                32)
                + std::string(64, '\0'),
            "not a supported picture" },
        { "codestream.j2k", std::string("\xff\x4f\xff\x51\0\x2f", 6) + garbage,
            "not a supported picture" },
        { "light.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16000 +X 16000\n" + garbage,
            "not a supported picture" },
        { "light.exr", std::string("\x76\x2f\x31\x01\x02\0\0\0", 8) + garbage,
            "not a supported picture" },
        { "sun.ras", std::string("\x59\xa6\x6a\x95", 4) + garbage, "not a supported picture" },
        { "float.pfm", "PF\n16000 16000\n-1.0\n" + garbage, "not a supported picture" },
        { "cut-tables.jpg", jpeg_cut_in_its_data(jpeg_without_tables(baseline_jpeg)), "damaged" },
        { "cut-cmyk.jpg", jpeg_cut_in_its_data(cmyk_jpeg), "damaged" },
        { "lzw.tif", gray_tiff(64, 64, 5, garbage), "damaged" },
        { "deflate.tif", gray_tiff(64, 64, 8, garbage), "damaged" },
        { "unknown.tif", gray_tiff(64, 64, 12345, std::string(4096, '\0')), "compressed" },
        { "headerless.webp", headerless_lossless_webp(16384, 16384), "decompression bomb" },
        { "fax-padded.tif", fax_tiff(20000, 20000, 16384, true), "decompression bomb" },
        { "fax-after.tif", fax_tiff(20000, 20000, 16384, false), "decompression bomb" },
        { "arithmetic-scans.jpg", repeated_arithmetic_scans(10000, 10000, 100, 100'000),
            "decompression bomb" },
        { "int32.tif", deep_tiff(32, 1, 1), "not supported" },
        { "float64.tif", deep_tiff(64, 3, 3), "not supported" },
        { "float-rgba.tif", float_rgba_tiff(12000), "to decode" },
        { "rgba16.png",
            PNG_SIGNATURE
                + png_chunk(
                    "IHDR", big(16000, 4) + big(16000, 4) + std::string("\x10\x06\0\0\0", 5))
                + png_chunk("IDAT", std::string(1'100'000, '\0')) + png_chunk("IEND", ""),
            "to decode" },
        { "wide.png", png_header_claiming(1'000'001, 1), "a side over 1000000" },
    };
}

std::vector<UnusualFile> unusual_files(const std::filesystem::path& fixtures)
{
    const std::string progressive_jpeg = read_text(fixtures / "progressive.jpg");
    const std::string pixels(40 * 30, '\x80');
    // A 32 x 32 gray picture in four uncompressed 16 x 16 tiles of levels 0, 60, 120 and 180. The
    // tiles' offsets and byte counts are lists of four, stored after the tiles; the entries'
    // one-value fields are patched to point at them.
    std::string tiles;
    for (int tile = 0; tile < 4; ++tile)
        tiles += std::string(256, static_cast<char>(60 * tile));
    constexpr std::uint32_t ENTRIES = 10;
    constexpr std::uint32_t TILES_AT = 8 + 2 + 12 * ENTRIES + 4;
    std::string tiled
        = tiff({ { WIDTH, SHORT, 32 }, { LENGTH, SHORT, 32 }, { BITS, SHORT, 8 },
                   { COMPRESSION, SHORT, 1 }, { PHOTOMETRIC, SHORT, 1 }, { SAMPLES, SHORT, 1 },
                   { TILE_WIDTH, SHORT, 16 }, { TILE_LENGTH, SHORT, 16 }, { TILE_OFFSETS, LONG, 0 },
                   { TILE_BYTES, LONG, 0 } },
            tiles);
    const std::uint32_t lists_at = TILES_AT + static_cast<std::uint32_t>(tiles.size());
    for (std::uint32_t tile = 0; tile < 4; ++tile)
        tiled += little(TILES_AT + 256 * tile, 4);
    for (std::uint32_t tile = 0; tile < 4; ++tile)
        tiled += little(256, 4);
    constexpr std::size_t OFFSETS_ENTRY = 10 + 12 * 8;
    constexpr std::size_t COUNTS_ENTRY = 10 + 12 * 9;
    tiled.replace(OFFSETS_ENTRY + 4, 8, little(4, 4) + little(lists_at, 4));
    tiled.replace(COUNTS_ENTRY + 4, 8, little(4, 4) + little(lists_at + 16, 4));
    return {
        { "tiled.tif", tiled, 32, 32 },
        { "small-types.tif", gray_tiff(40, 30, 1, pixels, BYTE), 40, 30 },
        { "signed-types.tif", gray_tiff(40, 30, 1, pixels, SSHORT), 40, 30 },
        // The TIFF library reads the first of two width tags.
        { "duplicated.tif",
            tiff({ { WIDTH, SHORT, 40 }, { WIDTH, LONG, 40000 }, { LENGTH, SHORT, 30 },
                     { BITS, SHORT, 8 }, { COMPRESSION, SHORT, 1 }, { PHOTOMETRIC, SHORT, 1 },
                     { STRIP_OFFSETS, LONG, DATA_START }, { SAMPLES, SHORT, 1 },
                     { ROWS_PER_STRIP, LONG, 30 }, { STRIP_BYTES, LONG, 1200 } },
                pixels),
            40, 30 },
        { "comment.pgm", "P5#scanned\n4 2\n255\n" + std::string(8, '\x40'), 4, 2 },
        { "scans.jpg", jpeg_with_scans(progressive_jpeg, 20 - 10), 16, 8 },
        { "fax.tif", fax_tiff(64, 61, 100, true), 64, 61 },
        { "headerless.webp", headerless_lossless_webp(300, 200), 300, 200 },
    };
}

// cmyk is stored as given in every pixel, so under the inverted convention 255 means no ink. The
// order of the libjpeg calls matters: jpeg_set_defaults needs the colour space already set and
// resets other settings, so quality, progression and the marker come after it.
std::string cmyk_jpeg(int width, int height, const std::uint8_t cmyk[4], bool progressive)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Null and zero tell libjpeg to allocate the buffer itself; it remains the caller's to
    // release, hence the free at the end.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    // An Adobe marker says the CMYK is inverted, as every CMYK JPEG in use stores it.
    info.write_Adobe_marker = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x)
        std::copy(cmyk, cmyk + 4, row.begin() + 4 * x);
    JSAMPROW rows[1] = { row.data() };
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows, 1);
    // Flushes the coder and sets the final buffer and size, so the bytes can be copied only after
    // it and before the free.
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

namespace {

// A PNG of the given header fields and already filtered rows (each led by its filter byte),
// deflated as stored blocks: no compression library needed.
std::string png(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type,
    const std::string& rows, const std::string& extra_chunks = {})
{
    std::string deflated = "\x78\x01";
    constexpr std::size_t LARGEST_STORED = 65535;
    // at == 0 lets empty rows through once, since the stream needs one block marked last. 70000
    // bytes make two blocks, of 65535 and 4465; exactly 65535 make one.
    for (std::size_t at = 0; at < rows.size() || at == 0; at += LARGEST_STORED) {
        const std::string block = rows.substr(at, LARGEST_STORED);
        const bool last = at + LARGEST_STORED >= rows.size();
        deflated += std::string(1, last ? '\x01' : '\x00')
            + little(static_cast<std::uint32_t>(block.size()), 2)
            + little(static_cast<std::uint32_t>(~block.size() & 0xFFFF), 2) + block;
    }
    // a starts at 1 and sums the bytes, b sums the values of a. The rows 00 00 ff give a = 256 and
    // b = 258, stored as 01 02 01 00, high byte first unlike the block lengths.
    std::uint32_t a = 1, b = 0; // Adler-32
    for (const char c : rows) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    deflated += big((b << 16) | a, 4);
    const std::string header = big(width, 4) + big(height, 4)
        + std::string(1, static_cast<char>(bit_depth))
        + std::string(1, static_cast<char>(colour_type)) + std::string(3, '\0');
    return PNG_SIGNATURE + png_chunk("IHDR", header) + extra_chunks + png_chunk("IDAT", deflated)
        + png_chunk("IEND", "");
}

// A row of one gray PNG: the levels packed at the bit depth, after the "none" filter byte.
std::string gray_png_row(const std::vector<int>& levels, int bit_depth)
{
    std::string row(1, '\0');
    if (bit_depth == 16) {
        for (const int level : levels)
            row += big(static_cast<std::uint32_t>(level), 2);
        return row;
    }
    // Pixels fill a byte from its high bits. At depth 2 the levels 0, 1, 3 pack to 000111, and the
    // shift after the loop moves them up to 00011100. A level must fit its depth, or it would
    // spill into the pixel before.
    int packed = 0, bits = 0;
    for (const int level : levels) {
        packed = (packed << bit_depth) | level;
        bits += bit_depth;
        if (bits == 8) {
            row += static_cast<char>(packed);
            packed = bits = 0;
        }
    }
    if (bits > 0)
        row += static_cast<char>(packed << (8 - bits));
    return row;
}

// A PNM of the given magic number and maximum value, the samples as text or raw as the magic
// number says.
std::string pnm(
    const std::string& magic, int width, int height, int maximum, const std::vector<int>& samples)
{
    std::string file = magic + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n"
        + std::to_string(maximum) + "\n";
    // Anything but P2 and P3 is written raw, with two bytes a sample, high byte first, once the
    // maximum passes 255. P3 and P6 need three samples for each pixel.
    const bool text = magic == "P2" || magic == "P3";
    for (const int sample : samples) {
        if (text)
            file += std::to_string(sample) + " ";
        else if (maximum > 255)
            file += big(static_cast<std::uint32_t>(sample), 2);
        else
            file += static_cast<char>(sample);
    }
    return file;
}

// An RGBA TIFF strip of the given samples (8 or 16 bits each, in the machine's little-endian
// order), with its alpha associated (already multiplied into the colours) or not.
std::string rgba_tiff(int width, int height, int bits, bool associated, const std::string& samples)
{
    constexpr std::uint16_t ASSOCIATED = 1, UNASSOCIATED = 2, RGB = 2;
    return tiff(
        { { WIDTH, SHORT, static_cast<std::uint32_t>(width) },
            { LENGTH, SHORT, static_cast<std::uint32_t>(height) },
            { BITS, SHORT, static_cast<std::uint32_t>(bits) }, { COMPRESSION, SHORT, 1 },
            { PHOTOMETRIC, SHORT, RGB }, { STRIP_OFFSETS, LONG, DATA_START }, { SAMPLES, SHORT, 4 },
            { ROWS_PER_STRIP, LONG, static_cast<std::uint32_t>(height) },
            { STRIP_BYTES, LONG, static_cast<std::uint32_t>(samples.size()) },
            { EXTRA_SAMPLES, SHORT, associated ? ASSOCIATED : UNASSOCIATED } },
        samples);
}

} // namespace

std::vector<ShownPicture> pictures_shown_on_paper()
{
    std::vector<ShownPicture> pictures;
    // PNM: white, black and two fifths of the way, at maximum values that are not 255.
    for (const int maximum : { 1, 100, 256, 1023, 4095, 65535 }) {
        // Integer division rounds down, so shown is worked out from part itself and not from two
        // fifths: a maximum of 100 gives 40 and shows as 102, while a maximum of 1 gives 0 and
        // shows as black.
        const int part = maximum * 2 / 5;
        const int shown = static_cast<int>(std::lround(part * 255.0 / maximum));
        for (const std::string magic : { "P2", "P5", "P6" }) {
            const std::vector<int> levels = { maximum, 0, part };
            std::vector<int> samples;
            for (const int level : levels)
                samples.insert(samples.end(), magic == "P6" ? 3 : 1, level);
            pictures.push_back({ magic + "-" + std::to_string(maximum) + ".pnm",
                pnm(magic, 3, 1, maximum, samples), 3, 1, { 255, 0, shown }, 0 });
        }
    }
    // A comment may follow any number of the header at once.
    pictures.push_back({ "comment-after-number.pgm",
        "P5\n3#width\n1#height\n255#maximum\n" + std::string("\xff\x00\x80", 3), 3, 1,
        { 255, 0, 128 }, 0 });

    // TIFF alpha: white and black at half opacity show as white and a middle gray.
    const std::string white_half_associated("\x80\x80\x80\x80", 4);
    // Serves both kinds of alpha, since black times any opacity is still black. Over white paper
    // an alpha of 128 lets 255 - 128 = 127 through.
    const std::string black_half("\x00\x00\x00\x80", 4);
    pictures.push_back({ "associated-8.tif",
        rgba_tiff(2, 1, 8, true, white_half_associated + black_half), 2, 1, { 255, 127 }, 0 });
    pictures.push_back({ "unassociated-8.tif",
        rgba_tiff(2, 1, 8, false, std::string("\xff\xff\xff\x80", 4) + black_half), 2, 1,
        { 255, 127 }, 0 });
    std::string associated_16;
    for (const std::uint32_t sample : { 0x8080u, 0x8080u, 0x8080u, 0x8080u, 0u, 0u, 0u, 0x8080u })
        associated_16 += little(sample, 2);
    pictures.push_back(
        { "associated-16.tif", rgba_tiff(2, 1, 16, true, associated_16), 2, 1, { 255, 127 }, 0 });

    // Gray PNGs whose black (the transparent level) is paper; the other levels stay.
    for (const int bit_depth : { 1, 2, 4, 8, 16 }) {
        const int white = (1 << bit_depth) - 1;
        const std::vector<int> levels
            = bit_depth == 1 ? std::vector<int> { 0, 1 } : std::vector<int> { 0, 1, white };
        // Level 1 on a 0 to 255 scale: 85 at depth 2, 17 at depth 4, 1 at depth 8 and 0 at depth
        // 16. There it shows as black beside a transparent level 0, so the key has to be compared
        // before 16 bits are cut to 8.
        const int one = static_cast<int>(std::lround(255.0 / white));
        std::vector<int> shown = bit_depth == 1
            ? std::vector<int> { 255, 255 }
            : std::vector<int> { 255, bit_depth == 16 ? 0 : one, 255 };
        pictures.push_back({ "gray-key-" + std::to_string(bit_depth) + ".png",
            png(static_cast<std::uint32_t>(levels.size()), 1, bit_depth, 0,
                gray_png_row(levels, bit_depth), png_chunk("tRNS", big(0, 2))),
            static_cast<int>(levels.size()), 1, shown, 0 });
    }

    // A lossy WebP, black on its left half and transparent on its right, its header's alpha flag
    // cleared.
    cv::Mat half(16, 16, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    half.colRange(8, 16).setTo(cv::Scalar(0, 0, 0, 0));
    std::vector<std::uint8_t> encoded;
    cv::imencode(".webp", half, encoded, { cv::IMWRITE_WEBP_QUALITY, 90 });
    std::string webp(encoded.begin(), encoded.end());
    // 12 bytes of RIFF header and 8 of VP8X chunk header come before the flags. Clearing 0x10
    // leaves the alpha data in the file; this relies on the encoder writing VP8X for a picture
    // with transparency.
    constexpr std::size_t WEBP_FLAGS = 20;
    webp[WEBP_FLAGS] = static_cast<char>(webp[WEBP_FLAGS] & ~0x10);
    std::vector<int> shown(16 * 16);
    for (std::size_t at = 0; at < shown.size(); ++at)
        shown[at] = at % 16 < 8 ? 0 : 255;
    pictures.push_back({ "hidden-alpha.webp", webp, 16, 16, shown, 8 });
    return pictures;
}

std::string oriented_tiff(int orientation, int bits)
{
    // Both depths hold the same two rows, 0 15 15 8 over white: 8 of 15 and 0x88 of 255 are the
    // same gray. Black in one corner and gray in the next tell all eight orientations apart.
    std::string data;
    if (bits == 4) // two pixels a byte, 15 white
        data = std::string("\x0f\xf8\xff\xff", 4);
    else
        data = std::string("\x00\xff\xff\x88\xff\xff\xff\xff", 8);
    return tiff({ { WIDTH, SHORT, 4 }, { LENGTH, SHORT, 2 },
                    { BITS, SHORT, static_cast<std::uint32_t>(bits) }, { COMPRESSION, SHORT, 1 },
                    { PHOTOMETRIC, SHORT, 1 }, { STRIP_OFFSETS, LONG, DATA_START },
                    { ORIENTATION, SHORT, static_cast<std::uint32_t>(orientation) },
                    { SAMPLES, SHORT, 1 }, { ROWS_PER_STRIP, LONG, 2 },
                    { STRIP_BYTES, LONG, static_cast<std::uint32_t>(data.size()) } },
        data);
}

std::string one_bit_png(const cv::Mat& picture)
{
    std::vector<std::uint8_t> bytes;
    cv::imencode(
        ".png", picture, bytes, { cv::IMWRITE_PNG_BILEVEL, 1, cv::IMWRITE_PNG_COMPRESSION, 9 });
    return std::string(bytes.begin(), bytes.end());
}

void for_each_long_outline_page(int side, const std::function<void(LongOutlinePage)>& visit)
{
    // The ink keeps off the band along the border that the signature's box leaves out.
    const int margin = std::max(2, side / 50);
    const int inner = side - 2 * margin;
    const auto blank = [&] { return cv::Mat(side, side, CV_8UC1, cv::Scalar(255)); };
    const auto ink_where = [&](auto is_ink) {
        cv::Mat page = blank();
        for (int y = margin; y < side - margin; ++y) {
            auto* row = page.ptr<std::uint8_t>(y);
            for (int x = margin; x < side - margin; ++x)
                if (is_ink(x - margin, y - margin))
                    row[x] = 0;
        }
        return page;
    };
    const auto polyline = [](cv::Mat& page, const std::vector<cv::Point>& points) {
        cv::polylines(page, points, false, cv::Scalar(0), 1, cv::LINE_8);
    };
    const auto add = [&](const std::string& name, cv::Mat picture) {
        visit({ name + "-" + std::to_string(side), std::move(picture) });
    };
    for (const int gap : { 1, 2 }) {
        const int period = gap + 1;
        const std::string apart = "-gap" + std::to_string(gap);
        add("hairlines-0" + apart, ink_where([&](int, int y) { return y % period == 0; }));
        add("hairlines-90" + apart, ink_where([&](int x, int) { return x % period == 0; }));
        add("hairlines-45" + apart, ink_where([&](int x, int y) { return (x + y) % period == 0; }));
    }
    // One shape: a bar along the top and teeth one pixel wide, one pixel apart, hanging from it.
    const int bar = std::max(2, inner / 100);
    add("comb", ink_where([&](int x, int y) { return y < bar || x % 2 == 0; }));
    {
        // Gentle waves, three pixels apart: a few corners on each, and long outlines.
        cv::Mat waves = blank();
        const double amplitude = 4;
        const double period = std::max(40, inner / 2);
        for (int y0 = margin + 8; y0 < side - margin - 8; y0 += 3) {
            std::vector<cv::Point> points;
            for (int x = margin; x < side - margin; ++x)
                points.emplace_back(x,
                    y0 + static_cast<int>(std::lround(amplitude * std::sin(x / period * 6.2832))));
            polyline(waves, points);
        }
        add("waves", waves);
    }
    {
        // A square spiral, turns two pixels apart: four corners a turn.
        cv::Mat spiral = blank();
        std::vector<cv::Point> points;
        const int centre = side / 2;
        for (int turn = 1; centre - 2 * turn > margin; ++turn) {
            const int near = 2 * turn - 1;
            const int far = 2 * turn;
            points.emplace_back(centre - near, centre - near + 1);
            points.emplace_back(centre - near, centre + near);
            points.emplace_back(centre + near, centre + near);
            points.emplace_back(centre + near, centre - far);
            points.emplace_back(centre - far, centre - far);
        }
        polyline(spiral, points);
        add("square-spiral", spiral);
    }
    {
        // A round one, turns three pixels apart, from the middle out to the margin.
        cv::Mat spiral = blank();
        std::vector<cv::Point> points;
        const double centre = side / 2.0;
        for (double angle = 0;; angle += 0.5 / std::max(1.0, 3 * angle / 6.2832)) {
            const double radius = 3 * angle / 6.2832;
            if (radius > inner / 2.0 - 1)
                break;
            points.emplace_back(static_cast<int>(std::lround(centre + radius * std::cos(angle))),
                static_cast<int>(std::lround(centre + radius * std::sin(angle))));
        }
        polyline(spiral, points);
        add("round-spiral", spiral);
    }
    add("square-rings", ink_where([&](int x, int y) {
        return std::min({ x, y, inner - 1 - x, inner - 1 - y }) % 2 == 0;
    }));
    {
        cv::Mat rings = blank();
        for (int radius = 1; radius < inner / 2; radius += 2)
            cv::circle(rings, { side / 2, side / 2 }, radius, cv::Scalar(0), 1, cv::LINE_8);
        add("round-rings", rings);
    }
}

std::vector<LongOutlinePage> long_outline_pages(int side)
{
    std::vector<LongOutlinePage> pages;
    for_each_long_outline_page(
        side, [&](LongOutlinePage page) { pages.push_back(std::move(page)); });
    return pages;
}

std::vector<CostlyFile> costly_files()
{
    const auto png = [](const cv::Mat& picture, bool one_bit) {
        std::vector<std::uint8_t> bytes;
        std::vector<int> settings;
        if (one_bit)
            settings = { cv::IMWRITE_PNG_BILEVEL, 1, cv::IMWRITE_PNG_COMPRESSION, 9 };
        else
            settings = { cv::IMWRITE_PNG_COMPRESSION, 9 };
        cv::imencode(".png", picture, bytes, settings);
        return std::string(bytes.begin(), bytes.end());
    };
    cv::Mat line(1, 100000, CV_8UC1, cv::Scalar(255));
    line.colRange(40000, 40100).setTo(0);
    const auto checkerboard = [](int side) {
        cv::Mat board(side, side, CV_8UC1);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                board.at<std::uint8_t>(y, x) = (x + y) % 2 ? 255 : 0;
        return board;
    };
    cv::Mat hatching(4000, 4000, CV_8UC1);
    for (int y = 0; y < hatching.rows; ++y)
        for (int x = 0; x < hatching.cols; ++x)
            hatching.at<std::uint8_t>(y, x) = (x + y) % 8 < 3 ? 0 : 255;
    const std::uint8_t paper[4] = { 255, 255, 255, 255 };
    // A 64 x 64 PNG carrying 998 compressed text chunks, each inflating to 7.9 MB: the zlib
    // stream of a blank picture's rows, taken from its image data.
    std::vector<std::uint8_t> blank;
    cv::imencode(".png", cv::Mat(1000, 7900, CV_8UC1, cv::Scalar(0)), blank,
        { cv::IMWRITE_PNG_COMPRESSION, 9 });
    const std::string blank_png(blank.begin(), blank.end());
    std::string deflated;
    for (std::size_t at = 8; at + 12 <= blank_png.size();) {
        const std::size_t length = (static_cast<std::uint8_t>(blank_png[at]) << 24)
            | (static_cast<std::uint8_t>(blank_png[at + 1]) << 16)
            | (static_cast<std::uint8_t>(blank_png[at + 2]) << 8)
            | static_cast<std::uint8_t>(blank_png[at + 3]);
        if (blank_png.compare(at + 4, 4, "IDAT") == 0)
            deflated += blank_png.substr(at + 8, length);
        at += 12 + length;
    }
    const std::string text = png_chunk("zTXt", "Comment" + std::string(2, '\0') + deflated);
    std::string texts;
    for (int i = 0; i < 998; ++i)
        texts += text;
    std::string text_png = png(cv::Mat(64, 64, CV_8UC1, cv::Scalar(255)), false);
    text_png.insert(8 + 25, texts); // after the header chunk
    return {
        { "text.png", text_png },
        { "line.png", png(line, false) },
        { "checkerboard-8000.png", png(checkerboard(8000), true) },
        { "checkerboard-4000.png", png(checkerboard(4000), true) },
        { "hatching.png", png(hatching, true) },
        { "cmyk.jpg", cmyk_jpeg(6000, 6000, paper, true) },
    };
}

} // namespace plumvera::testing
