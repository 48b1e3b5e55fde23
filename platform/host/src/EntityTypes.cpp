/*
 * Works out the kind of body a boolean operation yields from the kinds of its operands. Operands
 * are first brought into the range None to Sheet, and then the tests run from the strongest rule
 * to the weakest, so their order decides mixed cases. The functions keep no state.
 */
#include "host/EntityTypes.h"

namespace {

using EType = CDbAcisEntityData::EType;

// Values outside the enumeration are "any other body".
EType normalised(EType t) {
    // There is no default label, so the compiler can warn when a new kind is added but not listed
    // here.
    switch (t) {
    case CDbAcisEntityData::None:
    case CDbAcisEntityData::Solid:
    case CDbAcisEntityData::Region:
    case CDbAcisEntityData::Sheet:
        return t;
    }
    return CDbAcisEntityData::Sheet;
}

} // namespace

EType hostUnionType(EType first, EType second) {
    first = normalised(first);
    second = normalised(second);
    if (first == CDbAcisEntityData::None)
        return second;
    if (second == CDbAcisEntityData::None)
        return first;
    // None is already ruled out, so one Solid is enough: Sheet + Solid gives Solid.
    if (first == CDbAcisEntityData::Solid || second == CDbAcisEntityData::Solid)
        return CDbAcisEntityData::Solid;
    if (first == CDbAcisEntityData::Region && second == CDbAcisEntityData::Region)
        return CDbAcisEntityData::Region;
    return CDbAcisEntityData::Sheet;
}

EType hostIntersectType(EType first, EType second) {
    first = normalised(first);
    second = normalised(second);
    if (first == CDbAcisEntityData::None || second == CDbAcisEntityData::None)
        return CDbAcisEntityData::None;
    // Tested before Sheet, so that Region * Sheet gives Region; the other order would give Sheet.
    if (first == CDbAcisEntityData::Region || second == CDbAcisEntityData::Region)
        return CDbAcisEntityData::Region;
    if (first == CDbAcisEntityData::Sheet || second == CDbAcisEntityData::Sheet)
        return CDbAcisEntityData::Sheet;
    return CDbAcisEntityData::Solid;
}

EType hostSubtractType(EType first, EType) {
    return normalised(first);
}
