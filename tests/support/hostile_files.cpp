#include "hostile_files.h"

#include "file_util.h"
#include "synthetic_images.h"

#include <opencv2/imgcodecs.hpp>

#include <utility>

namespace plumvera::testing {

namespace {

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
    return PNG_SIGNATURE + header + big(0x7FFFFFF0, 4) + "IDAT" + std::string(8, '\0');
}

// A progressive gray JPEG of the given size whose scans hold no data at all.
std::string jpeg_of_empty_scans(int width, int height, int scans)
{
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
                        STRIP_OFFSETS = 273, SAMPLES = 277, ROWS_PER_STRIP = 278, STRIP_BYTES = 279,
                        TILE_WIDTH = 322, TILE_LENGTH = 323, TILE_OFFSETS = 324, TILE_BYTES = 325;

int value_size(std::uint16_t type)
{
    return type == BYTE ? 1 : type == SHORT || type == SSHORT ? 2 : 4;
}

// A little-endian TIFF of one directory. data follows the directory; an entry's value of
// DATA_START + n points n bytes into it.
constexpr std::uint32_t DATA_START = 0x80000000;

std::string tiff(std::vector<TiffEntry> entries, const std::string& data)
{
    const std::uint32_t data_offset = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    std::string file = std::string("II*\0", 4) + little(8, 4)
        + little(static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& entry : entries) {
        const std::uint32_t value
            = entry.value >= DATA_START ? data_offset + (entry.value - DATA_START) : entry.value;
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
        const std::size_t length = (static_cast<std::uint8_t>(out[at + 2]) << 8)
            | static_cast<std::uint8_t>(out[at + 3]);
        out.erase(at, 2 + length);
    }
    return out;
}

} // namespace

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
    const std::uint32_t packed = (width - 1) | ((height - 1) << 14);
    return "RIFF" + little(26, 4) + "WEBP" + "VP8L" + little(14, 4) + "\x2f" + little(packed, 4)
        + std::string(9, '\0');
}

std::string jpeg_with_scans(const std::string& jpeg, int extra)
{
    const std::size_t last_scan = jpeg.rfind("\xff\xda");
    const std::size_t end = jpeg.rfind("\xff\xd9");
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
    };
}

} // namespace plumvera::testing
