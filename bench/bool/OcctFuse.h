// The bare OpenCASCADE side: the plates as OCCT solids and their fuse with
// the options the kernel's adaptor uses. No OCCT type is named here.
#pragma once
#include "Plates.h"

#include <memory>

namespace bench_bool {

class OcctPair {
public:
    // Builds both solids (block less holes, cut single-threaded); throws
    // std::runtime_error when OCCT fails.
    OcctPair(const Plate& blank, const Plate& tool);
    ~OcctPair();
    OcctPair(const OcctPair&) = delete;
    OcctPair& operator=(const OcctPair&) = delete;

    int blankFaces() const;
    int toolFaces() const;
    // One fuse, blank as argument and tool as tool, serial, non-destructive,
    // result simplified; the face count of the result, or -1 on failure.
    int fuse() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace bench_bool
