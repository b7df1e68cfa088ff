#include "batch/batch_options.h"

#include "core/value_text.h"
#include "document/output_size.h"
#include "files/case_blind_name.h"
#include "files/path_text.h"
#include "files/safe_write.h"
#include "files/same_file.h"
#include "tone/tone_proposal.h"

#include <map>
#include <string_view>

namespace plumvera {

namespace fs = std::filesystem;

const char* const USAGE
    = "usage: plumvera-trace [--brightness N] [--contrast N] [--crop X0,Y0,X1,Y1|auto]\n"
      "                      [--size WxH] [--flatten auto|on|off] [--bitmap FILE.png]\n"
      "                      [--working FILE.png] INPUT OUTPUT.svg\n"
      "       plumvera-trace [--brightness N] [--contrast N] [--crop auto] [--size WxH]\n"
      "                      [--flatten auto|on|off] [--jobs N] -d OUTDIR INPUT...\n"
      "       plumvera-trace --help | --version\n"
      "\n"
      "Traces the ink of a signature photo into an SVG with one black even-odd path.\n"
      "An OUTPUT ending in .png is that path drawn as a transparent PNG instead.\n"
      "  --brightness N, --contrast N  tone offsets, whole numbers in -100..100\n"
      "                                (default: proposed from the picture)\n"
      "  --crop X0,Y0,X1,Y1            trace only this box of pixels (X1, Y1 exclusive)\n"
      "  --crop auto                   trace only the box around the signature, found in the\n"
      "                                picture without the desk, the sheet's edge or shadows\n"
      "  --size WxH                    output width and height (default: 1000 wide, in "
      "proportion)\n"
      "  --bitmap FILE.png             also write the traced black-and-white bitmap\n"
      "  --working FILE.png            also write the whole sharpened gray working image\n"
      "  --flatten auto|on|off         make unevenly lit paper evenly light before tracing:\n"
      "                                when the photo needs it (default), always, never\n"
      "  -d OUTDIR                     trace every INPUT into OUTDIR/<name>.svg, in parallel\n"
      "  --jobs N                      with -d, at most N photos at a time (default: one per\n"
      "                                core); each takes up to about five times its size\n";

namespace {

// Takes the option's name because --brightness and --contrast share it and the message must say
// which one was wrong.
int parse_offset(const std::string& option, const std::string& text)
{
    const auto value = parse_whole_number(text);
    // Both limits are themselves accepted. The test for a missing value comes first, since the
    // others dereference it.
    if (!value || *value < LOWEST_TONE_OFFSET || *value > HIGHEST_TONE_OFFSET)
        throw UsageError(option + " takes a whole number from " + std::to_string(LOWEST_TONE_OFFSET)
            + " to " + std::to_string(HIGHEST_TONE_OFFSET) + ", not '" + text + "'");
    return *value;
}

// Cuts one number after another off the front of the text; the view stays valid because the text
// outlives it.
CropBox parse_crop(const std::string& text)
{
    int values[4];
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        // The first three numbers must end at a comma, while the fourth takes all that is left:
        // "1,2,3,4,5" hands "4,5" to the number parser as one piece. A missing comma gives npos,
        // which becomes an empty value and is refused below before it is used as a length.
        const std::size_t comma = i < 3 ? rest.find(',') : rest.size();
        const auto value = comma == std::string_view::npos
            ? std::nullopt
            : parse_whole_number(rest.substr(0, comma));
        if (!value)
            throw UsageError("--crop takes four whole numbers X0,Y0,X1,Y1, not '" + text + "'");
        values[i] = *value;
        // After the fourth number there is no comma to skip, and remove_prefix must not go past
        // the end: with "30" left, comma is 2 and the minimum of 2 and 3 removes just the two
        // digits.
        rest.remove_prefix(std::min(rest.size(), comma + 1));
    }
    const CropBox box { values[0], values[1], values[2], values[3] };
    // X1 and Y1 are exclusive, so 0,0,1,1 is the smallest box, one pixel, and equal edges would be
    // an empty one. The picture's own size is not known here and not checked.
    if (box.x0 < 0 || box.y0 < 0 || box.x1 <= box.x0 || box.y1 <= box.y0)
        throw UsageError("--crop needs 0 <= X0 < X1 and 0 <= Y0 < Y1, not '" + text + "'");
    return box;
}

Flattening parse_flattening(const std::string& text)
{
    if (text == "auto")
        return Flattening::automatic;
    if (text == "on")
        return Flattening::always;
    if (text == "off")
        return Flattening::never;
    throw UsageError("--flatten takes auto, on or off, not '" + text + "'");
}

// Zero is refused because trace_folder would then start no worker. There is no upper limit here;
// trace_folder starts no more workers than there are inputs.
int parse_jobs(const std::string& text)
{
    const auto value = parse_whole_number(text);
    if (!value || *value < 1)
        throw UsageError("--jobs takes a whole number of 1 or more, not '" + text + "'");
    return *value;
}

OutputSize parse_size(const std::string& text)
{
    // Splits at the first x of either case, so "800X600" works too. Without the npos checks below,
    // a plain "800" would pass as both width and height, since npos + 1 wraps round to 0.
    const std::size_t x = text.find_first_of("xX");
    const auto width
        = x == std::string::npos ? std::nullopt : parse_output_dimension(text.substr(0, x));
    const auto height
        = x == std::string::npos ? std::nullopt : parse_output_dimension(text.substr(x + 1));
    if (!width || !height)
        throw UsageError("--size takes two whole numbers above zero as WxH, not '" + text + "'");
    return { *width, *height };
}

// Every option that takes a value, with what it sets.
struct ValueOption
{
    const char* name;
    // A plain function pointer, so the entries' lambdas cannot capture: whatever they need comes
    // in as a parameter.
    void (*apply)(BatchOptions& options, const std::string& name, const std::string& value);
};

// A new option with a value needs only an entry here; the parsing loop stays as it is.
const ValueOption VALUE_OPTIONS[] = {
    { "--brightness",
        [](BatchOptions& o, const std::string& name, const std::string& value) {
            o.job.brightness = parse_offset(name, value);
        } },
    { "--contrast",
        [](BatchOptions& o, const std::string& name, const std::string& value) {
            o.job.contrast = parse_offset(name, value);
        } },
    { "--crop",
        [](BatchOptions& o, const std::string&, const std::string& value) {
            // Sets a flag and leaves job.crop unset, which is what lets "--crop auto" through the
            // -d check that refuses a fixed box.
            if (value == "auto")
                o.job.crop_to_signature = true;
            else
                o.job.crop = parse_crop(value);
        } },
    { "--size",
        [](BatchOptions& o, const std::string&, const std::string& value) {
            o.job.size = parse_size(value);
        } },
    { "--bitmap",
        [](BatchOptions& o, const std::string&, const std::string& value) {
            o.bitmap_file = path_from_text(value);
        } },
    { "--working",
        [](BatchOptions& o, const std::string&, const std::string& value) {
            o.working_file = path_from_text(value);
        } },
    { "-d",
        [](BatchOptions& o, const std::string&, const std::string& value) {
            o.output_folder = path_from_text(value);
        } },
    { "--jobs",
        [](BatchOptions& o, const std::string&, const std::string& value) {
            o.jobs = parse_jobs(value);
        } },
    { "--flatten",
        [](BatchOptions& o, const std::string&, const std::string& value) {
            o.job.flattening = parse_flattening(value);
        } },
};

// Matches the whole name, so a shortened "--bright" is unknown. The result points into the static
// table, or is null when nothing matches.
const ValueOption* value_option(std::string_view name)
{
    for (const ValueOption& option : VALUE_OPTIONS)
        if (name == option.name)
            return &option;
    return nullptr;
}

} // namespace

