/*
 * Keeps a colour number or a marker on kernel entities as attributes and carries it along when the
 * kernel saves, splits, copies or merges their owners. The restore functions are registered by
 * name at load, so reading a file can rebuild each attribute without an owner. Before adding an
 * attribute or moving one in a merge, the owner callbacks search the target's attribute chain,
 * which keeps them from giving it a second one of the same kind.
 */
#include "ACIS/AsAttrib.h"

#include "ACIS/AsError.h"

#include <kernel/Api.h>
#include <kernel/EntityList.h>
#include <kernel/Sat.h>

#include <cstring>

namespace {

// Type numbers, fixed when the library loads.
enum : int {
    KernelAttribNumber = 1,
    AdeskNumber = 101,
    ColorNumber = 102,
    ItcNumber = 103,
    MarkerNumber = 104
};

// The family classes' level 2 and the classes' level 3.
int identityOf(int level, int ownLevel, int own, const std::function<int(int)>& base) {
    // Level 0 is the class itself, positive levels count down from the kernel's root class, and
    // negative levels climb from the class towards it. For the colour class, level 3 gives 102, 2
    // gives 101, 1 gives 1 and 4 gives -1, while -1 gives 101 and -2 gives 1.
    if (level == 0)
        return own;
    if (level > ownLevel)
        return -1;
    if (level == ownLevel)
        return own;
    if (level > 0)
        return base(level);
    return base(level + 1);
}

int kernelAttribIdentity(int level) {
    return level <= 1 ? KernelAttribNumber : -1;
}

kernel::ATTRIB* restoreAcadAttrib(kernel::SatReadContext&) {
    return new CAsAcadAttrib(nullptr);
}
kernel::ATTRIB* restoreAcadColorAttrib(kernel::SatReadContext& in) {
    // Must read exactly what save_data writes, one long, or the rest of the record is read out of
    // step.
    long colour = in.stream().readLong();
    return new CAsAcadColorAttrib(nullptr, static_cast<int>(colour));
}
kernel::ATTRIB* restoreAttrib(kernel::SatReadContext&) {
    return new CAsAttrib(nullptr);
}
kernel::ATTRIB* restoreAttribMarker(kernel::SatReadContext&) {
    return new CAsAttribMarker(nullptr);
}

// Registered while the library is loaded, undone in reverse order at unload.
struct Registration {
    Registration() {
        kernel::register_attrib_restore("adesk-attrib", &restoreAcadAttrib);
        kernel::register_attrib_restore("color-adesk-attrib", &restoreAcadColorAttrib);
        kernel::register_attrib_restore("itc-attrib", &restoreAttrib);
        kernel::register_attrib_restore("marker-itc-attrib", &restoreAttribMarker);
    }
    ~Registration() {
        kernel::unregister_attrib_restore("marker-itc-attrib");
        kernel::unregister_attrib_restore("itc-attrib");
        kernel::unregister_attrib_restore("color-adesk-attrib");
        kernel::unregister_attrib_restore("adesk-attrib");
    }
} registration;

template <typename T> T* findAttrib(const kernel::ENTITY* e) {
    if (!e)
        return nullptr;
    // The count and the self-link test below end the walk even on a chain that loops.
    int guard = 0;
    for (kernel::ATTRIB* a = e->attrib(); a && guard++ < 1000000; a = a->next()) {
        if (auto* t = dynamic_cast<T*>(a))
            return t;
        if (a->next() == a)
            break;
    }
    return nullptr;
}

} // namespace

int attribTypeNumber(const char* typeName) {
    if (!typeName)
        return -1;
    if (std::strcmp(typeName, "adesk") == 0)
        return AdeskNumber;
    if (std::strcmp(typeName, "color") == 0)
        return ColorNumber;
    if (std::strcmp(typeName, "itc") == 0)
        return ItcNumber;
    if (std::strcmp(typeName, "marker") == 0)
        return MarkerNumber;
    return -1;
}

int CAsAcadAttrib::identityAt(int level) const {
    return identityOf(level, 2, AdeskNumber, kernelAttribIdentity);
}

int CAsAttrib::identityAt(int level) const {
    return identityOf(level, 2, ItcNumber, kernelAttribIdentity);
}

int CAsAcadColorAttrib::identityAt(int level) const {
    // The qualified call bypasses virtual dispatch; a plain identityAt(2) would come straight back
    // here and recurse without end.
    return identityOf(level, 3, ColorNumber, [this](int l) { return CAsAcadAttrib::identityAt(l); });
}

int CAsAttribMarker::identityAt(int level) const {
    return identityOf(level, 3, MarkerNumber, [this](int l) { return CAsAttrib::identityAt(l); });
}

void CAsAcadColorAttrib::setColour(int colour) {
    // Must precede the assignment, because afterwards the old colour is gone.
    backup();
    m_colour = colour;
}

std::function<void()> CAsAcadColorAttrib::snapshot() {
    auto base = CAsAcadAttrib::snapshot();
    int saved = m_colour;
    // The closure holds this and the old colour by value, so it may only run while the attribute
    // still exists.
    return [this, base, saved] {
        base();
        m_colour = saved;
    };
}

void CAsAcadColorAttrib::save_data(kernel::SatWriteContext& out) const {
    out.stream().writeLong(m_colour);
}

void CAsAcadColorAttrib::split_owner(kernel::ENTITY* newPiece) {
    if (!newPiece)
        return;
    if (CAsAcadColorAttrib* present = findColorAttrib(newPiece))
        present->setColour(m_colour);
    else
        new CAsAcadColorAttrib(newPiece, m_colour);
    if (!kernel::is_FACE(newPiece))
        return;
    // Edges of a new face inherit its colour only where they have none; the face itself is
    // recoloured above even if it had one.
    kernel::ENTITY_LIST edges;
    checkOutcome(kernel::api_get_edges(newPiece, edges));
    for (kernel::ENTITY* e : edges)
        if (!findColorAttrib(e))
            new CAsAcadColorAttrib(e, m_colour);
}

void CAsAcadColorAttrib::merge_owner(kernel::ENTITY* other, bool deleteOwner) {
    // The attribute moves only when its owner is about to go and the survivor has no colour, so
    // the survivor's own colour wins.
    if (deleteOwner && other && !findColorAttrib(other))
        set_owner(other);
}

void CAsAttribMarker::split_owner(kernel::ENTITY* newPiece) {
    if (newPiece && !findMarker(newPiece))
        new CAsAttribMarker(newPiece);
}

void CAsAttribMarker::copy_owner(kernel::ENTITY* copy) {
    split_owner(copy);
}

void CAsAttribMarker::merge_owner(kernel::ENTITY* other, bool deleteOwner) {
    if (deleteOwner && other && !findMarker(other))
        set_owner(other);
}

CAsAcadColorAttrib* findColorAttrib(const kernel::ENTITY* e) {
    return findAttrib<CAsAcadColorAttrib>(e);
}

CAsAttribMarker* findMarker(const kernel::ENTITY* e) {
    return findAttrib<CAsAttribMarker>(e);
}
