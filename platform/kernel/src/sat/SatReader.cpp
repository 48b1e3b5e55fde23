// SAT reader: header, then one record per entity until the end marker (or the
// record count of files that give one), then the pointers are resolved and
// checked. Layouts of the different writers are told apart by version and by
// looking at the next token (ids, boxes, sequence numbers, edge parameters).
#include "../entity/Marks.h"
#include "../topology/Discard.h"
#include "AttribRegistry.h"
#include "Records.h"
#include "Versions.h"
#include "kernel/ApiBlock.h"
#include "kernel/Attrib.h"
#include "kernel/Sat.h"
#include "kernel/Tolerances.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace kernel {
namespace {

// Bounds against absurd counts in damaged files.
constexpr long kMaxKnots = 1000000;
constexpr long kMaxControlPoints = 4000000;
constexpr int kMaxDegree = 40;
// Upper bound for both counts in the header, 40,000,000 with the value above. The entity count
// also ends loops over m_records, and readRecords checks it again against what was really read.
constexpr long kMaxRecords = kMaxControlPoints * 10;
// Record names, keywords and looked-ahead tokens, with their NUL.
constexpr std::size_t kWordCapacity = 96;

// A fixed set, independent of the locale. countedString uses it to step over leading blanks,
// isSubtypeReference to find where the word "ref" ends.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// readItem hands the item over to its caller. Holding it in ItemPtr frees it also when skipRest
// leaves through an exception.
struct ItemDeleter {
    void operator()(SatItem* i) const { delete i; }
};
using ItemPtr = std::unique_ptr<SatItem, ItemDeleter>;

// For text from readStringAlloc, which is given back with kernelFree and not with delete.
struct FreeDeleter {
    void operator()(char* p) const { kernelFree(p); }
};

// Decides in target() whether a pointer may name the record. Unknown and Skipped records have no
// entity. They differ for attributes: a Skipped one still carries AttribFields, so its chain can
// be followed.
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

// The pointer fields of each record kind as read ($n as n, $-1 as -1).
struct BodyFields {
    // -1 is the null pointer of the format, so a field that a shorter record layout lacks keeps
    // its default and links as null.
    long lump = -1, wire = -1, transform = -1;
};
struct LumpFields {
    long next = -1, shell = -1, body = -1;
};
struct ShellFields {
    long next = -1, subshell = -1, face = -1, wire = -1, lump = -1;
};
struct SubshellFields {
    long parent = -1, sibling = -1, child = -1, face = -1, wire = -1;
};
struct FaceFields {
    long next = -1, loop = -1, shell = -1, subshell = -1, surface = -1;
};
struct LoopFields {
    long next = -1, coedge = -1, face = -1;
};
struct CoedgeFields {
    long next = -1, previous = -1, partner = -1, edge = -1, owner = -1;
};
struct EdgeFields {
    long start = -1, end = -1, coedge = -1, curve = -1;
    bool hasParams = false; // else the range comes from the curve once linked
};
struct VertexFields {
    long edge = -1, point = -1;
};
struct WireFields {
    long next = -1, coedge = -1, owner = -1;
};
// Every attribute record, also a skipped one, so that chains through it hold.
struct AttribFields {
    long next = -1, owner = -1;
};
using Fields = std::variant<std::monostate, BodyFields, LumpFields, ShellFields, SubshellFields, FaceFields,
                            LoopFields, CoedgeFields, EdgeFields, VertexFields, WireFields, AttribFields>;

// One record as read. Its place in m_records is the number n that "$n" refers to, so Unknown and
// Skipped records take a place too; leaving them out would shift the targets of later pointers.
// kind, entity and the alternative in fields belong together: linkFields casts the entity
// according to the alternative.
struct Record {
    std::string name;
    Kind kind = Kind::Unknown;
    ENTITY* entity = nullptr;
    long attrib = -1;
    Fields fields;
};

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Matches the bare name and derived names, which end in "-attrib": "x-attrib" matches, "xattrib"
// does not.
bool isAttribName(std::string_view name) {
    return name == "attrib" || endsWith(name, "-attrib");
}

// "{ ref n }" refers to an earlier subtype; any other text after "{" opens one.
bool isSubtypeReference(std::string_view t) {
    // The text of an item can begin with blanks, so they are dropped before the word is compared.
    while (!t.empty() && isBlank(t.front()))
        t.remove_prefix(1);
    // "ref 3" and a lone "ref" match. "refine" does not, because its fourth character is no blank,
    // and so it counts as a new subtype.
    return t.rfind("ref", 0) == 0 && (t.size() == 3 || isBlank(t[3]));
}

using Subtype = std::variant<std::monostate, BsplineCurve, BsplineSurface>;

// Reads the whole file before it sets a pointer, since a record may point forward to one that is
// not read yet. It is also the context handed to attribute restore functions, which read their
// payload through stream() and readEntity(). One Reader serves one run().
class Reader : public SatReadContext {
public:
    explicit Reader(FileInterface& fi) : m_fi(fi) {}

    FileInterface& stream() override { return m_fi; }
    int version() const override { return static_cast<int>(m_header.version); }
    // Takes the pointer from the stream now but fills the slot in link(), when the target exists.
    // The slot must therefore keep its address until then. For $-1 it is not written at all, so
    // the caller has to give it a starting value.
    void readEntity(ENTITY** slot) override {
        long index = m_fi.readPointer();
        m_deferred.push_back({slot, index, m_current});
    }

    // The order matters. link() needs the complete record table, checkOwnership() walks the
    // pointers that link() set, and collect() fills the list after the structure has passed. The
    // header is copied last, so a failed read leaves the caller's header as it was.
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
        // While a record is being worked on, the message starts like "record 12 (edge): ".
        // readRecords looks for the leading "record " to tell that the number is already there, so
        // the two must stay in step. With m_current at -1 the text goes out alone.
        if (m_current >= 0 && static_cast<std::size_t>(m_current) < m_records.size())
            sys_error(code, "record " + std::to_string(m_current) + " (" + m_records[m_current].name +
                                "): " + text);
        sys_error(code, text);
    }

