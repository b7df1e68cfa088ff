#include "batch_options.h"

#include "processing/image_file.h"
#include "processing/value_text.h"

#include <charconv>
#include <map>
#include <set>
#include <string_view>

namespace plumvera {

namespace fs = std::filesystem;

const char* const USAGE
    = "usage: plumvera-trace [--brightness N] [--contrast N] [--crop X0,Y0,X1,Y1] [--size WxH]\n"
      "                      [--bitmap FILE.png] [--working FILE.png] INPUT OUTPUT.svg\n"
      "       plumvera-trace [--brightness N] [--contrast N] [--size WxH] -d OUTDIR INPUT...\n"
      "       plumvera-trace --help | --version\n"
      "\n"
      "Traces the ink of a signature photo into an SVG with one black even-odd path.\n"
      "  --brightness N, --contrast N  tone offsets, whole numbers in -100..100\n"
      "                                (default: proposed from the picture)\n"
      "  --crop X0,Y0,X1,Y1            trace only this box of pixels (X1, Y1 exclusive)\n"
      "  --size WxH                    output width and height (default: 1000 wide, in "
      "proportion)\n"
      "  --bitmap FILE.png             also write the traced black-and-white bitmap\n"
      "  --working FILE.png            also write the whole sharpened gray working image\n"
      "  -d OUTDIR                     trace every INPUT into OUTDIR/<name>.svg, in parallel\n";

namespace {

std::optional<int> parse_int(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

int parse_offset(const std::string& option, const std::string& text)
{
    const auto value = parse_int(text);
    if (!value || *value < -100 || *value > 100)
        throw UsageError(option + " takes a whole number from -100 to 100, not '" + text + "'");
    return *value;
}

CropBox parse_crop(const std::string& text)
{
    int values[4];
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? rest.find(',') : rest.size();
        const auto value
            = comma == std::string_view::npos ? std::nullopt : parse_int(rest.substr(0, comma));
        if (!value)
            throw UsageError("--crop takes four whole numbers X0,Y0,X1,Y1, not '" + text + "'");
        values[i] = *value;
        rest.remove_prefix(std::min(rest.size(), comma + 1));
    }
    const CropBox box { values[0], values[1], values[2], values[3] };
    if (box.x0 < 0 || box.y0 < 0 || box.x1 <= box.x0 || box.y1 <= box.y0)
        throw UsageError("--crop needs 0 <= X0 < X1 and 0 <= Y0 < Y1, not '" + text + "'");
    return box;
}

OutputSize parse_size(const std::string& text)
{
    const std::size_t x = text.find_first_of("xX");
    const auto width
        = x == std::string::npos ? std::nullopt : parse_output_dimension(text.substr(0, x));
    const auto height
        = x == std::string::npos ? std::nullopt : parse_output_dimension(text.substr(x + 1));
    if (!width || !height)
        throw UsageError("--size takes two whole numbers above zero as WxH, not '" + text + "'");
    return { *width, *height };
}

} // namespace

BatchOptions parse_batch_options(const std::vector<std::string>& arguments)
{
    BatchOptions options;
    std::vector<std::string> positional;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        std::string value;
        const std::size_t equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        } else {
            static const std::set<std::string> known { "--brightness", "--contrast", "--crop",
                "--size", "--bitmap", "--working", "-d" };
            if (!known.contains(argument))
                throw UsageError("unknown option '" + argument + "'");
            if (i + 1 >= arguments.size())
                throw UsageError(argument + " needs a value");
            value = arguments[++i];
        }
        if (argument == "--brightness")
            options.brightness = parse_offset(argument, value);
        else if (argument == "--contrast")
            options.contrast = parse_offset(argument, value);
        else if (argument == "--crop")
            options.crop = parse_crop(value);
        else if (argument == "--size")
            options.size = parse_size(value);
        else if (argument == "--bitmap")
            options.bitmap_file = path_from_text(value);
        else if (argument == "--working")
            options.working_file = path_from_text(value);
        else if (argument == "-d")
            options.output_folder = path_from_text(value);
        else
            throw UsageError("unknown option '" + argument + "'");
    }
    if (options.help || options.version)
        return options;

    if (options.output_folder) {
        if (options.crop || options.bitmap_file || options.working_file)
            throw UsageError("--crop, --bitmap and --working work on one input, not with -d");
        if (positional.empty())
            throw UsageError("-d needs at least one input image");
        for (const auto& input : positional)
            options.inputs.push_back(path_from_text(input));
        return options;
    }
    if (positional.size() != 2)
        throw UsageError(positional.size() < 2
                ? "an input image and an output SVG file are needed"
                : "too many arguments: one input and one output SVG file");
    options.inputs.push_back(path_from_text(positional[0]));
    options.output = path_from_text(positional[1]);
    return options;
}

std::vector<fs::path> folder_outputs(const BatchOptions& options)
{
    std::vector<fs::path> outputs;
    std::map<fs::path, fs::path> first_input_of;
    for (const auto& input : options.inputs) {
        fs::path output = *options.output_folder / input.stem();
        output += ".svg";
        const auto [at, inserted] = first_input_of.emplace(output, input);
        if (!inserted)
            throw UsageError("inputs '" + path_text(at->second) + "' and '" + path_text(input)
                + "' would both write '" + path_text(output) + "'");
        outputs.push_back(output);
    }
    return outputs;
}

} // namespace plumvera
