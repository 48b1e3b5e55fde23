// The viewer's answers to modeling requests: nothing is done, 0 is returned
// and the error word is left as it was.
#include "ACIS/CAsViewer.h"

// Even a plain copy is refused, unlike in the modeler, so the output must not be taken for a copy.
int CAsViewer::copyEntity(const CDbAcisEntityData&, CDbAcisEntityData*) {
    return 0;
}
// Entities already in the output list stay there; the list isn't cleared.
int CAsViewer::importSat(const char*, int, const HostPalette*, Entities*) {
    return 0;
}
int CAsViewer::exportSat(const char*, const Entities*, int, const HostPalette*, int) {
    return 0;
}
// The point isn't set to a default, so its old coordinates remain.
int CAsViewer::getFirstPoint(const CDbAcisEntityData&, Point3*) {
    return 0;
}
// The vectors keep their contents. The modeler's version clears the error word before its work;
// after this one an earlier code can still be read.
int CAsViewer::getMesh(const CDbAcisEntityData&, double, std::vector<Point3>*, std::vector<int>*) {
    return 0;
}
// For this and the other create functions, sizes and matrices aren't examined: a zero radius and a
// good one get the same 0, which says nothing about the input.
int CAsViewer::createBox(const Point3*, const Point3*, const HostMatrix*, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createSphere(const Point3*, double, const HostMatrix*, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createTorus(const Point3*, double, double, const HostMatrix*, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createWedge(const Point3*, const Point3*, double, const HostMatrix*, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createEllipticCone(const Point3*, const Point3*, double, const Point3*, const HostMatrix*, int,
                                  CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createCone(const Point3*, double, const Point3*, double, const HostMatrix*, int,
                          CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createEllipticCylinder(const Point3*, const Point3*, double, const Point3*, const HostMatrix*,
                                      int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createCylinder(const Point3*, double, const Point3*, const HostMatrix*, int,
                              CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createDish(const Point3*, double, const HostMatrix*, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createDome(const Point3*, double, const HostMatrix*, int, CDbAcisEntityData*) {
    return 0;
}
// None of the eight points is read, so null among them makes no difference.
int CAsViewer::createPolyhedron(const Point3*, const Point3*, const Point3*, const Point3*, const Point3*,
                                const Point3*, const Point3*, const Point3*, unsigned, const HostMatrix*, int,
                                CDbAcisEntityData*) {
    return 0;
}
// Both curves stay the caller's; no pointer to them is kept.
int CAsViewer::createRuledSurface(const geodata::curve*, const geodata::curve*, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::coverCurves(const Curves*, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createRevolvedSurface(const geodata::curve*, const geodata::curve*, double, double, int,
                                     CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::createTabulatedSurface(const geodata::curve*, const geodata::curve*, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::explodeFaces(const CDbAcisEntityData&, Entities*) {
    return 0;
}
// No curve is allocated, so the caller has nothing new to free.
int CAsViewer::getEdgeCurves(const CDbAcisEntityData&, Curves*) {
    return 0;
}
int CAsViewer::combine(const Entities*, CDbAcisEntityData*, int) {
    return 0;
}
int CAsViewer::unite(const Entities*, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::intersect(const Entities*, CDbAcisEntityData*) {
    return 0;
}
// A list reused from an earlier call still shows that call's results, so test the return value
// first.
int CAsViewer::subtract(const Entities*, const Entities*, Entities*) {
    return 0;
}
// The flag isn't written, not even to false. An uninitialised variable stays so, and must not be
// read after a 0.
int CAsViewer::curvesTouch(bool*, const geodata::curve*, const geodata::curve*) {
    return 0;
}
// No pairs here means that nothing was compared, not that the solids stay apart.
int CAsViewer::interfere(const Entities*, const Entities*, int, std::vector<std::pair<int, int>>*,
                         Entities*) {
    return 0;
}
// The cache's flag isn't raised here. The modeler's version raises it and returns 1, so the result
// tells a caller whether the flag was set.
int CAsViewer::setCacheFlag() {
    return 0;
}
int CAsViewer::clearCacheFlag() {
    return 0;
}
// An unchanged handle list doesn't mean that the ray missed; no geometry is tested.
int CAsViewer::pickEdges(const CDbAcisEntityData&, const Point3*, const Point3*, double, int, Handles*) {
    return 0;
}
int CAsViewer::pickLoopEdges(const CDbAcisEntityData&, const Point3*, const Point3*, double, int, Handles*) {
    return 0;
}
int CAsViewer::pickFaces(const CDbAcisEntityData&, const Point3*, const Point3*, double, int, Handles*) {
    return 0;
}
// The cache isn't consulted, so nothing is restored and no chain changes its flags.
int CAsViewer::unhighlight(const CDbAcisEntityData&, const ENTITY*) {
    return 0;
}
// The handle is never followed, so a stale one gets the same answer as a live one.
int CAsViewer::highlight(const CDbAcisEntityData&, const ENTITY*) {
    return 0;
}
int CAsViewer::getFaces(const CDbAcisEntityData&, Handles*) {
    return 0;
}
// This takes a bare handle without its entity, and returns without looking at it.
int CAsViewer::getEdgesOf(const ENTITY*, Handles*) {
    return 0;
}
int CAsViewer::getEdges(const CDbAcisEntityData&, Handles*) {
    return 0;
}
// For the face operations from here on, the output entity isn't even given a copy of the input. A
// caller that wants the unchanged solid must keep its own.
int CAsViewer::moveFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*,
                         const HostMatrix*) {
    return 0;
}
int CAsViewer::taperFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*,
                          const Point3*, const Point3*, double) {
    return 0;
}
int CAsViewer::offsetFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*, double) {
    return 0;
}
int CAsViewer::rotateFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*,
                           const Point3*, const Point3*, double) {
    return 0;
}
int CAsViewer::deleteFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*) {
    return 0;
}
int CAsViewer::copyFaces(const CDbAcisEntityData&, const std::vector<FACE*>*, Entities*, const HostMatrix*) {
    return 0;
}
// Neither the edges nor the matrix is read, so a singular matrix isn't reported.
int CAsViewer::getCurvesOfEdges(const CDbAcisEntityData&, const std::vector<EDGE*>*, Curves*,
                                const HostMatrix*) {
    return 0;
}
// The colour isn't checked for range, and no output entity is made with it.
int CAsViewer::setColor(const CDbAcisEntityData&, int, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::setFaceColor(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*, int) {
    return 0;
}
int CAsViewer::setEdgeColor(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<EDGE*>*, int) {
    return 0;
}
// The count isn't set to zero, so a caller that ignores the result would use an old number.
int CAsViewer::getFaceCount(const CDbAcisEntityData&, int*) {
    return 0;
}
int CAsViewer::sweepFacesAlongPath(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*,
                                   const geodata::curve*) {
    return 0;
}
int CAsViewer::extrudeFaces(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*, double,
                            double) {
    return 0;
}
int CAsViewer::imprintCurves(const CDbAcisEntityData&, const Curves*, CDbAcisEntityData*) {
    return 0;
}
int CAsViewer::imprintEntity(const CDbAcisEntityData&, const CDbAcisEntityData*, CDbAcisEntityData*, int) {
    return 0;
}
// Nothing is added even for an entity of a single lump.
int CAsViewer::separateLumps(const CDbAcisEntityData&, Entities*) {
    return 0;
}
int CAsViewer::cleanEntity(const CDbAcisEntityData&, CDbAcisEntityData*) {
    return 0;
}
// An empty message list is no verdict on the entity, since no check has run.
int CAsViewer::checkEntity(const CDbAcisEntityData&, std::vector<std::string>*) {
    return 0;
}
int CAsViewer::shell(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<FACE*>*, double) {
    return 0;
}
int CAsViewer::createRegion(const geodata::curve*, int, CDbAcisEntityData*) {
    return 0;
}
// No curve moves to the second list, so ownership of the input curves doesn't change.
int CAsViewer::createRegions(const Curves*, int, Entities*, std::list<geodata::curve*>*) {
    return 0;
}
int CAsViewer::sectionCurves(const CDbAcisEntityData&, Curves*, const Point3*, const Point3*) {
    return 0;
}
int CAsViewer::sectionRegion(const CDbAcisEntityData&, CDbAcisEntityData*, const Point3*, const Point3*,
                             int) {
    return 0;
}
// The three points aren't tested, so points on one line aren't told apart from a proper plane.
int CAsViewer::slice(const CDbAcisEntityData&, CDbAcisEntityData*, const Point3*, const Point3*,
                     const Point3*) {
    return 0;
}
int CAsViewer::extrudeAlongPath(const CDbAcisEntityData&, CDbAcisEntityData*, const geodata::curve*, int) {
    return 0;
}
int CAsViewer::extrude(const CDbAcisEntityData&, CDbAcisEntityData*, double, double, int) {
    return 0;
}
// The axis and angle go unread, and the profile entity stays as it was.
int CAsViewer::revolve(const CDbAcisEntityData&, CDbAcisEntityData*, const Point3*, const Point3*, double,
                       int) {
    return 0;
}
// The area isn't zeroed; an old value would look like a result.
int CAsViewer::getArea(const CDbAcisEntityData&, double*) {
    return 0;
}
// The text isn't filled in even though the entity carries SAT data of its own.
int CAsViewer::getSatText(const CDbAcisEntityData&, std::string*, int) {
    return 0;
}
// Both property structures keep their contents, so old figures have to be told from new ones by
// the return value.
int CAsViewer::getMassProperties(const Entities*, const HostMatrix*, SolidMassProperties*,
                                 RegionMassProperties*) {
    return 0;
}
// The indices aren't checked against the number of points.
int CAsViewer::createFromMesh(CDbAcisEntityData*, const std::vector<Point3>*, const std::vector<int>*) {
    return 0;
}
int CAsViewer::fillet(const CDbAcisEntityData&, int, CDbAcisEntityData*, const std::vector<FilletEdge>*) {
    return 0;
}
// The flag stays unset, which makes 0 mean "not known" and not "has a blend".
int CAsViewer::edgeHasNoBlend(const CDbAcisEntityData&, const ENTITY*, bool*) {
    return 0;
}
int CAsViewer::chamfer(const CDbAcisEntityData&, CDbAcisEntityData*, const std::vector<EDGE*>*, double,
                       double, int) {
    return 0;
}
// A display already cached keeps its fineness, and later drawing isn't affected.
int CAsViewer::refineDisplay(const CDbAcisEntityData&, double) {
    return 0;
}
