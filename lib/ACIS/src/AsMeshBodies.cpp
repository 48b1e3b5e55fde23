// Polyface bodies from the host's meshes.
#include "ACIS/AsConstructor.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

#include <kernel/Topology.h>

int CAsModeler::createFromMesh(CDbAcisEntityData* out, const std::vector<Point3>* points,
                               const std::vector<int>* indices) {
    lastErrorCode = 0;
    if (!out || !points || !indices || indices->empty() || indices->size() % 4 != 0)
        return 0;
    // Signed, because -n of an unsigned size would wrap to a huge number.
    const long long n = static_cast<long long>(points->size());
    // Point numbers start at 1 and may carry a sign; with 8 points -8 to 8 pass, 0 included, as an
    // empty slot.
    for (int i : *indices)
        if (i > n || i < -n)
            return 0;
    return runOperation(cache(), 0, [&] {
        std::vector<MeshFace> faces(indices->size() / 4);
        // Four numbers make one face: of 8 numbers, the one at index 5 goes to slot 1 of face 1.
        for (std::size_t i = 0; i < indices->size(); ++i)
            faces[i / 4].slot[i % 4] = (*indices)[i];
        THolder<kernel::BODY, CDeleteEntity> body(makePolyfaceBody(*points, faces));
        deliverCreatedBody(cache(), body, CDbAcisEntityData::Solid, out);
        return 1;
    });
}
