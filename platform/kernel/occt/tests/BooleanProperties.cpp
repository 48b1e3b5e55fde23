/*
 * Puts random pairs of solids through the boolean operations and tests the results against volume
 * identities that hold whatever the shapes are, so no expected values are stored. The runner draws
 * two bodies, sets the second near a seam, pole or apex of the first, and unites, intersects and
 * subtracts them, then slices the first with a plane. Each operation works on copies, so the drawn
 * operands stay fit for the next one and for dumping. A refused operation yields NaN and is left
 * out of the identities, while wrong results are gathered as text in the report. One generator
 * feeds all the choices in turn, so a pair depends on the draws made before it.
 */
#include "BooleanProperties.h"

#include "MeshChecks.h"
#include "kernel/Api.h"
#include "kernel/Topology.h"
#include "kernel_occt/Blends.h"
#include "kernel_occt/BodyCheck.h"
#include "kernel_occt/Boolean.h"
#include "kernel_occt/MassProperties.h"
#include "kernel_testing/TestBodies.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace kernel_test {

using namespace kernel;

namespace {

const double pi = 3.14159265358979323846;

// A generator whose numbers are the same on every platform and library
// (splitmix64). The seed is mixed before it starts the state: a state of
// seed times the step would make seed s + 1 the run of seed s one draw on.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(mix(seed)) {}
    // The state only ever moves on by the step, wrapping at 64 bits; the mixing shapes the number
    // handed out and never feeds back.
    std::uint64_t next() { return mix(m_state += 0x9E3779B97F4A7C15ull); }
    // The top 53 bits fill a double's mantissa exactly, which gives a fraction from 0 up to but
    // not including 1. A shifted value of 2^52 is 0.5, so uniform(0.8, 2.0) then gives 1.4.
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) * 0x1.0p-53; }
    // Needs n above zero, as it is a remainder: callers make sure a list holds something before
    // they pick from it.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    // Each step can be undone, the shifts with exclusive or as well as the products with odd
    // constants, so two different states never give the same number.
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t m_state;
};

// Deletes a body only while the kernel still counts it as alive, so an owner may outlast its body.
struct BodyDeleter {
    void operator()(BODY* b) const {
        if (b && is_alive(b))
            api_del_entity(b);
    }
};
using BodyPtr = std::unique_ptr<BODY, BodyDeleter>;

// A body with the points where its surfaces close on themselves: poles,
// seams, apexes.
struct Placed {
    // Null when nothing could be drawn; the run then passes over the pair.
    BodyPtr body;
    std::vector<SPAposition> hotspots;
    std::string name;
};

// Seventeen digits are enough to read the same double back, so a reported plane can be set up
// again exactly.
template <typename Triple> std::string text(const Triple& t) {
    std::ostringstream s;
    s.precision(17);
    s << t.x() << " " << t.y() << " " << t.z();
    return s.str();
}

BODY* copyOf(BODY* b) {
    ENTITY* c = nullptr;
    if (!api_copy_entity(b, c).ok())
        return nullptr;
    return static_cast<BODY*>(c);
}

// NaN stands for a failed measurement. Comparisons with it are false, so callers test with
// isfinite or in the form !(v > 0).
double volumeOf(BODY* b) {
    double v = 0, a = 0;
    if (!api_body_mass(b, v, a).ok())
        return std::nan("");
    return v;
}

BODY* blendedBox(double a, double b, double c, double r) {
    BODY* box = makeBlock(-a / 2, -b / 2, -c / 2, a / 2, b / 2, c / 2);
    ENTITY_LIST edges;
    api_get_edges(box, edges);
    if (!api_fillet_edges(box, edges, r).ok())
        return box; // the box stays a box
    return box;
}

// A fixture is kept as text and restored anew for each draw, so no two pairs share a body.
struct FixtureSolid {
    std::string name, text;
    SPAposition centre;
    // Half the diagonal of the body's box.
    double size = 1;
};

