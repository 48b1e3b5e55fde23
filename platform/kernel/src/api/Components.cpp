/*
 * Keeps start flags for the modeller, the base, the law part and the single components in one
 * State object that lives for the whole run. Start calls set a flag and stop calls clear it
 * without counting, so one stop undoes several starts. The refusal setters make later base or
 * component starts fail, but leave a flag that is already set as it is.
 */
#include "kernel/Components.h"

#include <array>
#include <cstddef>

namespace kernel {
namespace {

// Sized from Blending, which must stay the last enumerator; components placed after it would be
// rejected as out of range.
constexpr std::size_t kComponents = static_cast<std::size_t>(Component::Blending) + 1;

struct State {
    bool modeller = false;
    bool base = false;
    bool law = false;
    bool refuseBase = false;
    std::array<bool, kComponents> started{};
    std::array<bool, kComponents> refused{};
};

State& state() {
    static State s;
    return s;
}

std::size_t slot(Component c) {
    return static_cast<std::size_t>(c);
}

} // namespace

outcome api_start_modeller(int) {
    state().modeller = true;
    return outcome();
}

outcome api_stop_modeller() {
    state().modeller = false;
    return outcome();
}

bool modeller_started() {
    return state().modeller;
}

bool initialize_base(int) {
    if (state().refuseBase)
        return false;
    state().base = true;
    return true;
}

void terminate_base() {
    state().base = false;
}

bool initialize_law() {
    state().law = true;
    return true;
}

void terminate_law() {
    state().law = false;
}

outcome api_initialize_component(Component c) {
    // Checked before indexing, because an enum cast from an integer may lie outside the arrays.
    if (slot(c) >= kComponents)
        return outcome(err::InvalidArgument, "component");
    if (state().refused[slot(c)])
        return outcome(err::ComponentRefused);
    state().started[slot(c)] = true;
    return outcome();
}

outcome api_terminate_component(Component c) {
    if (slot(c) >= kComponents)
        return outcome(err::InvalidArgument, "component");
    state().started[slot(c)] = false;
    return outcome();
}

bool component_started(Component c) {
    return slot(c) < kComponents && state().started[slot(c)];
}

void set_base_refusal(bool refuse) {
    state().refuseBase = refuse;
}

void set_component_refusal(Component c, bool refuse) {
    if (slot(c) < kComponents)
        state().refused[slot(c)] = refuse;
}

} // namespace kernel
