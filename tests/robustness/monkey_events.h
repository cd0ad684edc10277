// The monkey's random user: picks the next keys or mouse actions from a
// weighted table, aiming the mouse at what the program shows.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "rt/input.h"
#include "robustness/monkey_observation.h"

namespace monkey {

// One user action; a click or a drag takes several input events.
struct Action {
    std::vector<rt::InputEvent> steps;
};

class EventSource {
public:
    EventSource(unsigned seed, int rows) : rng_(seed), rows_(rows) {}
    // The next action, given what the program showed after the last one.
    Action next(const Observation& o);

private:
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }
    int16_t randomShift();
    rt::MouseEvent randomCellEvent(rt::MouseAction action, rt::MouseButton button);
    Action clickOn(const Target& t);
    Action clickAt(int row, int col);
    Action dragTitle(const Observation& o);
    const Target* pickTarget(const Observation& o);

    std::mt19937 rng_;
    int rows_;
};

// The event as a line of the failure report.
std::string describe(const rt::InputEvent& ev);

}  // namespace monkey
