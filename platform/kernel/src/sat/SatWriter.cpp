// SAT writer: numbers the entities reachable from the list (top-level
// entities first, then depth first in record field order, attributes before
// the fields), then writes the header and one record per entity.
#include "../entity/Marks.h"
#include "Records.h"
#include "Settings.h"
#include "Versions.h"
#include "kernel/ApiBlock.h"
#include "kernel/Attrib.h"
#include "kernel/Sat.h"
#include "kernel/Topology.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace kernel {
namespace {

// Second of the three strings in the header, between the product id and the save date; the same
// text goes out whatever save version is chosen.
const char* const kKernelVersionText = "Tarnwick Kernel 1.0 Linux";

// Holds the state of one save run. Entity numbers live as marks on the entities themselves, and
// m_order leads from a number back to its entity. Attributes receive this object as their write
// context, so pointers written through it share the same numbering. All numbers must be settled
// before the first record goes out, because a record may point to an entity written later.
class Writer : public SatWriteContext {
public:
    // A fresh mark sets this run's values apart from marks left on the same entities earlier.
    Writer(FileInterface& fi, int version) : m_fi(fi), m_version(version), m_mark(EntityMarks::newMark()) {}

    FileInterface& stream() override { return m_fi; }
    int version() const override { return m_version; }
    // Writes an entity as its record index. Halving drops the visited bit: index 4 is stored as 8,
    // then as 9, and both give 4. Null and entities this run did not number come out as -1. The
    // mark is tested first, since the value means nothing here without it.
    void writeEntity(const ENTITY* e) override {
        m_fi.writePointer(e && EntityMarks::marked(e, m_mark) ? EntityMarks::value(e) / 2 : -1);
    }

    // The whole list is numbered before anything is visited, so its entities take the lowest
    // indices. A list of A, B, A gives A = 0, B = 1 and top = 2, since number() passes over the
    // repeat.
    void run(const ENTITY_LIST& list) {
        for (ENTITY* e : list) {
            // A null or dead entry ends the save before the header, while the stream is still
            // untouched.
            if (!e || !is_alive(e))
                sys_error(err::NotAlive, "entity in the save list");
            number(e);
        }
        std::size_t top = m_order.size();
        // visit() appends to m_order while this loop runs, so the bound stays at top and entities
        // are taken by index; iterators could be invalidated by the growth.
        for (std::size_t i = 0; i < top; ++i)
            visit(m_order[i]);
        header(static_cast<long>(top));
        for (std::size_t i = 0; i < m_order.size(); ++i) {
            // The sequence number is the position in m_order, the same number that pointers to
            // this record carry.
            if (m_fi.writesSequenceNumbers())
                m_fi.writeSequence(static_cast<long>(i));
            record(m_order[i]);
        }
        m_fi.writeToken("End-of-ACIS-data");
        m_fi.writeNewline(1);
    }

private:
    // Marks hold index * 2 + 1 once the entity's fields were visited.
    void number(ENTITY* e) {
        if (!savable(e) || EntityMarks::marked(e, m_mark))
            return;
        // The size before the push is the index the entity is about to get. The even value says
        // that its fields are still to be visited.
        EntityMarks::setMark(e, m_mark, static_cast<long>(m_order.size()) * 2);
        m_order.push_back(e);
    }