// Builds the body in its own position about the origin, with hotspots in the same coordinates;
// draw places both afterwards. A fixture gives an empty result here, as draw handles that family
// itself.
Placed primitive(Family f, Random& rng, double scale) {
    Placed p;
    switch (f) {
    case Family::Sphere: {
        const double r = scale * rng.uniform(0.8, 2.0);
        p.body.reset(makeSphere(r));
        p.hotspots = {{0, 0, r}, {0, 0, -r}, {r, 0, 0}, {0, 0, 0}};
        p.name = "sphere";
        break;
    }
    case Family::Torus: {
        // The tube's radius is at most half of R, so the tube stays clear of the axis and the
        // torus does not cut itself.
        const double R = scale * rng.uniform(1.5, 2.5), r = R * rng.uniform(0.2, 0.5);
        p.body.reset(makeTorus(R, r));
        p.hotspots = {{R + r, 0, 0}, {R - r, 0, 0}, {R, 0, r}, {R, 0, -r}, {0, 0, 0}};
        p.name = "torus";
        break;
    }
    case Family::Cylinder: {
        const double r = scale * rng.uniform(0.6, 1.5), h = scale * rng.uniform(1, 3);
        p.body.reset(makeCylinder(r, h));
        p.hotspots = {{r, 0, 0}, {r, 0, h}, {0, 0, h / 2}, {r, 0, h / 2}};
        p.name = "cylinder";
        break;
    }
    case Family::Cone: {
        const double r0 = scale * rng.uniform(0.8, 1.6), h = scale * rng.uniform(1, 3);
        // About one cone in three comes to a point; the others keep a top of 0.1 to 0.7 of the
        // base radius.
        const double r1 = rng.below(3) == 0 ? 0.0 : r0 * rng.uniform(0.1, 0.7);
        p.body.reset(r1 == 0 ? pointedCone(r0, h) : makeCone(r0, r1, h));
        // With r1 at 0 the second and third points are both the apex, which is then picked half
        // the time. The last one lies on the side at mid-height.
        p.hotspots = {{r0, 0, 0}, {0, 0, h}, {r1, 0, h}, {(r0 + r1) / 2, 0, h / 2}};
        p.name = r1 == 0 ? "pointed_cone" : "cone";
        break;
    }
    case Family::BlendedBox: {
        const double a = scale * rng.uniform(1.5, 3), b = scale * rng.uniform(1.5, 3),
                     c = scale * rng.uniform(1.5, 3);
        // At under 0.3 of the shortest side, the blends from two opposite edges use less than 0.6
        // of a face's width and leave a flat strip between them.
        const double r = std::min({a, b, c}) * rng.uniform(0.05, 0.3);
        p.body.reset(blendedBox(a, b, c, r));
        p.hotspots = {{a / 2, b / 2, c / 2}, {a / 2, 0, c / 2}, {0, 0, c / 2}};
        p.name = "blended_box";
        break;
    }
    case Family::Fixture:
        break;
    }
    return p;
}

// Turns the body about a random axis through the origin, then moves it.
void place(Placed& p, Random& rng, const SPAvector& at) {
    const SPAvector axis(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1) + 1e-3);
    const SPAtransf t = rotate_transf(rng.uniform(0, 2 * pi), axis) * translate_transf(at);
    api_apply_transf(p.body.get(), t);
    api_change_body_trans(p.body.get(), nullptr);
    // The hotspots go through the same transform as the body, or they would no longer mark its
    // seams and poles.
    for (SPAposition& h : p.hotspots)
        h = h * t;
}

// Holds the options and the report by reference, so both must outlive it.
class Runner {
public:
    Runner(const PropertyOptions& o, PropertyReport& r) : m_options(o), m_report(r), m_rng(o.seed) {
        for (const std::string& file : o.fixtureFiles)
            loadFixture(file);
    }

    void run() {
        static const Family all[] = {Family::Sphere, Family::Torus,      Family::Cylinder,
                                     Family::Cone,   Family::BlendedBox, Family::Fixture};
        // The first body's family goes round this list in turn. With two families chosen, pair 5
        // takes the second, as 5 % 2 is 1.
        const std::vector<Family> firsts =
            m_options.first.empty() ? std::vector<Family>(std::begin(all), std::end(all)) : m_options.first;
        for (int i = 0; i < m_options.pairs; ++i) {
            Placed a = draw(firsts[static_cast<std::size_t>(i) % firsts.size()], 1.0);
            Placed b = draw(all[m_rng.below(6)], m_rng.uniform(0.4, 1.5));
            // A pair skipped here is not counted, since check does the counting.
            if (!a.body || !b.body)
                continue;
            // The second body sits on a seam, pole or apex of the first, or
            // anywhere near it.
            SPAposition target =
                a.hotspots.empty() ? SPAposition() : a.hotspots[m_rng.below(int(a.hotspots.size()))];
            target = target +
                     SPAvector(m_rng.uniform(-0.3, 0.3), m_rng.uniform(-0.3, 0.3), m_rng.uniform(-0.3, 0.3));
            // The second body was already turned and shifted when drawn, by up to 0.5 along each
            // axis. This turns it again and carries it to the target, so its own origin ends
            // within about 0.87 of that point.
            place(b, m_rng, target - SPAposition());
            pair(i, a, b);
        }
    }

private:
    const PropertyOptions& m_options;
    PropertyReport& m_report;
    Random m_rng;
    std::vector<FixtureSolid> m_fixtures;
    double m_scale = 1; // the operands' volumes, for tolerances of their results

