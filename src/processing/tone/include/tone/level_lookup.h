#pragma once

#include "tone/tone_map.h"

#include <cstdint>
#include <vector>

namespace plumvera {

// Looks count levels of src up through the map into dst, with the widest table instructions
// this processor has.
void look_up_levels(const std::uint8_t* src, std::uint8_t* dst, int count, const LevelMap& map);

// One way of looking levels up, named by the instructions it needs; all give the same bytes.
struct LevelLookup
{
    using Function = void (*)(const std::uint8_t*, std::uint8_t*, int, const LevelMap&);
    const char* instructions;
    Function run;
};

// The ways this processor can run: the plain loop first, the one look_up_levels uses last.
std::vector<LevelLookup> level_lookups();

} // namespace plumvera
