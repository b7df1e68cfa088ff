#include "pnm_header.h"

#include <cctype>

namespace plumvera {

bool is_pnm(Bytes bytes)
{
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

std::optional<cv::Size> pnm_size(Bytes bytes)
{
    if (!is_pnm(bytes))
        return std::nullopt;
    std::size_t at = 2;
    long long numbers[2] = { 0, 0 };
    for (long long& number : numbers) {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        }
        if (at >= bytes.size() || !std::isdigit(bytes[at]))
            return std::nullopt;
        for (; at < bytes.size() && std::isdigit(bytes[at]) && number <= (1LL << 31); ++at)
            number = number * 10 + (bytes[at] - '0');
    }
    return plausible_size(numbers[0], numbers[1]);
}

DeclaredPicture declared_pnm(Bytes bytes)
{
    return { .size = pnm_size(bytes) };
}

} // namespace plumvera
