// Geometry records: points, curves (straight, ellipse, B-spline intcurve,
// parameter-space pcurve) and surfaces (plane, cone, sphere, torus, B-spline
// spline). All are shared by use count between the topology that refers to them.
#pragma once
#include "kernel/Entity.h"
#include "kernel/Math.h"

#include <string>
#include <vector>

namespace kernel {

class APOINT : public SharedEntity {
public:
    explicit APOINT(const SPAposition& p = {});
    APOINT(double x, double y, double z) : APOINT(SPAposition(x, y, z)) {}
    EntityType identity() const override { return EntityType::Point; }
    const char* type_name() const override { return "point"; }
    const SPAposition& coords() const { return m.pos; }
    void set_coords(const SPAposition& p);

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        SPAposition pos;
    } m;
};

// Closure of B-spline data.
enum class BsForm { Open = 0, Closed = 1, Periodic = 2 };

// B-spline curve as SAT keeps it: distinct knots with multiplicities, the end
// multiplicity being the degree (the outermost knot of each end is implied).
struct BsplineCurve {
    int degree = 3;
    bool rational = false;
    BsForm form = BsForm::Open;
    std::vector<double> knots; // distinct values, increasing
    std::vector<int> mults;    // multiplicity of each
    std::vector<SPAposition> ctrlpts;
    std::vector<double> weights; // one per control point when rational
    double fitol = 0;            // fit tolerance of the approximation
    // The full knot vector with n + degree + 1 entries.
    std::vector<double> fullKnots() const;
    SPAposition eval(double t) const;
    SPAinterval range() const;
};

// B-spline surface as SAT keeps it; control points with v running fastest.
struct BsplineSurface {
    int udegree = 3, vdegree = 3;
    bool rational = false;
    std::string rationalWord; // "both", "u" or "v" as read; empty when not rational
    BsForm uform = BsForm::Open, vform = BsForm::Open;
    std::string usingularity = "none", vsingularity = "none";
    std::vector<double> uknots, vknots;
    std::vector<int> umults, vmults;
    int ucount = 0, vcount = 0; // control points per direction
    std::vector<SPAposition> ctrlpts;
    std::vector<double> weights;
    double fitol = 0;
};

// Curve type codes of type(); the bridge dispatches on them.
constexpr int CurveStraight = 1;
constexpr int CurveEllipse = 2;
constexpr int CurveSpline = 11;

class CURVE : public SharedEntity {
public:
    EntityType identity() const override { return EntityType::Curve; }
    virtual int type() const = 0;
    virtual SPAposition eval(double t) const = 0;
    // Natural parameter range: the period for closed curves, unbounded for lines.
    virtual SPAinterval param_range() const = 0;
    virtual bool periodic() const { return false; }
    // Changes the geometry in place.
    virtual void apply_transform(const SPAtransf& t) = 0;
    // Reverses the direction of the parametrisation: t becomes -t.
    virtual void negate() = 0;
    virtual CURVE* make_copy() const = 0;
};

// Line: root + t * scale * direction.
class STRAIGHT : public CURVE {
public:
    STRAIGHT(const SPAposition& root, const SPAunit_vector& dir, double scale = 1.0);
    // The direction times the scale as one vector, kept as given (SAT form).
    static STRAIGHT* with_scaled_direction(const SPAposition& root, const SPAvector& scaledDirection);
    EntityType identity() const override { return EntityType::Straight; }
    const char* type_name() const override { return "straight-curve"; }
    int type() const override { return CurveStraight; }
    const SPAposition& root_point() const { return m.root; }
    const SPAunit_vector& direction() const { return m.dir; }
    double param_scale() const { return m.scale; }
    const SPAvector& scaled_direction() const { return m.vec; }
    SPAposition eval(double t) const override;
    SPAinterval param_range() const override { return {}; }
    void apply_transform(const SPAtransf& t) override;
    void negate() override;
    CURVE* make_copy() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        SPAposition root;
        SPAunit_vector dir;
        double scale = 1.0;
        SPAvector vec{0, 0, 1};
    } m;
};

// Ellipse: centre + M cos t + ratio * (N x M) sin t; a ratio of 1 is a circle.
class ELLIPSE : public CURVE {
public:
    ELLIPSE(const SPAposition& centre, const SPAunit_vector& normal, const SPAvector& majorAxis,
            double ratio);
    EntityType identity() const override { return EntityType::Ellipse; }
    const char* type_name() const override { return "ellipse-curve"; }
    int type() const override { return CurveEllipse; }
    const SPAposition& centre() const { return m.centre; }
    const SPAunit_vector& normal() const { return m.normal; }
    const SPAvector& major_axis() const { return m.major; }
    double radius_ratio() const { return m.ratio; }
    SPAposition eval(double t) const override;
    SPAinterval param_range() const override;
    bool periodic() const override { return true; }
    void apply_transform(const SPAtransf& t) override;
    void negate() override;
    CURVE* make_copy() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        SPAposition centre;
        SPAunit_vector normal;
        SPAvector major;
        double ratio = 1;
    } m;
};

// B-spline curve (the approximation of any intcurve read from a file).
class INTCURVE : public CURVE {
public:
    explicit INTCURVE(BsplineCurve data, bool reversed = false);
    EntityType identity() const override { return EntityType::Intcurve; }
    const char* type_name() const override { return "intcurve-curve"; }
    int type() const override { return CurveSpline; }
    const BsplineCurve& data() const { return m.data; }
    bool reversed() const { return m.reversed; }
    SPAposition eval(double t) const override;
    SPAinterval param_range() const override;
    bool periodic() const override { return m.data.form == BsForm::Periodic; }
    void apply_transform(const SPAtransf& t) override;
    void negate() override;
    CURVE* make_copy() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        BsplineCurve data;
        bool reversed = false;
    } m;
};

