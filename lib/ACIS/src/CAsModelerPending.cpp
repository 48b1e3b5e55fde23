// Modeling operations not built yet: each fails with its failure value and a
// clear error word, until its own source file takes it over.
#include "ACIS/CAsModeler.h"

#include "ACIS/AsError.h"

// With the error word cleared, lastError can't report a code from an earlier call; the returned 0
// alone tells of the failure. The entity list isn't emptied.
int CAsModeler::explodeFaces(const CDbAcisEntityData&, Entities*) {
    lastErrorCode = 0;
    return 0;
}

// The output entity isn't written, so it still holds what the caller put there.
int CAsModeler::moveFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*,
                          const HostMatrix*) {
    lastErrorCode = 0;
    return 0;
}

int CAsModeler::taperFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*,
                           const Point3*, const Point3*, double) {
    lastErrorCode = 0;
    return 0;
}

int CAsModeler::offsetFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*, double) {
    lastErrorCode = 0;
    return 0;
}

// The axis points and the angle aren't examined, so 0 says nothing about their validity.
int CAsModeler::rotateFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*,
                            const Point3*, const Point3*, double) {
    lastErrorCode = 0;
    return 0;
}

int CAsModeler::deleteFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*) {
    lastErrorCode = 0;
    return 0;
}

// Entities already in the output list stay, and none is added.
int CAsModeler::copyFaces(const CDbAcisEntityData&, const std::vector<FACE*>*, Entities*, const HostMatrix*) {
    lastErrorCode = 0;
    return 0;
}

int CAsModeler::sweepFacesAlongPath(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*,
                                    const geodata::curve*) {
    lastErrorCode = 0;
    return 0;
}

int CAsModeler::extrudeFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*, double,
                             double) {
    lastErrorCode = 0;
    return 0;
}

// The curves are neither changed nor taken over; they remain the caller's.
int CAsModeler::imprintCurves(const CDbAcisEntityData&, const Curves*, CDbAcisEntityData*) {
    lastErrorCode = 0;
    return 0;
}

int CAsModeler::imprintEntity(const CDbAcisEntityData&, const CDbAcisEntityData*, CDbAcisEntityData*, int) {
    lastErrorCode = 0;
    return 0;
}

// An empty list after this call doesn't mean that the entity has no lumps.
int CAsModeler::separateLumps(const CDbAcisEntityData&, Entities*) {
    lastErrorCode = 0;
    return 0;
}

int CAsModeler::cleanEntity(const CDbAcisEntityData&, CDbAcisEntityData*) {
    lastErrorCode = 0;
    return 0;
}

// The face list isn't read, so null, empty and filled lists get the same answer.
int CAsModeler::shell(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*, double) {
    lastErrorCode = 0;
    return 0;
}
