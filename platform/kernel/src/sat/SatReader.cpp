// SAT reader: header, then one record per entity until the end marker (or the
// record count of files that give one), then the pointers are resolved and
// checked. Layouts of the different writers are told apart by version and by
// looking at the next token (ids, boxes, sequence numbers, edge parameters).
#include "../entity/Marks.h"
#include "../topology/Discard.h"
#include "AttribRegistry.h"
#include "Records.h"
#include "kernel/ApiBlock.h"
#include "kernel/Attrib.h"
#include "kernel/Sat.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kernel {
namespace {

// Bounds against absurd counts in damaged files.
constexpr long kMaxKnots = 1000000;
constexpr long kMaxControlPoints = 4000000;
constexpr int kMaxDegree = 40;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

struct ItemDeleter {
    void operator()(SatItem* i) const { delete i; }
};
using ItemPtr = std::unique_ptr<SatItem, ItemDeleter>;

struct FreeDeleter {
    void operator()(char* p) const { kernelFree(p); }
};

enum class Kind {
    Unknown,
    Skipped, // read and dropped (parameter-space curves, foreign attributes)
    Body,
    Lump,
    Shell,
    Subshell,
    Face,
    Loop,
    Coedge,
    Edge,
    Vertex,
    Wire,
    Point,
    Transform,
    Curve,
    Surface,
    Attrib,
};

struct Record {
    std::string name;
    Kind kind = Kind::Unknown;
    ENTITY* entity = nullptr;
    long attrib = -1;
    std::vector<long> ptrs; // per kind, in the order read
    bool hasParams = false;
    bool attribRecord = false;              // an attribute, read or skipped
    long attribNext = -1, attribOwner = -1; // attribute records, also skipped ones
};

using Subtype = std::variant<std::monostate, BsplineCurve, BsplineSurface>;

class Reader : public SatReadContext {
public:
    explicit Reader(FileInterface& fi) : m_fi(fi) {}

    FileInterface& stream() override { return m_fi; }
    int version() const override { return static_cast<int>(m_header.version); }
    void readEntity(ENTITY** slot) override {
        long index = m_fi.readPointer();
        m_deferred.push_back({slot, index, m_current});
    }

    void run(ENTITY_LIST& list, SatHeader* header) {
        readHeader();
        readRecords();
        link();
        checkOwnership();
        collect(list);
        if (header)
            *header = m_header;
    }

private:
    // ---- low-level helpers

    [[noreturn]] void fail(int code, const std::string& text) const {
        if (m_current >= 0 && static_cast<std::size_t>(m_current) < m_records.size())
            sys_error(code, "record " + std::to_string(m_current) + " (" + m_records[m_current].name +
                                "): " + text);
        sys_error(code, text);
    }

    // Next white-space delimited token without consuming it ("" at the end).
    std::string_view peek() {
        std::size_t n = m_fi.peekToken(m_peek, sizeof m_peek);
        return std::string_view(m_peek, n);
    }
    std::string peekToken() { return std::string(peek()); }

    static bool looksNumeric(std::string_view t) {
        if (t.empty())
            return false;
        char c = t[0];
        return std::isdigit(static_cast<unsigned char>(c)) ||
               ((c == '-' || c == '+' || c == '.') && t.size() > 1);
    }

    void requireMore(const char* what) {
        if (peek().empty())
            fail(err::UnexpectedEnd, std::string("data ends inside ") + what);
    }

    long ptr() {
        std::string_view t = peek();
        if (t.empty())
            fail(err::UnexpectedEnd, "data ends inside the record");
        if (t[0] != '$')
            fail(err::BadToken, "expected a pointer, found '" + std::string(t) + "'");
        return m_fi.readPointer();
    }
    bool peekPointer() {
        std::string_view t = peek();
        return !t.empty() && t[0] == '$';
    }
    bool peekNumber() { return looksNumeric(peek()); }
    long integer() {
        std::string_view t = peek();
        if (t.empty())
            fail(err::UnexpectedEnd, "data ends inside the record");
        if (!looksNumeric(t))
            fail(err::BadToken, "expected an integer, found '" + std::string(t) + "'");
        return m_fi.readLong();
    }
    double number() {
        std::string_view t = peek();
        if (t.empty())
            fail(err::UnexpectedEnd, "data ends inside the record");
        if (!looksNumeric(t))
            fail(err::BadToken, "expected a number, found '" + std::string(t) + "'");
        double v = m_fi.readDouble();
        if (!std::isfinite(v))
            fail(err::BadToken, "number out of range");
        return v;
    }
    SPAposition position() {
        double x = number(), y = number(), z = number();
        return {x, y, z};
    }
    SPAvector vector() {
        double x = number(), y = number(), z = number();
        return {x, y, z};
    }
    SPAunit_vector unit(const char* what) {
        SPAvector v = vector();
        if (!(v.len() > 0))
            fail(err::BadRecord, std::string("zero ") + what);
        return SPAunit_vector(v);
    }
    int logical(const char* falseText, const char* trueText) {
        requireMore("the record");
        return m_fi.readLogical(falseText, trueText);
    }
    std::string word() {
        requireMore("the record");
        char buffer[96];
        m_fi.readIdentifier(buffer, sizeof buffer);
        return buffer;
    }
    std::string countedString() {
        requireMore("a string");
        if (peekToken().rfind('@', 0) == 0) {
            char c;
            do
                c = m_fi.readChar();
            while (c && isBlank(c));
        }
        int length = 0;
        std::unique_ptr<char, FreeDeleter> text(m_fi.readStringAlloc(length));
        return std::string(text.get(), static_cast<std::size_t>(std::max(0, length)));
    }

