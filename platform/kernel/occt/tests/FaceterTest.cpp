// The faceter: polygons that cover the faces, stay near curved surfaces by
// the refinement's angle, reach an installed mesh manager in its protocol,
// and sit where the wireframe of a moved body sits.
#include "kernel_occt/Faceter.h"
#include "MeshChecks.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/Boolean.h"
#include "kernel_testing/TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

using namespace kernel;
using namespace kernel_test;

namespace {

// A mesh handed out by api_get_face_mesh belongs to the caller, who must free it with delete.
struct MeshDelete {
    void operator()(POLYGON_POINT_MESH* m) const { delete m; }
};
using MeshPtr = std::unique_ptr<POLYGON_POINT_MESH, MeshDelete>;

// A face that has no mesh gives an ok outcome and a null pointer, so the expectation here passes
// and callers must test the returned pointer before using it.
MeshPtr meshOf(FACE* face) {
    POLYGON_POINT_MESH* m = nullptr;
    EXPECT_TRUE(api_get_face_mesh(face, m).ok());
    return MeshPtr(m);
}

// The product of two vectors is their cross product, so the result points the way the corner order
// winds and its length is twice the triangle's area. Corners (0,0,0), (2,0,0), (0,3,0) give
// (0,0,6), an area of 3. It needs at least three corners and reads only the first three.
SPAvector normalOf(const POLYGON_POINT_MESH::Polygon& p) {
    return (p[1].position - p[0].position) * (p[2].position - p[0].position);
}

double length(const SPAvector& v) {
    return std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z());
}

double dot(const SPAvector& a, const SPAvector& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

// Facets with this angle in force for bodies without their own settings.
class DefaultAngle {
public:
    explicit DefaultAngle(double degrees) {
        REFINEMENT* r = nullptr;
        EXPECT_TRUE(api_create_refinement(r).ok());
        r->set_surface_angle(degrees);
        EXPECT_TRUE(api_set_default_refinement(r).ok());
        // Gives up the reference from creation; the default holds its own, so the refinement lives
        // on until the destructor clears it.
        r->lose();
    }
    // Goes back to no default at all, not to the one set before, so two of these must not overlap
    // in scope.
    ~DefaultAngle() { EXPECT_TRUE(api_set_default_refinement(nullptr).ok()); }
};

} // namespace

TEST(Faceter, BoxFacesAreCoveredByOutwardTriangles) {
    BODY* box = makeBlock(0, 0, 0, 2, 3, 4);
    ASSERT_TRUE(api_facet_entity(box).ok());
    double area = 0;
    int meshed = 0;
    for (FACE* face : facesOf(box)) {
        MeshPtr mesh = meshOf(face);
        ASSERT_NE(mesh, nullptr);
        ++meshed;
        for (int i = 0; i < mesh->polygon_count(); ++i) {
            const auto& p = mesh->polygon(i);
            ASSERT_EQ(p.size(), 3u);
            const SPAvector n = normalOf(p);
            area += length(n) / 2;
            // Outward: away from the box's centre.
            EXPECT_GT(dot(n, p[0].position - SPAposition(1, 1.5, 2)), 0);
            // The stored node normal has to agree with the winding, not just the winding with the
            // outside.
            EXPECT_GT(dot(p[0].normal, n), 0);
        }
    }
    EXPECT_EQ(meshed, 6);
    // Pairs of 2x3, 2x4 and 3x4 faces make 52. Flat faces lose nothing to faceting, so only
    // rounding is allowed for; a gap or an overlap would change the sum.
    EXPECT_NEAR(area, 2 * (6 + 8 + 12), 1e-9);
    EXPECT_TRUE(api_del_entity(box).ok());
}

// Faces turned against their surfaces (hole walls, inner rings, grooves)
// must still be meshed facing out of the material.
struct ReversedFaceCase {
    const char* name;
    BODY* (*blank)();
    BODY* (*tool)();
    friend std::ostream& operator<<(std::ostream& os, const ReversedFaceCase& c) { return os << c.name; }
};

