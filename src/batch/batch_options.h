#pragma once

#include "processing/error.h"
#include "processing/geometry.h"
#include "processing/output_size.h"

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
    std::optional<int> brightness;
    std::optional<int> contrast;
    std::optional<CropBox> crop;
    std::optional<OutputSize> size;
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
// Throws UsageError when two inputs would write the same file.
std::vector<std::filesystem::path> folder_outputs(const BatchOptions& options);

} // namespace plumvera