    // Reads items up to and including the record's terminator; keeps count
    // of subtypes opened on the way so that later references stay numbered.
    void skipRest() {
        int depth = 0;
        bool afterOpen = false;
        for (;;) {
            ItemPtr item(m_fi.readItem());
            if (!item) {
                if (depth != 0)
                    fail(err::BadRecord, "subtype not closed before the end of the record");
                return;
            }
            switch (item->tag()) {
            case SatItem::OpenBrace:
                ++depth;
                afterOpen = true;
                continue;
            case SatItem::CloseBrace:
                if (--depth < 0)
                    fail(err::BadRecord, "unbalanced '}'");
                break;
            case SatItem::Text:
                if (afterOpen) {
                    std::string_view t(item->text(), item->length());
                    while (!t.empty() && isBlank(t.front()))
                        t.remove_prefix(1);
                    if (t.rfind("ref", 0) != 0 || (t.size() > 3 && !isBlank(t[3])))
                        m_subtypes.emplace_back();
                }
                break;
            default:
                break;
            }
            afterOpen = false;
        }
    }

    // Reads to the '}' that closes the subtype being read.
    void skipSubtypeRest() {
        int depth = 1;
        bool afterOpen = false;
        while (depth > 0) {
            ItemPtr item(m_fi.readItem());
            if (!item)
                fail(err::BadRecord, "subtype not closed before the end of the record");
            switch (item->tag()) {
            case SatItem::OpenBrace:
                ++depth;
                afterOpen = true;
                continue;
            case SatItem::CloseBrace:
                --depth;
                break;
            case SatItem::Text:
                if (afterOpen) {
                    std::string_view t(item->text(), item->length());
                    while (!t.empty() && isBlank(t.front()))
                        t.remove_prefix(1);
                    if (t.rfind("ref", 0) != 0)
                        m_subtypes.emplace_back();
                }
                break;
            default:
                break;
            }
            afterOpen = false;
        }
    }

    // ---- header

    void readHeader() {
        long v = 0, r = 0, e = 0, f = 0;
        requireMore("the header");
        if (!peekNumber())
            sys_error(err::BadToken, "not SAT text: the header does not start with a version number");
        if (!m_fi.readHeader(v, r, e, f))
            sys_error(err::UnexpectedEnd, "SAT text ends after the header");
        if (v < 100 || r < 0 || e < 0)
            sys_error(err::BadToken, "bad SAT header " + std::to_string(v) + " " + std::to_string(r) + " " +
                                         std::to_string(e));
        if (r > kMaxControlPoints * 10 || e > kMaxControlPoints * 10)
            sys_error(err::TooLarge, "record count in the header");
        m_header.version = v;
        m_header.records = r;
        m_header.entities = e;
        m_header.flags = f;
        m_asm = v >= 20000;
        if (v >= 200) {
            m_header.productId = countedString();
            m_header.kernelVersion = countedString();
            m_header.date = countedString();
            m_header.units = number();
            m_header.resabs = number();
            m_header.resnor = number();
            // Recent writers add a line "T @n <key>".
            if (peekToken() == "T") {
                m_fi.readLogical("F", "T");
                countedString();
            }
        }
    }

    // ---- records

