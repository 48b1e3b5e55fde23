// Start and stop of the modeller and of its components. Every start succeeds
// again when the component already runs; stops succeed when stopped.
#pragma once
#include "kernel/Outcome.h"

namespace kernel {

enum class Component {
    Generic,
    Intersectors,
    Faceter,
    Constructors,
    Euler,
    Kernel,
    Booleans,
    Covering,
    Skinning,
    Sweeping,
    Offsetting,
    Shelling,
    LocalOps,
    RemoveFaces,
    Healing,
    Abl,
    BlendSurfaces,
    Blending,
};

outcome api_start_modeller(int argument = 0);
outcome api_stop_modeller();
bool modeller_started();

// Base and law components answer true or false; their terminations nothing.
bool initialize_base(int argument = 0);
void terminate_base();
bool initialize_law();
void terminate_law();

outcome api_initialize_component(Component c);
outcome api_terminate_component(Component c);
bool component_started(Component c);

// Test hooks: make the base start (or a component's start) refuse until the
// hook is taken back.
void set_base_refusal(bool refuse);
void set_component_refusal(Component c, bool refuse);

} // namespace kernel
