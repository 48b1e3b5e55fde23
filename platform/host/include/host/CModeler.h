// The host's abstract modeler interface. A modeling library implements it and
// the host calls these operations through the virtual table, so their order
// is fixed: 88 entries, the destructor first. Implementations may add virtual
// operations only after the last one.
//
// Entities cross as CDbAcisEntityData (SAT text and kind). Sub-entity handles
// (ENTITY*, FACE*, EDGE*) are the modeler's own pointers, opaque to the host.
// Results are 1 for success and 0 for failure unless noted; lastError and
// getErrorText tell why the last operation failed.
#pragma once
#include "host/CDbAcisEntityData.h"
#include "host/HostMatrix.h"
#include "host/HostRecords.h"
#include "host/Point3.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace geodata {
// Declared only, since the interface passes curves by pointer; an implementation needs
// host/geodata.h to read their fields.
class curve;
}

// Every operation is pure virtual, so an implementation must override them all before it can be
// created. Moving, inserting or removing a declaration shifts the later table entries, and a host
// built against the old order would then call the wrong operation.
class CModeler {
public:
    using Entities = std::vector<CDbAcisEntityData>;
    using Curves = std::vector<geodata::curve*>;
    using Handles = std::vector<ENTITY*>;

    CModeler();
    // Not copyable: a copy would be a second modeler that the registered pointer does not name.
    CModeler(const CModeler&) = delete;
    CModeler& operator=(const CModeler&) = delete;
    virtual ~CModeler();

    // The modeler the host registered (null when none).
    static CModeler* get();
    // A plain pointer that ~CModeler does not reset. Whoever registers a modeler must clear this
    // before destroying it, or get() hands out a dangling pointer.
    static CModeler* s_pModeler;

