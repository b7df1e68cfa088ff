// The codecs module's entry points; nothing of the program but its interface header.
#include "codecs/codecs_interface.h"

#include <opencv2/imgcodecs.hpp>

#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#ifdef _WIN32
#define PLUMVERA_CODECS_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUMVERA_CODECS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

namespace codecs = plumvera::codecs;

// The OpenCV function that refuses image sizes beyond its limits before anything is allocated.
constexpr char SIZE_CHECK[] = "validateInputImageSize";

// Runs a codec call; no exception leaves the module.
template <typename Call> int guarded(Call&& call) noexcept
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return codecs::NO_MEMORY;
    } catch (const cv::Exception& e) {
        if (e.code == cv::Error::StsNoMem)
            return codecs::NO_MEMORY;
        return e.func == SIZE_CHECK ? codecs::TOO_LARGE : codecs::FAILED;
    } catch (...) {
        return codecs::FAILED;
    }
}

} // namespace

PLUMVERA_CODECS_EXPORT int plumvera_codecs_decode(
    const unsigned char* bytes, unsigned long long size, int mode, void* image)
{
    return guarded([&] {
        // imdecode takes the bytes as one row, whose length is an int.
        if (size > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            return codecs::TOO_LARGE;
        const cv::Mat encoded(
            1, static_cast<int>(size), CV_8UC1, const_cast<unsigned char*>(bytes));
        cv::Mat& decoded = *static_cast<cv::Mat*>(image);
        const int flags = mode == codecs::UNCHANGED ? cv::IMREAD_UNCHANGED : cv::IMREAD_COLOR;
        decoded = cv::imdecode(encoded, flags | cv::IMREAD_IGNORE_ORIENTATION);
        return decoded.empty() ? codecs::UNREADABLE : codecs::OK;
    });
}

PLUMVERA_CODECS_EXPORT int plumvera_codecs_encode_png(const void* image, void* bytes)
{
    return guarded([&] {
        auto& out = *static_cast<std::vector<unsigned char>*>(bytes);
        return cv::imencode(".png", *static_cast<const cv::Mat*>(image), out) ? codecs::OK
                                                                              : codecs::FAILED;
    });
}

PLUMVERA_CODECS_EXPORT const char* plumvera_codecs_build()
{
    return codecs::BUILD_TEXT;
}

static_assert(std::is_same_v<decltype(&plumvera_codecs_decode), codecs::Decode>);
static_assert(std::is_same_v<decltype(&plumvera_codecs_encode_png), codecs::EncodePng>);
static_assert(std::is_same_v<decltype(&plumvera_codecs_build), codecs::Build>);