    // Takes a file only if it holds a single body of one lump that measures, passes the quick
    // check and has a box. Others are dropped without a word in the report.
    void loadFixture(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        ENTITY_LIST list;
        if (!restoreText(s.str(), list).ok())
            return;
        bool keep = list.count() == 1 && is_BODY(list[0]);
        FixtureSolid f;
        if (keep) {
            auto* body = static_cast<BODY*>(list[0]);
            api_change_body_trans(body, nullptr);
            std::vector<BodyProblem> problems;
            SPAbox box;
            const double v = volumeOf(body);
            // The order counts: the lump is tested before its next is read. A volume of NaN fails
            // v > 0 as well, so a body that cannot be measured is dropped.
            keep = body->lump() && !body->lump()->next() && v > 0 &&
                   api_check_body_geometry(body, problems, BodyCheckLevel::Quick).ok() && problems.empty() &&
                   api_body_box(body, box).ok();
            if (keep) {
                // Without a slash the search gives npos, and adding 1 wraps it to 0, so the whole
                // name is kept.
                f.name = file.substr(file.find_last_of('/') + 1);
                f.text = saveText(body);
                f.centre = box.low() + (box.high() - box.low()) * 0.5;
                f.size = (box.high() - box.low()).len() / 2;
            }
        }
        // What was restored goes whether or not the fixture is kept, since only its text is needed
        // from here on.
        deleteAll(list);
        if (keep)
            m_fixtures.push_back(f);
    }

    Placed draw(Family f, double scale) {
        // With no fixture loaded, a sphere takes the turn, so the pair is still tested.
        if (f == Family::Fixture && m_fixtures.empty())
            f = Family::Sphere;
        if (f != Family::Fixture) {
            Placed p = primitive(f, m_rng, scale);
            place(p, m_rng,
                  SPAvector(m_rng.uniform(-0.5, 0.5), m_rng.uniform(-0.5, 0.5), m_rng.uniform(-0.5, 0.5)));
            return p;
        }
        const FixtureSolid& fx = m_fixtures[static_cast<std::size_t>(m_rng.below(int(m_fixtures.size())))];
        ENTITY_LIST list;
        Placed p;
        if (!restoreText(fx.text, list).ok() || list.count() != 1)
            return p;
        p.body.reset(static_cast<BODY*>(list[0]));
        // Fixtures come in their own sizes: brought to about 2 units across.
        const double s = scale * 2 / fx.size;
        api_apply_transf(p.body.get(), translate_transf(SPAposition() - fx.centre) * scale_transf(s));
        ENTITY_LIST vertices;
        api_get_vertices(p.body.get(), vertices);
        // Up to six corners serve as hotspots, moved to the centre and scaled just as the body
        // was. The origin, now the centre of the box, is added after them, so the list is never
        // empty.
        for (int i = 0; i < vertices.count() && i < 6; ++i)
            p.hotspots.push_back(SPAposition() +
                                 (static_cast<VERTEX*>(vertices[i])->geometry()->coords() - fx.centre) * s);
        p.hotspots.push_back(SPAposition());
        p.name = fx.name;
        place(p, m_rng,
              SPAvector(m_rng.uniform(-0.2, 0.2), m_rng.uniform(-0.2, 0.2), m_rng.uniform(-0.2, 0.2)));
        return p;
    }

    void wrong(int pair, const std::string& what) {
        m_report.wrong.push_back("pair " + std::to_string(pair) + ": " + what);
    }