// Moves the body in place and returns the same pointer, so that a tool can be built and placed in
// one expression.
BODY* moved(BODY* b, double x, double y, double z) {
    api_apply_transf(b, translate_transf(SPAvector(x, y, z)));
    return b;
}

// Tools that cut right through stick out at both ends, so no end faces coincide: the cylinder of
// height 30 moved by -5 spans z from -5 to 25 across a box from 0 to 20. The sphere and the torus
// are centred on the box's top plane, so only their lower halves cut.
const ReversedFaceCase kReversedFaceCases[] = {
    {"box_with_hole", [] { return makeBlock(-20, -15, 0, 20, 15, 20); },
     [] { return moved(makeCylinder(5, 30), 0, 0, -5); }},
    {"tube", [] { return makeCylinder(3, 2); }, [] { return moved(makeCylinder(2, 4), 0, 0, -1); }},
    {"box_with_sphere_pocket", [] { return makeBlock(-3, -3, -3, 3, 3, 0); }, [] { return makeSphere(2); }},
    {"box_with_torus_groove", [] { return makeBlock(-5, -5, -2, 5, 5, 0); }, [] { return makeTorus(3, 1); }},
    {"box_with_cone_hole", [] { return makeBlock(-3, -3, 0, 3, 3, 2); },
     [] { return moved(makeCone(2, 1, 4), 0, 0, -1); }},
};

class ReversedFaceMeshes : public ::testing::TestWithParam<ReversedFaceCase> {};

