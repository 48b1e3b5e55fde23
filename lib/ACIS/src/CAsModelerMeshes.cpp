// The interface's indexed mesh of a cached body.
#include "ACIS/AsError.h"
#include "ACIS/AsMeshes.h"
#include "ACIS/CAsModeler.h"
#include "AsOperation.h"

int CAsModeler::getMesh(const CDbAcisEntityData& entity, double resolution, std::vector<Point3>* vertices,
                        std::vector<int>* faces) {
    lastErrorCode = 0;
    if (!vertices || !faces)
        return 0;
    // Both outputs were checked first, so a missing one costs no restore. The object stays owned
    // by the cache; only its mesh leaves.
    return runOperation(cache(), 0,
                        [&] { return meshEntity(cache().getObject(entity), resolution, vertices, faces); });
}
