// The modeler: the viewer plus every modeling request. One object per
// process, made by createModeler. getRegionProperties follows the host's
// operations in the virtual table.
#pragma once
#include "ACIS/CAsViewer.h"

// Declares the requests that build, edit, query and export bodies, which the host names by record
// rather than by kernel pointer. A record's SAT text is the cache key: an operation looks up or
// restores the body, works on it, and delivers a new or changed one under the output record
// through AsResults.h. Face and edge handles are addresses inside a cached body, which ties later
// edits to that body. Every virtual here but getRegionProperties overrides an inherited one and
// keeps its slot, so reordering those leaves the table alone, while a new virtual declared before
// getRegionProperties would move its slot.
class CAsModeler : public CAsViewer {
public:
    // The viewer's kernel settings and the modeler's; throws std::exception
    // when one fails.
    CAsModeler();
    ~CAsModeler() override;

    bool canModel() override;
    int copyEntity(const CDbAcisEntityData& in, CDbAcisEntityData* out) override;
    // A file can hold loose topology. wrapInBody returns a body as it is and builds one around a
    // lump, shell, wire or face; any other entity, such as a lone edge, throws.
    int importSat(const char* path, int colour, const HostPalette* palette, Entities* out) override;
    // saveBodyToSat takes no version argument and writes in the save version in force, so the
    // requested version has to be set before the text is made.
    int exportSat(const char* path, const Entities* in, int colour, const HostPalette* palette,
                  int version) override;
    int getFirstPoint(const CDbAcisEntityData& entity, Point3* out) override;
    int getMesh(const CDbAcisEntityData& entity, double resolution, std::vector<Point3>* vertices,
                std::vector<int>* faces) override;
    // A matrix whose identity flag is set leaves the body unmoved, whatever its twelve numbers
    // say. toKernelTransform does not read that flag and throws for a singular matrix, for example
    // one that scales z by 0.
    int createBox(const Point3* corner1, const Point3* corner2, const HostMatrix* m, int colour,
                  CDbAcisEntityData* out) override;
    // The cache compares text alone, not the entity type. If a new body's text equals one already
    // cached, the older entry stays and the new body is deleted, so its pointer must not be used
    // after delivery.
    int createSphere(const Point3* centre, double radius, const HostMatrix* m, int colour,
                     CDbAcisEntityData* out) override;
    int createTorus(const Point3* centre, double majorRadius, double minorRadius, const HostMatrix* m,
                    int colour, CDbAcisEntityData* out) override;
    int createWedge(const Point3* p1, const Point3* p2, double height, const HostMatrix* m, int colour,
                    CDbAcisEntityData* out) override;
    int createEllipticCone(const Point3* baseCentre, const Point3* majorAxis, double ratio,
                           const Point3* apex, const HostMatrix* m, int colour,
                           CDbAcisEntityData* out) override;
    int createCone(const Point3* baseCentre, double baseRadius, const Point3* topCentre, double topRadius,
                   const HostMatrix* m, int colour, CDbAcisEntityData* out) override;
    int createEllipticCylinder(const Point3* baseCentre, const Point3* majorAxis, double ratio,
                               const Point3* topCentre, const HostMatrix* m, int colour,
                               CDbAcisEntityData* out) override;
    int createCylinder(const Point3* baseCentre, double radius, const Point3* topCentre, const HostMatrix* m,
                       int colour, CDbAcisEntityData* out) override;
    int createDish(const Point3* centre, double radius, const HostMatrix* m, int colour,
                   CDbAcisEntityData* out) override;
    int createDome(const Point3* centre, double radius, const HostMatrix* m, int colour,
                   CDbAcisEntityData* out) override;
    int createPolyhedron(const Point3* p1, const Point3* p2, const Point3* p3, const Point3* p4,
                         const Point3* p5, const Point3* p6, const Point3* p7, const Point3* p8,
                         unsigned kind, const HostMatrix* m, int colour, CDbAcisEntityData* out) override;
    int createRuledSurface(const geodata::curve* first, const geodata::curve* second, int colour,
                           CDbAcisEntityData* out) override;
    int coverCurves(const Curves* curves, int colour, CDbAcisEntityData* out) override;
    int createRevolvedSurface(const geodata::curve* profile, const geodata::curve* axis, double startAngle,
                              double sweepAngle, int colour, CDbAcisEntityData* out) override;
    int createTabulatedSurface(const geodata::curve* profile, const geodata::curve* direction, int colour,
                               CDbAcisEntityData* out) override;
    int explodeFaces(const CDbAcisEntityData& entity, Entities* out) override;
    int getEdgeCurves(const CDbAcisEntityData& entity, Curves* out) override;
    // Several operands are held at once. Inside a CAsCache::Operation each lookup pins its entry,
    // so a purge started by looking up the second operand spares the first; without the pin the
    // first body could be freed while still in use.
    int combine(const Entities* in, CDbAcisEntityData* out, int op) override;
    int unite(const Entities* in, CDbAcisEntityData* out) override;
    int intersect(const Entities* in, CDbAcisEntityData* out) override;
    int subtract(const Entities* blanks, const Entities* tools, Entities* out) override;
    int curvesTouch(bool* out, const geodata::curve* a, const geodata::curve* b) override;
    int interfere(const Entities* a, const Entities* b, int colour, std::vector<std::pair<int, int>>* pairs,
                  Entities* out) override;
    int setCacheFlag() override;
    int clearCacheFlag() override;
    int pickEdges(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                  double radius, int option, Handles* out) override;
    int pickLoopEdges(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                      double radius, int unused, Handles* out) override;
    int pickFaces(const CDbAcisEntityData& entity, const Point3* point, const Point3* direction,
                  double radius, int filter, Handles* out) override;
    // The display list reads a null sub as every chain; otherwise only chains inside a bracket of
    // sub change.
    int unhighlight(const CDbAcisEntityData& entity, const ENTITY* sub) override;
    // An edge shared by two faces has a second chain, flagged ChainRepeated, in the bracket of its
    // second face. exportChains leaves that chain out until it is highlighted, so highlighting the
    // second face still shows its whole outline.
    int highlight(const CDbAcisEntityData& entity, const ENTITY* sub) override;
    // The handles stay good only while the cached body lives. Pins protect an entry during one
    // operation, so a purge in a later one may drop the body and leave the handles stale.
    int getFaces(const CDbAcisEntityData& entity, Handles* out) override;
    // No record comes with the handle, so there is no body for checkHandle to compare it with; sub
    // must point to a live entity.
    int getEdgesOf(const ENTITY* sub, Handles* out) override;
    int getEdges(const CDbAcisEntityData& entity, Handles* out) override;
    // The edited body leaves the entry of the input and returns to the cache under out. A later
    // lookup of the input restores a separate body with other addresses, so faces fetched before
    // the edit fail checkHandles there and must be fetched again.
    int moveFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<FACE*>* faces,
                  const HostMatrix* m) override;
    int taperFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<FACE*>* faces,
                   const Point3* point, const Point3* direction, double angle) override;
    int offsetFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<FACE*>* faces,
                    double distance) override;
    int rotateFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<FACE*>* faces,
                    const Point3* axisPoint, const Point3* axisDirection, double angle) override;
    int deleteFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                    const std::vector<FACE*>* faces) override;
    int copyFaces(const CDbAcisEntityData& entity, const std::vector<FACE*>* faces, Entities* out,
                  const HostMatrix* m) override;
    int getCurvesOfEdges(const CDbAcisEntityData& entity, const std::vector<EDGE*>* edges, Curves* out,
                         const HostMatrix* m) override;
    int setColor(const CDbAcisEntityData& entity, int colour, CDbAcisEntityData* out) override;
    int setFaceColor(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<FACE*>* faces,
                     int colour) override;
    int setEdgeColor(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<EDGE*>* edges,
                     int colour) override;
    int getFaceCount(const CDbAcisEntityData& entity, int* out) override;
    // placePathOnPlane moves a copy of the path so that its nearer end lies on the plane. With the
    // start 2 away and the end 7 away, the start is moved there; at equal distances it is the end.
    int sweepFacesAlongPath(const CDbAcisEntityData& entity, CDbAcisEntityData* out,
                            const std::vector<FACE*>* faces, const geodata::curve* path) override;
    int extrudeFaces(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<FACE*>* faces,
                     double distance, double draftAngle) override;
    int imprintCurves(const CDbAcisEntityData& entity, const Curves* curves, CDbAcisEntityData* out) override;
    // When tool and entity carry the same text they share one cache entry. Once take has moved
    // that entry out, looking up the other restores a second body, so the two are never the same
    // object.
    int imprintEntity(const CDbAcisEntityData& entity, const CDbAcisEntityData* tool, CDbAcisEntityData* out,
                      int consume) override;
    int separateLumps(const CDbAcisEntityData& entity, Entities* out) override;
    int cleanEntity(const CDbAcisEntityData& entity, CDbAcisEntityData* out) override;
    int checkEntity(const CDbAcisEntityData& entity, std::vector<std::string>* lines) override;
    int shell(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<FACE*>* faces,
              double thickness) override;
    // AsLoop::makeRegionBody reports a loop it cannot cover by returning null, not by throwing, so
    // its result needs a test before delivery.
    int createRegion(const geodata::curve* closedCurve, int colour, CDbAcisEntityData* out) override;
    // buildLoops puts closed curves first, whatever the input order: for line, circle, line, line,
    // where the lines form a triangle, loop 0 is the circle and loop 1 the triangle. The caller
    // must delete the loops, but not the curves in them.
    int createRegions(const Curves* curves, int colour, Entities* out,
                      std::list<geodata::curve*>* used) override;
    int sectionCurves(const CDbAcisEntityData& entity, Curves* out, const Point3* point,
                      const Point3* normal) override;
    // The normal of a plane sheet may have any length but zero: (0,0,1) and (0,0,10) give the same
    // plane, while (0,0,0) is a kernel failure.
    int sectionRegion(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* point,
                      const Point3* normal, int colour) override;
    // makeHalfSpaceSheet throws for a side point on the plane. For point (0,0,0) and normal
    // (0,0,1), the side point (5,5,2) selects the half-space z > 0, and (5,5,0) is refused before
    // any body is made.
    int slice(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* point,
              const Point3* normal, const Point3* sidePoint) override;
    int extrudeAlongPath(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const geodata::curve* path,
                         int colour) override;
    int extrude(const CDbAcisEntityData& entity, CDbAcisEntityData* out, double height, double taperAngle,
                int colour) override;
    int revolve(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const Point3* axisPoint,
                const Point3* axisDirection, double angle, int colour) override;
    int getArea(const CDbAcisEntityData& entity, double* out) override;
    int getSatText(const CDbAcisEntityData& entity, std::string* out, int version) override;
    int getMassProperties(const Entities* in, const HostMatrix* m, SolidMassProperties* solids,
                          RegionMassProperties* regions) override;
    int createFromMesh(CDbAcisEntityData* out, const std::vector<Point3>* points,
                       const std::vector<int>* indices) override;
    int fillet(const CDbAcisEntityData& entity, int colour, CDbAcisEntityData* out,
               const std::vector<FilletEdge>* edges) override;
    int edgeHasNoBlend(const CDbAcisEntityData& unused, const ENTITY* edge, bool* out) override;
    int chamfer(const CDbAcisEntityData& entity, CDbAcisEntityData* out, const std::vector<EDGE*>* edges,
                double distance1, double distance2, int colour) override;
    // Display chains belong to the cached object, not to the body. An edit puts its body back in a
    // fresh object with an empty display, so refinement done for the input does not carry over to
    // the edited record.
    int refineDisplay(const CDbAcisEntityData& entity, double resolution) override;
    // MassPropertyFlags.
    virtual int getRegionProperties(geodata::curve* const* curves, int count, const HostMatrix* m, int unused,
                                    RegionMassProperties* out);
};