TEST_P(ReversedFaceMeshes, FaceOutwardsAndEncloseTheVolume) {
    BODY* blank = GetParam().blank();
    // On success the tool is consumed and the blank becomes the result, which is why only the
    // blank is deleted at the end.
    ASSERT_TRUE(api_boolean(GetParam().tool(), blank, BoolOp::Subtract).ok());
    double volume = 0, area = 0;
    ASSERT_TRUE(api_body_mass(blank, volume, area).ok());
    const MeshSummary mesh = summarizeMesh(blank);
    ASSERT_TRUE(mesh.faceted);
    EXPECT_EQ(mesh.sameWayEdges, 0);
    EXPECT_EQ(mesh.openEdges, 0);
    // Matching edges alone would also pass for a mesh turned inside out as a whole; comparing the
    // signed volume with the exact one rules that out. The 2 percent covers the flat facets on
    // curved walls.
    EXPECT_NEAR(mesh.signedVolume, volume, 0.02 * volume);
    api_del_entity(blank);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReversedFaceMeshes, ::testing::ValuesIn(kReversedFaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AngleCase {
    double surfaceAngle, normalAngle, facetAngle;
};

TEST(Faceter, FacetAngleIsTheSecondSettingWithinOneAndTheFirst) {
    // The surface angle is held between 1 and the normal angle: -3 rises to 1, 100 falls to 60,
    // and 40 falls to 30 when the normal angle is 30. NAN must come out as the upper bound instead
    // of passing through.
    const AngleCase cases[] = {{40, 60, 40},  {15, 60, 15}, {5, 60, 5},   {-3, 60, 1},
                               {100, 60, 60}, {40, 30, 30}, {NAN, 60, 60}};
    for (const AngleCase& c : cases) {
        REFINEMENT* r = nullptr;
        ASSERT_TRUE(api_create_refinement(r).ok());
        r->set_normal_angle(c.normalAngle);
        r->set_surface_angle(c.surfaceAngle);
        EXPECT_DOUBLE_EQ(r->facet_angle(), c.facetAngle) << c.surfaceAngle << " " << c.normalAngle;
        r->lose();
    }
}

TEST(Faceter, SphereFacetsStayWithinTheAngleTolerance) {
    const double radius = 5;
    for (double degrees : {40.0, 15.0, 5.0}) {
        // Made anew in each pass, so the angle is in force before the sphere is faceted and
        // cleared before the next pass sets its own.
        DefaultAngle angle(degrees);
        BODY* sphere = makeSphere(radius);
        ASSERT_TRUE(api_facet_entity(sphere).ok());
        // An arc of the given angle rises radius * (1 - cos(angle / 2)) above its chord, and
        // degrees * pi / 360 is that half angle in radians. The leading 2 allows double the rise:
        // about 0.60 for 40 degrees and 0.0095 for 5.
        const double tolerance = 2 * radius * (1 - std::cos(degrees * M_PI / 360));
        double area = 0, worst = 0;
        for (FACE* face : facesOf(sphere)) {
            MeshPtr mesh = meshOf(face);
            ASSERT_NE(mesh, nullptr);
            for (int i = 0; i < mesh->polygon_count(); ++i) {
                const auto& p = mesh->polygon(i);
                SPAvector centroid(0, 0, 0);
                for (const auto& node : p) {
                    const SPAvector v = node.position - SPAposition(0, 0, 0);
                    EXPECT_NEAR(length(v), radius, 1e-6);
                    centroid = centroid + (1.0 / 3) * v;
                }
                // The corners lie on the sphere, so a facet dips below it inside; the depth is
                // measured at the centroid.
                worst = std::max(worst, radius - length(centroid));
                area += length(normalOf(p)) / 2;
                // The sphere is centred on the origin, so the centroid also serves as the outward
                // direction.
                EXPECT_GT(dot(normalOf(p), centroid), 0);
            }
        }
        EXPECT_LE(worst, tolerance) << degrees;
        // A sphere's area changes by 8 pi r for each unit of radius, so the allowed error is that
        // rate times the depth tolerance.
        EXPECT_NEAR(area, 4 * M_PI * radius * radius, 4 * M_PI * radius * 2 * tolerance) << degrees;
        EXPECT_TRUE(api_del_entity(sphere).ok());
    }
}

TEST(Faceter, FinerAngleGivesMoreFacets) {
    // Starting from zero makes the first pass demand at least one facet.
    int previous = 0;
    for (double degrees : {40.0, 15.0, 5.0}) {
        DefaultAngle angle(degrees);
        BODY* cylinder = makeCylinder(2, 5);
        ASSERT_TRUE(api_facet_entity(cylinder).ok());
        int count = 0;
        for (FACE* face : facesOf(cylinder))
            if (MeshPtr mesh = meshOf(face))
                count += mesh->polygon_count();
        EXPECT_GT(count, previous) << degrees;
        previous = count;
        EXPECT_TRUE(api_del_entity(cylinder).ok());
    }
}

TEST(Faceter, AttachedRefinementOutranksTheDefault) {
    DefaultAngle coarse(40);
    BODY* sphere = makeSphere(5);
    // Facets the same body again on each call, so the count reflects the settings in force at that
    // moment.
    auto facets = [&] {
        EXPECT_TRUE(api_facet_entity(sphere).ok());
        int count = 0;
        for (FACE* face : facesOf(sphere))
            if (MeshPtr mesh = meshOf(face))
                count += mesh->polygon_count();
        return count;
    };
    const int byDefault = facets();
    REFINEMENT* fine = nullptr;
    ASSERT_TRUE(api_create_refinement(fine).ok());
    fine->set_surface_angle(5);
    ASSERT_TRUE(api_attach_refinement(sphere, fine).ok());
    fine->lose(); // the body keeps it
    EXPECT_EQ(attached_refinement(sphere), fine);
    EXPECT_GT(facets(), byDefault);
    ASSERT_TRUE(api_attach_refinement(sphere, nullptr).ok());
    EXPECT_EQ(attached_refinement(sphere), nullptr);
    // The exact count returns only if detaching falls back to the default and a new faceting
    // replaces the old meshes instead of adding to them.
    EXPECT_EQ(facets(), byDefault);
    EXPECT_TRUE(api_del_entity(sphere).ok());
}

TEST(Faceter, RefinementsLiveWhileReferenced) {
    BODY* box = makeBlock(0, 0, 0, 1, 1, 1);
    // Counted after the box is made, so that the box itself does not enter the difference.
    const std::size_t before = kernelLiveObjects();
    REFINEMENT* r = nullptr;
    ASSERT_TRUE(api_create_refinement(r).ok());
    ASSERT_TRUE(api_attach_refinement(box, r).ok());
    ASSERT_TRUE(api_set_default_refinement(r).ok());
    // Three holders exist here: the creator, the box and the default. They let go in that order,
    // and the object may go only with the last.
    r->lose();
    ASSERT_TRUE(api_attach_refinement(box, nullptr).ok());
    EXPECT_EQ(kernelLiveObjects(), before + 1); // the default holds it
    ASSERT_TRUE(api_set_default_refinement(nullptr).ok());
    EXPECT_EQ(kernelLiveObjects(), before);
    EXPECT_TRUE(api_del_entity(box).ok());
}

namespace {

// Records the protocol as the faceter drives it.
class Recorder : public MESH_MANAGER {
public:
    // Saying yes is what brings the nodes and polygons; without it only the face brackets arrive.
    bool need_indexed_polygons() override { return true; }
    void begin_mesh_output(ENTITY* face, ENTITY*, ENTITY*) override {
        // Null between faces, so a bracket opened inside another one fails here.
        EXPECT_EQ(current, nullptr);
        current = face;
        polygonsBefore = polygons.size();
        ++faces;
    }
    void end_mesh_output(ENTITY* face) override {
        EXPECT_EQ(face, current);
        current = nullptr;
    }
    void* announce_indexed_node(int, const SPAunit_vector&, const SPAposition& position,
                                ENTITY* face) override {
        EXPECT_EQ(face, current);
        nodes.push_back(position);
        // The handle is a number dressed as a pointer and must never be dereferenced; the faceter
        // only passes it back to add_indexed_polygon_node.
        return reinterpret_cast<void*>(nodes.size()); // one-based, never null
    }
    void start_indexed_polygon(int, int corners, int) override {
        EXPECT_EQ(corners, 3);
        polygons.emplace_back();
    }
    void add_indexed_polygon_node(ENTITY* face, int polygon, int corner, void* node) override {
        EXPECT_EQ(face, current);
        // Polygon numbers restart at zero for each face and corner numbers for each polygon. The
        // corner is checked before it is stored, when the size still equals its index.
        EXPECT_EQ(polygon + 0u, polygonsOfFace());
        EXPECT_EQ(corner + 0u, polygons.back().size());
        polygons.back().push_back(reinterpret_cast<std::size_t>(node));
    }
    void end_indexed_polygon(int) override { EXPECT_EQ(polygons.back().size(), 3u); }

    // Index within the current face of the polygon started last: with 2 polygons before the face
    // and 3 now, it is 0. Call it only after a polygon of this face has started, as the unsigned
    // subtraction would wrap otherwise.
    std::size_t polygonsOfFace() const { return polygons.size() - 1 - polygonsBefore; }

    ENTITY* current = nullptr;
    int faces = 0;
    std::size_t polygonsBefore = 0;
    std::vector<SPAposition> nodes;
    std::vector<std::vector<std::size_t>> polygons;
};

// Puts the earlier manager back at the end of the scope, so the kernel does not keep a pointer to
// a manager on the test's stack. The manager must outlive this object.
class Installed {
public:
    explicit Installed(MESH_MANAGER* m) {
        // Read first, because after the next call the previous manager could no longer be asked
        // for.
        EXPECT_TRUE(api_get_mesh_manager(m_previous).ok());
        EXPECT_TRUE(api_set_mesh_manager(m).ok());
    }
    ~Installed() { EXPECT_TRUE(api_set_mesh_manager(m_previous).ok()); }

private:
    MESH_MANAGER* m_previous = nullptr;
};

} // namespace

TEST(Faceter, InstalledManagerGetsEveryFaceBeforeTheBodyTransform) {
    BODY* box = makeBlock(0, 0, 0, 1, 2, 3);
    ASSERT_TRUE(api_change_body_trans(box, new TRANSFORM(translate_transf({100, 0, 0}))).ok());
    Recorder recorder;
    {
        Installed installed(&recorder);
        ASSERT_TRUE(api_facet_entity(box).ok());
    }
    EXPECT_EQ(recorder.faces, 6);
    // Six rectangles of two triangles each.
    EXPECT_EQ(recorder.polygons.size(), 12u);
    // The box is 1 wide in x and its transform adds 100, so x at most 1 shows that nodes arrive in
    // the body's own coordinates.
    for (const SPAposition& p : recorder.nodes)
        EXPECT_LE(p.x(), 1 + 1e-9);
    for (const auto& polygon : recorder.polygons)
        for (std::size_t id : polygon)
            EXPECT_TRUE(id >= 1 && id <= recorder.nodes.size());
    // With no manager, the kept polygons are placed as the wireframe is.
    ASSERT_TRUE(api_facet_entity(box).ok());
    for (FACE* face : facesOf(box)) {
        MeshPtr mesh = meshOf(face);
        ASSERT_NE(mesh, nullptr);
        for (int i = 0; i < mesh->polygon_count(); ++i)
            for (const auto& node : mesh->polygon(i))
                EXPECT_GE(node.position.x(), 100 - 1e-9);
    }
    EXPECT_TRUE(api_del_entity(box).ok());
}

TEST(Faceter, ManagerThatWantsNoPolygonsGetsOnlyTheFaceBrackets) {
    BODY* box = makeBlock(0, 0, 0, 1, 1, 1);
    // Leaves need_indexed_polygons as the base class has it, which has to mean no: a single
    // announced node fails the test.
    class Plain : public MESH_MANAGER {
    public:
        void begin_mesh_output(ENTITY*, ENTITY*, ENTITY*) override { ++begun; }
        void* announce_indexed_node(int, const SPAunit_vector&, const SPAposition&, ENTITY*) override {
            ADD_FAILURE();
            return nullptr;
        }
        int begun = 0;
    } plain;
    {
        Installed installed(&plain);
        ASSERT_TRUE(api_facet_entity(box).ok());
    }
    EXPECT_EQ(plain.begun, 6);
    EXPECT_TRUE(api_del_entity(box).ok());
}

TEST(Faceter, FailuresAreOutcomes) {
    BODY* box = makeBlock(0, 0, 0, 1, 1, 1);
    FACE* face = facesOf(box).front();
    POLYGON_POINT_MESH* mesh = nullptr;
    EXPECT_EQ(api_facet_entity(nullptr).error_number(), err::NullArgument);
    EXPECT_EQ(api_facet_entity(face).error_number(), err::WrongEntityType);
    // A null refinement is a valid argument, since it detaches, so the error can only come from
    // the entity's type.
    EXPECT_EQ(api_attach_refinement(face, nullptr).error_number(), err::WrongEntityType);
    EXPECT_EQ(api_get_face_mesh(nullptr, mesh).error_number(), err::NullArgument);
    // The static type claims a face, so the call has to find the real type from the object itself.
    EXPECT_EQ(api_get_face_mesh(reinterpret_cast<FACE*>(box), mesh).error_number(), err::WrongEntityType);
    // Not faceted yet: no mesh, no failure.
    BODY* other = makeBlock(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(api_get_face_mesh(facesOf(other).front(), mesh).ok());
    EXPECT_EQ(mesh, nullptr);
    // A manager that throws ends the faceting with a failed outcome.
    class Throwing : public MESH_MANAGER {
        bool need_indexed_polygons() override { return true; }
        void* announce_indexed_node(int, const SPAunit_vector&, const SPAposition&, ENTITY*) override {
            throw std::bad_alloc();
        }
    } throwing;
    {
        Installed installed(&throwing);
        // The exception must be caught inside the call and turned into an outcome, not reach the
        // test.
        EXPECT_FALSE(api_facet_entity(box).ok());
    }
    EXPECT_TRUE(api_del_entity(box).ok());
    // The box was deleted just above, so the call must recognise a pointer to an entity that is
    // gone.
    EXPECT_EQ(api_facet_entity(box).error_number(), err::NotAlive);
    EXPECT_TRUE(api_del_entity(other).ok());
}