    // Runs one boolean on copies; the result's volume, or NaN when refused.
    double op(int pairIndex, const std::string& label, BODY* tool, BODY* blank, BoolOp kind) {
        // Both copies are owned here until the outcome is known: a refusal deletes the two of
        // them, while a success leaves the result in the blank's copy.
        BodyPtr t(copyOf(tool)), b(copyOf(blank));
        ++m_report.operations;
        const outcome o = api_boolean(t.get(), b.get(), kind);
        if (!o.ok()) {
            if (o.error_number() == 0)
                wrong(pairIndex, label + " failed without an error number");
            ++m_report.refused;
            ++m_report.refusedByError[o.error_number()];
            m_report.refusals.push_back("pair " + std::to_string(pairIndex) + " " + label + ": " +
                                        o.message());
            // Refused, the boolean leaves its operands as they were.
            for (const auto& [operand, original] : {std::pair{t.get(), tool}, std::pair{b.get(), blank}}) {
                // Written as a negated <= so that an operand which can no longer be measured,
                // giving NaN, counts as changed. Where the original has no finite volume there is
                // nothing to compare.
                const double now = volumeOf(operand), was = volumeOf(original);
                if (std::isfinite(was) && !(std::abs(now - was) <= 1e-7 * (1 + std::abs(was))))
                    wrong(pairIndex, label + " refused, left an operand of volume " + std::to_string(now) +
                                         " for " + std::to_string(was));
            }
            return std::nan("");
        }
        t.release(); // the boolean consumed it
        return checked(pairIndex, label, b.get());
    }

    // Gives back the volume even when the check or the mesh is found wrong, so the identities are
    // still tested with it. Only an unusable volume turns into NaN.
    double checked(int pairIndex, const std::string& label, BODY* result) {
        const double v = volumeOf(result);
        // Rounding may put an empty result a hair below zero.
        if (!std::isfinite(v) || v < -1e-9) {
            wrong(pairIndex, label + " volume " + std::to_string(v));
            return std::nan("");
        }
        // A result without a lump is empty, as when two bodies that lie apart are intersected, and
        // has nothing to check or mesh.
        if (!result->lump())
            return v;
        std::vector<BodyProblem> problems;
        if (!api_check_body_geometry(result, problems, BodyCheckLevel::Quick).ok() || !problems.empty())
            wrong(pairIndex, label + " fails the check: " + (problems.empty() ? "" : problems.front().text));
        if (m_options.meshes) {
            // A mesh of flat triangles misses some of a curved body, hence the 5 percent. The
            // share of the operands' volume keeps slivers from failing: with operands of 10 in
            // all, a result of 0.001 may be off by about 0.00105.
            const MeshSummary m = summarizeMesh(result);
            if (!m.faceted)
                wrong(pairIndex, label + " cannot be meshed");
            else if (m.openEdges > 0)
                wrong(pairIndex, label + " mesh has " + std::to_string(m.openEdges) + " open edges");
            else if (std::abs(m.signedVolume - v) > 0.05 * v + 1e-4 * m_scale)
                wrong(pairIndex,
                      label + " mesh volume " + std::to_string(m.signedVolume) + " for " + std::to_string(v));
            // Triangles folded over at a seam or apex: the faceter's, not the body's.
            if (m.faceted && m.sameWayEdges > 0)
                m_report.meshFolds.push_back("pair " + std::to_string(pairIndex) + " " + label + ": " +
                                             std::to_string(m.sameWayEdges) +
                                             " triangle edges used twice one way");
        }
        return v;
    }

    void pair(int i, Placed& a, Placed& b) {
        // A longer list afterwards means this pair went wrong. The operands can be saved then,
        // because the operations touched only copies of them.
        const std::size_t wrongBefore = m_report.wrong.size();
        check(i, a, b);
        if (m_report.wrong.size() != wrongBefore && !m_options.dumpFolder.empty()) {
            const std::string stem = m_options.dumpFolder + "/pair" + std::to_string(i);
            std::ofstream(stem + "-a.sat", std::ios::binary) << saveText(a.body.get());
            std::ofstream(stem + "-b.sat", std::ios::binary) << saveText(b.body.get());
        }
    }

