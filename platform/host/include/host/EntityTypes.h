// The kinds of boolean results. The three functions are exported by the
// undecorated names "+", "*" and "-"; C++ callers use the names below, which
// the asm labels bind to those symbols.
//
// The rules, as a drafting host sees its bodies (None is "no body", any value
// outside 0..3 counts as Sheet, "any other body"):
//   "+" union:        None + t = t; Solid with anything solid stays Solid
//                     (Solid + Region, Solid + Sheet = Solid); Region + Region
//                     = Region; Region + Sheet and Sheet + Sheet = Sheet.
//   "*" intersection: None with anything = None; the lower-dimensional kind
//                     wins: Region * t = Region (t not None), Sheet * Solid =
//                     Sheet, Sheet * Sheet = Sheet, Solid * Solid = Solid.
//   "-" difference:   what is left of the first keeps its kind: None - t =
//                     None, t - anything = t.
#pragma once
#include "host/CDbAcisEntityData.h"

#if defined(__clang__)
#define HOST_SYMBOL(name) __asm__(name)
#else
// GCC writes the label verbatim into the assembly; quotes make "+" a symbol.
#define HOST_SYMBOL(name) __asm__("\"" name "\"")
#endif

CDbAcisEntityData::EType hostUnionType(CDbAcisEntityData::EType first, CDbAcisEntityData::EType second)
    HOST_SYMBOL("+");
CDbAcisEntityData::EType hostIntersectType(CDbAcisEntityData::EType first, CDbAcisEntityData::EType second)
    HOST_SYMBOL("*");
CDbAcisEntityData::EType hostSubtractType(CDbAcisEntityData::EType first, CDbAcisEntityData::EType second)
    HOST_SYMBOL("-");

// The signature the three exports share, for callers that look them up by name.
using HostTypeFunction = CDbAcisEntityData::EType (*)(CDbAcisEntityData::EType, CDbAcisEntityData::EType);
