// OpenCASCADE side of the SAT benchmark: the same grid of boxes as an OCCT
// shape, written and read in OCCT's own text format. No OCCT type is named
// here; the adaptor proper comes later.
#pragma once
#include <memory>
#include <string>

namespace kernel::occt {

class BoxGrid {
public:
    // n x n x n boxes of edge `size`, `gap` apart, in one compound.
    BoxGrid(int n, double size, double gap);
    ~BoxGrid();
    BoxGrid(const BoxGrid&) = delete;
    BoxGrid& operator=(const BoxGrid&) = delete;

    int faceCount() const;
    // The shape in OCCT's text format (BRepTools::Write).
    std::string write() const;
    // Reads text written by write() and writes it again; false when OCCT
    // fails. faces gets the face count of what was read.
    static bool readAndWrite(const std::string& text, int& faces, std::string& again);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace kernel::occt
