#include "MeshGaps.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace kernel::occt {

namespace {

using Edge = std::pair<int, int>;

double turn(const std::array<double, 2>& a, const std::array<double, 2>& b, const std::array<double, 2>& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Strictly inside the triangle a, b, c turned the way sign says.
bool inside(const std::array<double, 2>& p, const std::array<double, 2>& a, const std::array<double, 2>& b,
            const std::array<double, 2>& c, double sign) {
    return sign * turn(a, b, p) > 0 && sign * turn(b, c, p) > 0 && sign * turn(c, a, p) > 0;
}

// Ear clipping of one closed loop, keeping its direction. Where no corner
// is a clean ear (a loop that crosses itself) the most convex one goes, so
// that the loop is always closed by as many triangles as it has nodes less
// two.
void clipEars(std::vector<int> loop, const std::vector<std::array<double, 2>>& at,
              std::vector<std::array<int, 3>>& out) {
    double area = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const auto& p = at[loop[i]];
        const auto& q = at[loop[(i + 1) % loop.size()]];
        area += p[0] * q[1] - q[0] * p[1];
    }
    const double sign = area < 0 ? -1 : 1;
    while (loop.size() >= 3) {
        const std::size_t n = loop.size();
        std::size_t chosen = n, best = 0;
        double bestTurn = 0;
        for (std::size_t i = 0; i < n && chosen == n; ++i) {
            const int a = loop[(i + n - 1) % n], b = loop[i], c = loop[(i + 1) % n];
            const double t = sign * turn(at[a], at[b], at[c]);
            if (i == 0 || t > bestTurn) {
                bestTurn = t;
                best = i;
            }
            if (!(t > 0))
                continue;
            bool clean = true;
            for (std::size_t j = 0; j < n && clean; ++j) {
                const int p = loop[j];
                clean = p == a || p == b || p == c || !inside(at[p], at[a], at[b], at[c], sign);
            }
            if (clean)
                chosen = i;
        }
        if (chosen == n)
            chosen = best;
        const int a = loop[(chosen + n - 1) % n], b = loop[chosen], c = loop[(chosen + 1) % n];
        if (a != b && b != c && c != a)
            out.push_back({a, b, c});
        loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(chosen));
    }
}

} // namespace

std::vector<std::array<int, 3>> gapFillers(const std::vector<std::array<int, 3>>& triangles,
                                           const std::vector<std::pair<int, int>>& boundary,
                                           const std::vector<std::array<double, 2>>& at) {
    // Sorted, so that a face's whole mesh is checked without a node per edge.
    std::vector<Edge> used, onBoundary(boundary);
    used.reserve(triangles.size() * 3);
    for (const auto& t : triangles)
        for (int j = 0; j < 3; ++j)
            used.emplace_back(t[j], t[(j + 1) % 3]);
    std::sort(used.begin(), used.end());
    std::sort(onBoundary.begin(), onBoundary.end());
    auto count = [](const std::vector<Edge>& in, const Edge& e) {
        const auto [from, to] = std::equal_range(in.begin(), in.end(), e);
        return to - from;
    };

    // What the boundary holds less what the triangles' own border holds: the
    // border of the bare part, directed as the triangles over it must run.
    std::multimap<int, int> gap;
    for (auto e = onBoundary.begin(); e != onBoundary.end();) {
        const auto same = std::equal_range(e, onBoundary.end(), *e).second;
        for (auto k = count(used, *e); k < same - e; ++k)
            gap.emplace(e->first, e->second);
        e = same;
    }
    for (auto e = used.begin(); e != used.end();) {
        const auto same = std::equal_range(e, used.end(), *e).second;
        const Edge back{e->second, e->first};
        if (count(used, back) == 0) {
            if (count(onBoundary, back) > 0)
                return {}; // a triangle on the far side of the boundary
            if (count(onBoundary, *e) == 0)
                for (auto k = e; k != same; ++k)
                    gap.emplace(back.first, back.second);
        }
        e = same;
    }

    std::vector<std::array<int, 3>> out;
    while (!gap.empty()) {
        std::vector<int> loop;
        auto it = gap.begin();
        const int start = it->first;
        for (;;) {
            loop.push_back(it->first);
            const int next = it->second;
            gap.erase(it);
            if (next == start)
                break;
            it = gap.find(next);
            if (it == gap.end())
                return {}; // an open chain: the boundary is not whole
        }
        for (int node : loop)
            if (node < 0 || static_cast<std::size_t>(node) >= at.size())
                return {};
        clipEars(std::move(loop), at, out);
    }
    return out;
}

} // namespace kernel::occt
