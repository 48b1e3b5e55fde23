/*
 * Builds test bodies bottom-up, from points and curves to a face or wire, and closes them with
 * wrap or wireBody; the block alone comes from make_polyhedron. Links that the constructors are
 * not given, such as partners, rings, next faces and second loops, are set by hand before the body
 * is closed. The other helpers save, restore, list and delete through the kernel's api calls, and
 * report a failure as text, an outcome, -1 or an exception, depending on the helper.
 */
#include "kernel_testing/TestBodies.h"

#include "kernel/Options.h"
#include "kernel/Polyhedron.h"

#include <cmath>
#include <stdexcept>

using namespace kernel;

namespace kernel_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Wraps one shell of faces into a body.
BODY* wrap(FACE* first) {
    // The shell gets only the first face; the others hang on its next links, which the callers set
    // beforehand.
    auto* shell = new SHELL(first);
    auto* lump = new LUMP(shell);
    return new BODY(lump);
}

// A face whose only loop is one coedge on a closed edge.
FACE* discFace(EDGE* edge, REVBIT coedgeSense, SURFACE* surface, REVBIT faceSense) {
    auto* c = new COEDGE(edge, coedgeSense);
    c->set_next(c);
    c->set_previous(c);
    auto* loop = new LOOP(c);
    return new FACE(loop, nullptr, surface, faceSense);
}

// Joins the two coedges of one shared edge, in both directions. The callers give them opposite
// senses, as two neighbouring faces run along their edge in opposite ways.
void partner(COEDGE* a, COEDGE* b) {
    a->set_partner(b);
    b->set_partner(a);
}

// A one-coedge loop on a closed edge.
LOOP* ringLoop(EDGE* e, REVBIT sense) {
    auto* c = new COEDGE(e, sense);
    c->set_next(c);
    c->set_previous(c);
    return new LOOP(c);
}

} // namespace

