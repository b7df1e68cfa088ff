/*
 * Decodes pictures and encodes PNG through OpenCV's image codecs, bound in one of two ways at
 * build time. With PLUMVERA_IMGCODECS_LIBRARY defined, the library is opened at the first call and
 * both functions are looked up by symbol; otherwise they are called directly.
 */
#include "opencv_codecs.h"

#include "processing/error.h"

#ifdef PLUMVERA_IMGCODECS_LIBRARY
#include <dlfcn.h>
#else
#include <opencv2/imgcodecs.hpp>
#endif

#include <string>

namespace plumvera {

#ifdef PLUMVERA_IMGCODECS_LIBRARY

namespace {

using Decode = cv::Mat (*)(const cv::_InputArray&, int);
using Encode = bool (*)(
    const std::string&, const cv::_InputArray&, std::vector<uchar>&, const std::vector<int>&);

// The two functions, by their C++ names as the Itanium ABI spells them on Linux.
struct Codecs
{
    Decode decode = nullptr;
    Encode encode = nullptr;
};

const Codecs& codecs()
{
    // Initialised once even when threads arrive together; a failed load is kept too, so later
    // calls throw without trying again.
    static const Codecs loaded = [] {
        Codecs found;
        // Kept for the life of the process, as a linked library would be.
        if (void* library = dlopen(PLUMVERA_IMGCODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
            // The cast is unchecked: Decode must match the parameters spelled in the symbol.
            found.decode
                = reinterpret_cast<Decode>(dlsym(library, "_ZN2cv8imdecodeERKNS_11_InputArrayEi"));
            found.encode = reinterpret_cast<Encode>(dlsym(library,
                "_ZN2cv8imencodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_"
                "11_InputArrayERSt6vectorIhSaIhEERKSB_IiSaIiEE"));
        }
        return found;
    }();
    // Either symbol missing refuses both, so no null pointer is called.
    if (!loaded.decode || !loaded.encode)
        throw Error("OpenCV's image codecs (" PLUMVERA_IMGCODECS_LIBRARY ") cannot be loaded");
    return loaded;
}

} // namespace

cv::Mat opencv_imdecode(const cv::Mat& encoded, int flags)
{
    return codecs().decode(encoded, flags);
}

bool opencv_encode_png(const cv::Mat& image, std::vector<std::uint8_t>& bytes)
{
    return codecs().encode(".png", image, bytes, {});
}

#else

cv::Mat opencv_imdecode(const cv::Mat& encoded, int flags)
{
    return cv::imdecode(encoded, flags);
}

bool opencv_encode_png(const cv::Mat& image, std::vector<std::uint8_t>& bytes)
{
    return cv::imencode(".png", image, bytes);
}

#endif

} // namespace plumvera
