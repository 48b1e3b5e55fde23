#include "kernel/Math.h"

#include "kernel/Outcome.h"
#include "kernel/Tolerances.h"

#include <algorithm>
#include <cmath>

namespace kernel {

double SPAresabs = kDefaultResabs;
double SPAresnor = kDefaultResnor;

SPAposition& SPAposition::operator+=(const SPAvector& v) {
    for (int i = 0; i < 3; ++i)
        m_c[i] += v[i];
    return *this;
}

SPAposition& SPAposition::operator-=(const SPAvector& v) {
    for (int i = 0; i < 3; ++i)
        m_c[i] -= v[i];
    return *this;
}

SPAvector& SPAvector::operator+=(const SPAvector& v) {
    for (int i = 0; i < 3; ++i)
        m_c[i] += v[i];
    return *this;
}

SPAvector& SPAvector::operator*=(double s) {
    for (double& c : m_c)
        c *= s;
    return *this;
}

SPAunit_vector::SPAunit_vector(double x, double y, double z) : SPAvector(x, y, z) {
    double sq = x * x + y * y + z * z;
    if (!(sq > 0) || !std::isfinite(sq))
        sys_error(err::ZeroVector);
    if (std::fabs(sq - 1.0) > kUnitLengthSlack) {
        double l = std::sqrt(sq);
        (*this)[0] = x / l;
        (*this)[1] = y / l;
        (*this)[2] = z / l;
    }
}

SPAunit_vector normalise(const SPAvector& v) {
    return SPAunit_vector(v);
}

SPAvector operator-(const SPAposition& a, const SPAposition& b) {
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
SPAposition operator+(const SPAposition& p, const SPAvector& v) {
    return {p.x() + v.x(), p.y() + v.y(), p.z() + v.z()};
}
SPAposition operator-(const SPAposition& p, const SPAvector& v) {
    return {p.x() - v.x(), p.y() - v.y(), p.z() - v.z()};
}
SPAvector operator+(const SPAvector& a, const SPAvector& b) {
    return {a.x() + b.x(), a.y() + b.y(), a.z() + b.z()};
}
SPAvector operator-(const SPAvector& a, const SPAvector& b) {
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
SPAvector operator*(double s, const SPAvector& v) {
    return {s * v.x(), s * v.y(), s * v.z()};
}
SPAvector operator*(const SPAvector& v, double s) {
    return s * v;
}
SPAvector operator/(const SPAvector& v, double s) {
    return {v.x() / s, v.y() / s, v.z() / s};
}
double operator%(const SPAvector& a, const SPAvector& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}
SPAvector operator*(const SPAvector& a, const SPAvector& b) {
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}
double distance(const SPAposition& a, const SPAposition& b) {
    return (a - b).len();
}
bool same_point(const SPAposition& a, const SPAposition& b, double tol) {
    return distance(a, b) <= tol;
}

SPAinterval SPAinterval::bounded_below(double lo) {
    SPAinterval i;
    i.m_lo = lo;
    i.m_loSet = true;
    return i;
}

SPAinterval SPAinterval::bounded_above(double hi) {
    SPAinterval i;
    i.m_hi = hi;
    i.m_hiSet = true;
    return i;
}

SPAbox::SPAbox(const SPAposition& a, const SPAposition& b) {
    add(a);
    add(b);
}

void SPAbox::add(const SPAposition& p) {
    // The first point sets both corners; taking min and max against unset corners would stretch
    // the box to include them.
    if (m_empty) {
        m_lo = m_hi = p;
        m_empty = false;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        m_lo[i] = std::min(m_lo[i], p[i]);
        m_hi[i] = std::max(m_hi[i], p[i]);
    }
}

void SPAbox::add(const SPAbox& b) {
    if (b.empty())
        return;
    add(b.low());
    add(b.high());
}

SPAtransf::SPAtransf(const SPAvector& xImage, const SPAvector& yImage, const SPAvector& zImage,
                     const SPAvector& translation)
    : m_rows{xImage, yImage, zImage}, m_translation(translation) {
    double scale = std::max({xImage.len(), yImage.len(), zImage.len()});
    if (!std::isfinite(determinant()) || !(scale > 0) ||
        std::fabs(determinant()) <= kRoundoff * scale * scale * scale)
        sys_error(err::SingularTransform);
}

bool SPAtransf::identity() const {
    const SPAvector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        if ((m_rows[i] - axes[i]).len() > kRoundoff)
            return false;
    return m_translation.len() <= kRoundoff;
}

double SPAtransf::determinant() const {
    return m_rows[0] % (m_rows[1] * m_rows[2]);
}

// The determinant is the volume factor, so its cube root is the length factor: scaling by 2 gives
// 8 and then 2. Unequal scales give their geometric mean, as 1, 1 and 8 also give 2.
double SPAtransf::scaling() const {
    return std::cbrt(std::fabs(determinant()));
}

bool SPAtransf::rotate() const {
    double s = scaling();
    const SPAvector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double sign = reflect() ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i)
        if ((m_rows[i] / s - sign * axes[i]).len() > kRoundoff)
            return true;
    return false;
}

bool SPAtransf::shear() const {
    double s = scaling();
    double s2 = s * s;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double expect = i == j ? s2 : 0.0;
            if (std::fabs(m_rows[i] % m_rows[j] - expect) > kAngleSlack * s2)
                return true;
        }
    return false;
}

SPAposition SPAtransf::apply(const SPAposition& p) const {
    SPAvector v = p.x() * m_rows[0] + p.y() * m_rows[1] + p.z() * m_rows[2] + m_translation;
    return {v.x(), v.y(), v.z()};
}

SPAvector SPAtransf::apply(const SPAvector& v) const {
    return v.x() * m_rows[0] + v.y() * m_rows[1] + v.z() * m_rows[2];
}

SPAtransf SPAtransf::inverse() const {
    double det = determinant();
    if (!std::isfinite(det) || std::fabs(det) < kTinyDivisor)
        sys_error(err::SingularTransform);
    // Rows r0, r1, r2 form M (p' = p M); the inverse matrix's columns are the
    // cross products of the rows over the determinant.
    SPAvector c0 = (m_rows[1] * m_rows[2]) / det;
    SPAvector c1 = (m_rows[2] * m_rows[0]) / det;
    SPAvector c2 = (m_rows[0] * m_rows[1]) / det;
    SPAtransf inv;
    inv.m_rows[0] = {c0.x(), c1.x(), c2.x()};
    inv.m_rows[1] = {c0.y(), c1.y(), c2.y()};
    inv.m_rows[2] = {c0.z(), c1.z(), c2.z()};
    inv.m_translation = -inv.apply(m_translation);
    return inv;
}

// Sends the rows and translation through other, so that p * (A * B) equals (p * A) * B. The vector
// apply() leaves out other's translation, which is therefore added here. Moving by (1, 0, 0) and
// then scaling by 2 gives a translation of (2, 0, 0).
SPAtransf SPAtransf::operator*(const SPAtransf& other) const {
    SPAtransf r;
    for (int i = 0; i < 3; ++i)
        r.m_rows[i] = other.apply(m_rows[i]);
    r.m_translation = other.apply(m_translation) + other.m_translation;
    return r;
}

SPAtransf translate_transf(const SPAvector& v) {
    return SPAtransf({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, v);
}

SPAtransf scale_transf(double s) {
    return SPAtransf({s, 0, 0}, {0, s, 0}, {0, 0, s}, {});
}

SPAtransf rotate_transf(double angle, const SPAvector& axis) {
    SPAunit_vector a(axis);
    double c = std::cos(angle), s = std::sin(angle);
    // Rodrigues' formula, which needs the unit axis a. A quarter turn about z has c = 0 and s = 1,
    // so x goes to z cross x, which is y.
    auto rot = [&](const SPAvector& v) { return c * v + s * (a * v) + (1 - c) * (a % v) * SPAvector(a); };
    return SPAtransf(rot({1, 0, 0}), rot({0, 1, 0}), rot({0, 0, 1}), {});
}

SPAtransf reflect_transf(const SPAvector& normal) {
    SPAunit_vector n(normal);
    // Subtracts twice the part along the normal: with normal z, (0, 0, 1) becomes (0, 0, -1) while
    // x and y stay.
    auto ref = [&](const SPAvector& v) { return v - 2 * (v % n) * SPAvector(n); };
    return SPAtransf(ref({1, 0, 0}), ref({0, 1, 0}), ref({0, 0, 1}), {});
}

SPAposition operator*(const SPAposition& p, const SPAtransf& t) {
    return t.apply(p);
}
SPAvector operator*(const SPAvector& v, const SPAtransf& t) {
    return t.apply(v);
}

} // namespace kernel
