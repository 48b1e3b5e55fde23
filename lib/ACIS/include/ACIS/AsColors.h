// Host colour indices on faces and edges, and their conversion to and from
// the RGB colours that SAT files of other programs carry.
#pragma once
#include <host/HostRecords.h>

#include <vector>

namespace kernel {
class ENTITY;
class BODY;
} // namespace kernel

struct RgbTriple {
    double red = 0, green = 0, blue = 0;
};

// The conversions of one import or export: triple i goes with index i.
struct ColorMemo {
    std::vector<RgbTriple> triples;
    std::vector<int> indices;
    void clear() {
        triples.clear();
        indices.clear();
    }
};
ColorMemo& colorMemo();

RgbTriple setClampedRgb(double r, double g, double b);
// 1..256: the first palette entry nearest to the colour (components 0..1).
int nearestColorIndex(const HostPalette* palette, double r, double g, double b);
// The memo's index for the triple (the last match wins).
bool findMemoColor(const RgbTriple& triple, int* index);

// Gives every face and then every edge of the entity the colour.
bool setBodyColor(kernel::ENTITY* entity, int colour);
// The entity's colour index: its own, else its owners', else 256 (by layer).
int getEntityColor(kernel::ENTITY* entity);
// Sets (or attaches) the colour attribute of one entity.
void setEntityColor(kernel::ENTITY* entity, int colour);

bool importSatColors(kernel::BODY* body, int colour, const HostPalette* palette);

// What an export replaced on one face or edge, so that it can be put back
// exactly as it was.
struct ExportedColor {
    kernel::ENTITY* owner = nullptr;
    int colour = 0;
};
// Turns the body's colour attributes into RGB attributes. False (and nothing
// more converted) for a null palette or an index outside 1..256; what was
// converted so far is recorded in undo.
bool exportSatColors(kernel::BODY* body, int colour, const HostPalette* palette,
                     std::vector<ExportedColor>& undo);
// Puts back what exportSatColors replaced.
bool undoExportColors(const std::vector<ExportedColor>& undo);