    // Depth first, without recursion: big bodies have long next-chains.
    void visit(ENTITY* root) {
        // Entities get their number when popped, not when pushed, which keeps the order depth
        // first. One entity can therefore lie on the stack several times, and the odd mark makes
        // later pops skip it.
        std::vector<ENTITY*> stack{root};
        while (!stack.empty()) {
            ENTITY* e = stack.back();
            stack.pop_back();
            if (!savable(e))
                continue;
            // Changes nothing for an entity already numbered in run(), but guarantees that the
            // value read next belongs to this run.
            number(e);
            if (EntityMarks::value(e) & 1)
                continue;
            // Set before the fields are pushed, so that links leading back here, such as next and
            // previous, do not cause a second visit.
            EntityMarks::setMark(e, m_mark, EntityMarks::value(e) | 1);
            PointerFields f = pointerFields(e);
            // Pushed last to first, so that the first field is popped first: fields A, B, C are
            // pushed as C, B, A, and whatever is newly reached through A is numbered before B.
            for (int i = f.n - 1; i >= 0; --i) {
                ENTITY* x = f.p[i];
                if (x && !(EntityMarks::marked(x, m_mark) && (EntityMarks::value(x) & 1)))
                    stack.push_back(x);
            }
        }
    }

    void string(const std::string& s) {
        if (m_version >= kSatIdsVersion)
            m_fi.writeChar('@');
        m_fi.writeString(s.c_str());
    }

    void header(long entities) {
        // After this call come two lines: the three strings, then the units and the two
        // tolerances. No field is labelled, so position alone tells them apart.
        m_fi.writeHeader(m_version, 0, entities, 0);
        const FileInfo& info = currentFileInfo();
        string(info.product_id());
        string(kKernelVersionText);
        string(currentSaveDate());
        m_fi.writeNewline(1);
        m_fi.writeDouble(info.units());
        m_fi.writeDouble(SPAresabs);
        m_fi.writeDouble(SPAresnor);
        m_fi.writeNewline(1);
    }

    void ptr(const ENTITY* e) { writeEntity(e); }

    bool isTopologyOrGeometry(const ENTITY* e) const { return !is_ATTRIB(e) && !is_TRANSFORM(e); }

    void record(ENTITY* e) {
        std::vector<std::string> chain = typeChain(e);
        // Each name is written with its distance from the end of the chain: three names get 3, 2
        // and 1, so the last one has 1.
        for (std::size_t i = 0; i < chain.size(); ++i)
            m_fi.writeIdentifier(chain[i].c_str(), static_cast<int>(chain.size() - i));
        ptr(e->attrib());
        // No ids are tracked here, so from version 700 on the id and the extra pointer are filled
        // with -1. Leaving them out would shift the fields that follow.
        if (m_version >= kSatIdsVersion) {
            m_fi.writeLong(-1);
            if (isTopologyOrGeometry(e))
                m_fi.writePointer(-1);
        }
        fields(e);
        m_fi.writeTerminator();
    }

    void logical(bool value, const char* falseText, const char* trueText) {
        m_fi.writeLogical(value ? 1 : 0, falseText, trueText);
    }

    // One record's fields after its header, by the kind of entity.
    void fields(ENTITY* e) {
        switch (e->identity()) {
        case EntityType::Body:
            return fieldsOf(static_cast<BODY*>(e));
        case EntityType::Lump:
            return fieldsOf(static_cast<LUMP*>(e));
        case EntityType::Shell:
            return fieldsOf(static_cast<SHELL*>(e));
        case EntityType::Subshell:
            return fieldsOf(static_cast<SUBSHELL*>(e));
        case EntityType::Face:
            return fieldsOf(static_cast<FACE*>(e));
        case EntityType::Loop:
            return fieldsOf(static_cast<LOOP*>(e));
        case EntityType::Coedge:
            return fieldsOf(static_cast<COEDGE*>(e));
        case EntityType::Edge:
            return fieldsOf(static_cast<EDGE*>(e));
        case EntityType::Vertex:
            return fieldsOf(static_cast<VERTEX*>(e));
        case EntityType::Wire:
            return fieldsOf(static_cast<WIRE*>(e));
        case EntityType::Point:
            return m_fi.writePosition(static_cast<APOINT*>(e)->coords());
        case EntityType::Transform:
            return fieldsOf(static_cast<TRANSFORM*>(e));
        case EntityType::Straight:
            return fieldsOf(static_cast<STRAIGHT*>(e));
        case EntityType::Ellipse:
            return fieldsOf(static_cast<ELLIPSE*>(e));
        case EntityType::Intcurve:
            return fieldsOf(static_cast<INTCURVE*>(e));
        case EntityType::Plane:
            return fieldsOf(static_cast<PLANE*>(e));
        case EntityType::Cone:
            return fieldsOf(static_cast<CONE*>(e));
        case EntityType::Sphere:
            return fieldsOf(static_cast<SPHERE*>(e));
        case EntityType::Torus:
            return fieldsOf(static_cast<TORUS*>(e));
        case EntityType::Spline:
            return fieldsOf(static_cast<SPLINE*>(e));
        case EntityType::Attrib:
            return fieldsOf(static_cast<ATTRIB*>(e));
        // A kind without a case has no layout, so the save fails with its type name. By then the
        // header and the earlier records have gone to the stream.
        default:
            sys_error(err::WriteFailed, std::string("no record for ") + e->type_name());
        }
    }

