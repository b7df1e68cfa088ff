#include "codecs_module_loader.h"

#include "core/error.h"
#include "files/image_file.h"
#include "files/path_text.h"
#include "platform/executable_folder.h"

#include "png_header.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plumvera {

namespace {

namespace fs = std::filesystem;

// The module's entry points, or why there are none.
struct Module
{
    // Either both pointers are set and failure is empty, or both are null and failure says why;
    // callers test only the pointer they need.
    codecs::Decode decode = nullptr;
    codecs::EncodePng encode_png = nullptr;
    std::string failure;
};

#ifdef _WIN32
using Handle = HMODULE;
Handle open_library(const fs::path& file)
{
    // The module's own imports (OpenCV's codecs and the image libraries) are found beside it.
    return LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
void* entry_point(Handle library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}
std::string last_failure()
{
    return std::system_category().message(static_cast<int>(GetLastError()));
}
#else
using Handle = void*;
Handle open_library(const fs::path& file)
{
    // RTLD_NOW resolves the module's functions here, so a missing one fails the load instead of
    // ending the program at a later call. RTLD_LOCAL keeps its symbols from serving libraries
    // loaded afterwards.
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* entry_point(Handle library, const char* name)
{
    return dlsym(library, name);
}
std::string last_failure()
{
    // dlerror gives null when no error is pending, and a std::string must not be built from null.
    const char* text = dlerror();
    return text ? text : "unknown error";
}
#endif

// The cast is unchecked: Function must be the exact type of the exported function. A name that is
// not found stays null.
template <typename Function> Function entry(Handle library, const char* name)
{
    return reinterpret_cast<Function>(entry_point(library, name));
}

Module load()
{
    const auto folder = executable_folder();
    if (!folder)
        return { .failure = "the program's own folder, where its image codecs are, is unknown" };
    const fs::path file
        = (*folder / PLUMVERA_CODECS_FOLDER / PLUMVERA_CODECS_FILE).lexically_normal();
    // Put together before the library is opened, so that this work cannot disturb the system's
    // last error between a failed open and last_failure().
    const std::string cannot_load
        = "the image codecs module " + path_text(file) + " cannot be loaded: ";
    // Kept for the life of the process, as a linked library would be.
    const Handle library = open_library(file);
    if (!library)
        return { .failure = cannot_load + last_failure() };
    // Compared before the other entry points are used: cv::Mat and std::vector objects cross the
    // boundary by address, so both sides must agree on their layout.
    const auto build = entry<codecs::Build>(library, codecs::BUILD);
    if (!build || std::strcmp(build(), codecs::BUILD_TEXT) != 0)
        return { .failure = cannot_load + "it belongs to another build of the program" };
    Module module { entry<codecs::Decode>(library, codecs::DECODE),
        entry<codecs::EncodePng>(library, codecs::ENCODE_PNG), {} };
    if (!module.decode || !module.encode_png)
        return { .failure = cannot_load + "an entry point is missing" };
    return module;
}

const Module& module()
{
    // Initialised once even if several threads arrive together: the others wait until load() has
    // returned.
    static const Module loaded = load();
    return loaded;
}

} // namespace

cv::Mat decode_with_codecs(std::span<const std::uint8_t> bytes, codecs::Mode mode)
{
    const Module& loaded = module();
    if (!loaded.decode)
        throw ImageError(ImageProblem::other, loaded.failure);
    // A PNG's text and other ancillary chunks are dropped first: the PNG library inflates and
    // keeps every one, and the pixels use none but the transparency.
    std::optional<std::vector<std::uint8_t>> without_ancillary;
    if (is_png(bytes))
        if ((without_ancillary = png_without_ancillary_chunks(bytes)))
            bytes = *without_ancillary;
    cv::Mat decoded;
    switch (loaded.decode(bytes.data(), bytes.size(), mode, &decoded)) {
    case codecs::OK:
        return decoded;
    case codecs::UNREADABLE:
        throw ImageError(
            ImageProblem::not_a_picture, "not a readable image (unknown format, or damaged data)");
    case codecs::TOO_LARGE:
        throw ImageError(ImageProblem::too_large, "the file is too large to decode");
    case codecs::NO_MEMORY:
        throw ImageError(ImageProblem::no_memory, NOT_ENOUGH_MEMORY);
    case codecs::DAMAGED:
        throw ImageError(ImageProblem::damaged,
            "the image data is damaged: part of the picture cannot be decoded");
    default:
        throw ImageError(ImageProblem::damaged, "the image data cannot be decoded");
    }
}

std::vector<std::uint8_t> encode_png_with_codecs(const cv::Mat& image)
{
    const Module& loaded = module();
    if (!loaded.encode_png)
        throw Error(loaded.failure);
    std::vector<std::uint8_t> bytes;
    switch (loaded.encode_png(&image, &bytes)) {
    case codecs::OK:
        return bytes;
    case codecs::NO_MEMORY:
        throw Error(NOT_ENOUGH_MEMORY);
    default:
        throw Error("the image cannot be encoded as PNG");
    }
}

} // namespace plumvera
