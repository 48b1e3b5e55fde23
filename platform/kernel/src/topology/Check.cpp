// Structural entity check: the links the rest of the kernel relies on.
#include "Traversal.h"
#include "kernel/Api.h"
#include "kernel/ApiBlock.h"
#include "kernel/Tolerances.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kernel {
namespace {

// One broken link: the entity it is reported against, which may be a child of the entity under
// test, and the wording for the report.
struct Problem {
    ENTITY* entity;
    std::string text;
};

// Tests each entity reached from a root by its type and collects the failures instead of stopping
// at the first. The input may be damaged, so the walks along sibling, coedge and partner links
// remember what they have visited and end on a repeat as well as on null.
class Checker {
public:
    void run(ENTITY* root) {
        walkTopology(root, [&](ENTITY* e) { m_index[e] = static_cast<int>(m_index.size()); });
        walkTopology(root, [&](ENTITY* e) { check(e); });
    }
    std::vector<Problem> problems;

private:
    void fail(ENTITY* e, const std::string& text) { problems.push_back({e, text}); }

    void check(ENTITY* e) {
        switch (e->identity()) {
        case EntityType::Lump: {
            auto* l = static_cast<LUMP*>(e);
            if (!l->shell())
                fail(e, "lump has no shell");
            std::unordered_set<ENTITY*> seen;
            // Only the back link of each shell is tested here; the insert fails on the second
            // visit to a shell, which ends a circular list.
            for (SHELL* s = l->shell(); s && seen.insert(s).second; s = s->next())
                if (s->lump() != l)
                    fail(s, "shell does not point back to its lump");
            break;
        }
        case EntityType::Shell: {
            auto* s = static_cast<SHELL*>(e);
            std::unordered_set<ENTITY*> seen;
            for (FACE* f = s->face(); f && seen.insert(f).second; f = f->next())
                if (f->shell() != s)
                    fail(f, "face does not point back to its shell");
            break;
        }
        case EntityType::Face: {
            auto* f = static_cast<FACE*>(e);
            if (!f->geometry())
                fail(e, "face has no surface");
            std::unordered_set<ENTITY*> seen;
            for (LOOP* l = f->loop(); l && seen.insert(l).second; l = l->next())
                if (l->face() != f)
                    fail(l, "loop does not point back to its face");
            break;
        }
        case EntityType::Loop: {
            auto* l = static_cast<LOOP*>(e);
            COEDGE* start = l->start();
            if (!start) {
                fail(e, "loop has no coedge");
                break;
            }
            std::unordered_set<COEDGE*> seen;
            COEDGE* c = start;
            // The walk ends on null or on the first coedge met twice. Links are tested in both
            // directions, and the end of each coedge must lie within ten times SPAresabs of the
            // start of the next.
            while (c && seen.insert(c).second) {
                if (c->owner() != l)
                    fail(c, "coedge does not point back to its loop");
                if (!c->next() || c->next()->previous() != c)
                    fail(c, "coedge next and previous links disagree");
                else if (!same_point(c->end_pos(), c->next()->start_pos(), 10 * SPAresabs))
                    fail(c, "coedge does not end where the next one starts");
                c = c->next();
            }
            // A sound ring comes back to its first coedge. A chain A, B, C, B stops at B, and an
            // open one stops at null, so both fail here.
            if (c != start)
                fail(e, "loop coedges do not form a closed ring");
            break;
        }
        case EntityType::Coedge: {
            auto* c = static_cast<COEDGE*>(e);
            if (!c->edge()) {
                fail(e, "coedge has no edge");
                break;
            }
            // No partner is acceptable: the edge then has a single coedge in this ring. Otherwise
            // the partner links must lead through coedges of the same edge and back to c, however
            // many faces meet there.
            if (COEDGE* p = c->partner()) {
                std::unordered_set<COEDGE*> seen;
                COEDGE* at = p;
                while (at && at != c && seen.insert(at).second) {
                    if (at->edge() != c->edge())
                        fail(at, "partner coedge is on another edge");
                    at = at->partner();
                }
                // Ending on null, or on a repeat other than c, means that c cannot be reached
                // again from its own partner.
                if (at != c)
                    fail(e, "partner coedges do not form a ring");
            }
            break;
        }
        case EntityType::Edge: {
            auto* ed = static_cast<EDGE*>(e);
            if (!ed->start() || !ed->end()) {
                fail(e, "edge has no vertex");
                break;
            }
            if (ed->coedge() && ed->coedge()->edge() != ed)
                fail(e, "edge's coedge is on another edge");
            if (CURVE* c = ed->geometry()) {
                // A reversed edge runs against its curve, so its parameters are negated before the
                // curve is evaluated.
                double sign = ed->sense() == REVERSED ? -1.0 : 1.0;
                // The slack grows with the distance between the end vertices. For a closed edge
                // that distance is zero, which leaves kVertexOnCurveSlack itself as the tolerance.
                double tol = kVertexOnCurveSlack * (1.0 + distance(ed->start_pos(), ed->end_pos()));
                if (!same_point(c->eval(sign * ed->start_param()), ed->start_pos(), tol) &&
                    !same_point(c->eval(sign * ed->end_param()), ed->start_pos(), tol))
                    fail(e, "edge start vertex is not on its curve");
            }
            break;
        }
        case EntityType::Vertex: {
            auto* v = static_cast<VERTEX*>(e);
            if (!v->geometry())
                fail(e, "vertex has no point");
            break;
        }
        default:
            break;
        }
    }

    std::unordered_map<ENTITY*, int> m_index;
};

} // namespace

// An ok outcome means that the check ran, not that the entity is sound: findings go only to the
// list and the report, either of which may be null. Exceptions are turned into an outcome here, so
// none leaves the function.
outcome api_check_entity(ENTITY* e, ENTITY_LIST* problems, FILE* report) {
    try {
        if (!e)
            return outcome(err::NullArgument);
        if (!is_alive(e))
            return outcome(err::NotAlive);
        Checker checker;
        checker.run(e);
        int n = 0;
        for (const Problem& p : checker.problems) {
            if (problems)
                problems->add(p.entity);
            if (report)
                std::fprintf(report, "%s %d: %s\n", p.entity->type_name(), n, p.text.c_str());
            ++n;
        }
        return outcome();
    } catch (...) {
        return outcomeOfCurrentException();
    }
}

} // namespace kernel