// Parameter-space curve of a coedge on its face's surface (2-D B-spline).
class PCURVE : public SharedEntity {
public:
    PCURVE(int degree, std::vector<double> knots, std::vector<int> mults, std::vector<SPApar_pos> ctrlpts,
           bool reversed);
    EntityType identity() const override { return EntityType::Pcurve; }
    const char* type_name() const override { return "pcurve"; }

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        int degree = 1;
        std::vector<double> knots;
        std::vector<int> mults;
        std::vector<SPApar_pos> ctrlpts;
        bool reversed = false;
    } m;
};

class SURFACE : public SharedEntity {
public:
    EntityType identity() const override { return EntityType::Surface; }
    virtual void apply_transform(const SPAtransf& t) = 0;
    virtual SURFACE* make_copy() const = 0;
};

class PLANE : public SURFACE {
public:
    PLANE(const SPAposition& root, const SPAunit_vector& normal);
    PLANE(const SPAposition& root, const SPAunit_vector& normal, const SPAvector& uDir, bool reverseV);
    EntityType identity() const override { return EntityType::Plane; }
    const char* type_name() const override { return "plane-surface"; }
    const SPAposition& root_point() const { return m.root; }
    const SPAunit_vector& normal() const { return m.normal; }
    const SPAvector& u_deriv() const { return m.u; }
    bool reverse_v() const { return m.reverseV; }
    void apply_transform(const SPAtransf& t) override;
    SURFACE* make_copy() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        SPAposition root;
        SPAunit_vector normal;
        SPAvector u;
        bool reverseV = false;
    } m;
};

// Cone or cylinder over a base ellipse; sine 0 and cosine +-1 make a cylinder.
class CONE : public SURFACE {
public:
    CONE(const SPAposition& centre, const SPAunit_vector& axis, const SPAvector& majorAxis, double ratio,
         double sineAngle, double cosineAngle, double uScale, bool reversed = false);
    EntityType identity() const override { return EntityType::Cone; }
    const char* type_name() const override { return "cone-surface"; }
    const SPAposition& root_point() const { return m.centre; }
    const SPAunit_vector& direction() const { return m.axis; }
    const SPAvector& major_axis() const { return m.major; }
    double radius_ratio() const { return m.ratio; }
    double sine_angle() const { return m.sine; }
    double cosine_angle() const { return m.cosine; }
    double u_scale() const { return m.uScale; }
    bool reversed() const { return m.reversed; }
    bool cylinder() const { return m.sine == 0; }
    void apply_transform(const SPAtransf& t) override;
    SURFACE* make_copy() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        SPAposition centre;
        SPAunit_vector axis;
        SPAvector major;
        double ratio = 1, sine = 0, cosine = 1, uScale = 1;
        bool reversed = false;
    } m;
};

// Sphere; a negative radius means the normal points inwards.
class SPHERE : public SURFACE {
public:
    SPHERE(const SPAposition& centre, double radius, const SPAunit_vector& uvOrigin = {1, 0, 0},
           const SPAunit_vector& pole = {0, 0, 1}, bool reverseV = false);
    EntityType identity() const override { return EntityType::Sphere; }
    const char* type_name() const override { return "sphere-surface"; }
    const SPAposition& centre() const { return m.centre; }
    double radius() const { return m.radius; }
    const SPAunit_vector& uv_oridir() const { return m.uvOrigin; }
    const SPAunit_vector& pole_dir() const { return m.pole; }
    bool reverse_v() const { return m.reverseV; }
    void apply_transform(const SPAtransf& t) override;
    SURFACE* make_copy() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        SPAposition centre;
        double radius = 1;
        SPAunit_vector uvOrigin{1, 0, 0};
        SPAunit_vector pole{0, 0, 1};
        bool reverseV = false;
    } m;
};

class TORUS : public SURFACE {
public:
    TORUS(const SPAposition& centre, const SPAunit_vector& normal, double majorRadius, double minorRadius,
          const SPAunit_vector& uvOrigin = {1, 0, 0}, bool reverseV = false);
    EntityType identity() const override { return EntityType::Torus; }
    const char* type_name() const override { return "torus-surface"; }
    const SPAposition& centre() const { return m.centre; }
    const SPAunit_vector& normal() const { return m.normal; }
    double major_radius() const { return m.major; }
    double minor_radius() const { return m.minor; }
    const SPAunit_vector& uv_oridir() const { return m.uvOrigin; }
    bool reverse_v() const { return m.reverseV; }
    void apply_transform(const SPAtransf& t) override;
    SURFACE* make_copy() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        SPAposition centre;
        SPAunit_vector normal;
        double major = 2, minor = 1;
        SPAunit_vector uvOrigin{1, 0, 0};
        bool reverseV = false;
    } m;
};

// B-spline surface (the approximation of any spline surface read from a file).
class SPLINE : public SURFACE {
public:
    explicit SPLINE(BsplineSurface data, bool reversed = false);
    EntityType identity() const override { return EntityType::Spline; }
    const char* type_name() const override { return "spline-surface"; }
    const BsplineSurface& data() const { return m.data; }
    bool reversed() const { return m.reversed; }
    void apply_transform(const SPAtransf& t) override;
    SURFACE* make_copy() const override;

protected:
    std::function<void()> snapshot() override;

private:
    struct Fields {
        BsplineSurface data;
        bool reversed = false;
    } m;
};

} // namespace kernel
