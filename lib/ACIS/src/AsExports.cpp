// The bridge's two exports. Each call repeats the kernel start-up of its
// level and hands back the one object of the process; a failed start-up or
// construction stops the kernel and gives null, and a later call tries again.
#include "ACIS/AsKernelStart.h"
#include "ACIS/CAsModeler.h"

extern "C" CModeler* createViewer() {
    try {
        acis_bridge::startKernel();
        static CAsViewer viewer;
        return &viewer;
    } catch (...) {
        acis_bridge::stopKernel();
        return nullptr;
    }
}

extern "C" CModeler* createModeler() {
    try {
        acis_bridge::startModelerKernel();
        static CAsModeler modeler;
        return &modeler;
    } catch (...) {
        acis_bridge::stopModelerKernel();
        return nullptr;
    }
}
