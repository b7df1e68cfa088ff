#include "processing/value_text.h"

namespace plumvera {

std::string signed_value_text(int value)
{
    std::string text = std::to_string(value);
    if (value >= 0)
        text.insert(text.begin(), '+');
    return text;
}

} // namespace plumvera