    // In this and the following overloads the order of the calls is the record layout. Fields
    // carry no names, so moving, adding or dropping one shifts all that follow.
    void fieldsOf(BODY* b) {
        ptr(b->lump());
        ptr(b->wire());
        ptr(b->transform());
    }

    void fieldsOf(LUMP* l) {
        ptr(l->next());
        ptr(l->shell());
        ptr(l->body());
    }

    void fieldsOf(SHELL* s) {
        ptr(s->next());
        ptr(s->subshell());
        ptr(s->face());
        ptr(s->wire());
        ptr(s->lump());
    }

    void fieldsOf(SUBSHELL* s) {
        ptr(s->parent());
        ptr(s->sibling());
        ptr(s->child());
        ptr(s->face());
        ptr(s->wire());
    }

    void fieldsOf(FACE* f) {
        ptr(f->next());
        ptr(f->loop());
        ptr(f->shell());
        ptr(f->subshell());
        ptr(f->geometry());
        m_fi.writeEnum(f->sense(), sense_table);
        m_fi.writeEnum(f->sides(), sidedness_table);
        // A face that is not double-sided has no containment field at all; its record ends with
        // the sidedness.
        if (f->sides() == DOUBLE_SIDED)
            m_fi.writeEnum(f->cont(), containment_table);
    }

    void fieldsOf(LOOP* l) {
        ptr(l->next());
        ptr(l->start());
        ptr(l->face());
    }

    void fieldsOf(COEDGE* c) {
        ptr(c->next());
        ptr(c->previous());
        ptr(c->partner());
        ptr(c->edge());
        m_fi.writeEnum(c->sense(), sense_table);
        ptr(c->owner());
        ptr(nullptr); // parameter-space curve: not kept
    }

    void fieldsOf(EDGE* x) {
        ptr(x->start());
        // Each parameter stands directly after its vertex. At version 600 the record begins start,
        // parameter, end, parameter; at 400 the two vertices are adjacent.
        if (m_version >= kSatEdgeParamsVersion)
            m_fi.writeDouble(x->start_param());
        ptr(x->end());
        if (m_version >= kSatEdgeParamsVersion)
            m_fi.writeDouble(x->end_param());
        ptr(x->coedge());
        ptr(x->geometry());
        m_fi.writeEnum(x->sense(), sense_table);
        if (m_version >= kSatIdsVersion)
            string(x->convexity());
    }

    void fieldsOf(VERTEX* v) {
        ptr(v->edge());
        ptr(v->geometry());
    }

    void fieldsOf(WIRE* w) {
        ptr(w->next());
        ptr(w->coedge());
        ptr(w->owner());
        ptr(nullptr); // subshell
    }