    virtual bool queryCapabilityA() = 0;
    virtual bool queryCapabilityB() = 0;
    virtual bool canModel() = 0;
    // Takes back what getDisplay allocated. The record and its point array are separate blocks, so
    // read next and release points before releasing the record that holds both pointers.
    virtual void freeMemory(void* block) = 0;
    virtual void clearCache() = 0;
    virtual int copyEntity(const CDbAcisEntityData& in, CDbAcisEntityData* out) = 0;
    // A HostMatrix starts with identity true, so a caller who fills in the numbers must also set
    // the flag to false. With O = (5, 0, 0) and the flag left true, HostMatrix::apply still shifts
    // a point by 5, while code that trusts the flag would leave it in place.
    virtual int transformEntity(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                                const HostMatrix* m) = 0;
    // The palette is offset by one from the colour index: index 1 reads entries[0] and index 255
    // reads entries[254]. Index 0 and ColorByLayer (256) fall outside that mapping and must not be
    // used as a subscript this way.
    virtual int importSat(const char* path, int colour, const HostPalette* palette, Entities* out) = 0;
    virtual int exportSat(const char* path, const Entities* in, int colour, const HostPalette* palette,
                          int version) = 0;
    // The result is the head of a linked list: follow next until it is null. Each record holds
    // count points in 3 * count doubles, so a record with count 2 has 6 doubles to read.
    virtual int getDisplay(const CDbAcisEntityData& entity, int isolines, double resolution,
                           HostDisplayRecord** out) = 0;
    virtual int getFirstPoint(const CDbAcisEntityData& entity, Point3* out) = 0;
    virtual int getMesh(const CDbAcisEntityData& entity, double resolution, std::vector<Point3>* vertices,
                        std::vector<int>* faces) = 0;
    // Unlike importSat, the creation calls get no palette, so the colour crosses as a bare index.
    virtual int createBox(const Point3* corner1, const Point3* corner2, const HostMatrix* m, int colour,
                          CDbAcisEntityData* out) = 0;
    virtual int createSphere(const Point3* centre, double radius, const HostMatrix* m, int colour,
                             CDbAcisEntityData* out) = 0;
    virtual int createTorus(const Point3* centre, double majorRadius, double minorRadius, const HostMatrix* m,
                            int colour, CDbAcisEntityData* out) = 0;
    virtual int createWedge(const Point3* p1, const Point3* p2, double height, const HostMatrix* m,
                            int colour, CDbAcisEntityData* out) = 0;
    // Takes an apex point and no top size, whereas createCone takes a radius at both ends.
    virtual int createEllipticCone(const Point3* baseCentre, const Point3* majorAxis, double ratio,
                                   const Point3* apex, const HostMatrix* m, int colour,
                                   CDbAcisEntityData* out) = 0;
    virtual int createCone(const Point3* baseCentre, double baseRadius, const Point3* topCentre,
                           double topRadius, const HostMatrix* m, int colour, CDbAcisEntityData* out) = 0;
    virtual int createEllipticCylinder(const Point3* baseCentre, const Point3* majorAxis, double ratio,
                                       const Point3* topCentre, const HostMatrix* m, int colour,
                                       CDbAcisEntityData* out) = 0;
    virtual int createCylinder(const Point3* baseCentre, double radius, const Point3* topCentre,
                               const HostMatrix* m, int colour, CDbAcisEntityData* out) = 0;
    // createSphere, createDish and createDome have the same parameter types. Swapping two of them
    // would still compile, and only their place in the table tells them apart.
    virtual int createDish(const Point3* centre, double radius, const HostMatrix* m, int colour,
                           CDbAcisEntityData* out) = 0;
    virtual int createDome(const Point3* centre, double radius, const HostMatrix* m, int colour,
                           CDbAcisEntityData* out) = 0;
    virtual int createPolyhedron(const Point3* p1, const Point3* p2, const Point3* p3, const Point3* p4,
                                 const Point3* p5, const Point3* p6, const Point3* p7, const Point3* p8,
                                 unsigned kind, const HostMatrix* m, int colour, CDbAcisEntityData* out) = 0;
    // The concrete class behind a curve is told by its type(): 3, for instance, means a
    // geodata::ellipse, whose fields can then be read in place.
    virtual int createRuledSurface(const geodata::curve* first, const geodata::curve* second, int colour,
                                   CDbAcisEntityData* out) = 0;
    // The const covers the vector and the pointers in it, not the curve objects, which stay
    // writable through those pointers.
    virtual int coverCurves(const Curves* curves, int colour, CDbAcisEntityData* out) = 0;
    // The axis may be a geodata::axis, which has a start point and a direction but no end: its
    // endPoint returns false and leaves the out value untouched, so check the result before using
    // it.
    virtual int createRevolvedSurface(const geodata::curve* profile, const geodata::curve* axis,
                                      double startAngle, double sweepAngle, int colour,
                                      CDbAcisEntityData* out) = 0;
    virtual int createTabulatedSurface(const geodata::curve* profile, const geodata::curve* direction,
                                       int colour, CDbAcisEntityData* out) = 0;
    virtual int explodeFaces(const CDbAcisEntityData& entity, Entities* out) = 0;
    // Curves holds raw pointers, so clearing or destroying the vector does not destroy the curve
    // objects.
    virtual int getEdgeCurves(const CDbAcisEntityData& entity, Curves* out) = 0;
    virtual int combine(const Entities* in, CDbAcisEntityData* out, int op) = 0;
    // hostUnionType gives the host's rule for the kind of a union, two operands at a time: Region,
    // Region, Solid goes to Region and then to Solid.
    virtual int unite(const Entities* in, CDbAcisEntityData* out) = 0;
    // The matching rule is hostIntersectType: Solid with Sheet gives Sheet, and that with Region
    // gives Region.
    virtual int intersect(const Entities* in, CDbAcisEntityData* out) = 0;
    // The results come as a list rather than one record. By hostSubtractType what is left of a
    // blank keeps the blank's kind, whatever the tools are.
    virtual int subtract(const Entities* blanks, const Entities* tools, Entities* out) = 0;
    // The return value tells only whether the test succeeded; the answer itself is in *out. A
    // result of 1 does not mean that the curves touch.
    virtual int curvesTouch(bool* out, const geodata::curve* a, const geodata::curve* b) = 0;
    virtual int interfere(const Entities* a, const Entities* b, int colour,
                          std::vector<std::pair<int, int>>* pairs, Entities* out) = 0;
    virtual int setCacheFlag() = 0;
    virtual int clearCacheFlag() = 0;
    virtual int pickEdges(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                          double radius, int option, Handles* out) = 0;
    // The unused argument keeps the parameter types equal to those of pickEdges and pickFaces, so
    // the compiler cannot notice if these three change places.
    virtual int pickLoopEdges(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                              double radius, int unused, Handles* out) = 0;
    // Faces come back as ENTITY*, while the face operations below take FACE*. Both classes are
    // only declared on the host's side, so a static_cast between the two pointer types does not
    // compile there.
    virtual int pickFaces(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                          double radius, int filter, Handles* out) = 0;
    // unhighlight stands before highlight and has the same signature; putting them in the more
    // usual order would silently exchange them for the host.
    virtual int unhighlight(const CDbAcisEntityData& entity, const ENTITY* sub) = 0;
    virtual int highlight(const CDbAcisEntityData& entity, const ENTITY* sub) = 0;
    virtual int getFaces(const CDbAcisEntityData& entity, Handles* out) = 0;
    // Takes no entity record, so the handle alone has to lead to its body and must still be valid.
    virtual int getEdgesOf(const ENTITY* sub, Handles* out) = 0;
    virtual int getEdges(const CDbAcisEntityData& entity, Handles* out) = 0;
    // The text names the body and the handles name parts of it, so pass handles together with the
    // entity they were obtained from. The edited body is a new record in out; ask for its handles
    // afresh before a further edit.
    virtual int moveFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                          const std::vector<FACE*>* faces, const HostMatrix* m) = 0;
    virtual int taperFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                           const std::vector<FACE*>* faces, const Point3* point, const Point3* direction,
                           double angle) = 0;
    virtual int offsetFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                            const std::vector<FACE*>* faces, double distance) = 0;
    virtual int rotateFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                            const std::vector<FACE*>* faces, const Point3* axisPoint,
                            const Point3* axisDirection, double angle) = 0;
    virtual int deleteFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                            const std::vector<FACE*>* faces) = 0;
    // Here the faces come before the output, the reverse of moveFaces, and the output is a list of
    // entities.
    virtual int copyFaces(const CDbAcisEntityData& entity, const std::vector<FACE*>* faces, Entities* out,
                          const HostMatrix* m) = 0;
    virtual int getCurvesOfEdges(const CDbAcisEntityData& entity, const std::vector<EDGE*>* edges,
                                 Curves* out, const HostMatrix* m) = 0;
    virtual int setColor(const CDbAcisEntityData& entity, int colour, CDbAcisEntityData* out) = 0;
    virtual int setFaceColor(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                             const std::vector<FACE*>* faces, int colour) = 0;
    virtual int setEdgeColor(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                             const std::vector<EDGE*>* edges, int colour) = 0;
    // snapMask is a union of SnapMode bits: endpoints and centres together are 1 | 4 = 5. Each
    // candidate carries the bit that produced it in type, so the results of a mixed request can be
    // told apart.
    virtual int getSnapPoints(const CDbAcisEntityData& entity, unsigned snapMask, const Point3* pick,
                              const Point3* last, const Point3* viewDirection,
                              std::vector<SnapPoint>* out) = 0;
    // The count goes to *out, which keeps a body with no faces (result 1, count 0) distinct from a
    // failure (result 0).
    virtual int getFaceCount(const CDbAcisEntityData& entity, int* out) = 0;
    virtual int sweepFacesAlongPath(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                                    const std::vector<FACE*>* faces, const geodata::curve* path) = 0;
    virtual int extrudeFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                             const std::vector<FACE*>* faces, double distance, double draftAngle) = 0;
    virtual int imprintCurves(const CDbAcisEntityData& entity, const Curves* curves,
                              CDbAcisEntityData* out) = 0;
    virtual int imprintEntity(const CDbAcisEntityData& entity, const CDbAcisEntityData* tool,
                              CDbAcisEntityData* out, int consume) = 0;
    // One body may consist of several lumps, hence a list as output.
    virtual int separateLumps(const CDbAcisEntityData& entity, Entities* out) = 0;
    virtual int cleanEntity(const CDbAcisEntityData& entity, CDbAcisEntityData* out) = 0;
    virtual int checkEntity(const CDbAcisEntityData& entity, std::vector<std::string>* lines) = 0;
    virtual int shell(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                      const std::vector<FACE*>* faces, double thickness) = 0;
    // A cover code rather than 1/0.
    virtual int createRegion(const geodata::curve* closedCurve, int colour, CDbAcisEntityData* out) = 0;
    virtual int createRegions(const Curves* curves, int colour, Entities* out,
                              std::list<geodata::curve*>* used) = 0;
    virtual int sectionCurves(const CDbAcisEntityData& entity, Curves* out, const Point3* point,
                              const Point3* normal) = 0;
    virtual int sectionRegion(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* point,
                              const Point3* normal, int colour) = 0;
    // out is an array of two records.
    virtual int slice(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* point,
                      const Point3* normal, const Point3* sidePoint) = 0;
    virtual int extrudeAlongPath(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                                 const geodata::curve* path, int colour) = 0;
    virtual int extrude(const CDbAcisEntityData& entity, CDbAcisEntityData* out, double height,
                        double taperAngle, int colour) = 0;
    virtual int revolve(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* axisPoint,
                        const Point3* axisDirection, double angle, int colour) = 0;
    virtual int getGripPoints(const CDbAcisEntityData& entity, std::vector<Point3>* out) = 0;
    // Pass m here instead of applying it to min and max afterwards. For a unit cube turned 45
    // degrees about z, the corners (0,0,0) and (1,1,1) map to (0,0,0) and (0,1.414,1), which
    // suggests no width in x although the cube spans -0.707 to 0.707.
    virtual int getBoundingBox(const CDbAcisEntityData& entity, Point3* min, Point3* max,
                               const HostMatrix* m) = 0;
    virtual int getPerimeter(const CDbAcisEntityData& entity, double* out) = 0;
    virtual int getArea(const CDbAcisEntityData& entity, double* out) = 0;
    virtual int getSatText(const CDbAcisEntityData& entity, std::string* out, int version) = 0;
    // The error number of the last failed kernel step (0: none, or a refused argument).
    virtual int lastError() = 0;
    // code is a number from lastError. A 0 there after a failed call points to a refused argument,
    // not to a kernel error.
    virtual int getErrorText(int code, std::string* out) = 0;
    // MassPropertyFlags.
    virtual int getMassProperties(const Entities* in, const HostMatrix* m, SolidMassProperties* solids,
                                  RegionMassProperties* regions) = 0;
    virtual int createFromMesh(CDbAcisEntityData* out, const std::vector<Point3>* points,
                               const std::vector<int>* indices) = 0;
    // Each edge brings its own radius, so one request can mix radii, while chamfer applies one
    // pair of distances to all its edges. A default FilletEdge has a null handle that must be
    // filled in.
    virtual int fillet(const CDbAcisEntityData& entity, int colour, CDbAcisEntityData* out,
                       const std::vector<FilletEdge>* edges) = 0;
    // The answer in *out is negative: true means that the edge has no blend. The return value is
    // again only success or failure.
    virtual int edgeHasNoBlend(const CDbAcisEntityData& unused, const ENTITY* edge, bool* out) = 0;
    virtual int chamfer(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                        const std::vector<EDGE*>* edges, double distance1, double distance2, int colour) = 0;
    virtual int refineDisplay(const CDbAcisEntityData& entity, double resolution) = 0;
    // A slot kept for an operation the host no longer offers; answers 0.
    virtual int unsupportedOperation(const void* a, const void* b, const void* c, const void* d,
                                     const void* e) = 0;
};
