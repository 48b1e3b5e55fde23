/*
 * Sets and looks up colour numbers on a body's entities and translates them to and from the RGB
 * attributes used in SAT data. Export swaps each colour attribute for an RGB one and notes the old
 * number in an undo list, which undoExportColors uses to swap back. Import goes the other way,
 * asking the memo shared with export before it searches the palette, so an exported RGB normally
 * returns to the number it came from.
 */
#include "ACIS/AsColors.h"

#include "ACIS/AsAttrib.h"
#include "ACIS/AsError.h"

#include <kernel/Api.h>
#include <kernel/EntityList.h>
#include <kernel/Topology.h>

#include <cmath>

namespace {

kernel::ATTRIB_RGB* firstRgb(kernel::ENTITY* e) {
    int guard = 0;
    for (kernel::ATTRIB* a = e->attrib(); a && guard++ < 1000000; a = a->next()) {
        if (auto* rgb = dynamic_cast<kernel::ATTRIB_RGB*>(a))
            return rgb;
        if (a->next() == a)
            break;
    }
    return nullptr;
}

int indexOfRgb(const kernel::ATTRIB_RGB* rgb, int colour, const HostPalette* palette) {
    // Without a palette an RGB cannot be translated, so the entity takes the caller's default.
    if (!palette)
        return colour;
    RgbTriple t{rgb->red(), rgb->green(), rgb->blue()};
    int index = 0;
    if (findMemoColor(t, &index))
        return index;
    index = nearestColorIndex(palette, t.red, t.green, t.blue);
    // The two vectors are parallel, so every triple needs its index pushed along with it.
    colorMemo().triples.push_back(t);
    colorMemo().indices.push_back(index);
    return index;
}

void importOne(kernel::ENTITY* e, int colour, const HostPalette* palette) {
    // A colour attribute already present is overwritten with the default; only entities without
    // one have their RGB translated.
    if (CAsAcadColorAttrib* own = findColorAttrib(e)) {
        own->setColour(colour);
        return;
    }
    if (kernel::ATTRIB_RGB* rgb = firstRgb(e)) {
        // The index is worked out first because lose() gives up the attribute the components are
        // read from.
        int index = indexOfRgb(rgb, colour, palette);
        rgb->lose();
        new CAsAcadColorAttrib(e, index);
        return;
    }
    new CAsAcadColorAttrib(e, colour);
}

std::vector<kernel::ENTITY*> facesThenEdges(kernel::ENTITY* e) {
    kernel::ENTITY_LIST faces, edges;
    checkOutcome(kernel::api_get_faces(e, faces));
    checkOutcome(kernel::api_get_edges(e, edges));
    // Collected into a separate vector, so callers can add and remove attributes while they walk
    // it.
    std::vector<kernel::ENTITY*> out(faces.begin(), faces.end());
    out.insert(out.end(), edges.begin(), edges.end());
    return out;
}

} // namespace

ColorMemo& colorMemo() {
    static ColorMemo memo;
    return memo;
}

RgbTriple setClampedRgb(double r, double g, double b) {
    auto clamp = [](double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); };
    return {clamp(r), clamp(g), clamp(b)};
}

int nearestColorIndex(const HostPalette* palette, double r, double g, double b) {
    if (!palette)
        return ColorByLayer;
    // A component that is not a number counts as 0.
    auto scaled = [](double v) { return std::isnan(v) ? 0.0 : v * 255; };
    const double R = scaled(r), G = scaled(g), B = scaled(b);
    // For components within 0 to 1 the mean difference is at most 255, so some entry always beats
    // this start value.
    double best = 256;
    int result = ColorByLayer;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t e = palette->entries[i];
        const double d =
            (std::abs(R - ((e >> 16) & 0xFF)) + std::abs(G - ((e >> 8) & 0xFF)) + std::abs(B - (e & 0xFF))) /
            3;
        // Strictly less, so the lowest index wins a tie. Red (1, 0, 0) against an entry 0x800000
        // gives (255 - 128) / 3, about 42.3, and loses to 0xFF0000 with 0.
        if (d < best) {
            best = d;
            result = i + 1;
        }
    }
    return result;
}

bool findMemoColor(const RgbTriple& t, int* index) {
    const ColorMemo& memo = colorMemo();
    bool found = false;
    for (std::size_t i = 0; i < memo.triples.size() && i < memo.indices.size(); ++i) {
        const RgbTriple& m = memo.triples[i];
        // Neighbouring 8-bit levels lie 1/255, about 0.0039, apart, so the tolerance absorbs
        // rounding without mixing them up. The search runs on after a match, so the latest entry
        // wins.
        if (std::abs(m.red - t.red) < 0.0001 && std::abs(m.green - t.green) < 0.0001 &&
            std::abs(m.blue - t.blue) < 0.0001) {
            if (index)
                *index = memo.indices[i];
            found = true;
        }
    }
    return found;
}

void setEntityColor(kernel::ENTITY* entity, int colour) {
    if (CAsAcadColorAttrib* a = findColorAttrib(entity))
        a->setColour(colour);
    else
        new CAsAcadColorAttrib(entity, colour);
}

bool setBodyColor(kernel::ENTITY* entity, int colour) {
    try {
        for (kernel::ENTITY* e : facesThenEdges(entity))
            setEntityColor(e, colour);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int getEntityColor(kernel::ENTITY* entity) {
    int guard = 0;
    // An entity without its own colour takes that of its nearest coloured owner; the count ends
    // the climb if the owners form a ring.
    for (kernel::ENTITY* e = entity; e && guard++ < 1000; e = e->owner())
        if (CAsAcadColorAttrib* a = findColorAttrib(e))
            return a->colour();
    return ColorByLayer;
}

bool importSatColors(kernel::BODY* body, int colour, const HostPalette* palette) {
    try {
        for (kernel::ENTITY* e : facesThenEdges(body))
            importOne(e, colour, palette);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool exportSatColors(kernel::BODY* body, int colour, const HostPalette* palette,
                     std::vector<ExportedColor>& undo) {
    if (!palette)
        return false;
    try {
        for (kernel::ENTITY* e : facesThenEdges(body)) {
            CAsAcadColorAttrib* a = findColorAttrib(e);
            if (!a)
                continue;
            const int stored = a->colour();
            // An entity marked ColorByLayer is written with the default, yet undo keeps the stored
            // number. With colour 7 it gets the RGB of entries[6] and goes back to ColorByLayer
            // afterwards.
            const int k = stored == ColorByLayer ? colour : stored;
            // The palette has entries for 1..256 only.
            if (k < 1 || k > 256)
                return false;
            const std::uint32_t entry = palette->entries[k - 1];
            // An entry 0xFF8000 becomes (1.0, 0.502, 0.0).
            RgbTriple t = setClampedRgb(((entry >> 16) & 0xFF) / 255.0, ((entry >> 8) & 0xFF) / 255.0,
                                        (entry & 0xFF) / 255.0);
            a->lose();
            undo.push_back({e, stored});
            colorMemo().triples.push_back(t);
            colorMemo().indices.push_back(k);
            new kernel::ATTRIB_RGB(e, t.red, t.green, t.blue);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool undoExportColors(const std::vector<ExportedColor>& undo) {
    try {
        for (const ExportedColor& u : undo) {
            // An owner may have been deleted since the export; it is skipped before its attributes
            // are touched.
            if (!kernel::is_alive(u.owner))
                continue;
            if (kernel::ATTRIB_RGB* rgb = firstRgb(u.owner))
                rgb->lose();
            setEntityColor(u.owner, u.colour);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
