// Kernel bodies for the bridge's tests, built directly from kernel records;
// the kernel's own test bodies and listings are in kernel_testing.
#pragma once
#include <kernel/Topology.h>

// A body of one lump and shell holding `faces` loopless planar faces, the
// i-th on the plane z = i + offset. Large counts give large SAT texts.
kernel::BODY* makeTestBody(int faces, double offset = 0.0);
