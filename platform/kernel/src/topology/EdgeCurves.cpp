// The curve queries that start from an edge: they read the edge's bounds and
// sense, so they sit with the topology above the curves.
#include "kernel/ApiBlock.h"
#include "kernel/CurveQueries.h"
#include "kernel/Topology.h"

namespace kernel {

outcome api_edge_mid_pos(const EDGE* edge, SPAposition& pos) {
    return runQuery([&] {
        require_alive(edge);
        pos = edge->mid_pos();
    });
}

outcome api_edge_bounded_curve(const EDGE* edge, BOUNDED_CURVE& out) {
    return runQuery([&] {
        require_alive(edge);
        if (!edge->geometry())
            sys_error(err::InvalidArgument, "edge without a curve");
        BOUNDED_CURVE made;
        made.m_curve = edge->geometry();
        made.m_start = edge->start_param();
        made.m_end = edge->end_param();
        made.m_sign = edge->sense() == REVERSED ? -1.0 : 1.0;
        made.m_closed = edge->closed();
        out = made;
    });
}

} // namespace kernel
