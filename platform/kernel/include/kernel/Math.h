// Positions, vectors, intervals, boxes and affine transforms of the kernel,
// and the tolerances resabs and resnor.
#pragma once
#include <cmath>

namespace kernel {

// Tolerances for lengths/points and for directions; globals so that a caller
// may widen resabs for the duration of one call and set it back.
extern double SPAresabs;
extern double SPAresnor;

class SPAvector;

class SPAposition {
public:
    SPAposition() = default;
    SPAposition(double x, double y, double z) : m_c{x, y, z} {}
    double x() const { return m_c[0]; }
    double y() const { return m_c[1]; }
    double z() const { return m_c[2]; }
    double coordinate(int i) const { return m_c[i]; }
    double& operator[](int i) { return m_c[i]; }
    double operator[](int i) const { return m_c[i]; }
    void set_x(double v) { m_c[0] = v; }
    void set_y(double v) { m_c[1] = v; }
    void set_z(double v) { m_c[2] = v; }
    SPAposition& operator+=(const SPAvector& v);
    SPAposition& operator-=(const SPAvector& v);

private:
    double m_c[3] = {0, 0, 0};
};

class SPAvector {
public:
    SPAvector() = default;
    SPAvector(double x, double y, double z) : m_c{x, y, z} {}
    double x() const { return m_c[0]; }
    double y() const { return m_c[1]; }
    double z() const { return m_c[2]; }
    double& operator[](int i) { return m_c[i]; }
    double operator[](int i) const { return m_c[i]; }
    double len() const { return std::sqrt(m_c[0] * m_c[0] + m_c[1] * m_c[1] + m_c[2] * m_c[2]); }
    double len_sq() const { return m_c[0] * m_c[0] + m_c[1] * m_c[1] + m_c[2] * m_c[2]; }
    bool is_zero(double tol = SPAresabs) const { return len() <= tol; }
    SPAvector operator-() const { return {-m_c[0], -m_c[1], -m_c[2]}; }
    SPAvector& operator+=(const SPAvector& v);
    SPAvector& operator*=(double s);

private:
    double m_c[3] = {0, 0, 0};
};

// A vector of length 1; construction from a zero vector raises ZeroVector.
class SPAunit_vector : public SPAvector {
public:
    SPAunit_vector() : SPAvector(0, 0, 1) {}
    SPAunit_vector(double x, double y, double z);
    explicit SPAunit_vector(const SPAvector& v) : SPAunit_vector(v.x(), v.y(), v.z()) {}
    // Normalising is skipped when the length is already 1 within kUnitLengthSlack, so
    // values read from SAT stay exactly as written.
};

SPAunit_vector normalise(const SPAvector& v);

SPAvector operator-(const SPAposition& a, const SPAposition& b);
SPAposition operator+(const SPAposition& p, const SPAvector& v);
SPAposition operator-(const SPAposition& p, const SPAvector& v);
SPAvector operator+(const SPAvector& a, const SPAvector& b);
SPAvector operator-(const SPAvector& a, const SPAvector& b);
SPAvector operator*(double s, const SPAvector& v);
SPAvector operator*(const SPAvector& v, double s);
SPAvector operator/(const SPAvector& v, double s);
double operator%(const SPAvector& a, const SPAvector& b);    // dot product
SPAvector operator*(const SPAvector& a, const SPAvector& b); // cross product
double distance(const SPAposition& a, const SPAposition& b);
bool same_point(const SPAposition& a, const SPAposition& b, double tol = SPAresabs);

struct SPApar_pos {
    double u = 0;
    double v = 0;
};

// A parameter range; either end may be unbounded.
class SPAinterval {
public:
    SPAinterval() = default; // unbounded both ways
    SPAinterval(double lo, double hi) : m_lo(lo), m_hi(hi), m_loSet(true), m_hiSet(true) {}
    static SPAinterval bounded_below(double lo);
    static SPAinterval bounded_above(double hi);
    bool bounded_below() const { return m_loSet; }
    bool bounded_above() const { return m_hiSet; }
    bool finite() const { return m_loSet && m_hiSet; }
    double start_pt() const { return m_lo; }
    double end_pt() const { return m_hi; }
    double length() const { return m_hi - m_lo; }
    double mid_pt() const { return 0.5 * (m_lo + m_hi); }

private:
    double m_lo = 0, m_hi = 0;
    bool m_loSet = false, m_hiSet = false;
};

// Axis-aligned box; an empty box has no points.
class SPAbox {
public:
    SPAbox() = default;
    SPAbox(const SPAposition& a, const SPAposition& b);
    bool empty() const { return m_empty; }
    SPAposition low() const { return m_lo; }
    SPAposition high() const { return m_hi; }
    void add(const SPAposition& p);
    void add(const SPAbox& b);

private:
    SPAposition m_lo, m_hi;
    bool m_empty = true;
};

// Affine transform p -> p.x*X + p.y*Y + p.z*Z + O, with the images of the axes
// X, Y, Z (matrix rows, scale included) and O. The flags are derived from the
// matrix, never taken on trust.
class SPAtransf {
public:
    SPAtransf() = default; // identity
    // rows: images of the unit axes; raises SingularTransform for a singular matrix.
    SPAtransf(const SPAvector& xImage, const SPAvector& yImage, const SPAvector& zImage,
              const SPAvector& translation);

    bool identity() const;
    const SPAvector& row(int i) const { return m_rows[i]; }
    const SPAvector& translation() const { return m_translation; }
    double determinant() const;
    // Uniform scale of a similarity transform (cube root of |det|).
    double scaling() const;
    bool reflect() const { return determinant() < 0; }
    bool rotate() const;
    // True unless the matrix is a uniform scale times an orthogonal matrix.
    bool shear() const;
    bool similarity() const { return !shear(); }

    SPAposition apply(const SPAposition& p) const;
    SPAvector apply(const SPAvector& v) const; // linear part only
    SPAtransf inverse() const;                 // raises SingularTransform
    // this, then other
    SPAtransf operator*(const SPAtransf& other) const;

private:
    SPAvector m_rows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    SPAvector m_translation;
};

SPAtransf translate_transf(const SPAvector& v);
SPAtransf scale_transf(double s);
SPAtransf rotate_transf(double angle, const SPAvector& axis); // about the origin
SPAtransf reflect_transf(const SPAvector& normal);            // in the plane through the origin

SPAposition operator*(const SPAposition& p, const SPAtransf& t);
SPAvector operator*(const SPAvector& v, const SPAtransf& t);

} // namespace kernel