    // Next white-space delimited token without consuming it ("" at the end).
    std::string_view peek() {
        // The view refers to m_peek, which the next peek overwrites. Use it at once, or take
        // peekToken() when the text must outlive another look ahead.
        std::size_t n = m_fi.peekToken(m_peek, sizeof m_peek);
        return std::string_view(m_peek, n);
    }
    std::string peekToken() { return std::string(peek()); }

    // Judges by the first character and the length: "7", "-1" and ".5" pass, while "-" alone,
    // "$3", "@4" and "#" do not. It picks between layouts; the conversion itself is left to the
    // stream.
    static bool looksNumeric(std::string_view t) {
        if (t.empty())
            return false;
        char c = t[0];
        return std::isdigit(static_cast<unsigned char>(c)) ||
               ((c == '-' || c == '+' || c == '.') && t.size() > 1);
    }

    // what completes the message "data ends inside ...", so callers name the part being read.
    void requireMore(const char* what) {
        if (peek().empty())
            fail(err::UnexpectedEnd, std::string("data ends inside ") + what);
    }

    // Reads a mandatory pointer; "$5" gives 5 and "$-1" gives -1. The token is checked first, so a
    // record whose layout was misjudged fails at the first field that does not fit instead of
    // reading on out of step.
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
    // Fails when a word or a pointer stands where the integer should be. The token is not consumed
    // in that case, so the message can quote it.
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
        // looksNumeric looks at the start of the token and would pass "-inf", so infinite and
        // undefined values are turned away here. Coordinates, knots, weights and radii are all
        // read through this method.
        if (!std::isfinite(v))
            fail(err::BadToken, "number out of range");
        return v;
    }
    SPAposition position() {
        // Separate declarators are evaluated from left to right, which keeps the reads in the
        // order x, y, z. As arguments of one function call their order would be unspecified.
        double x = number(), y = number(), z = number();
        return {x, y, z};
    }
    SPAvector vector() {
        double x = number(), y = number(), z = number();
        return {x, y, z};
    }
    SPAunit_vector unit(const char* what) {
        SPAvector v = vector();
        // The negated comparison also catches a length that is not a number, which "len <= 0"
        // would let through.
        if (!(v.len() > 0))
            fail(err::BadRecord, std::string("zero ") + what);
        return SPAunit_vector(v);
    }
    // The result is nonzero for trueText, the second word: logical("forward", "reversed") is
    // nonzero for "reversed". Swapping the two arguments turns the meaning round.
    int logical(const char* falseText, const char* trueText) {
        requireMore("the record");
        return m_fi.readLogical(falseText, trueText);
    }
    std::string word() {
        requireMore("the record");
        char buffer[kWordCapacity];
        m_fi.readIdentifier(buffer, sizeof buffer);
        return buffer;
    }
    // Reads a string preceded by its length, as "@5 plane" or, without the sign, "5 plane". The
    // length is what delimits the text, so it may contain blanks.
    std::string countedString() {
        requireMore("a string");
        // The loop passes leading blanks and stops after the "@" itself, leaving the stream at the
        // length. It also stops on a zero character, so it ends when there is nothing more to
        // read.
        if (peekToken().rfind('@', 0) == 0) {
            char c;
            do
                c = m_fi.readChar();
            while (c && isBlank(c));
        }
        int length = 0;
        std::unique_ptr<char, FreeDeleter> text(m_fi.readStringAlloc(length));
        // A negative length is taken as zero; cast directly to size_t it would become a huge
        // count.
        return std::string(text.get(), static_cast<std::size_t>(std::max(0, length)));
    }

    // Reads items to the end of what is open: the record's terminator, or
    // the "}" that closes the subtype being read. Subtypes opened on the way
    // are counted so that later references stay numbered.
    enum class SkipTo { RecordEnd, SubtypeEnd };
    void skipRest(SkipTo to) {
        // For a subtype the opening brace was consumed by openSubtype, so one level is already
        // open. For a record none is.
        int depth = to == SkipTo::SubtypeEnd ? 1 : 0;
        bool afterOpen = false;
        for (;;) {
            // A null item marks the end of the record. That is the normal exit for RecordEnd and
            // an error while a brace is still open.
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
                // Goes round without reaching the reset at the bottom, so afterOpen is still set
                // for the item that follows the brace.
                continue;
            case SatItem::CloseBrace:
                // With RecordEnd the count starts at 0, so a "}" without its "{" takes it to -1
                // and fails. With SubtypeEnd the loop returns as soon as the count is back at 0.
                if (--depth < 0)
                    fail(err::BadRecord, "unbalanced '}'");
                if (depth == 0 && to == SkipTo::SubtypeEnd)
                    return;
                break;
            case SatItem::Text:
                // Adds an empty placeholder for the subtype just opened. In "{ a { ref 0 } { b }
                // }" the texts "a" and "b" each add one, the reference none. Without placeholders
                // a later "ref n" would pick the wrong entry; with them it finds an empty one and
                // fails with a clear message.
                if (afterOpen && !isSubtypeReference(std::string_view(item->text(), item->length())))
                    m_subtypes.emplace_back();
                break;
            default:
                break;
            }
            afterOpen = false;
        }
    }

    // ---- header

    void readHeader() {
        // m_current is still -1 in here, so errors go straight to sys_error without a record
        // number. The version set here steers the layout choices of the record methods and must be
        // known before the first of them runs.
        long v = 0, r = 0, e = 0, f = 0;
        requireMore("the header");
        if (!peekNumber())
            sys_error(err::BadToken, "not SAT text: the header does not start with a version number");
        if (!m_fi.readHeader(v, r, e, f))
            sys_error(err::UnexpectedEnd, "SAT text ends after the header");
        // Negative counts are refused because the record count is compared with the table size and
        // the entity count bounds loops.
        if (v < kSatOldestVersion || r < 0 || e < 0)
            sys_error(err::BadToken, "bad SAT header " + std::to_string(v) + " " + std::to_string(r) + " " +
                                         std::to_string(e));
        if (r > kMaxRecords || e > kMaxRecords)
            sys_error(err::TooLarge, "record count in the header");
        m_header.version = v;
        m_header.records = r;
        m_header.entities = e;
        m_header.flags = f;
        // readAttrib does not look for copy and merge flags in files from this version on.
        m_asm = v >= kSatAsmVersion;
        // Older files go from the counts directly to the first record. Reading these fields there
        // would swallow it.
        if (v >= kSatFileInfoVersion) {
            m_header.productId = countedString();
            m_header.kernelVersion = countedString();
            m_header.date = countedString();
            m_header.units = number();
            m_header.resabs = number();
            m_header.resnor = number();
            // Recent writers add a line "T @n <key>".
            if (peekToken() == "T") {
                // The "T" is consumed as a logical. The string after it is read to move the stream
                // on, and then dropped.
                m_fi.readLogical("F", "T");
                countedString();
            }
        }
    }

    // ---- records

    static bool endMarker(const std::string& name) {
        // Compared in lower case, so the capitals in "End-of-ACIS-data" make no difference. The
        // start of a history section ends the reading as well, so nothing from it enters
        // m_records.
        std::string lower;
        for (char c : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower == "end-of-acis-data" || lower == "end-of-asm-data" ||
               lower == "begin-of-acis-history-data";
    }

    // Fills m_records in file order. A header count of 0 means the end marker has to finish the
    // data; with a count above 0 the loop also stops when that many records are read, without
    // needing a marker.
    void readRecords() {
        for (;;) {
            if (m_header.records > 0 && static_cast<long>(m_records.size()) >= m_header.records)
                break;
            if (peekToken().empty()) {
                if (m_header.records > 0)
                    sys_error(err::UnexpectedEnd, "SAT data ends after " + std::to_string(m_records.size()) +
                                                      " of " + std::to_string(m_header.records) + " records");
                // The cast comes before the subtraction, so data without a single record is
                // reported as "after record -1" and not as a wrapped unsigned number.
                sys_error(err::UnexpectedEnd, "SAT data ends after record " +
                                                  std::to_string(static_cast<long>(m_records.size()) - 1) +
                                                  " without End-of-ACIS-data");
            }
            // The result is not used: a record's number is its position in m_records, whatever the
            // file writes in front of the name.
            m_fi.readSequence();
            std::string name = word();
            if (endMarker(name))
                break;
            // Set together with the new entry, before anything is read into it, so that fail() can
            // name the record from its first field on.
            m_current = static_cast<long>(m_records.size());
            m_records.push_back(Record{});
            m_records.back().name = name;
            try {
                // The reference holds during the call because nothing is added to m_records while
                // a record is read.
                readRecord(m_records.back());
            } catch (const KernelError& e) {
                // Errors of the stream itself get the record they happened in.
                if (e.detail().rfind("record ", 0) == 0)
                    throw;
                // Raised again with the same error code, now with record number and name in the
                // text. An error without detail gets the general text of its code.
                fail(e.code(), e.detail().empty() ? errorText(e.code()) : e.detail());
            }
            m_current = -1;
        }
        // From here on, indexes below m_header.entities are known to be inside m_records.
        // checkOwnership and collect rely on this and index without a check of their own.
        if (static_cast<long>(m_records.size()) < m_header.entities)
            sys_error(err::BadRecord, "header names " + std::to_string(m_header.entities) +
                                          " entities but the data holds " + std::to_string(m_records.size()) +
                                          " records");
    }

    // The part every record starts with: attribute pointer, then (7.0 on) an
    // id, a second id in some writers, and a pointer on topology and geometry.
    void prefix(Record& r, bool topologyOrGeometry) {
        // Callers whose own data follows the first id directly pass false. A transform's matrix
        // starts with numbers, and its first one would be taken for a second id; an attribute's
        // next pointer would be taken for the extra pointer.
        r.attrib = ptr();
        if (m_header.version < kSatIdsVersion)
            return;
        integer();
        if (topologyOrGeometry && peekNumber())
            integer();
        if (topologyOrGeometry && peekPointer())
            ptr();
    }

    using RecordReader = void (Reader::*)(Record&);

    // Built once, on first use. The keys are views of string literals, which live as long as the
    // program. A name added here needs a method that calls prefix() and sets r.kind, since
    // readRecord does neither for it.
    static const std::unordered_map<std::string_view, RecordReader>& recordReaders() {
        static const std::unordered_map<std::string_view, RecordReader> readers = {
            {"body", &Reader::body},
            {"lump", &Reader::lump},
            {"shell", &Reader::shell},
            {"subshell", &Reader::subshell},
            {"face", &Reader::face},
            {"loop", &Reader::loop},
            {"coedge", &Reader::coedge},
            {"edge", &Reader::edge},
            {"vertex", &Reader::vertex},
            {"wire", &Reader::wire},
            {"point", &Reader::point},
            {"transform", &Reader::transform},
            {"straight-curve", &Reader::straight},
            {"ellipse-curve", &Reader::ellipse},
            {"intcurve-curve", &Reader::intcurve},
            {"plane-surface", &Reader::plane},
            {"cone-surface", &Reader::cone},
            {"sphere-surface", &Reader::sphere},
            {"torus-surface", &Reader::torus},
            {"spline-surface", &Reader::spline},
            {"pcurve", &Reader::parameterCurve},
        };
        return readers;
    }

    void readRecord(Record& r) {
        const std::string& n = r.name;
        // Tested ahead of the table because attribute names are an open set, recognised by their
        // ending; the registry decides later whether one can be restored.
        if (isAttribName(n)) {
            readAttrib(r);
        } else if (auto found = recordReaders().find(n); found != recordReaders().end()) {
            (this->*found->second)(r);
        } else if (endsWith(n, "-curve") || endsWith(n, "-surface")) {
            // Fails at once, whether or not something points to the record, while other unknown
            // records fail when a topology or geometry field refers to them.
            fail(err::UnknownRecord, "unsupported geometry record '" + n + "'");
        } else {
            // Other records (refinements, headers of other writers) are read
            // over; pointing at one from topology or geometry fails later.
            r.kind = Kind::Unknown;
        }
        // Runs after each branch that returns, so the record methods may stop before the end of
        // their data. It brings the stream to the next record and counts subtypes in the part
        // passed over, which later references depend on.
        skipRest(SkipTo::RecordEnd);
    }

    // Reads nothing itself. skipRest in readRecord passes over the data and numbers the subtypes
    // in it, which a later surface may refer to.
    void parameterCurve(Record& r) { r.kind = Kind::Skipped; } // not kept

    void readAttrib(Record& r) {
        // Stored before it is known whether the attribute can be restored. linkAttributes needs
        // the next pointer of an unregistered attribute to reach those behind it.
        AttribFields& f = r.fields.emplace<AttribFields>();
        prefix(r, false);
        f.next = ptr();
        ptr(); // previous: the chain is rebuilt from next
        f.owner = ptr();
        // Null for a name without a registered restore function. The payload is then left for
        // skipRest.
        AttribRestoreFn restore = findAttribRestore(r.name);
        if (!restore) {
            r.kind = Kind::Skipped;
            return;
        }
        // Later writers put copy/merge flags before the payload.
        if (m_header.version >= kSatAttribFlagsVersion && !m_asm)
            for (int i = 0; i < kSatAttribFlagCount && peekNumber(); ++i)
                integer();
        r.kind = Kind::Attrib;
        // The function reads the payload from the stream and asks for entity pointers through
        // readEntity, so those stay unset until link().
        r.entity = restore(*this);
        // A restore function may decline by returning null. The record then counts as skipped, and
        // chains still run through it.
        if (!r.entity)
            r.kind = Kind::Skipped;
    }

    void body(Record& r) {
        prefix(r, true);
        // The lump pointer that follows starts with "$", so a number here can only be the extra
        // field.
        if (peekNumber())
            integer(); // an extra integer of recent writers
        r.kind = Kind::Body;
        BodyFields& f = r.fields.emplace<BodyFields>();
        f.lump = ptr();
        f.wire = ptr();
        f.transform = ptr();
        r.entity = new BODY();
    }
    void lump(Record& r) {
        prefix(r, true);
        r.kind = Kind::Lump;
        LumpFields& f = r.fields.emplace<LumpFields>();
        f.next = ptr();
        f.shell = ptr();
        f.body = ptr();
        r.entity = new LUMP();
    }
    void shell(Record& r) {
        prefix(r, true);
        r.kind = Kind::Shell;
        ShellFields& f = r.fields.emplace<ShellFields>();
        f.next = ptr();
        f.subshell = ptr();
        f.face = ptr();
        // The fourth pointer is the wire or the lump, depending on whether a fifth follows. "$-1
        // $-1 $4 $-1 $1" gives wire -1 and lump 1; "$-1 $-1 $4 $1" gives lump 1 and leaves the
        // wire at -1.
        long fourth = ptr();
        if (peekPointer()) {
            f.wire = fourth;
            f.lump = ptr();
        } else {
            f.lump = fourth; // no wire field in the oldest layout
        }
        r.entity = new SHELL();
    }
    void subshell(Record& r) {
        prefix(r, true);
        r.kind = Kind::Subshell;
        // The fields are listed below in record order. The first token that is no pointer ends the
        // loop, and the remaining fields keep -1.
        SubshellFields& f = r.fields.emplace<SubshellFields>();
        // Writers may leave out fields from the end.
        for (long* field : {&f.parent, &f.sibling, &f.child, &f.face, &f.wire}) {
            if (!peekPointer())
                break;
            *field = ptr();
        }
        r.entity = new SUBSHELL();
    }
    void face(Record& r) {
        prefix(r, true);
        r.kind = Kind::Face;
        FaceFields& fields = r.fields.emplace<FaceFields>();
        fields.next = ptr();
        fields.loop = ptr();
        fields.shell = ptr();
        fields.subshell = ptr();
        fields.surface = ptr();
        auto* f = new FACE();
        r.entity = f;
        f->set_sense(logical("forward", "reversed") ? REVERSED : FORWARD);
        // "#" ends the record. Without a word for the sides the face keeps what its constructor
        // set.
        if (peekToken().empty() || peekToken() == "#")
            return;
        bool twoSided = logical("single", "double") != 0;
        f->set_sides(twoSided ? DOUBLE_SIDED : SINGLE_SIDED);
        if (twoSided) {
            std::string t = peekToken();
            // Containment is read for double-sided faces, and just when the token fits: "in" or
            // "out", or a number in files older than word logicals. Other tokens stay in the
            // stream for skipRest.
            if (t == "in" || t == "out" || (m_header.version < kSatWordLogicalsVersion && looksNumeric(t)))
                f->set_cont(logical("out", "in") ? BOTH_INSIDE : BOTH_OUTSIDE);
        }
    }
    void loop(Record& r) {
        prefix(r, true);
        r.kind = Kind::Loop;
        LoopFields& f = r.fields.emplace<LoopFields>();
        f.next = ptr();
        f.coedge = ptr();
        f.face = ptr();
        r.entity = new LOOP();
    }
    void coedge(Record& r) {
        prefix(r, true);
        r.kind = Kind::Coedge;
        CoedgeFields& f = r.fields.emplace<CoedgeFields>();
        f.next = ptr();
        f.previous = ptr();
        f.partner = ptr();
        f.edge = ptr();
        auto* c = new COEDGE();
        r.entity = c;
        // The sense stands between the edge and the owner pointer, so it has to be read before
        // f.owner.
        c->set_sense(logical("forward", "reversed") ? REVERSED : FORWARD);
        f.owner = ptr();
    }
    void edge(Record& r) {
        prefix(r, true);
        r.kind = Kind::Edge;
        EdgeFields& f = r.fields.emplace<EdgeFields>();
        f.start = ptr();
        double startParam = 0, endParam = 0;
        // The token after the start vertex tells the layouts apart. "$5 0 $6 2.5 $7 $8" gives the
        // vertices 5 and 6 with the range 0 to 2.5. "$5 $6 $7 $8" has no parameters, and link()
        // sets a default range later.
        f.hasParams = peekNumber();
        if (f.hasParams)
            startParam = number();
        f.end = ptr();
        if (f.hasParams)
            endParam = number();
        f.coedge = ptr();
        f.curve = ptr();
        auto* e = new EDGE();
        r.entity = e;
        if (f.hasParams)
            e->set_param_range(startParam, endParam);
        std::string t = peekToken();
        // Sense and convexity are optional and come in this order. The convexity is recognised by
        // the "@" of its counted string.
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
        VertexFields& f = r.fields.emplace<VertexFields>();
        f.edge = ptr();
        f.point = ptr();
        r.entity = new VERTEX();
    }
    void wire(Record& r) {
        prefix(r, true);
        r.kind = Kind::Wire;
        WireFields& f = r.fields.emplace<WireFields>();
        f.next = ptr();
        f.coedge = ptr();
        f.owner = ptr();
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
        // Nine matrix numbers by rows, then the translation, then the scale. Fields after these
        // are left to skipRest.
        SPAvector rows[3];
        for (SPAvector& row : rows)
            row = vector();
        SPAvector t = vector();
        double scale = number();
        // A negative scale passes this test; zero does not, as the transform would have no
        // inverse.
        if (!(std::fabs(scale) > 0))
            fail(err::SingularTransform, "zero scale");
        // An error from the constructor keeps its code but gets a text that names the record and
        // says what was wrong.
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
        // A length within kRoundoff of 1 counts as a unit direction. Any other length is handed on
        // with the vector: (0, 0, 2) goes to with_scaled_direction unchanged, since shortening it
        // here would lose the factor 2 from the line's parameters.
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
        // Written as negations so that values that are not numbers fail along with zero and
        // negative ones.
        if (!(major.len() > 0) || !(ratio > 0))
            fail(err::DegenerateEllipse, "zero axis or ratio");
        r.entity = new ELLIPSE(c, n, major, ratio);
    }
    void intcurve(Record& r) {
        prefix(r, true);
        r.kind = Kind::Curve;
        // The sense word stands in front of the subtype. It is kept beside the curve data, which
        // may be shared with other records by reference.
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
        // The v sense is optional. "I" and "F" begin the parameter ranges and "#" ends the record,
        // so in those cases nothing is consumed and the default "forward_v" holds.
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
        // Some layouts put a range between the ratio and the sine. It has to be consumed, or its
        // words would stand where the sine is expected.
        if (t == "I" || t == "F")
            interval();
        double sine = number(), cosine = number();
        // Without a number of its own the scale is the length of the major axis: for a major axis
        // of (0, 3, 0) it is 3.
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
        // Only zero is refused. A negative radius goes to the constructor with its sign.
        if (radius == 0)
            fail(err::BadRecord, "zero radius");
        SPAunit_vector origin = unit("uv origin");
        SPAunit_vector pole = unit("pole");
        bool reverseV = false;
        std::string t = peekToken();
        // A number stands for the sense only in files older than word logicals. In later ones it
        // belongs to some other field and is left for skipRest.
        if (t == "forward_v" || t == "reverse_v" ||
            (m_header.version < kSatWordLogicalsVersion && looksNumeric(t)))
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
        if (t == "forward_v" || t == "reverse_v" ||
            (m_header.version < kSatWordLogicalsVersion && looksNumeric(t)))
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
        // Static, so it cannot call fail(). An unknown word is reported through ok, which callers
        // must test before they use the returned value.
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
            // n counts subtypes in the order they were opened across the whole file, starting at
            // 0. With two opened so far, "ref 1" is the last valid reference.
            if (n < 0 || static_cast<std::size_t>(n) >= m_subtypes.size())
                fail(err::BadPointer, "reference to subtype " + std::to_string(n) + " which does not exist");
            *ref = &m_subtypes[static_cast<std::size_t>(n)];
            // *ref points into m_subtypes and holds until that vector grows. The callers copy the
            // subtype before they read on.
            return name;
        }
        // SESAM and some others put integers after the name.
        while (peekNumber())
            integer();
        return name;
    }

    // Reads pairs of knot value and multiplicity and appends them to the two parallel vectors; sum
    // becomes the total of the multiplicities. Two pairs "0 3 1 3" at degree 3 give the values 0
    // and 1, the multiplicities 3 and 3, and the sum 6.
    void knotList(long count, int degree, std::vector<double>& values, std::vector<int>& mults, long& sum) {
        sum = 0;
        for (long i = 0; i < count; ++i) {
            double v = number();
            long m = integer();
            if (m < 1 || m > degree + 1)
                fail(err::BadSplineData, "knot multiplicity " + std::to_string(m));
            // A smaller knot than the one before fails; an equal one passes. values must be empty
            // on entry, or the first knot is compared with an earlier list.
            if (!values.empty() && v < values.back())
                fail(err::BadSplineData, "knots not increasing");
            values.push_back(v);
            mults.push_back(static_cast<int>(m));
            sum += m;
        }
    }

    void controlPoints(long n, bool rational, std::vector<SPAposition>& pts, std::vector<double>& weights) {
        // The vectors grow with the points actually found. A large count in a short file thus ends
        // with an error at the end of the data and not with a large allocation up front.
        for (long i = 0; i < n; ++i) {
            // Once in 64 points the end of the data is reported as lying inside the control
            // points. In between, number() notices it with its general text.
            if ((i & 63) == 0)
                requireMore("the control points");
            pts.push_back(position());
            // weights runs parallel to pts for rational data and stays empty otherwise.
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
        // Takes its number before the contents are read. A subtype nested inside this one then
        // gets the next number, so with 0 for the outer the inner is 1. Adding the entry at the
        // end would reverse the two.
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
        // The end knots are written with one multiplicity less than a full knot vector has, so the
        // full vector holds sum + 2 knots. That equals n + degree + 1, hence the formula: sum 6 at
        // degree 3 gives 4 points.
        long n = sum - degree + 1;
        if (n < 2 || n > kMaxControlPoints)
            fail(err::BadSplineData, "control point count " + std::to_string(n));
        if (n < degree + 1) // no span of the curve would have its points
            fail(err::BadSplineData, "control point count " + std::to_string(n) + " below degree " +
                                         std::to_string(degree) + " + 1");
        controlPoints(n, c.rational, c.ctrlpts, c.weights);
        // The fit tolerance is optional; without it fitol keeps the default of BsplineCurve.
        if (peekNumber())
            c.fitol = number();
        skipRest(SkipTo::SubtypeEnd);
        // Filled in through the index, not a reference, because skipRest can add nested subtypes
        // and move the vector's contents. Until this line the entry is empty, so a reference to an
        // unfinished subtype does not resolve.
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
        // Reserved before the contents are read, for the same numbering as in curveSubtype; curves
        // and surfaces share one sequence.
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
            // The word saying in which direction the surface is rational is present in some files.
            // It is kept as written, and weights are read for each point whatever it says.
            std::string t = peekToken();
            if (t == "both" || t == "u" || t == "v")
                s.rationalWord = word();
        }
        bool ok1 = false, ok2 = false;
        s.uform = form(word(), ok1);
        s.vform = form(word(), ok2);
        if (!ok1 || !ok2)
            fail(err::BadSplineData, "unknown surface closure");
        // The singularity words are stored without a check, unlike the closure words before them.
        s.usingularity = word();
        s.vsingularity = word();
        long nu = integer(), nv = integer();
        if (nu < 2 || nu > kMaxKnots || nv < 2 || nv > kMaxKnots)
            fail(err::TooLarge, "knot counts " + std::to_string(nu) + " x " + std::to_string(nv));
        long su = 0, sv = 0;
        knotList(nu, s.udegree, s.uknots, s.umults, su);
        knotList(nv, s.vdegree, s.vknots, s.vmults, sv);
        // The curve's formula for each direction. Degrees 3 and 3 with sums 6 and 7 give 4 and 5,
        // so 20 points are read.
        long cu = su - du + 1, cv = sv - dv + 1;
        if (cu < 2 || cv < 2 || cu > kMaxControlPoints || cv > kMaxControlPoints ||
            cu * cv > kMaxControlPoints)
            fail(err::TooLarge, "control point counts " + std::to_string(cu) + " x " + std::to_string(cv));
        if (cu < du + 1 || cv < dv + 1)
            fail(err::BadSplineData, "control point counts " + std::to_string(cu) + " x " +
                                         std::to_string(cv) + " below degrees " + std::to_string(du) + " x " +
                                         std::to_string(dv) + " + 1");
        // ctrlpts is one flat list in file order, so the two counts are needed to find rows and
        // columns in it.
        s.ucount = static_cast<int>(cu);
        s.vcount = static_cast<int>(cv);
        controlPoints(cu * cv, s.rational, s.ctrlpts, s.weights);
        if (peekNumber())
            s.fitol = number();
        skipRest(SkipTo::SubtypeEnd);
        m_subtypes[index] = s;
        return s;
    }

    // ---- linking

    static const char* kindName(Kind k) {
        // Used in error messages. Unknown and Skipped have no name of their own and come out as
        // "record".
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
        // Checked ahead of the kinds so that the message gives the record's name from the file,
        // which says more than a wrong kind.
        if (t.kind == Kind::Unknown || t.kind == Kind::Skipped)
            fail(err::UnknownRecord, std::string(field) + " $" + std::to_string(index) +
                                         " points to record '" + t.name + "', which cannot be read");
        for (Kind k : kinds)
            if (t.kind == k)
                return t.entity;
        fail(err::BadPointer,
             std::string(field) + " $" + std::to_string(index) + " points to a " + kindName(t.kind));
    }

    // The cast relies on target() having compared the kind, and on the method that set this kind
    // having created a matching class. Curve and Surface cover several classes, so T has to be the
    // common base there.
    template <typename T> T* as(long index, Kind kind, const char* field, bool allowSkipped = false) {
        return static_cast<T*>(target(index, {kind}, field, allowSkipped));
    }

    // One overload for each alternative of Fields; std::visit in link() picks it, and an
    // alternative without one does not compile. This one serves points, transforms, curves and
    // surfaces, which have no pointers to link.
    void linkFields(ENTITY*, const std::monostate&) {}
    void linkFields(ENTITY*, const AttribFields&) {} // by linkAttributes
    void linkFields(ENTITY* e, const BodyFields& f) {
        auto* b = static_cast<BODY*>(e);
        b->set_lump(as<LUMP>(f.lump, Kind::Lump, "lump"));
        b->set_wire(as<WIRE>(f.wire, Kind::Wire, "wire"));
        b->set_transform(as<TRANSFORM>(f.transform, Kind::Transform, "transform"));
    }
    void linkFields(ENTITY* e, const LumpFields& f) {
        auto* l = static_cast<LUMP*>(e);
        l->set_next(as<LUMP>(f.next, Kind::Lump, "next"));
        l->set_shell(as<SHELL>(f.shell, Kind::Shell, "shell"));
        l->set_body(as<BODY>(f.body, Kind::Body, "body"));
    }
    void linkFields(ENTITY* e, const ShellFields& f) {
        auto* s = static_cast<SHELL*>(e);
        s->set_next(as<SHELL>(f.next, Kind::Shell, "next"));
        s->set_subshell(as<SUBSHELL>(f.subshell, Kind::Subshell, "subshell"));
        s->set_face(as<FACE>(f.face, Kind::Face, "face"));
        s->set_wire(as<WIRE>(f.wire, Kind::Wire, "wire"));
        s->set_lump(as<LUMP>(f.lump, Kind::Lump, "lump"));
    }
    void linkFields(ENTITY* e, const SubshellFields& f) {
        auto* s = static_cast<SUBSHELL*>(e);
        // The parent can be of two kinds, so the plain ENTITY* from target() is passed on without
        // a cast.
        s->set_parent(target(f.parent, {Kind::Shell, Kind::Subshell}, "parent"));
        s->set_sibling(as<SUBSHELL>(f.sibling, Kind::Subshell, "sibling"));
        s->set_child(as<SUBSHELL>(f.child, Kind::Subshell, "child"));
        s->set_face(as<FACE>(f.face, Kind::Face, "face"));
        s->set_wire(as<WIRE>(f.wire, Kind::Wire, "wire"));
    }
    void linkFields(ENTITY* e, const FaceFields& f) {
        auto* face = static_cast<FACE*>(e);
        face->set_next(as<FACE>(f.next, Kind::Face, "next"));
        face->set_loop(as<LOOP>(f.loop, Kind::Loop, "loop"));
        face->set_shell(as<SHELL>(f.shell, Kind::Shell, "shell"));
        face->set_subshell(as<SUBSHELL>(f.subshell, Kind::Subshell, "subshell"));
        face->set_geometry(as<SURFACE>(f.surface, Kind::Surface, "surface"));
    }
    void linkFields(ENTITY* e, const LoopFields& f) {
        auto* l = static_cast<LOOP*>(e);
        l->set_next(as<LOOP>(f.next, Kind::Loop, "next"));
        l->set_start(as<COEDGE>(f.coedge, Kind::Coedge, "coedge"));
        l->set_face(as<FACE>(f.face, Kind::Face, "face"));
    }
    void linkFields(ENTITY* e, const CoedgeFields& f) {
        auto* c = static_cast<COEDGE*>(e);
        c->set_next(as<COEDGE>(f.next, Kind::Coedge, "next"));
        c->set_previous(as<COEDGE>(f.previous, Kind::Coedge, "previous"));
        c->set_partner(as<COEDGE>(f.partner, Kind::Coedge, "partner"));
        c->set_edge(as<EDGE>(f.edge, Kind::Edge, "edge"));
        // A coedge belongs to a loop or to a wire; the same goes for the owner check in own(),
        // which compares it with the list it was found in.
        c->set_owner(target(f.owner, {Kind::Loop, Kind::Wire}, "owner"));
    }
    void linkFields(ENTITY* e, const EdgeFields& f) {
        auto* edge = static_cast<EDGE*>(e);
        edge->set_start(as<VERTEX>(f.start, Kind::Vertex, "start vertex"));
        edge->set_end(as<VERTEX>(f.end, Kind::Vertex, "end vertex"));
        edge->set_coedge(as<COEDGE>(f.coedge, Kind::Coedge, "coedge"));
        edge->set_geometry(as<CURVE>(f.curve, Kind::Curve, "curve"));
    }
    void linkFields(ENTITY* e, const VertexFields& f) {
        auto* v = static_cast<VERTEX*>(e);
        v->set_edge(as<EDGE>(f.edge, Kind::Edge, "edge"));
        v->set_geometry(as<APOINT>(f.point, Kind::Point, "point"));
    }
    void linkFields(ENTITY* e, const WireFields& f) {
        auto* w = static_cast<WIRE*>(e);
        w->set_next(as<WIRE>(f.next, Kind::Wire, "next"));
        w->set_coedge(as<COEDGE>(f.coedge, Kind::Coedge, "coedge"));
        w->set_owner(target(f.owner, {Kind::Body, Kind::Shell, Kind::Subshell}, "owner"));
    }

    void link() {
        // Sets the pointers between entities. m_current follows along, so an error names the
        // record that holds the bad pointer and not the one it points to.
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            m_current = static_cast<long>(i);
            Record& r = m_records[i];
            if (r.entity)
                std::visit([&](const auto& fields) { linkFields(r.entity, fields); }, r.fields);
        }
        // A pass of its own, because the default range depends on linked data. Done in the first
        // pass, the result would depend on whether the records an edge needs come before or after
        // it.
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            m_current = static_cast<long>(i);
            Record& r = m_records[i];
            const auto* f = std::get_if<EdgeFields>(&r.fields);
            if (f && r.entity && !f->hasParams)
                static_cast<EDGE*>(r.entity)->set_param_range_default();
        }
        m_current = -1;
        // Now the slots noted by readEntity can be filled. A target that was read but not kept has
        // no entity, so its slot becomes null, while an index out of range fails.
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
        // Record numbers of attributes that already have their owner. The first chain to reach an
        // attribute gets it; later chains step past.
        std::unordered_set<long> placed;
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            Record& owner = m_records[i];
            if (!owner.entity || owner.attrib < 0)
                continue;
            m_current = static_cast<long>(i);
            long at = owner.attrib;
            std::size_t steps = 0;
            // The step limit ends a chain that runs in a circle, which has no -1 to stop it. A
            // straight chain cannot be longer than the number of records.
            while (at >= 0 && steps++ <= m_records.size()) {
                if (static_cast<std::size_t>(at) >= m_records.size())
                    fail(err::BadPointer, "attribute $" + std::to_string(at) + " is out of range");
                Record& a = m_records[static_cast<std::size_t>(at)];
                const auto* fields = std::get_if<AttribFields>(&a.fields);
                // Tests for the fields and not the kind, so a skipped attribute is accepted as a
                // link in the chain.
                if (!fields)
                    fail(err::BadPointer,
                         "attribute $" + std::to_string(at) + " points to a " + kindName(a.kind));
                if (a.kind == Kind::Attrib && a.entity && placed.insert(at).second)
                    static_cast<ATTRIB*>(a.entity)->set_owner(owner.entity);
                at = fields->next;
            }
        }
        // Attributes that no chain reached go to the owner they name.
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            Record& a = m_records[i];
            if (a.kind != Kind::Attrib || !a.entity || placed.count(static_cast<long>(i)))
                continue;
            // An owner out of range or without an entity is no error here; the attribute just
            // stays without one.
            long ownerIndex = std::get<AttribFields>(a.fields).owner;
            if (ownerIndex >= 0 && static_cast<std::size_t>(ownerIndex) < m_records.size())
                if (ENTITY* o = m_records[static_cast<std::size_t>(ownerIndex)].entity)
                    static_cast<ATTRIB*>(a.entity)->set_owner(o);
        }
    }

    // Every list must point back at its owner and hold entities no other list
    // holds, or deleting one body would take parts of another with it.
    void checkOwnership() {
        // Each entity's mark value is twice its record number, with the low bit saying whether it
        // has been claimed. Record 7 starts at 14 and becomes 15, and dividing either by 2 gives 7
        // back for error messages.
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
        // Entities that came from no record carry no mark. They are not claimed, and child() does
        // not descend into them.
        if (!EntityMarks::marked(e, m_ownMark))
            return false;
        long v = EntityMarks::value(e);
        // Moves the error position to the entity being claimed, since the walk jumps between
        // records.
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
        // The back pointer is checked first. An entity in two lists can point back at one of them
        // at most, so the other list usually fails here and the claim catches what remains.
        backLink(c, back, parent, what);
        if (claim(c, what))
            stack.push_back(c);
    }

    // Walks down from one top-level entity with a stack of its own, so deep structures do not use
    // up the call stack. A top-level entity that an earlier one already holds fails at the first
    // claim.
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
                // No guard against circular lists is needed: the second visit to a lump fails in
                // child(). The same holds for the other lists that end in null.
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
                // The coedges of a loop form a ring, so coming back to the start is normal. The
                // claimed() test stops there; without it child() would report the start as held
                // twice.
                for (COEDGE* c = l->start(); c && !claimed(c); c = c->next())
                    child(stack, c, c->owner(), l, "coedge");
                break;
            }
            case EntityType::Wire: {
                auto* w = static_cast<WIRE*>(e);
                for (COEDGE* c = w->coedge(); c && !claimed(c); c = c->next())
                    child(stack, c, c->owner(), w, "coedge");
                // The start coedge of an open wire may lie in the middle, so the coedges before it
                // are reached backwards. On a closed wire the forward pass has claimed them and
                // this loop ends at once.
                for (COEDGE* c = w->coedge() ? w->coedge()->previous() : nullptr; c && !claimed(c);
                     c = c->previous())
                    child(stack, c, c->owner(), w, "coedge");
                break;
            }
            // The walk stops at coedges. Partner coedges share an edge, and claiming that edge
            // through each of them would fail.
            default:
                break;
            }
        }
    }

    // Looks without changing anything. The mark is tested first because a value left by another
    // pass means nothing here.
    bool claimed(const ENTITY* e) const {
        return EntityMarks::marked(e, m_ownMark) && (EntityMarks::value(e) & 1);
    }

    // The top-level entities go to the list; records that nothing reaches
    // from them are deleted.
    void collect(ENTITY_LIST& list) {
        std::vector<ENTITY*> top;
        // The first m_header.entities records are the top-level ones, kept in file order. Those
        // without an entity are left out.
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
            // An entity can be pushed several times before it is first taken off, so it is tested
            // again here.
            if (!e || EntityMarks::marked(e, mark))
                continue;
            EntityMarks::setMark(e, mark, 0);
            // Follows pointers in whatever direction they lead, including owners and attributes,
            // so an entity is kept if any of these paths reaches it.
            for (ENTITY* f : pointerFields(e))
                if (f && !EntityMarks::marked(f, mark))
                    stack.push_back(f);
        }
        // Starts when the marking is complete. Whatever is unmarked then is not named by a pointer
        // field of a kept entity, so deleting it leaves none of those fields dangling.
        for (Record& r : m_records)
            if (r.entity && !EntityMarks::marked(r.entity, mark))
                discardUnlinked(r.entity);
        for (ENTITY* e : top)
            list.add(e);
    }

    // A pointer read by an attribute and not yet resolved. record is the reading attribute's
    // number, so that link() can name it in an error.
    struct Deferred {
        ENTITY** slot;
        long index;
        long record;
    };

    FileInterface& m_fi;
    SatHeader m_header;
    bool m_asm = false;
    // Index n is record $n.
    std::vector<Record> m_records;
    // Index n is the target of "{ ref n }". Subtypes that were passed over are present as empty
    // entries.
    std::vector<Subtype> m_subtypes;
    std::vector<Deferred> m_deferred;
    // The record that errors are reported against, or -1 outside of records. Code that moves to
    // another record must update it.
    long m_current = -1;
    unsigned long long m_ownMark = 0;
    char m_peek[kWordCapacity];
};

} // namespace

// Adds the top-level entities of the stream to the list. Errors come back in the outcome, not as
// exceptions, and a null stream gives NullArgument.
outcome api_restore_entity_list_file(FileInterface* stream, ENTITY_LIST& list, SatHeader* header) {
    try {
        if (!stream)
            return outcome(err::NullArgument);
        // Filled in place of the caller's list, so a failed read leaves that list unchanged.
        ENTITY_LIST restored;
        outcome result;
        result = runApiBlock(result, [&] {
            // Lives inside the block, so the record table and the pending slots are gone before
            // the result is looked at.
            Reader reader(*stream);
            reader.run(restored, header);
        });
        if (result.ok())
            list.add(restored);
        return result;
    } catch (...) {
        // Also turns exceptions raised outside the block, such as running out of memory while
        // adding to the list, into an outcome.
        return outcomeOfCurrentException();
    }
}

} // namespace kernel
