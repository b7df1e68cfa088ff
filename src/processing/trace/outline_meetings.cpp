#include "outline_meetings.h"

#include "side_by_side.h"

#include "trace/polygon_checks.h"

#include <utility>

namespace plumvera {

namespace {

// Where outlines meet, they keep to their pixel edges within this many pixels of the place, twice
// as far at each of so many rounds, then all round.
constexpr int FIRST_MEETING_MARGIN = 2;
constexpr int MOST_MEETING_ROUNDS = 4;
// The rounds smooth again at most as many steps as all the outlines have, and this many more;
// beyond, the outlines still meeting keep to their pixel edges at once. A signature's outlines
// meet in a few places and are smoothed again a few thousand steps at a time; a page of curved
// hairlines whose every turn meets the next would cost its whole length again at every round.
constexpr std::size_t STEPS_SMOOTHED_AGAIN_BEYOND_ALL = 50'000;

// One outline through the rounds where outlines meet.
struct MeetingRounds
{
    // Its steps held on their corners where others met it; none until one does.
    std::vector<StepHold> holds;
    int rounds = 0; // how often it was smoothed again
    // Along its pixel edges all round: the rounds are spent, or the smoothing they may do.
    bool on_pixel_edges_all_round = false;
};

// The outline's steps ending in the area held on their corners.
void hold_corners_within(ShapeOutline& outline, const cv::Rect& area, MeetingRounds& state)
{
    if (state.holds.empty())
        state.holds.assign(outline.steps(), StepHold::FREE);
    outline.steps_by_end().for_each_within(area, [&](std::size_t i) {
        state.holds[i] = StepHold::ON_ITS_CORNER;
        return true;
    });
}

// Whether every step of the outline ending in the area is held on its corner.
bool corners_held_within(ShapeOutline& outline, const cv::Rect& area, const MeetingRounds& state)
{
    bool held = true;
    outline.steps_by_end().for_each_within(area, [&](std::size_t i) {
        held = !state.holds.empty() && state.holds[i] == StepHold::ON_ITS_CORNER;
        return held;
    });
    return held;
}

} // namespace

void keep_apart_where_they_meet(std::vector<ShapeOutline>& outlines,
    std::vector<std::vector<cv::Point>>& polygons, cv::Size size)
{
    // Each round looks only at the meetings of the outlines it changed: the others' meetings
    // were settled before.
    std::vector<MeetingRounds> states(outlines.size());
    std::vector<bool> redone(outlines.size(), true);
    std::size_t smoothing_budget = STEPS_SMOOTHED_AGAIN_BEYOND_ALL;
    for (const ShapeOutline& outline : outlines)
        smoothing_budget += outline.steps();
    std::size_t smoothed_again = 0;
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<bool> redo(outlines.size(), false);
        for (const Meeting& meeting : meetings(polygons, size, redone)) {
            const std::size_t i = meeting.polygon;
            // Outlines along their pixel edges may touch at a corner, never cross.
            const cv::Rect touching = meeting.around + cv::Size(1, 1);
            if (states[i].on_pixel_edges_all_round
                || corners_held_within(outlines[i], touching, states[i]))
                continue;
            const int margin = FIRST_MEETING_MARGIN << states[i].rounds;
            hold_corners_within(outlines[i],
                meeting.around + cv::Size(2 * margin, 2 * margin) - cv::Point(margin, margin),
                states[i]);
            redo[i] = true;
        }
        // The outlines to redo, side by side: each one's rounds are its own.
        std::vector<std::size_t> redoing;
        std::size_t smoothing = 0;
        for (std::size_t i = 0; i < outlines.size(); ++i)
            if (redo[i]) {
                redoing.push_back(i);
                states[i].on_pixel_edges_all_round = ++states[i].rounds > MOST_MEETING_ROUNDS;
                if (!states[i].on_pixel_edges_all_round)
                    smoothing += outlines[i].steps();
            }
        smoothed_again += smoothing;
        if (smoothed_again > smoothing_budget)
            for (const std::size_t i : redoing)
                states[i].on_pixel_edges_all_round = true;
        changed = !redoing.empty();
        side_by_side(redoing.size(), [&](std::size_t k) {
            const std::size_t i = redoing[k];
            polygons[i] = states[i].on_pixel_edges_all_round ? outlines[i].pixel_edges()
                                                             : outlines[i].smooth(states[i].holds);
        });
        redone = std::move(redo);
    }
}

} // namespace plumvera
