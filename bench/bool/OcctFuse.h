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
    // One fuse, blank as argument and tool as tool, serial, non-destructive;
    // with simplify, followed by the unifier of coplanar and cocylindrical
    // pieces as the adaptor ran it on every result. False on failure.
    bool fuse(bool simplify = false);
    // The faces of the last fuse's result.
    int resultFaces() const;
    // Lets the last result go (outside the timing of the next fuse).
    void dropResult();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace bench_bool