    void check(int i, Placed& a, Placed& b) {
        ++m_report.pairs;
        const std::string names = a.name + " and " + b.name;
        const double va = volumeOf(a.body.get()), vb = volumeOf(b.body.get());
        // Set before the first operation, as the mesh tolerance in checked reads it.
        m_scale = va + vb;
        if (!(va > 0) || !(vb > 0)) {
            wrong(i, names + ": an operand has no volume");
            return;
        }
        const double u = op(i, names + " unite", b.body.get(), a.body.get(), BoolOp::Unite);
        const double x = op(i, names + " intersect", b.body.get(), a.body.get(), BoolOp::Intersect);
        const double d = op(i, names + " subtract", b.body.get(), a.body.get(), BoolOp::Subtract);
        // For volumes 8 and 1 sharing 0.25, the union must be 8.75 and the difference 7.75, each
        // within 2e-4 * 9 + 1e-6, about 0.0018.
        const double tol = 2e-4 * (va + vb) + 1e-6;
        if (std::isfinite(u) && std::isfinite(x) && std::abs(u + x - va - vb) > tol)
            wrong(i, names + ": union " + std::to_string(u) + " + intersection " + std::to_string(x) +
                         " != " + std::to_string(va) + " + " + std::to_string(vb));
        if (std::isfinite(d) && std::isfinite(x) && std::abs(d - (va - x)) > tol)
            wrong(i, names + ": difference " + std::to_string(d) + " != " + std::to_string(va) + " - " +
                         std::to_string(x));
        // A plane through the first body: the two sides make the whole.
        SPAbox box;
        if (!api_body_box(a.body.get(), box).ok())
            return;
        const SPAposition low = box.low(), high = box.high();
        // The point lies in the box but perhaps outside the body, and the plane may miss the body
        // altogether. One side is then empty and the other the whole, which still adds up.
        const SPAposition root(m_rng.uniform(low.x(), high.x()), m_rng.uniform(low.y(), high.y()),
                               m_rng.uniform(low.z(), high.z()));
        SPAvector n(m_rng.uniform(-1, 1), m_rng.uniform(-1, 1), m_rng.uniform(-1, 1));
        // Too short a vector has no dependable direction to normalise.
        if (n.len() < 1e-3)
            n = SPAvector(0, 0, 1);
        // A single plane face without loops has no boundary, so the body is everything on one side
        // of the plane. Which side it is does not matter to the sum of the two slices.
        auto halfSpace = [&] {
            return new BODY(
                new LUMP(new SHELL(new FACE(nullptr, nullptr, new PLANE(root, normalise(n)), FORWARD))));
        };
        // One half-space does for both slices, since each operation consumes only a copy of its
        // tool.
        BodyPtr h1(halfSpace());
        const double in = op(i, names + " slice inside", h1.get(), a.body.get(), BoolOp::Intersect);
        const double out = op(i, names + " slice outside", h1.get(), a.body.get(), BoolOp::Subtract);
        if (std::isfinite(in) && std::isfinite(out) && std::abs(in + out - va) > 2e-4 * va + 1e-6)
            wrong(i, names + ": slice sides " + std::to_string(in) + " + " + std::to_string(out) + " != " +
                         std::to_string(va) + " (plane through " + text(root) + " along " + text(n) + ")");
    }
};

} // namespace

// Builds the solid by hand from a disc at z = 0 and a conical side, which share one circular edge.
// The apex at the given height gets no vertex or edge of its own.
BODY* pointedCone(double r, double height) {
    auto* circle = new ELLIPSE({0, 0, 0}, {0, 0, 1}, {r, 0, 0}, 1);
    auto* v = new VERTEX(new APOINT(r, 0, 0));
    // The circle is closed, so the edge starts and ends at the same vertex and runs through the
    // full turn.
    auto* e = new EDGE(v, v, circle, FORWARD, 0, 2 * pi);
    v->set_edge(e);
    auto* cb = new COEDGE(e, REVERSED);
    // Each loop consists of one coedge, which therefore is its own next and previous.
    cb->set_next(cb);
    cb->set_previous(cb);
    auto* bottom = new FACE(new LOOP(cb), nullptr, new PLANE({0, 0, 0}, {0, 0, -1}), FORWARD);
    // The half angle at the apex. For a radius of 3 and a height of 4 its sine is 0.6 and its
    // cosine 0.8; the sine is passed negated, so that the cone narrows along +z.
    const double slant = std::atan2(r, height);
    auto* cs = new COEDGE(e, FORWARD);
    cs->set_next(cs);
    cs->set_previous(cs);
    // The partners run along the edge in opposite senses, one for each face, which is what closes
    // the solid there.
    cb->set_partner(cs);
    cs->set_partner(cb);
    e->set_coedge(cb);
    auto* side =
        new FACE(new LOOP(cs), nullptr,
                 new CONE({0, 0, 0}, {0, 0, 1}, {r, 0, 0}, 1, -std::sin(slant), std::cos(slant), r), FORWARD);
    cb->loop()->set_face(bottom);
    cs->loop()->set_face(side);
    // The shell is given only the first face and reaches the side through this link.
    bottom->set_next(side);
    return new BODY(new LUMP(new SHELL(bottom)));
}

PropertyReport runBooleanProperties(const PropertyOptions& options) {
    PropertyReport report;
    Runner(options, report).run();
    return report;
}

} // namespace kernel_test