    static bool endMarker(const std::string& name) {
        std::string lower;
        for (char c : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower == "end-of-acis-data" || lower == "end-of-asm-data" ||
               lower == "begin-of-acis-history-data";
    }

    void readRecords() {
        for (;;) {
            if (m_header.records > 0 && static_cast<long>(m_records.size()) >= m_header.records)
                break;
            if (peekToken().empty()) {
                if (m_header.records > 0)
                    sys_error(err::UnexpectedEnd, "SAT data ends after " + std::to_string(m_records.size()) +
                                                      " of " + std::to_string(m_header.records) + " records");
                sys_error(err::UnexpectedEnd, "SAT data ends after record " +
                                                  std::to_string(static_cast<long>(m_records.size()) - 1) +
                                                  " without End-of-ACIS-data");
            }
            m_fi.readSequence();
            std::string name = word();
            if (endMarker(name))
                break;
            m_current = static_cast<long>(m_records.size());
            m_records.push_back(Record{});
            m_records.back().name = name;
            try {
                readRecord(m_records.back());
            } catch (const KernelError& e) {
                // Errors of the stream itself get the record they happened in.
                if (e.detail().rfind("record ", 0) == 0)
                    throw;
                fail(e.code(), e.detail().empty() ? errorText(e.code()) : e.detail());
            }
            m_current = -1;
        }
        if (static_cast<long>(m_records.size()) < m_header.entities)
            sys_error(err::BadRecord, "header names " + std::to_string(m_header.entities) +
                                          " entities but the data holds " + std::to_string(m_records.size()) +
                                          " records");
    }

    static bool endsWith(const std::string& s, const char* tail) {
        std::size_t n = std::strlen(tail);
        return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
    }

    // The part every record starts with: attribute pointer, then (7.0 on) an
    // id, a second id in some writers, and a pointer on topology and geometry.
    void prefix(Record& r, bool topologyOrGeometry) {
        r.attrib = ptr();
        if (m_header.version < 700)
            return;
        integer();
        if (topologyOrGeometry && peekNumber())
            integer();
        if (topologyOrGeometry && peekPointer())
            ptr();
    }

    void readRecord(Record& r) {
        const std::string& n = r.name;
        if (endsWith(n, "-attrib") || n == "attrib") {
            readAttrib(r);
            return;
        }
        if (n == "body")
            body(r);
        else if (n == "lump")
            lump(r);
        else if (n == "shell")
            shell(r);
        else if (n == "subshell")
            subshell(r);
        else if (n == "face")
            face(r);
        else if (n == "loop")
            loop(r);
        else if (n == "coedge")
            coedge(r);
        else if (n == "edge")
            edge(r);
        else if (n == "vertex")
            vertex(r);
        else if (n == "wire")
            wire(r);
        else if (n == "point")
            point(r);
        else if (n == "transform")
            transform(r);
        else if (n == "straight-curve")
            straight(r);
        else if (n == "ellipse-curve")
            ellipse(r);
        else if (n == "intcurve-curve")
            intcurve(r);
        else if (n == "plane-surface")
            plane(r);
        else if (n == "cone-surface")
            cone(r);
        else if (n == "sphere-surface")
            sphere(r);
        else if (n == "torus-surface")
            torus(r);
        else if (n == "spline-surface")
            spline(r);
        else if (n == "pcurve") {
            r.kind = Kind::Skipped;
            skipRest();
            return;
        } else if (endsWith(n, "-curve") || endsWith(n, "-surface"))
            fail(err::UnknownRecord, "unsupported geometry record '" + n + "'");
        else {
            // Other records (refinements, headers of other writers) are read
            // over; pointing at one from topology or geometry fails later.
            r.kind = Kind::Unknown;
            skipRest();
            return;
        }
        skipRest();
    }

    void readAttrib(Record& r) {
        r.attribRecord = true;
        prefix(r, false);
        r.attribNext = ptr();
        ptr(); // previous: the chain is rebuilt from next
        r.attribOwner = ptr();
        AttribRestoreFn restore = findAttribRestore(r.name);
        if (!restore) {
            r.kind = Kind::Skipped;
            skipRest();
            return;
        }
        // Later writers put 18 copy/merge flags before the payload.
        if (m_header.version >= 1600 && !m_asm)
            for (int i = 0; i < 18 && peekNumber(); ++i)
                integer();
        r.kind = Kind::Attrib;
        r.entity = restore(*this);
        if (!r.entity)
            r.kind = Kind::Skipped;
        skipRest();
    }

    void body(Record& r) {
        prefix(r, true);
        if (peekNumber())
            integer(); // an extra integer of recent writers
        r.kind = Kind::Body;
        r.ptrs = {ptr(), ptr(), ptr()}; // lump, wire, transform
        r.entity = new BODY();
    }
    void lump(Record& r) {
        prefix(r, true);
        r.kind = Kind::Lump;
        r.ptrs = {ptr(), ptr(), ptr()}; // next, shell, body
        r.entity = new LUMP();
    }
    void shell(Record& r) {
        prefix(r, true);
        r.kind = Kind::Shell;
        long next = ptr(), sub = ptr(), face = ptr(), fourth = ptr();
        if (peekPointer())
            r.ptrs = {next, sub, face, fourth, ptr()}; // ..., wire, lump
        else
            r.ptrs = {next, sub, face, -1, fourth}; // no wire field in the oldest layout
        r.entity = new SHELL();
    }
    void subshell(Record& r) {
        prefix(r, true);
        r.kind = Kind::Subshell;
        for (int i = 0; i < 5 && peekPointer(); ++i)
            r.ptrs.push_back(ptr()); // parent, sibling, child, face, wire
        r.ptrs.resize(5, -1);
        r.entity = new SUBSHELL();
    }
    void face(Record& r) {
        prefix(r, true);
        r.kind = Kind::Face;
        r.ptrs = {ptr(), ptr(), ptr(), ptr(), ptr()}; // next, loop, shell, subshell, surface
        auto* f = new FACE();
        r.entity = f;
        f->set_sense(logical("forward", "reversed") ? REVERSED : FORWARD);
        if (peekToken().empty() || peekToken() == "#")
            return;
        bool twoSided = logical("single", "double") != 0;
        f->set_sides(twoSided ? DOUBLE_SIDED : SINGLE_SIDED);
        if (twoSided) {
            std::string t = peekToken();
            if (t == "in" || t == "out" || (m_header.version < 200 && looksNumeric(t)))
                f->set_cont(logical("out", "in") ? BOTH_INSIDE : BOTH_OUTSIDE);
        }
    }
    void loop(Record& r) {
        prefix(r, true);
        r.kind = Kind::Loop;
        r.ptrs = {ptr(), ptr(), ptr()}; // next, start, face
        r.entity = new LOOP();
    }
    void coedge(Record& r) {
        prefix(r, true);
        r.kind = Kind::Coedge;
        long next = ptr(), prev = ptr(), partner = ptr(), edge = ptr();
        auto* c = new COEDGE();
        r.entity = c;
        c->set_sense(logical("forward", "reversed") ? REVERSED : FORWARD);
        long owner = ptr();
        r.ptrs = {next, prev, partner, edge, owner};
    }
    void edge(Record& r) {
        prefix(r, true);
        r.kind = Kind::Edge;
        long start = ptr();
        double startParam = 0, endParam = 0;
        bool params = false;
        if (peekNumber()) {
            startParam = number();
            params = true;
        }
        long end = ptr();
        if (params)
            endParam = number();
        long coedge = ptr(), curve = ptr();
        r.ptrs = {start, end, coedge, curve};
        r.hasParams = params;
        auto* e = new EDGE();
        r.entity = e;
        if (params)
            e->set_param_range(startParam, endParam);
        std::string t = peekToken();
        if (t.empty() || t == "#")
            return;
        e->set_sense(logical("forward", "reversed") ? REVERSED : FORWARD);
        t = peekToken();
        if (!t.empty() && t[0] == '@')
            e->set_convexity(countedString());
    }
    void vertex(Record& r) {
        prefix(r, true);
        r.kind = Kind::Vertex;
        r.ptrs = {ptr(), ptr()}; // edge, point
        r.entity = new VERTEX();
    }
    void wire(Record& r) {
        prefix(r, true);
        r.kind = Kind::Wire;
        r.ptrs = {ptr(), ptr(), ptr()}; // next, coedge, owner
        r.entity = new WIRE();
    }
    void point(Record& r) {
        prefix(r, true);
        r.kind = Kind::Point;
        r.entity = new APOINT(position());
    }
    void transform(Record& r) {
        prefix(r, false);
        r.kind = Kind::Transform;
        SPAvector rows[3];
        for (SPAvector& row : rows)
            row = vector();
        SPAvector t = vector();
        double scale = number();
        if (!(std::fabs(scale) > 0))
            fail(err::SingularTransform, "zero scale");
        try {
            r.entity = new TRANSFORM(rows, t, scale);
        } catch (const KernelError& e) {
            fail(e.code(), "bad transform matrix");
        }
    }
    void straight(Record& r) {
        prefix(r, true);
        r.kind = Kind::Curve;
        SPAposition root = position();
        SPAvector dir = vector();
        double len = dir.len();
        if (!(len > 0))
            fail(err::BadRecord, "zero direction");
        if (std::fabs(len - 1.0) <= kRoundoff)
            r.entity = new STRAIGHT(root, SPAunit_vector(dir));
        else
            r.entity = STRAIGHT::with_scaled_direction(root, dir);
    }
    void ellipse(Record& r) {
        prefix(r, true);
        r.kind = Kind::Curve;
        SPAposition c = position();
        SPAunit_vector n = unit("normal");
        SPAvector major = vector();
        double ratio = number();
        if (!(major.len() > 0) || !(ratio > 0))
            fail(err::DegenerateEllipse, "zero axis or ratio");
        r.entity = new ELLIPSE(c, n, major, ratio);
    }
    void intcurve(Record& r) {
        prefix(r, true);
        r.kind = Kind::Curve;
        bool reversed = logical("forward", "reversed") != 0;
        BsplineCurve c = curveSubtype();
        r.entity = new INTCURVE(std::move(c), reversed);
    }
    void plane(Record& r) {
        prefix(r, true);
        r.kind = Kind::Surface;
        SPAposition root = position();
        SPAunit_vector n = unit("normal");
        SPAvector u = vector();
        bool reverseV = false;
        std::string t = peekToken();
        if (!t.empty() && t != "#" && t != "I" && t != "F")
            reverseV = logical("forward_v", "reverse_v") != 0;
        r.entity = new PLANE(root, n, u, reverseV);
    }
    // "I" or "F value" for each end.
    void interval() {
        for (int i = 0; i < 2; ++i)
            if (logical("I", "F"))
                number();
    }
    void cone(Record& r) {
        prefix(r, true);
        r.kind = Kind::Surface;
        SPAposition c = position();
        SPAunit_vector axis = unit("axis");
        SPAvector major = vector();
        double ratio = number();
        if (!(major.len() > 0) || !(ratio > 0))
            fail(err::DegenerateEllipse, "zero axis or ratio");
        std::string t = peekToken();
        if (t == "I" || t == "F")
            interval();
        double sine = number(), cosine = number();
        double scale = major.len();
        if (peekNumber())
            scale = number();
        bool reversed = false;
        t = peekToken();
        if (t == "forward" || t == "reversed")
            reversed = logical("forward", "reversed") != 0;
        r.entity = new CONE(c, axis, major, ratio, sine, cosine, scale, reversed);
    }
    void sphere(Record& r) {
        prefix(r, true);
        r.kind = Kind::Surface;
        SPAposition c = position();
        double radius = number();
        if (radius == 0)
            fail(err::BadRecord, "zero radius");
        SPAunit_vector origin = unit("uv origin");
        SPAunit_vector pole = unit("pole");
        bool reverseV = false;
        std::string t = peekToken();
        if (t == "forward_v" || t == "reverse_v" || (m_header.version < 200 && looksNumeric(t)))
            reverseV = logical("forward_v", "reverse_v") != 0;
        r.entity = new SPHERE(c, radius, origin, pole, reverseV);
    }
    void torus(Record& r) {
        prefix(r, true);
        r.kind = Kind::Surface;
        SPAposition c = position();
        SPAunit_vector n = unit("normal");
        double major = number(), minor = number();
        SPAunit_vector origin = unit("uv origin");
        bool reverseV = false;
        std::string t = peekToken();
        if (t == "forward_v" || t == "reverse_v" || (m_header.version < 200 && looksNumeric(t)))
            reverseV = logical("forward_v", "reverse_v") != 0;
        r.entity = new TORUS(c, n, major, minor, origin, reverseV);
    }
    void spline(Record& r) {
        prefix(r, true);
        r.kind = Kind::Surface;
        bool reversed = logical("forward", "reversed") != 0;
        BsplineSurface s = surfaceSubtype();
        r.entity = new SPLINE(std::move(s), reversed);
    }

    // ---- B-spline subtypes

    static BsForm form(const std::string& t, bool& ok) {
        ok = true;
        if (t == "open")
            return BsForm::Open;
        if (t == "closed")
            return BsForm::Closed;
        if (t == "periodic")
            return BsForm::Periodic;
        ok = false;
        return BsForm::Open;
    }

    // Opens a subtype; gives its name, or resolves "ref n" into *ref.
    std::string openSubtype(const Subtype** ref) {
        *ref = nullptr;
        requireMore("the record");
        if (!m_fi.readOpenBrace())
            fail(err::BadToken, "expected '{', found '" + peekToken() + "'");
        std::string name = word();
        if (name == "ref") {
            long n = integer();
            if (!m_fi.readCloseBrace())
                fail(err::BadToken, "expected '}' after a subtype reference");
            if (n < 0 || static_cast<std::size_t>(n) >= m_subtypes.size())
                fail(err::BadPointer, "reference to subtype " + std::to_string(n) + " which does not exist");
            *ref = &m_subtypes[static_cast<std::size_t>(n)];
            return name;
        }
        // SESAM and some others put integers after the name.
        while (peekNumber())
            integer();
        return name;
    }

    void knotList(long count, int degree, std::vector<double>& values, std::vector<int>& mults, long& sum) {
        sum = 0;
        for (long i = 0; i < count; ++i) {
            double v = number();
            long m = integer();
            if (m < 1 || m > degree + 1)
                fail(err::BadSplineData, "knot multiplicity " + std::to_string(m));
            if (!values.empty() && v < values.back())
                fail(err::BadSplineData, "knots not increasing");
            values.push_back(v);
            mults.push_back(static_cast<int>(m));
            sum += m;
        }
    }

    void controlPoints(long n, bool rational, std::vector<SPAposition>& pts, std::vector<double>& weights) {
        for (long i = 0; i < n; ++i) {
            if ((i & 63) == 0)
                requireMore("the control points");
            pts.push_back(position());
            if (rational) {
                double w = number();
                if (!(w > 0))
                    fail(err::BadSplineData, "weight not positive");
                weights.push_back(w);
            }
        }
    }

    BsplineCurve curveSubtype() {
        const Subtype* ref = nullptr;
        std::string name = openSubtype(&ref);
        if (ref) {
            if (!std::holds_alternative<BsplineCurve>(*ref))
                fail(err::UnknownRecord, "reference to a subtype that is not a readable curve");
            return std::get<BsplineCurve>(*ref);
        }
        std::size_t index = m_subtypes.size();
        m_subtypes.emplace_back();
        std::string level = word();
        if (level != "full")
            fail(err::UnknownRecord,
                 "curve subtype '" + name + "' carries no B-spline data ('" + level + "')");
        BsplineCurve c;
        std::string kind = word();
        if (kind != "nubs" && kind != "nurbs")
            fail(err::BadSplineData, "expected nubs or nurbs, found '" + kind + "'");
        c.rational = kind == "nurbs";
        long degree = integer();
        if (degree < 1 || degree > kMaxDegree)
            fail(err::BadSplineData, "degree " + std::to_string(degree));
        c.degree = static_cast<int>(degree);
        bool ok = false;
        c.form = form(word(), ok);
        if (!ok)
            fail(err::BadSplineData, "unknown curve closure");
        long nknots = integer();
        if (nknots < 2 || nknots > kMaxKnots)
            fail(err::TooLarge, "knot count " + std::to_string(nknots));
        long sum = 0;
        knotList(nknots, c.degree, c.knots, c.mults, sum);
        long n = sum - degree + 1;
        if (n < 2 || n > kMaxControlPoints)
            fail(err::BadSplineData, "control point count " + std::to_string(n));
        if (n < degree + 1) // no span of the curve would have its points
            fail(err::BadSplineData, "control point count " + std::to_string(n) + " below degree " +
                                         std::to_string(degree) + " + 1");
        controlPoints(n, c.rational, c.ctrlpts, c.weights);
        if (peekNumber())
            c.fitol = number();
        skipSubtypeRest();
        m_subtypes[index] = c;
        return c;
    }

    BsplineSurface surfaceSubtype() {
        const Subtype* ref = nullptr;
        std::string name = openSubtype(&ref);
        if (ref) {
            if (!std::holds_alternative<BsplineSurface>(*ref))
                fail(err::UnknownRecord, "reference to a subtype that is not a readable surface");
            return std::get<BsplineSurface>(*ref);
        }
        std::size_t index = m_subtypes.size();
        m_subtypes.emplace_back();
        std::string level = word();
        if (level != "full")
            fail(err::UnknownRecord,
                 "surface subtype '" + name + "' carries no B-spline data ('" + level + "')");
        BsplineSurface s;
        std::string kind = word();
        if (kind != "nubs" && kind != "nurbs")
            fail(err::BadSplineData, "expected nubs or nurbs, found '" + kind + "'");
        s.rational = kind == "nurbs";
        long du = integer(), dv = integer();
        if (du < 1 || du > kMaxDegree || dv < 1 || dv > kMaxDegree)
            fail(err::BadSplineData, "degree " + std::to_string(du) + " x " + std::to_string(dv));
        s.udegree = static_cast<int>(du);
        s.vdegree = static_cast<int>(dv);
        if (s.rational) {
            std::string t = peekToken();
            if (t == "both" || t == "u" || t == "v")
                s.rationalWord = word();
        }
        bool ok1 = false, ok2 = false;
        s.uform = form(word(), ok1);
        s.vform = form(word(), ok2);
        if (!ok1 || !ok2)
            fail(err::BadSplineData, "unknown surface closure");
        s.usingularity = word();
        s.vsingularity = word();
        long nu = integer(), nv = integer();
        if (nu < 2 || nu > kMaxKnots || nv < 2 || nv > kMaxKnots)
            fail(err::TooLarge, "knot counts " + std::to_string(nu) + " x " + std::to_string(nv));
        long su = 0, sv = 0;
        knotList(nu, s.udegree, s.uknots, s.umults, su);
        knotList(nv, s.vdegree, s.vknots, s.vmults, sv);
        long cu = su - du + 1, cv = sv - dv + 1;
        if (cu < 2 || cv < 2 || cu > kMaxControlPoints || cv > kMaxControlPoints ||
            cu * cv > kMaxControlPoints)
            fail(err::TooLarge, "control point counts " + std::to_string(cu) + " x " + std::to_string(cv));
        if (cu < du + 1 || cv < dv + 1)
            fail(err::BadSplineData, "control point counts " + std::to_string(cu) + " x " +
                                         std::to_string(cv) + " below degrees " + std::to_string(du) + " x " +
                                         std::to_string(dv) + " + 1");
        s.ucount = static_cast<int>(cu);
        s.vcount = static_cast<int>(cv);
        controlPoints(cu * cv, s.rational, s.ctrlpts, s.weights);
        if (peekNumber())
            s.fitol = number();
        skipSubtypeRest();
        m_subtypes[index] = s;
        return s;
    }

    // ---- linking

    static const char* kindName(Kind k) {
        switch (k) {
        case Kind::Body:
            return "body";
        case Kind::Lump:
            return "lump";
        case Kind::Shell:
            return "shell";
        case Kind::Subshell:
            return "subshell";
        case Kind::Face:
            return "face";
        case Kind::Loop:
            return "loop";
        case Kind::Coedge:
            return "coedge";
        case Kind::Edge:
            return "edge";
        case Kind::Vertex:
            return "vertex";
        case Kind::Wire:
            return "wire";
        case Kind::Point:
            return "point";
        case Kind::Transform:
            return "transform";
        case Kind::Curve:
            return "curve";
        case Kind::Surface:
            return "surface";
        case Kind::Attrib:
            return "attribute";
        default:
            return "record";
        }
    }

    // The entity a pointer field names; null for $-1. A pointer out of range,
    // to a record of the wrong kind or to a record that could not be read fails.
    ENTITY* target(long index, std::initializer_list<Kind> kinds, const char* field,
                   bool allowSkipped = false) {
        if (index == -1)
            return nullptr;
        if (index < 0 || static_cast<std::size_t>(index) >= m_records.size())
            fail(err::BadPointer, std::string(field) + " $" + std::to_string(index) + " is out of range (" +
                                      std::to_string(m_records.size()) + " records)");
        const Record& t = m_records[static_cast<std::size_t>(index)];
        if (t.kind == Kind::Skipped && allowSkipped)
            return nullptr;
        if (t.kind == Kind::Unknown || t.kind == Kind::Skipped)
            fail(err::UnknownRecord, std::string(field) + " $" + std::to_string(index) +
                                         " points to record '" + t.name + "', which cannot be read");
        for (Kind k : kinds)
            if (t.kind == k)
                return t.entity;
        fail(err::BadPointer,
             std::string(field) + " $" + std::to_string(index) + " points to a " + kindName(t.kind));
    }

    template <typename T> T* as(long index, Kind kind, const char* field, bool allowSkipped = false) {
        return static_cast<T*>(target(index, {kind}, field, allowSkipped));
    }

    void link() {
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            m_current = static_cast<long>(i);
            Record& r = m_records[i];
            if (!r.entity)
                continue;
            const auto& p = r.ptrs;
            switch (r.kind) {
            case Kind::Body: {
                auto* b = static_cast<BODY*>(r.entity);
                b->set_lump(as<LUMP>(p[0], Kind::Lump, "lump"));
                b->set_wire(as<WIRE>(p[1], Kind::Wire, "wire"));
                b->set_transform(as<TRANSFORM>(p[2], Kind::Transform, "transform"));
                break;
            }
            case Kind::Lump: {
                auto* l = static_cast<LUMP*>(r.entity);
                l->set_next(as<LUMP>(p[0], Kind::Lump, "next"));
                l->set_shell(as<SHELL>(p[1], Kind::Shell, "shell"));
                l->set_body(as<BODY>(p[2], Kind::Body, "body"));
                break;
            }
            case Kind::Shell: {
                auto* s = static_cast<SHELL*>(r.entity);
                s->set_next(as<SHELL>(p[0], Kind::Shell, "next"));
                s->set_subshell(as<SUBSHELL>(p[1], Kind::Subshell, "subshell"));
                s->set_face(as<FACE>(p[2], Kind::Face, "face"));
                s->set_wire(as<WIRE>(p[3], Kind::Wire, "wire"));
                s->set_lump(as<LUMP>(p[4], Kind::Lump, "lump"));
                break;
            }
            case Kind::Subshell: {
                auto* s = static_cast<SUBSHELL*>(r.entity);
                s->set_parent(target(p[0], {Kind::Shell, Kind::Subshell}, "parent"));
                s->set_sibling(as<SUBSHELL>(p[1], Kind::Subshell, "sibling"));
                s->set_child(as<SUBSHELL>(p[2], Kind::Subshell, "child"));
                s->set_face(as<FACE>(p[3], Kind::Face, "face"));
                s->set_wire(as<WIRE>(p[4], Kind::Wire, "wire"));
                break;
            }
            case Kind::Face: {
                auto* f = static_cast<FACE*>(r.entity);
                f->set_next(as<FACE>(p[0], Kind::Face, "next"));
                f->set_loop(as<LOOP>(p[1], Kind::Loop, "loop"));
                f->set_shell(as<SHELL>(p[2], Kind::Shell, "shell"));
                f->set_subshell(as<SUBSHELL>(p[3], Kind::Subshell, "subshell"));
                f->set_geometry(as<SURFACE>(p[4], Kind::Surface, "surface"));
                break;
            }
            case Kind::Loop: {
                auto* l = static_cast<LOOP*>(r.entity);
                l->set_next(as<LOOP>(p[0], Kind::Loop, "next"));
                l->set_start(as<COEDGE>(p[1], Kind::Coedge, "coedge"));
                l->set_face(as<FACE>(p[2], Kind::Face, "face"));
                break;
            }
            case Kind::Coedge: {
                auto* c = static_cast<COEDGE*>(r.entity);
                c->set_next(as<COEDGE>(p[0], Kind::Coedge, "next"));
                c->set_previous(as<COEDGE>(p[1], Kind::Coedge, "previous"));
                c->set_partner(as<COEDGE>(p[2], Kind::Coedge, "partner"));
                c->set_edge(as<EDGE>(p[3], Kind::Edge, "edge"));
                c->set_owner(target(p[4], {Kind::Loop, Kind::Wire}, "owner"));
                break;
            }
            case Kind::Edge: {
                auto* e = static_cast<EDGE*>(r.entity);
                e->set_start(as<VERTEX>(p[0], Kind::Vertex, "start vertex"));
                e->set_end(as<VERTEX>(p[1], Kind::Vertex, "end vertex"));
                e->set_coedge(as<COEDGE>(p[2], Kind::Coedge, "coedge"));
                e->set_geometry(as<CURVE>(p[3], Kind::Curve, "curve"));
                break;
            }
            case Kind::Vertex: {
                auto* v = static_cast<VERTEX*>(r.entity);
                v->set_edge(as<EDGE>(p[0], Kind::Edge, "edge"));
                v->set_geometry(as<APOINT>(p[1], Kind::Point, "point"));
                break;
            }
            case Kind::Wire: {
                auto* w = static_cast<WIRE*>(r.entity);
                w->set_next(as<WIRE>(p[0], Kind::Wire, "next"));
                w->set_coedge(as<COEDGE>(p[1], Kind::Coedge, "coedge"));
                w->set_owner(target(p[2], {Kind::Body, Kind::Shell, Kind::Subshell}, "owner"));
                break;
            }
            default:
                break;
            }
        }
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            m_current = static_cast<long>(i);
            Record& r = m_records[i];
            if (r.kind == Kind::Edge && r.entity && !r.hasParams)
                static_cast<EDGE*>(r.entity)->set_param_range_default();
        }
        m_current = -1;
        for (const Deferred& d : m_deferred) {
            m_current = d.record;
            if (d.index == -1)
                continue;
            if (d.index < 0 || static_cast<std::size_t>(d.index) >= m_records.size())
                fail(err::BadPointer, "attribute field $" + std::to_string(d.index) + " is out of range");
            *d.slot = m_records[static_cast<std::size_t>(d.index)].entity;
        }
        linkAttributes();
        m_current = -1;
    }

