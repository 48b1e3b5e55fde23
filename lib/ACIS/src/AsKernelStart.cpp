/*
 * Starts and stops the kernel in two levels, viewer and modeler, and counts live objects. Each
 * start of the base, the law part or a component sets its bit in kernelComponentFlags once it has
 * succeeded. Stopping goes by those bits, so components that a broken-off start never reached are
 * passed over. The modeler level rests on the viewer level: it starts after it and has to stop
 * before it.
 */
#include "ACIS/AsKernelStart.h"

#include "ACIS/AsError.h"

#include <kernel/Components.h>

#include <iterator>
#include <stdexcept>

using kernel::Component;

namespace acis_bridge {

namespace {

struct ComponentBit {
    unsigned bit;
    Component component;
};

// In start order.
const ComponentBit viewerComponents[] = {
    {0x4, Component::Generic},
    {0x8, Component::Intersectors},
    {0x10, Component::Faceter},
    {0x20, Component::Constructors},
};

const ComponentBit modelerComponents[] = {
    {0x40, Component::Euler},        {0x80, Component::Kernel},      {0x100, Component::Booleans},
    {0x200, Component::Covering},    {0x400, Component::Skinning},   {0x800, Component::Sweeping},
    {0x1000, Component::Offsetting}, {0x2000, Component::LocalOps},  {0x4000, Component::RemoveFaces},
    {0x8000, Component::Healing},    {0x10000, Component::Shelling}, {0x20000, Component::Blending},
};

// Stop orders, by bit.
const unsigned viewerStopOrder[] = {0x10, 0x20, 0x8, 0x4};
// Not the plain reverse of the start: Euler, 0x40, is started first but stopped second, right
// after Blending.
const unsigned modelerStopOrder[] = {0x20000, 0x40,  0x10000, 0x8000, 0x4000, 0x2000,
                                     0x1000,  0x800, 0x400,   0x200,  0x100,  0x80};

Component componentOf(unsigned bit) {
    for (const ComponentBit& c : viewerComponents)
        if (c.bit == bit)
            return c.component;
    for (const ComponentBit& c : modelerComponents)
        if (c.bit == bit)
            return c.component;
    throw std::logic_error("no component for bit");
}

template <std::size_t N> void startAll(const ComponentBit (&components)[N]) {
    for (const ComponentBit& c : components) {
        checkOutcome(kernel::api_initialize_component(c.component));
        // The bit is set only after success, so stopInOrder does not end a component that was
        // never started.
        kernelComponentFlags |= c.bit;
    }
}

void stopInOrder(const unsigned* bits, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        unsigned bit = bits[i];
        if (!(kernelComponentFlags & bit))
            continue;
        checkOutcome(kernel::api_terminate_component(componentOf(bit)));
        // Cleared one at a time: if a later stop fails, the next attempt resumes with the
        // component that failed.
        kernelComponentFlags &= ~bit;
    }
}

int g_liveObjects = 0;

} // namespace

void startKernel() {
    checkOutcome(kernel::api_start_modeller(0));
    if (!kernel::initialize_base(0))
        throw std::runtime_error("initialize_base");
    kernelComponentFlags |= 0x1;
    if (!kernel::initialize_law())
        throw std::runtime_error("initialize_law");
    kernelComponentFlags |= 0x2;
    startAll(viewerComponents);
}

void startModelerKernel() {
    startKernel();
    startAll(modelerComponents);
}

void stopKernel() {
    // After a complete stop no bit is left, so a repeated call ends here.
    if (kernelComponentFlags == 0)
        return;
    try {
        stopInOrder(viewerStopOrder, std::size(viewerStopOrder));
        if (kernelComponentFlags & 0x2) {
            kernel::terminate_law();
            kernelComponentFlags &= ~0x2u;
        }
        if (kernelComponentFlags & 0x1) {
            kernel::terminate_base();
            kernelComponentFlags &= ~0x1u;
        }
        checkOutcome(kernel::api_stop_modeller());
    } catch (const std::exception&) {
    }
}

void stopModelerKernel(bool withViewerLevel) {
    try {
        stopInOrder(modelerStopOrder, std::size(modelerStopOrder));
    } catch (const std::exception&) {
        // The viewer level stays up while modeler components that rest on it could not be stopped.
        return;
    }
    if (withViewerLevel)
        stopKernel();
}

void objectBuilt() {
    ++g_liveObjects;
}
void objectEnded() {
    --g_liveObjects;
}
bool lastObject() {
    // True also while the last object is still counted, so it can ask before objectEnded.
    return g_liveObjects <= 1;
}

} // namespace acis_bridge
