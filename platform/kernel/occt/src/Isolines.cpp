/*
 * Makes edges along the constant-parameter lines of a face, cut to where they run inside it.
 * api_face_isolines takes the engine's faces from a converted body, faceSpans trims the lines
 * against the boundary in parameter space, and edgeOf turns each span into an edge of ours. While
 * an IsolineScope is the innermost one and is for the face's body, calls share one conversion kept
 * in the globals; otherwise a call converts the body for itself. Scopes nest and must close in the
 * reverse order of opening.
 */
#include "kernel_occt/Isolines.h"

#include "OcctConvert.h"
#include "OcctPoints.h"

#include "EngineTolerances.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/EntityList.h"
#include "kernel/Geometry.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"

#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2dHatch_Hatcher.hxx>
#include <Geom2dHatch_Intersector.hxx>
#include <Geom2d_Line.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <HatchGen_Domain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Lin.hxx>

#include <cmath>
#include <memory>
#include <vector>

namespace kernel {

namespace {

struct Conversion {
    BODY* body = nullptr;
    occt::ShapeMap map;
    TopoDS_Shape shape;
    SPAtransf back; // from the converted shape to the body's own coordinates
};

// The innermost open scope and its conversion, made on first use.
IsolineScope* g_scope = nullptr;
// Changes together with g_scope. The kept conversion belongs to this body, so whoever changes the
// scope has to drop the conversion as well.
BODY* g_scopeBody = nullptr;
std::unique_ptr<Conversion> g_scopeConversion;

std::unique_ptr<Conversion> convert(BODY* body) {
    auto c = std::make_unique<Conversion>();
    c->body = body;
    c->shape = occt::toShape(body, c->map);
    // The conversion applies the body's own transform; isolines are made in
    // the coordinates of the face's geometry.
    if (TRANSFORM* t = body->transform(); t && !t->transform().identity())
        c->back = t->transform().inverse();
    return c;
}

// One span of one iso-parameter line, in the line's parameter.
struct Span {
    // The line uncut; start and end alone mark the part inside the face. A line that crosses a
    // hole gives two spans.
    Handle(Geom_Curve) iso;
    double start = 0, end = 0;
};

// Where n lines stand over [lo, hi]: from lo, range / n apart, when the face
// covers a whole period there; otherwise strictly inside.
std::vector<double> linePositions(double lo, double hi, int n, bool periodic, double period) {
    std::vector<double> at;
    const double range = hi - lo;
    // Written as !(range > 0), the test turns away a NaN as well as an empty range. An unbounded
    // range gets no lines either.
    if (n <= 0 || !(range > 0) || !std::isfinite(range))
        return at;
    const bool whole = periodic && std::abs(range - period) <= kParamSlack * (1 + period);
    // Over a full period the two ends are the same line, so the far end is left out: four lines
    // over [0, 2 pi] stand at 0, pi/2, pi and 3 pi/2. Over an open range [0, 10] four lines stand
    // at 2, 4, 6 and 8, clear of both borders.
    for (int i = 0; i < n; ++i)
        at.push_back(whole ? lo + range * i / n : lo + range * (i + 1) / (n + 1));
    return at;
}

void faceSpans(const TopoDS_Face& image, int nFirst, int nSecond, std::vector<Span>& out) {
    // The hatcher tells inside from outside by the direction of the edges. Taken forward, the face
    // gives its edges as they run in the surface's own parameters; a reversed face would give them
    // the other way round.
    const TopoDS_Face face = TopoDS::Face(image.Oriented(TopAbs_FORWARD));
    Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    // Lines of the untrimmed surface, so that their kind shows (lines,
    // circles) and whole turns are seen as such; the parameters are the same.
    for (int guard = 0; !surface.IsNull() && guard < 100; ++guard) {
        auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface);
        if (trimmed.IsNull())
            break;
        surface = trimmed->BasisSurface();
    }
    if (surface.IsNull())
        return;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(face, u0, u1, v0, v1);

