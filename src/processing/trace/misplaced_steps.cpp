#include "misplaced_steps.h"

#include "side_by_side.h"

#include <algorithm>
#include <numeric>

namespace plumvera {

std::vector<std::size_t> misplaced_steps(const std::vector<EdgeStep>& steps, bool hole,
    cv::Size size, const Inside& inside, const ThinParts& thin,
    const std::vector<std::size_t>& which)
{
    const Inside::Side ink_side = hole ? Inside::OUTSIDE : Inside::INSIDE;
    const Inside::Side paper_side = hole ? Inside::INSIDE : Inside::OUTSIDE;
    const auto in_picture = [&](cv::Point p) {
        return p.x >= 0 && p.y >= 0 && p.x < size.width && p.y < size.height;
    };
    // Whether turning the pixel over joins or splits what the polygon holds around it, its
    // neighbours on the polygon's edge taken as held or not; beyond the picture nothing is shown.
    const auto joins_or_splits = [&](cv::Point p) {
        unsigned held = 0;
        unsigned on_edge = 0;
        for (std::size_t i = 0; i < AROUND.size(); ++i) {
            const cv::Point neighbour = p + AROUND[i];
            if (!in_picture(neighbour))
                continue;
            const Inside::Side side = inside(neighbour);
            held |= static_cast<unsigned>(side == Inside::INSIDE) << i;
            on_edge |= static_cast<unsigned>(side == Inside::ON_EDGE) << i;
        }
        return !simple_turn(held, !hole) || !simple_turn(held | on_edge, !hole);
    };
    std::vector<std::size_t> lost;
    for (const std::size_t i : which) {
        const EdgeStep& step = steps[i];
        const bool ink_wrong = inside(step.ink) != ink_side;
        const bool paper_wrong = in_picture(step.paper) && inside(step.paper) != paper_side;
        if ((ink_wrong && (thin.ink_pixel(step.ink) || joins_or_splits(step.ink)))
            || (paper_wrong && (thin.paper_pixel(step.paper) || joins_or_splits(step.paper))))
            lost.push_back(i);
    }
    return lost;
}

std::vector<std::size_t> steps_between(std::size_t first, std::size_t last)
{
    std::vector<std::size_t> steps(last - first);
    std::iota(steps.begin(), steps.end(), first);
    return steps;
}

std::vector<std::optional<std::vector<std::size_t>>> misplaced_on_free_polygons(const cv::Mat& ink,
    const std::vector<InkOutline>& shapes, const std::vector<OutlineEdges>& edges,
    const std::vector<FreeChain>& free_chains)
{
    struct Part
    {
        std::size_t outline;
        std::size_t first_step;
        std::size_t last_step; // one past
        std::vector<std::size_t> misplaced;
    };
    std::vector<std::optional<Inside>> insides(shapes.size());
    std::vector<Part> parts;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (free_chains[i].polygon().size() < 3)
            continue;
        insides[i].emplace(free_chains[i].polygon());
        const std::size_t n = edges[i].points.size();
        for (std::size_t first = 0; first < n; first += STEPS_PER_PIECE)
            parts.push_back({ i, first, std::min(n, first + STEPS_PER_PIECE), {} });
    }
    side_by_side(parts.size(), [&](std::size_t k) {
        Part& part = parts[k];
        part.misplaced = misplaced_steps(edges[part.outline].steps, shapes[part.outline].hole,
            ink.size(), *insides[part.outline], ThinParts(ink),
            steps_between(part.first_step, part.last_step));
    });
    std::vector<std::vector<std::size_t>> misplaced
        = joined_by_outline(shapes.size(), parts, &Part::misplaced);
    std::vector<std::optional<std::vector<std::size_t>>> found(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i)
        if (insides[i])
            found[i] = std::move(misplaced[i]);
    return found;
}

} // namespace plumvera