    // Attributes join their owners in the order of the owner's chain; skipped
    // attributes are stepped over.
    void linkAttributes() {
        std::unordered_set<long> placed;
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            Record& owner = m_records[i];
            if (!owner.entity || owner.attrib < 0)
                continue;
            m_current = static_cast<long>(i);
            long at = owner.attrib;
            std::size_t steps = 0;
            while (at >= 0 && steps++ <= m_records.size()) {
                if (static_cast<std::size_t>(at) >= m_records.size())
                    fail(err::BadPointer, "attribute $" + std::to_string(at) + " is out of range");
                Record& a = m_records[static_cast<std::size_t>(at)];
                if (!a.attribRecord)
                    fail(err::BadPointer,
                         "attribute $" + std::to_string(at) + " points to a " + kindName(a.kind));
                if (a.kind == Kind::Attrib && a.entity && placed.insert(at).second)
                    static_cast<ATTRIB*>(a.entity)->set_owner(owner.entity);
                at = a.attribNext;
            }
        }
        // Attributes that no chain reached go to the owner they name.
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            Record& a = m_records[i];
            if (a.kind != Kind::Attrib || !a.entity || placed.count(static_cast<long>(i)))
                continue;
            if (a.attribOwner >= 0 && static_cast<std::size_t>(a.attribOwner) < m_records.size())
                if (ENTITY* o = m_records[static_cast<std::size_t>(a.attribOwner)].entity)
                    static_cast<ATTRIB*>(a.entity)->set_owner(o);
        }
    }

    // Every list must point back at its owner and hold entities no other list
    // holds, or deleting one body would take parts of another with it.
    void checkOwnership() {
        m_ownMark = EntityMarks::newMark();
        for (std::size_t i = 0; i < m_records.size(); ++i)
            if (m_records[i].entity)
                EntityMarks::setMark(m_records[i].entity, m_ownMark, static_cast<long>(i) * 2);
        for (long i = 0; i < m_header.entities; ++i)
            if (ENTITY* e = m_records[static_cast<std::size_t>(i)].entity)
                own(e, nullptr);
        m_current = -1;
    }

    // Claims e for one owner; fails when another list claimed it first.
    bool claim(ENTITY* e, const char* what) {
        if (!EntityMarks::marked(e, m_ownMark))
            return false;
        long v = EntityMarks::value(e);
        m_current = v / 2;
        if (v & 1)
            fail(err::BadPointer,
                 std::string("the ") + what + " is held twice (by two lists, or its list runs into itself)");
        EntityMarks::setMark(e, m_ownMark, v | 1);
        return true;
    }

    void backLink(ENTITY* e, const ENTITY* actual, const ENTITY* expected, const char* what) {
        if (actual != expected) {
            m_current = EntityMarks::value(e) / 2;
            fail(err::BadPointer, std::string(what) + " does not point back at the list that holds it");
        }
    }

    // Claims child for parent's list, checking its back pointer; a child met
    // twice (two lists, or a chain that runs into itself) fails.
    void child(std::vector<ENTITY*>& stack, ENTITY* c, const ENTITY* back, const ENTITY* parent,
               const char* what) {
        backLink(c, back, parent, what);
        if (claim(c, what))
            stack.push_back(c);
    }

    void own(ENTITY* root, ENTITY*) {
        if (!claim(root, root->type_name()))
            return;
        std::vector<ENTITY*> stack{root};
        while (!stack.empty()) {
            ENTITY* e = stack.back();
            stack.pop_back();
            switch (e->identity()) {
            case EntityType::Body: {
                auto* b = static_cast<BODY*>(e);
                for (LUMP* l = b->lump(); l; l = l->next())
                    child(stack, l, l->body(), b, "lump");
                for (WIRE* w = b->wire(); w; w = w->next())
                    child(stack, w, w->owner(), b, "wire");
                break;
            }
            case EntityType::Lump: {
                auto* l = static_cast<LUMP*>(e);
                for (SHELL* sh = l->shell(); sh; sh = sh->next())
                    child(stack, sh, sh->lump(), l, "shell");
                break;
            }
            case EntityType::Shell: {
                auto* sh = static_cast<SHELL*>(e);
                for (FACE* f = sh->face(); f; f = f->next())
                    child(stack, f, f->shell(), sh, "face");
                for (WIRE* w = sh->wire(); w; w = w->next())
                    child(stack, w, w->owner(), sh, "wire");
                break;
            }
            case EntityType::Face: {
                auto* f = static_cast<FACE*>(e);
                for (LOOP* l = f->loop(); l; l = l->next())
                    child(stack, l, l->face(), f, "loop");
                break;
            }
            case EntityType::Loop: {
                auto* l = static_cast<LOOP*>(e);
                for (COEDGE* c = l->start(); c && !claimed(c); c = c->next())
                    child(stack, c, c->owner(), l, "coedge");
                break;
            }
            case EntityType::Wire: {
                auto* w = static_cast<WIRE*>(e);
                for (COEDGE* c = w->coedge(); c && !claimed(c); c = c->next())
                    child(stack, c, c->owner(), w, "coedge");
                for (COEDGE* c = w->coedge() ? w->coedge()->previous() : nullptr; c && !claimed(c);
                     c = c->previous())
                    child(stack, c, c->owner(), w, "coedge");
                break;
            }
            default:
                break;
            }
        }
    }

    bool claimed(const ENTITY* e) const {
        return EntityMarks::marked(e, m_ownMark) && (EntityMarks::value(e) & 1);
    }

    // The top-level entities go to the list; records that nothing reaches
    // from them are deleted.
    void collect(ENTITY_LIST& list) {
        std::vector<ENTITY*> top;
        for (long i = 0; i < m_header.entities; ++i) {
            Record& r = m_records[static_cast<std::size_t>(i)];
            if (r.entity)
                top.push_back(r.entity);
        }
        unsigned long long mark = EntityMarks::newMark();
        std::vector<ENTITY*> stack(top.begin(), top.end());
        while (!stack.empty()) {
            ENTITY* e = stack.back();
            stack.pop_back();
            if (!e || EntityMarks::marked(e, mark))
                continue;
            EntityMarks::setMark(e, mark, 0);
            for (ENTITY* f : pointerFields(e))
                if (f && !EntityMarks::marked(f, mark))
                    stack.push_back(f);
        }
        for (Record& r : m_records)
            if (r.entity && !EntityMarks::marked(r.entity, mark))
                discardUnlinked(r.entity);
        for (ENTITY* e : top)
            list.add(e);
    }

    struct Deferred {
        ENTITY** slot;
        long index;
        long record;
    };

    FileInterface& m_fi;
    SatHeader m_header;
    bool m_asm = false;
    std::vector<Record> m_records;
    std::vector<Subtype> m_subtypes;
    std::vector<Deferred> m_deferred;
    long m_current = -1;
    unsigned long long m_ownMark = 0;
    char m_peek[96];
};

} // namespace

outcome api_restore_entity_list_file(FileInterface* stream, ENTITY_LIST& list, SatHeader* header) {
    try {
        if (!stream)
            return outcome(err::NullArgument);
        ENTITY_LIST restored;
        outcome result;
        result = runApiBlock(result, [&] {
            Reader reader(*stream);
            reader.run(restored, header);
        });
        if (result.ok())
            list.add(restored);
        return result;
    } catch (...) {
        return outcomeOfCurrentException();
    }
}

} // namespace kernel