    Geom2dHatch_Intersector intersector(occt::kHatchIntersection, occt::kHatchIntersection);
    Geom2dHatch_Hatcher hatcher(intersector, occt::kHatchConfusion, SPAresabs, Standard_True, Standard_True);
    for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(ex.Current());
        // Internal and external edges bound no area. A seam edge comes up twice, once in each
        // orientation, and each time yields the parameter curve of its own side.
        if (edge.Orientation() != TopAbs_FORWARD && edge.Orientation() != TopAbs_REVERSED)
            continue;
        double a = 0, b = 0;
        Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(edge, face, a, b);
        if (c.IsNull() || !(b > a))
            continue;
        hatcher.AddElement(Geom2dAdaptor_Curve(c, a, b), edge.Orientation());
    }

    struct Line {
        int index;
        bool first; // constant first parameter
        double at;
    };
    std::vector<Line> lines;
    const double uPeriod = surface->IsUPeriodic() ? surface->UPeriod() : 0;
    const double vPeriod = surface->IsVPeriodic() ? surface->VPeriod() : 0;
    // The hatching for a constant u starts at (u, 0) and runs along v with a unit direction. Its
    // parameter is therefore v itself, and the ends the hatcher reports serve directly as
    // parameters on UIso. The loop for constant v works the same way with the axes swapped.
    for (double u : linePositions(u0, u1, nFirst, surface->IsUPeriodic(), uPeriod))
        lines.push_back(
            {hatcher.AddHatching(Geom2dAdaptor_Curve(new Geom2d_Line(gp_Pnt2d(u, 0), gp_Dir2d(0, 1)))), true,
             u});
    for (double v : linePositions(v0, v1, nSecond, surface->IsVPeriodic(), vPeriod))
        lines.push_back(
            {hatcher.AddHatching(Geom2dAdaptor_Curve(new Geom2d_Line(gp_Pnt2d(0, v), gp_Dir2d(1, 0)))), false,
             v});
    // Trimming intersects the hatchings with the boundary, so it comes after the last element and
    // hatching are added and before domains are computed.
    hatcher.Trim();
    for (const Line& line : lines) {
        hatcher.ComputeDomains(line.index);
        if (!hatcher.IsDone(line.index))
            continue;
        for (int d = 1; d <= hatcher.NbDomains(line.index); ++d) {
            const HatchGen_Domain& domain = hatcher.Domain(line.index, d);
            // A domain that lacks an end runs on without limit and cannot become an edge.
            if (!domain.HasFirstPoint() || !domain.HasSecondPoint())
                continue;
            const double a = domain.FirstPoint().Parameter(), b = domain.SecondPoint().Parameter();
            // Drops stretches of next to no length, as where a line just touches the boundary. A
            // NaN fails this test too.
            if (!(b - a > kParamSlack))
                continue;
            out.push_back({line.first ? surface->UIso(line.at) : surface->VIso(line.at), a, b});
        }
    }
}

// Our record for a span's line, parameterised as the engine's line; the span
// moves to the record's parameters where a conversion changes them.
CURVE* recordOf(Span& span) {
    Handle(Geom_Curve) c = span.iso;
    for (int guard = 0; guard < 100; ++guard) {
        auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(c);
        if (trimmed.IsNull())
            break;
        // A trimmed curve has the parameters of its basis curve, so the span stays valid as the
        // trims come off.
        c = trimmed->BasisCurve();
    }
    if (auto line = Handle(Geom_Line)::DownCast(c))
        return new STRAIGHT(occt::pos(line->Lin().Location()), occt::unit(line->Lin().Direction()));
    if (auto circle = Handle(Geom_Circle)::DownCast(c)) {
        const gp_Ax2& ax = circle->Position();
        // The major axis is the X direction times the radius, so the angle 0 falls where the
        // engine has it and the span's angles carry over. The last argument is the ratio of the
        // radii: 1 here, and 0.4 for an ellipse with radii 10 and 4.
        return new ELLIPSE(occt::pos(ax.Location()), occt::unit(ax.Direction()),
                           occt::vec(ax.XDirection(), circle->Radius()), 1.0);
    }
    if (auto ellipse = Handle(Geom_Ellipse)::DownCast(c)) {
        const gp_Ax2& ax = ellipse->Position();
        return new ELLIPSE(occt::pos(ax.Location()), occt::unit(ax.Direction()),
                           occt::vec(ax.XDirection(), ellipse->MajorRadius()),
                           ellipse->MinorRadius() / ellipse->MajorRadius());
    }
    Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(c);
    // Periodic splines and the remaining kinds of curve are cut to the span and converted. The new
    // spline has its own parameter range, so the span takes its ends from it.
    if (b.IsNull() || b->IsPeriodic()) {
        b = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, span.start, span.end));
        span.start = b->FirstParameter();
        span.end = b->LastParameter();
    }
    return occt::intcurveOf(b);
}