BODY* makeBlock(double x0, double y0, double z0, double x1, double y1, double z1) {
    std::vector<SPAposition> p = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                  {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Each list runs counter-clockwise seen from outside when the first corner is the lower one:
    // 0, 3, 2, 1 turns about -z for the bottom, 4, 5, 6, 7 about +z for the top.
    return make_polyhedron(
        p, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

BODY* makeCone(double r0, double r1, double height) {
    auto* bottomCircle = new ELLIPSE({0, 0, 0}, {0, 0, 1}, {r0, 0, 0}, 1);
    auto* topCircle = new ELLIPSE({0, 0, height}, {0, 0, 1}, {r1, 0, 0}, 1);
    auto* vb = new VERTEX(new APOINT(r0, 0, 0));
    auto* vt = new VERTEX(new APOINT(r1, 0, height));
    auto* eb = new EDGE(vb, vb, bottomCircle, FORWARD, 0, 2 * kPi);
    auto* et = new EDGE(vt, vt, topCircle, FORWARD, 0, 2 * kPi);
    // The circle turns about +z while the bottom faces -z, so its coedge is reversed; the top
    // faces +z and keeps the circle's sense.
    FACE* bottom = discFace(eb, REVERSED, new PLANE({0, 0, 0}, {0, 0, -1}), FORWARD);
    FACE* top = discFace(et, FORWARD, new PLANE({0, 0, height}, {0, 0, 1}), FORWARD);
    // Equal radii give a slant of 0, so sine 0 and cosine 1: a cylinder. With r0 = 2, r1 = 1 and
    // height 1 it is kPi / 4, and the sine passed on is about -0.707.
    double slant = std::atan2(r0 - r1, height);
    SURFACE* side = new CONE({0, 0, 0}, {0, 0, 1}, {r0, 0, 0}, 1, -std::sin(slant), std::cos(slant), r0);
    auto* cb = new COEDGE(eb, FORWARD);
    cb->set_next(cb);
    cb->set_previous(cb);
    auto* ct = new COEDGE(et, REVERSED);
    ct->set_next(ct);
    ct->set_previous(ct);
    partner(bottom->loop()->start(), cb);
    partner(top->loop()->start(), ct);
    auto* l1 = new LOOP(cb);
    auto* l2 = new LOOP(ct);
    l1->set_next(l2);
    auto* sideFace = new FACE(l1, nullptr, side, FORWARD);
    // The face is built from l1 alone, so the second loop gets its face here.
    l2->set_face(sideFace);
    // Faces are linked bottom, top, side here but bottom, side, top in makeEllipticCone, which
    // matters to a test that picks them by position.
    bottom->set_next(top);
    top->set_next(sideFace);
    return wrap(bottom);
}

BODY* makeCylinder(double radius, double height) {
    return makeCone(radius, radius, height);
}

BODY* makeEllipticCone(double a, double ratio, double top, double h) {
    auto* vb = new VERTEX(new APOINT(a, 0, 0));
    auto* eb = new EDGE(vb, vb, new ELLIPSE({0, 0, 0}, {0, 0, 1}, {a, 0, 0}, ratio), FORWARD, 0, 2 * kPi);
    const double slant = std::atan2(a - top * a, h);
    auto* side = new CONE({0, 0, 0}, {0, 0, 1}, {a, 0, 0}, ratio, -std::sin(slant), std::cos(slant), a);
    auto* bottom = new FACE(ringLoop(eb, REVERSED), nullptr, new PLANE({0, 0, 0}, {0, 0, -1}), FORWARD);
    LOOP* sideLoops = ringLoop(eb, FORWARD);
    partner(bottom->loop()->start(), sideLoops->start());
    auto* sideFace = new FACE(sideLoops, nullptr, side, FORWARD);
    bottom->set_next(sideFace);
    // With top 0 the side keeps its single loop, and neither an edge nor a vertex is made for the
    // apex.
    if (top > 0) {
        auto* vt = new VERTEX(new APOINT(top * a, 0, h));
        auto* et =
            new EDGE(vt, vt, new ELLIPSE({0, 0, h}, {0, 0, 1}, {top * a, 0, 0}, ratio), FORWARD, 0, 2 * kPi);
        auto* topFace = new FACE(ringLoop(et, FORWARD), nullptr, new PLANE({0, 0, h}, {0, 0, 1}), FORWARD);
        LOOP* rim = ringLoop(et, REVERSED);
        partner(rim->start(), topFace->loop()->start());
        sideLoops->set_next(rim);
        rim->set_face(sideFace);
        sideFace->set_next(topFace);
    }
    return wrap(bottom);
}

BODY* makeSphere(double radius) {
    // A sphere closes on itself, so its face has no loop and the body has no edges or vertices;
    // makeTorus does the same.
    return wrap(new FACE(nullptr, nullptr, new SPHERE({0, 0, 0}, radius), FORWARD));
}

BODY* makeTorus(double major, double minor) {
    return wrap(new FACE(nullptr, nullptr, new TORUS({0, 0, 0}, {0, 0, 1}, major, minor), FORWARD));
}

BODY* makeSplineSheet() {
    BsplineSurface s;
    s.udegree = s.vdegree = 1;
    s.uknots = s.vknots = {0, 1};
    // End multiplicities equal the degree, as in makeWireBody: there 3 + 3 - 3 + 1 = 4 control
    // points, here 1 + 1 - 1 + 1 = 2 each way.
    s.umults = s.vmults = {1, 1};
    s.ucount = s.vcount = 2;
    s.ctrlpts = {{0, 0, 0}, {0, 1, 0.25}, {1, 0, 0.5}, {1, 1, 0}};
    s.fitol = 1e-6;
    // Taken in the order 0, 2, 3, 1 the control points go round the patch; 0, 1, 2, 3 would cut
    // across it from 1 to 2. The sides of a bilinear patch are straight, so lines fit them.
    std::vector<SPAposition> corners = {s.ctrlpts[0], s.ctrlpts[2], s.ctrlpts[3], s.ctrlpts[1]};
    std::vector<VERTEX*> v;
    for (const SPAposition& p : corners)
        v.push_back(new VERTEX(new APOINT(p)));
    std::vector<COEDGE*> ring;
    for (int i = 0; i < 4; ++i) {
        SPAposition a = corners[static_cast<std::size_t>(i)],
                    b = corners[static_cast<std::size_t>((i + 1) % 4)];
        // The direction has unit length, so the parameter is the distance from a, and the edge
        // ends at distance(a, b).
        auto* e = new EDGE(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>((i + 1) % 4)],
                           new STRAIGHT(a, normalise(b - a)), FORWARD, 0, distance(a, b));
        ring.push_back(new COEDGE(e, FORWARD));
    }
    for (int i = 0; i < 4; ++i) {
        ring[static_cast<std::size_t>(i)]->set_next(ring[static_cast<std::size_t>((i + 1) % 4)]);
        ring[static_cast<std::size_t>((i + 1) % 4)]->set_previous(ring[static_cast<std::size_t>(i)]);
    }
    auto* face = new FACE(new LOOP(ring[0]), nullptr, new SPLINE(s), FORWARD);
    face->set_sides(DOUBLE_SIDED);
    face->set_cont(BOTH_OUTSIDE);
    return wrap(face);
}

BODY* makeWireBody() {
    SPAposition p0(0, 0, 0), p1(10, 0, 0), p2(15, 5, 0), p3(20, 10, 3);
    std::vector<VERTEX*> v = {new VERTEX(new APOINT(p0)), new VERTEX(new APOINT(p1)),
                              new VERTEX(new APOINT(p2)), new VERTEX(new APOINT(p3))};
    auto* e0 = new EDGE(v[0], v[1], new STRAIGHT(p0, {1, 0, 0}), FORWARD, 0, 10);
    // Quarter of a circle of radius 5 around (10, 5, 0), from (10, 0) to (15, 5).
    auto* arc = new ELLIPSE({10, 5, 0}, {0, 0, 1}, {0, -5, 0}, 1);
    // Parameter 0 lies at centre plus major axis, (10, 0), and kPi / 2 at centre plus normal cross
    // major axis, (15, 5).
    auto* e1 = new EDGE(v[1], v[2], arc, FORWARD, 0, kPi / 2);
    BsplineCurve bs;
    bs.degree = 3;
    bs.knots = {0, 1};
    bs.mults = {3, 3};
    bs.ctrlpts = {p2, {16, 7, 1}, {18, 9, 2}, p3};
    bs.fitol = 1e-6;
    auto* e2 = new EDGE(v[2], v[3], new INTCURVE(bs), FORWARD, 0, 1);
    auto* c0 = new COEDGE(e0, FORWARD);
    auto* c1 = new COEDGE(e1, FORWARD, c0);
    auto* c2 = new COEDGE(e2, FORWARD, c1);
    // Open wire: the ends point back at themselves.
    c0->set_previous(c0);
    c2->set_next(c2);
    auto* wire = new WIRE(c0);
    auto* body = new BODY();
    body->set_wire(wire);
    wire->set_owner(body);
    return body;
}

namespace {

BODY* wireBody(COEDGE* first) {
    auto* wire = new WIRE(first);
    auto* body = new BODY();
    body->set_wire(wire);
    wire->set_owner(body);
    return body;
}

} // namespace

BODY* makePolygonWire(const std::vector<SPAposition>& points, bool closed) {
    std::vector<VERTEX*> v;
    for (const SPAposition& p : points)
        v.push_back(new VERTEX(new APOINT(p)));
    // Four points give four edges when closed, the last from point 3 to point 0, and three when
    // open. An open wire needs at least two points, and neighbours must differ, as their
    // difference is normalised.
    const std::size_t n = points.size(), edges = closed ? n : n - 1;
    std::vector<COEDGE*> chain;
    for (std::size_t i = 0; i < edges; ++i) {
        const SPAposition a = points[i], b = points[(i + 1) % n];
        auto* e =
            new EDGE(v[i], v[(i + 1) % n], new STRAIGHT(a, normalise(b - a)), FORWARD, 0, distance(a, b));
        chain.push_back(new COEDGE(e, FORWARD, chain.empty() ? nullptr : chain.back()));
    }
    if (closed) {
        chain.back()->set_next(chain.front());
        chain.front()->set_previous(chain.back());
    } else {
        chain.front()->set_previous(chain.front());
        chain.back()->set_next(chain.back());
    }
    return wireBody(chain.front());
}

BODY* makeCircleWire(double radius, double z) {
    auto* v = new VERTEX(new APOINT(radius, 0, z));
    auto* e = new EDGE(v, v, new ELLIPSE({0, 0, z}, {0, 0, 1}, {radius, 0, 0}, 1), FORWARD, 0, 2 * kPi);
    auto* c = new COEDGE(e, FORWARD);
    c->set_next(c);
    c->set_previous(c);
    return wireBody(c);
}

std::string saveText(ENTITY* e) {
    ENTITY_LIST list;
    list.add(e);
    return saveText(list);
}

std::string saveText(const ENTITY_LIST& list) {
    // Two saves of one body compare equal even across a second; a test that
    // fixed its own date keeps it.
    struct DateScope {
        // Noted once at construction, so the destructor clears only a date set here, after the
        // save and on either return.
        bool mine = !save_date_fixed();
        DateScope() {
            if (mine)
                set_save_date("Thu Jan  1 00:00:00 2026");
        }
        ~DateScope() {
            if (mine)
                set_save_date(nullptr);
        }
    } date;
    SatTextStream stream;
    outcome o = api_save_entity_list_file(&stream, list);
    if (!o.ok())
        return "save failed: " + o.message();
    return stream.text();
}

outcome restoreText(const std::string& text, ENTITY_LIST& list) {
    SatTextStream stream(text);
    return api_restore_entity_list_file(&stream, list);
}

void deleteAll(ENTITY_LIST& list) {
    // An entry may already be gone, deleted along with an earlier one, so each is tested first.
    for (ENTITY* e : list)
        if (is_alive(e))
            api_del_entity(e);
    list.clear();
}

int countOf(ENTITY* e, outcome (*lister)(ENTITY*, ENTITY_LIST&)) {
    ENTITY_LIST list;
    // -1 keeps a failed listing apart from an empty one, which gives 0.
    if (!lister(e, list).ok())
        return -1;
    return list.count();
}

namespace {
// The cast is unchecked: T must be the type that the lister collects.
template <typename T>
std::vector<T*> listed(ENTITY* e, outcome (*lister)(ENTITY*, ENTITY_LIST&), const char* what) {
    ENTITY_LIST list;
    const outcome o = lister(e, list);
    if (!o.ok())
        throw std::runtime_error(std::string("listing the ") + what + " failed: " + o.message());
    std::vector<T*> out;
    for (ENTITY* x : list)
        out.push_back(static_cast<T*>(x));
    return out;
}
} // namespace

std::vector<FACE*> facesOf(ENTITY* e) {
    return listed<FACE>(e, api_get_faces, "faces");
}

std::vector<EDGE*> edgesOf(ENTITY* e) {
    return listed<EDGE>(e, api_get_edges, "edges");
}

} // namespace kernel_test