    void fieldsOf(TRANSFORM* tr) {
        const SPAtransf& t = tr->transform();
        for (int i = 0; i < 3; ++i)
            m_fi.writeVector(tr->unit_row(i));
        m_fi.writeVector(t.translation());
        m_fi.writeDouble(tr->scale());
        logical(t.rotate(), "no_rotate", "rotate");
        logical(t.reflect(), "no_reflect", "reflect");
        logical(t.shear(), "no_shear", "shear");
    }

    void fieldsOf(STRAIGHT* c) {
        m_fi.writePosition(c->root_point());
        m_fi.writeVector(c->scaled_direction());
        unbounded(1);
    }

    void fieldsOf(ELLIPSE* c) {
        m_fi.writePosition(c->centre());
        m_fi.writeVector(c->normal());
        m_fi.writeVector(c->major_axis());
        m_fi.writeDouble(c->radius_ratio());
        unbounded(1);
    }

    void fieldsOf(INTCURVE* c) {
        m_fi.writeEnum(c->reversed() ? 1 : 0, sense_table);
        m_fi.writeOpenBrace();
        // Every intcurve goes out in this exact form, with its spline data inside the braces and
        // the sense ahead of them.
        m_fi.writeToken("exactcur");
        bsCurve(c->data());
        m_fi.writeCloseBrace();
        unbounded(1);
    }

    void fieldsOf(PLANE* s) {
        m_fi.writePosition(s->root_point());
        m_fi.writeVector(s->normal());
        m_fi.writeVector(s->u_deriv());
        m_fi.writeEnum(s->reverse_v() ? 1 : 0, reverse_v_table);
        unbounded(2);
    }

    void fieldsOf(CONE* s) {
        m_fi.writePosition(s->root_point());
        m_fi.writeVector(s->direction());
        m_fi.writeVector(s->major_axis());
        m_fi.writeDouble(s->radius_ratio());
        // Up to here the record has the shape of an ellipse: point, two vectors, ratio and one
        // interval. The cone's own angles follow, and the surface's two intervals close the
        // record.
        unbounded(1);
        m_fi.writeDouble(s->sine_angle());
        m_fi.writeDouble(s->cosine_angle());
        if (m_version >= kSatConeScaleVersion)
            m_fi.writeDouble(s->u_scale());
        m_fi.writeEnum(s->reversed() ? 1 : 0, sense_table);
        unbounded(2);
    }

    void fieldsOf(SPHERE* s) {
        m_fi.writePosition(s->centre());
        m_fi.writeDouble(s->radius());
        m_fi.writeVector(s->uv_oridir());
        m_fi.writeVector(s->pole_dir());
        m_fi.writeEnum(s->reverse_v() ? 1 : 0, reverse_v_table);
        unbounded(2);
    }

    void fieldsOf(TORUS* s) {
        m_fi.writePosition(s->centre());
        m_fi.writeVector(s->normal());
        m_fi.writeDouble(s->major_radius());
        m_fi.writeDouble(s->minor_radius());
        m_fi.writeVector(s->uv_oridir());
        m_fi.writeEnum(s->reverse_v() ? 1 : 0, reverse_v_table);
        unbounded(2);
    }

    void fieldsOf(SPLINE* s) {
        m_fi.writeEnum(s->reversed() ? 1 : 0, sense_table);
        m_fi.writeOpenBrace();
        m_fi.writeToken("exactsur");
        bsSurface(s->data());
        m_fi.writeCloseBrace();
        unbounded(2);
    }

    void fieldsOf(ATTRIB* a) {
        ptr(a->next());
        ptr(a->previous());
        ptr(a->owner());
        a->save_data(*this);
    }

    // "I" for each unbounded end of `dims` parameter intervals.
    void unbounded(int dims) {
        // Two tokens per interval: a curve passes 1 and gets two, a surface passes 2 and gets
        // four.
        for (int i = 0; i < 2 * dims; ++i)
            m_fi.writeToken("I");
    }

    static const char* formName(BsForm f) {
        switch (f) {
        case BsForm::Closed:
            return "closed";
        case BsForm::Periodic:
            return "periodic";
        default:
            return "open";
        }
    }

