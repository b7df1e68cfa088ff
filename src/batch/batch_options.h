#pragma once

#include "batch/batch_job.h"
#include "core/error.h"
#include "core/geometry.h"
#include "document/output_size.h"
#include "tone/working_image.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumvera {

// A command line that cannot be run; the message is the one-line reason.
class UsageError : public Error
{
public:
    using Error::Error;
};

struct BatchOptions
{
    bool help = false;
    bool version = false;
    JobSettings job; // --brightness, --contrast, --crop, --size, --flatten
    std::optional<std::filesystem::path> bitmap_file;
    std::optional<std::filesystem::path> working_file;
    std::optional<std::filesystem::path> output_folder; // the -d form
    std::optional<int> jobs; // photos traced at once in the -d form
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path output; // the single-file form
};

extern const char* const USAGE;

// Reads the arguments after the program's name. Throws UsageError.
BatchOptions parse_batch_options(const std::vector<std::string>& arguments);

// OUTDIR/<input's name without extension>.svg for each input of the -d form, in order.
// Throws OutputsClash when two inputs would write the same file, letter case aside.
std::vector<std::filesystem::path> folder_outputs(const BatchOptions& options);

// Every file the command would write: OUTPUT and the asked-for PNGs, or the -d outputs.
std::vector<std::filesystem::path> outputs_of(
    const BatchOptions& options, const std::vector<std::filesystem::path>& folder_targets);

// An output that is one of the inputs (tab completion makes "photo.png photo.png" easy); the
// message names both.
class OutputIsInput : public Error
{
public:
    using Error::Error;
};

// Two outputs of one run that are one file: two inputs of -d whose documents would have one
// name in the output folder, or one file named for two outputs.
class OutputsClash : public Error
{
public:
    using Error::Error;
};

// Throws OutputsClash when two outputs (the SVG, --bitmap, --working) name one file: by name
// with their links followed (a link to a file not yet written too), by names that differ only in
// case, or as one existing file: one of them would be lost.
void refuse_shared_outputs(const std::vector<std::filesystem::path>& outputs);

// Throws OutputIsInput when an output names the same file as an input, links followed.
void refuse_outputs_on_inputs(const std::vector<std::filesystem::path>& inputs,
    const std::vector<std::filesystem::path>& outputs);

} // namespace plumvera
