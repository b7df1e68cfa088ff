#pragma once

#include "core/error.h"
#include "core/geometry.h"
#include "document/output_size.h"
#include "tone/tone_proposal.h"
#include "tone/working_image.h"

#include <filesystem>
#include <optional>
#include <string>

namespace plumvera {

// An input that could not be traced or written; the message is the reason, without the input's
// name.
class JobError : public Error
{
public:
    using Error::Error;
};

// How every input of a run is traced: the command line's settings, as the options hold them.
struct JobSettings
{
    std::optional<int> brightness;
    std::optional<int> contrast;
    std::optional<CropBox> crop;
    bool crop_to_signature = false; // --crop auto: the box signature_box() finds
    std::optional<OutputSize> size;
    Flattening flattening = Flattening::automatic;
};

struct JobOutputs
{
    std::filesystem::path document; // the SVG document, or its PNG for a name ending in .png
    std::optional<std::filesystem::path> bitmap;
    std::optional<std::filesystem::path> working;
};

struct JobReport
{
    ToneOffsets offsets;
    OutputSize size;
    int subpaths = 0;
};

// Does for one input what the window does: read, propose the tone offsets unless given, build the
// working image, trace, and write the sized document (and the asked-for PNGs). Either every output
// is written or none is. Throws JobError.
JobReport run_job(
    const std::filesystem::path& input, const JobSettings& settings, const JobOutputs& outputs);

// "brightness=B contrast=C width=W height=H subpaths=N", with " (no ink traced)" after N = 0
std::string report_line(const JobReport& report);

} // namespace plumvera