    void knots(const std::vector<double>& values, const std::vector<int>& mults) {
        // Each knot value is followed by its multiplicity: values 0 and 1 with multiplicities 4
        // and 4 go out as 0 4 1 4. A missing multiplicity counts as 1.
        for (std::size_t i = 0; i < values.size(); ++i) {
            m_fi.writeDouble(values[i]);
            m_fi.writeLong(i < mults.size() ? mults[i] : 1);
        }
        m_fi.writeNewline(1);
    }

    void points(const std::vector<SPAposition>& p, const std::vector<double>& w, bool rational) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            m_fi.writePosition(p[i]);
            // A rational shape needs a weight after every point, so a missing one becomes 1.0.
            // Otherwise weights are left out even if the data has some.
            if (rational)
                m_fi.writeDouble(i < w.size() ? w[i] : 1.0);
            m_fi.writeNewline(1);
        }
    }

    void bsCurve(const BsplineCurve& c) {
        m_fi.writeToken("full");
        m_fi.writeToken(c.rational ? "nurbs" : "nubs");
        m_fi.writeLong(c.degree);
        m_fi.writeToken(formName(c.form));
        // Counts the value and multiplicity pairs, not the repeated knots: 0 and 1 with
        // multiplicity 4 each give 2, not 8.
        m_fi.writeLong(static_cast<long>(c.knots.size()));
        m_fi.writeNewline(1);
        knots(c.knots, c.mults);
        points(c.ctrlpts, c.weights, c.rational);
        m_fi.writeDouble(c.fitol);
        m_fi.writeNewline(1);
        m_fi.writeToken("null_surface");
        m_fi.writeToken("null_surface");
        m_fi.writeToken("nullbs");
        m_fi.writeToken("nullbs");
    }

    void bsSurface(const BsplineSurface& s) {
        m_fi.writeToken("full");
        m_fi.writeToken(s.rational ? "nurbs" : "nubs");
        m_fi.writeLong(s.udegree);
        m_fi.writeLong(s.vdegree);
        // This word appears in rational surfaces only, with "both" standing in when the data names
        // none.
        if (s.rational)
            m_fi.writeToken(s.rationalWord.empty() ? "both" : s.rationalWord.c_str());
        m_fi.writeToken(formName(s.uform));
        m_fi.writeToken(formName(s.vform));
        m_fi.writeToken(s.usingularity.c_str());
        m_fi.writeToken(s.vsingularity.c_str());
        // Both counts come before either knot vector; they are what tells where the u pairs end
        // and the v pairs begin.
        m_fi.writeLong(static_cast<long>(s.uknots.size()));
        m_fi.writeLong(static_cast<long>(s.vknots.size()));
        m_fi.writeNewline(1);
        knots(s.uknots, s.umults);
        knots(s.vknots, s.vmults);
        points(s.ctrlpts, s.weights, s.rational);
        m_fi.writeDouble(s.fitol);
        m_fi.writeNewline(1);
    }

    FileInterface& m_fi;
    int m_version;
    unsigned long long m_mark;
    // The position is the record number. Entities are only ever appended, so a number once given
    // holds for the whole run.
    std::vector<ENTITY*> m_order;
};

} // namespace

// Failures come back as an outcome, exceptions included. Stream and version are checked before the
// writer exists, so a refused version writes nothing and returns its number as text.
outcome api_save_entity_list_file(FileInterface* stream, const ENTITY_LIST& list) {
    try {
        if (!stream)
            return outcome(err::NullArgument);
        int version = currentSaveVersion();
        if (!writableSaveVersion(version))
            return outcome(err::UnsupportedVersion, std::to_string(version));
        Writer w(*stream, version);
        w.run(list);
        return outcome();
    } catch (...) {
        return outcomeOfCurrentException();
    }
}

} // namespace kernel
