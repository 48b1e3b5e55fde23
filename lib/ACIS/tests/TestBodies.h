// Kernel bodies for the bridge's tests, built directly from kernel records.
#pragma once
#include <kernel/Topology.h>

// A body of one lump and shell holding `faces` loopless planar faces, the
// i-th on the plane z = i + offset. Large counts give large SAT texts.
kernel::BODY* makeTestBody(int faces, double offset = 0.0);

// The faces of a body in kernel order.
std::vector<kernel::FACE*> facesOf(kernel::BODY* body);