EDGE* edgeOf(Span& span, const SPAtransf& t) {
    CURVE* curve = recordOf(span);
    // The curve is moved before it is evaluated, so that the vertices lie on the curve where it
    // ends up.
    if (!t.identity())
        curve->apply_transform(t);
    const SPAposition p0 = curve->eval(span.start), p1 = curve->eval(span.end);
    auto* start = new VERTEX(new APOINT(p0));
    const bool closed =
        curve->periodic() && std::abs(span.end - span.start - 2 * M_PI) <= kParamSlack && same_point(p0, p1);
    // A full turn starts and ends on one vertex, so that the edge is closed in its topology too.
    // An arc that falls short of 2 pi gets two.
    VERTEX* end = closed ? start : new VERTEX(new APOINT(p1));
    return new EDGE(start, end, curve, FORWARD, span.start, span.end);
}

void requireFace(const FACE* face) {
    // The face must be known to be alive before its type, surface and body are read.
    require_alive(face);
    if (!is_FACE(face))
        sys_error(err::WrongEntityType);
    if (!face->geometry() || !owning_body(face))
        sys_error(err::InvalidArgument, "face without surface or body");
}

} // namespace

bool surface_has_isolines(const FACE* face) {
    return face && face->geometry() && !is_PLANE(face->geometry());
}

bool surface_isolines_first_only(const FACE* face) {
    return face && is_CONE(face->geometry());
}

outcome api_face_isolines(FACE* face, int nFirst, int nSecond, const SPAtransf& t, ENTITY_LIST& out) {
    // Edges gather here and go to the caller's list only once the block has succeeded, so a failed
    // call adds nothing to it.
    std::vector<EDGE*> made;
    outcome result;
    result = runApiBlock(result, [&] {
        requireFace(face);
        if (nFirst < 0 || nSecond < 0)
            sys_error(err::InvalidArgument, "negative isoline count");
        if (nFirst == 0 && nSecond == 0)
            return;
        try {
            BODY* body = owning_body(face);
            std::unique_ptr<Conversion> own;
            Conversion* conversion = nullptr;
            // A scope open for another body does not help; its conversion stays untouched while
            // this call uses one of its own.
            if (g_scope && g_scopeBody == body) {
                if (!g_scopeConversion)
                    g_scopeConversion = convert(body);
                conversion = g_scopeConversion.get();
            } else {
                own = convert(body);
                conversion = own.get();
            }
            std::vector<Span> spans;
            // One face of ours may stand for several engine faces, and the spans of all of them
            // are gathered.
            for (const auto& [ours, images] : conversion->map.faces) {
                if (ours != face)
                    continue;
                for (const TopoDS_Shape& image : images)
                    if (image.ShapeType() == TopAbs_FACE)
                        faceSpans(TopoDS::Face(image), nFirst, nSecond, spans);
            }
            // Takes the lines back to the body's own coordinates and places them by the caller's
            // transform in one step.
            const SPAtransf placed = conversion->back * t;
            for (Span& span : spans)
                made.push_back(edgeOf(span, placed));
        } catch (const Standard_Failure& f) {
            // Engine exceptions become kernel errors here, with a fixed text where the engine
            // gives none.
            throw KernelError(err::EngineFailure, f.GetMessageString() ? f.GetMessageString() : "isolines");
        }
    });
    if (result.ok())
        for (EDGE* e : made)
            out.add(e);
    return result;
}

IsolineScope::IsolineScope(BODY* body) : m_body(body), m_outer(g_scope) {
    // The kept conversion was made for the enclosing scope, whose body may be another one.
    if (g_scope)
        g_scopeConversion.reset();
    g_scope = this;
    g_scopeBody = body;
}

IsolineScope::~IsolineScope() {
    // The enclosing scope gets its body back but not its conversion, which the next call that
    // needs it makes again.
    g_scopeConversion.reset();
    g_scope = m_outer;
    g_scopeBody = m_outer ? m_outer->m_body : nullptr;
}

} // namespace kernel
