#include "core/value_text.h"

#include <limits>

namespace plumvera {

std::string signed_value_text(int value)
{
    std::string text = std::to_string(value);
    if (value >= 0)
        text.insert(text.begin(), '+');
    return text;
}

std::optional<int> parse_whole_number(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace plumvera