// Options and file names may come in any mix, so the file names are only collected in the loop and
// judged after it, when it is known whether -d was given.
BatchOptions parse_batch_options(const std::vector<std::string>& arguments)
{
    BatchOptions options;
    std::vector<std::string> positional;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        // A lone "-" and an empty argument count as file names. A negative value as in
        // "--brightness -20" never gets to this test, because its option has already consumed it.
        if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        // Does not stop the loop: a wrong option later on the line still throws.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        // "--name=value" or "--name value"; "-d" takes the next argument only.
        std::optional<std::string> value;
        // Splits at the first equals sign only, so "--bitmap=a=b.png" gives the value "a=b.png".
        // The value is copied out before resize cuts it off the name.
        const std::size_t equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        const ValueOption* option = value_option(argument);
        if (!option)
            throw UsageError("unknown option '" + argument + "'");
        if (!value) {
            if (i + 1 >= arguments.size())
                throw UsageError(argument + " needs a value");
            // Moves the loop's own index on, so the value is not read again as an argument.
            value = arguments[++i];
        }
        option->apply(options, argument, *value);
    }
    // Comes before the checks on file names, so that "--help" alone is enough. Inputs and output
    // are left empty then, and the caller has to test these two flags first.
    if (options.help || options.version)
        return options;

    if (options.output_folder) {
        // One box or one PNG name cannot serve several photos.
        if (options.job.crop || options.bitmap_file || options.working_file)
            throw UsageError(
                "--crop X0,Y0,X1,Y1, --bitmap and --working work on one input, not with -d");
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

// Needs output_folder to be set, as it is dereferenced unchecked. The result runs parallel to the
// inputs: trace_folder pairs them by index.
std::vector<fs::path> folder_outputs(const BatchOptions& options)
{
    std::vector<fs::path> outputs;
    // Names that differ only in case are one file on Windows and macOS: refused everywhere.
    std::map<std::wstring, fs::path> first_input_of;
    for (const auto& input : options.inputs) {
        // The ending is appended rather than replaced: "scan.v2.png" has the stem "scan.v2", and
        // replace_extension would cut it to "scan.svg".
        fs::path output = *options.output_folder / input.stem();
        output += ".svg";
        // On a clash emplace keeps the earlier entry, so the message can name both inputs. The
        // file name is enough as a key because all outputs share one folder.
        const auto [at, inserted]
            = first_input_of.emplace(case_blind_name(output.filename()), input);
        if (!inserted)
            throw OutputsClash("inputs '" + path_text(at->second) + "' and '" + path_text(input)
                + "' would both write '" + path_text(output) + "': trace one of them on its own");
        outputs.push_back(output);
    }
    return outputs;
}

// The single-file form ignores folder_targets and gives one to three paths, the SVG first.
std::vector<fs::path> outputs_of(
    const BatchOptions& options, const std::vector<fs::path>& folder_targets)
{
    if (options.output_folder)
        return folder_targets;
    std::vector<fs::path> outputs { options.output };
    for (const auto& extra : { options.bitmap_file, options.working_file })
        if (extra)
            outputs.push_back(*extra);
    return outputs;
}

void refuse_shared_outputs(const std::vector<fs::path>& outputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            // As with -d's outputs, names that differ only in case are one file on Windows and
            // macOS: refused everywhere.
            // By the files the writer would write: a link, even one to a file not yet written,
            // makes two names one.
            const fs::path first = written_file(outputs[i]);
            const fs::path second = written_file(outputs[j]);
            const bool one_name = first.parent_path() == second.parent_path()
                && case_blind_name(first.filename()) == case_blind_name(second.filename());
            if (one_name || same_file(outputs[i], outputs[j]))
                throw OutputsClash("'" + path_text(outputs[i]) + "' and '" + path_text(outputs[j])
                    + "' name one file for two outputs: give each its own name");
        }
}

// Covers the -d form too: "-d . a.svg" would write its result over its own input.
void refuse_outputs_on_inputs(
    const std::vector<fs::path>& inputs, const std::vector<fs::path>& outputs)
{
    for (const auto& output : outputs)
        for (const auto& input : inputs)
            if (same_file(output, input))
                throw OutputIsInput("the output '" + path_text(output) + "' is the input '"
                    + path_text(input) + "': it would be overwritten; name another output");
}

} // namespace plumvera
