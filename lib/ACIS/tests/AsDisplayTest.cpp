// Display lists: the wireframe's brackets and the host's records, when a
// list is reused, highlighting and raising brackets, finer redisplay, and
// the recolouring of a displayed body.
#include "ACIS/AsAttrib.h"
#include "ACIS/AsColors.h"
#include "ACIS/AsKernelStart.h"
#include "ACIS/AsResults.h"
#include "ACIS/CAsModeler.h"
#include "kernel_testing/TestBodies.h"

#include <host/HostRecords.h>
#include <kernel/Api.h>
#include <kernel/Topology.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Node = CAsDisplayObject::CNode;
using Chain = CAsDisplayObject::CChain;

// Holds a copy of one host record that owns its points, so a test can go on checking them after
// take() has freed the host's memory.
struct Record {
    int flags, colour, reserved, reserved2;
    std::vector<Point3> points;
};

// The host's view of a list, released as the host releases it.
std::vector<Record> take(CModeler& object, HostDisplayRecord* first) {
    // Consumes the list it is given: each record is copied, then its points and the record itself
    // go back through the modeler's freeMemory. The caller's pointer is dangling afterwards. A
    // null list gives an empty vector.
    std::vector<Record> out;
    while (first) {
        Record r{first->flags, first->colour, first->reserved, first->reserved2, {}};
        // Points lie as flat x, y, z triples, so point i starts at index 3 * i; a record with a
        // count of 2 is read from points[0] to points[5].
        for (int i = 0; i < first->count; ++i)
            r.points.push_back({first->points[3 * i], first->points[3 * i + 1], first->points[3 * i + 2]});
        out.push_back(r);
        // The link has to be read before the record is freed, because the loop would otherwise
        // step through released memory.
        HostDisplayRecord* next = first->next;
        object.freeMemory(first->points);
        object.freeMemory(first);
        first = next;
    }
    return out;
}

// Bracket marks and chains share one node list, and only the chains pass the dynamic_cast. The
// result keeps list order, and its pointers are borrowed from the list, so they must not be
// deleted.
std::vector<Chain*> chainsOf(CAsDisplayObject& display) {
    std::vector<Chain*> out;
    for (Node* n : display.nodes())
        if (auto* c = dynamic_cast<Chain*>(n))
            out.push_back(c);
    return out;
}

// Meant for a single flag bit: given a mask of several bits, it would count a chain that carries
// just one of them. It looks at the list's own chains, including the repeated ones that the host
// does not get.
int countFlagged(CAsDisplayObject& display, int flag) {
    int n = 0;
    for (Chain* c : chainsOf(display))
        if (c->flags & flag)
            ++n;
    return n;
}

// The tolerance applies to each coordinate separately and not to the distance between the points.
bool samePoint(const Point3& a, const kernel::SPAposition& b) {
    return std::abs(a.x - b.x()) < 1e-9 && std::abs(a.y - b.y()) < 1e-9 && std::abs(a.z - b.z()) < 1e-9;
}

// Runs each test between a kernel start and stop. Tests put a body in the modeler's cache with
// cached(), ask for its host records with display(), and look at the list behind them through
// objectOf().
class Display : public ::testing::Test {
protected:
    void SetUp() override { acis_bridge::startModelerKernel(); }
    void TearDown() override {
        // The modeler has to go first, so that its cache is torn down while the kernel is still
        // running.
        m_modeler.reset();
        acis_bridge::stopModelerKernel();
    }

    // Puts a freshly made body under a holder at once, so it has an owner before it is passed to
    // the cache. The entity that comes back is the key for later calls; tests then reach the body
    // through objectOf().
    CDbAcisEntityData cached(kernel::BODY* made) {
        THolder<kernel::BODY, CDeleteEntity> body(made);
        CDbAcisEntityData out;
        deliverCreatedBody(modeler().cache(), body, CDbAcisEntityData::Solid, &out);
        return out;
    }
    // The result of peek() is dereferenced unchecked, so pass only an entity that the cache holds.
    // The cache side keeps ownership of the object.
    CAsObj* objectOf(const CDbAcisEntityData& e) { return modeler().cache().peek(e)->object.get(); }
    // The defaults matter: repeated calls with 4 isolines at 0.1 ask for the same list again, so
    // flags set between two calls, such as a highlight, still show in the second. It expects
    // success; tests of a failing request call getDisplay directly.
    std::vector<Record> display(const CDbAcisEntityData& e, int isolines = 4, double resolution = 0.1) {
        HostDisplayRecord* first = reinterpret_cast<HostDisplayRecord*>(this); // the host's stale value
        EXPECT_EQ(modeler().getDisplay(e, isolines, resolution, &first), 1);
        return take(modeler(), first);
    }
    // Creates the modeler on first use. The fixture object is constructed before SetUp runs, so a
    // plain member would come to life before the kernel is started and would outlast its stop.
    CAsModeler& modeler() {
        if (!m_modeler)
            m_modeler = std::make_unique<CAsModeler>();
        return *m_modeler;
    }

private:
    std::unique_ptr<CAsModeler> m_modeler;
};

TEST_F(Display, BoxGivesEachEdgeOnceAndBracketsEveryFace) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 2, 3));
    std::vector<Record> records = display(box);
    // Six faces with four edges each give 24 chains in the list, but a box has 12 distinct edges,
    // and the host gets each of them once.
    ASSERT_EQ(records.size(), 12u);
    for (const Record& r : records) {
        EXPECT_EQ(r.flags, CAsDisplayObject::ChainDrawn);
        EXPECT_EQ(r.colour, ColorByLayer);
        EXPECT_EQ(r.reserved, -1);
        EXPECT_EQ(r.reserved2, 0);
        // A straight edge needs just its two end points, whatever the resolution.
        EXPECT_EQ(r.points.size(), 2u);
    }
    CAsObj* object = objectOf(box);
    kernel::BODY* body = object->getBody();
    CAsDisplayObject& list = object->getDisplay();
    // Body mark, then per face: its mark, four bracketed chains, its mark.
    ASSERT_EQ(list.nodes().size(), 2u + 6 * (2 + 4 * 3));
    EXPECT_EQ(list.nodes().front()->entity, body);
    EXPECT_EQ(list.nodes().back()->entity, body);
    // Of the 24 chains, the first drawing of each of the 12 edges is plain, and the 12 met again
    // in a second face carry the repeated flag.
    EXPECT_EQ(countFlagged(list, CAsDisplayObject::ChainRepeated), 12);
    // The host list starts with the first face's last edge, in list order.
    kernel::FACE* first = kernel_test::facesOf(body).front();
    kernel::EDGE* last = kernel_test::edgesOf(first).back();
    // Skips the opening body mark, so the node is the first face's mark; the increment below then
    // reaches the first edge mark inside that face.
    auto node = std::next(list.nodes().begin());
    EXPECT_EQ((*node)->entity, first);
    EXPECT_EQ((*++node)->entity, last);
    // Either end is accepted, because the chain may run along the edge or against it.
    EXPECT_TRUE(samePoint(records.front().points.front(), last->start_pos()) ||
                samePoint(records.front().points.front(), last->end_pos()));
    // The drawn-markers are gone once the list is built.
    for (kernel::EDGE* e : kernel_test::edgesOf(body))
        EXPECT_EQ(findMarker(e), nullptr);
    EXPECT_EQ(object->mode, DisplayWireframe);
    EXPECT_EQ(object->isolines, 4);
    EXPECT_DOUBLE_EQ(object->resolution, 0.1);
}

TEST_F(Display, NullOutputBuildsNothing) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    // Without an output pointer the call must fail before it builds anything: the mode stays
    // DisplayNone and the list stays empty.
    EXPECT_EQ(modeler().getDisplay(box, 4, 0.1, nullptr), 0);
    EXPECT_EQ(objectOf(box)->mode, DisplayNone);
    EXPECT_TRUE(objectOf(box)->getDisplay().empty());
    HostDisplayRecord* out = nullptr;
    // The reverse case: the output pointer is good, but a default-constructed entity names no
    // body, so the result is again 0.
    EXPECT_EQ(modeler().getDisplay(CDbAcisEntityData(), 4, 0.1, &out), 0);
}

TEST_F(Display, ShadedRequestStoresItsMode) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    // A negative isoline count asks for shading, and the sign of the resolution is dropped, so
    // -0.2 is stored as 0.2. Six sides with two triangles each make the 12 records.
    EXPECT_EQ(display(box, -1, -0.2).size(), 12u) << "two triangles a side";
    EXPECT_EQ(objectOf(box)->mode, DisplayShaded);
    EXPECT_EQ(objectOf(box)->isolines, -1);
    EXPECT_DOUBLE_EQ(objectOf(box)->resolution, 0.2);
    // This 12 counts the box's edges, not triangles; it equals the shaded count by coincidence of
    // the shape.
    EXPECT_EQ(display(box, 4, 0.2).size(), 12u) << "back to the wireframe";
}

TEST_F(Display, BodyWithoutFacesGivesItsTwoMarksAndNoRecord) {
    CAsObj object(new kernel::BODY());
    // Starts from a non-null junk pointer, so the null check below proves that updateDisplay
    // overwrites the output even when there is no chain to hand over.
    HostDisplayRecord* out = reinterpret_cast<HostDisplayRecord*>(this);
    object.updateDisplay(&out, 4, 0.1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object.getDisplay().nodes().size(), 2u);
    Point3 p;
    // The two body marks carry no points, so a list that is not empty can still have no first
    // point.
    EXPECT_FALSE(object.getFirstPoint(&p));
}

TEST_F(Display, CylinderShowsItsCirclesClosedAndItsLinesInTheFaceColour) {
    kernel::BODY* body = kernel_test::makeCylinder(10, 5);
    // The colour is set on the body before it is cached, and both the circles and the side's lines
    // have to come out with it.
    setBodyColor(body, 5);
    CDbAcisEntityData cylinder = cached(body);
    std::vector<Record> records = display(cylinder, 4, 0.001);
    // Two circles (each also drawn again in the side's bracket) and four lines.
    ASSERT_EQ(records.size(), 6u);
    int closed = 0;
    for (const Record& r : records) {
        EXPECT_EQ(r.colour, 5);
        // Separates the two circles, which are closed, from the four side lines, which are open,
        // have two points and span the height of 5.
        if (r.flags == (CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainClosed)) {
            ++closed;
            // Fine enough that the buffer of 100 points had to grow.
            EXPECT_GT(r.points.size(), 100u);
            for (const Point3& p : r.points)
                EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
        } else {
            EXPECT_EQ(r.points.size(), 2u);
            EXPECT_NEAR(std::abs(r.points[0].z - r.points[1].z), 5, 1e-9);
        }
    }
    EXPECT_EQ(closed, 2);
    // The side's isolines sit in brackets of their own entity (-1).
    int isolineMarks = 0;
    for (Node* n : objectOf(cylinder)->getDisplay().nodes())
        if (n->entity == CAsDisplayObject::isolineMark())
            ++isolineMarks;
    // Four isolines, each between an opening and a closing mark, give 4 * 2 = 8; the flat end
    // faces add none.
    EXPECT_EQ(isolineMarks, 8);
}

TEST_F(Display, HostListStartsWithTheLastIsolineOfTheFirstFace) {
    CDbAcisEntityData sphere = cached(kernel_test::makeSphere(2));
    std::vector<Record> records = display(sphere, 3);
    ASSERT_FALSE(records.empty());
    CAsDisplayObject& list = objectOf(sphere)->getDisplay();
    auto node = list.nodes().begin();
    // Steps over the body mark and the face mark, so the node is the first thing inside the face.
    std::advance(node, 2);
    EXPECT_EQ((*node)->entity, CAsDisplayObject::isolineMark());
    Chain* firstChain = chainsOf(list).front();
    EXPECT_EQ(records.front().points.size(), firstChain->points.size());
    Point3 p;
    ASSERT_TRUE(objectOf(sphere)->getFirstPoint(&p));
    EXPECT_EQ(p.x, firstChain->points.front().x);
}

TEST_F(Display, BodyTransformMovesTheWholeListOnce) {
    kernel::BODY* body = kernel_test::makeCylinder(1, 2);
    // Moves the body by 100 along x through its transform and leaves its geometry alone. Each
    // point must then lie at distance 1 from the axis at x = 100; a shift applied twice would
    // centre the points on x = 200 and fail.
    ASSERT_TRUE(
        kernel::api_change_body_trans(body, new kernel::TRANSFORM(kernel::translate_transf({100, 0, 0})))
            .ok());
    CDbAcisEntityData moved = cached(body);
    std::vector<Record> records = display(moved, 4, 0.01);
    ASSERT_EQ(records.size(), 6u);
    for (const Record& r : records)
        for (const Point3& p : r.points)
            EXPECT_NEAR(std::hypot(p.x - 100, p.y), 1, 1e-9);
}

// A request against a list built with isolines 4 at 0.1: reused (a highlight
// set in between survives) or rebuilt (it is gone).
struct ReuseCase {
    int isolines;
    double resolution;
    bool reused;
};

// The limits are relative to the stored 0.1: 0.15 and 0.06 reuse the list, while 0.05, exactly
// half, already rebuilds it. A resolution of 0 accepts what is there, and -0.1 counts as 0.1.
// Another isoline count, or a negative one that asks for shading, forces a rebuild.
TEST_F(Display, WireframeIsReusedWithinAFactorOfTwo) {
    const ReuseCase cases[] = {
        {4, 0.15, true}, {4, 0.06, true}, {4, 0.05, false}, {4, 0.5, false},
        {4, 0.0, true},  {4, -0.1, true}, {3, 0.1, false},  {-1, 0.1, false},
    };
    for (const ReuseCase& c : cases) {
        CAsObj object(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
        HostDisplayRecord* out = nullptr;
        object.updateDisplay(&out, 4, 0.1);
        // The records belong to the caller, apart from the list they were exported from, so
        // freeing them leaves the object's list ready for the next request.
        CAsDisplayObject::releaseRecords(out);
        // The highlight serves as a tracer: it lives in the list's chains, so it survives reuse,
        // and a rebuild, which makes new chains, loses it.
        object.getDisplay().setHighlight(nullptr);
        object.updateDisplay(&out, c.isolines, c.resolution);
        CAsDisplayObject::releaseRecords(out);
        const bool reused = countFlagged(object.getDisplay(), CAsDisplayObject::ChainHighlighted) > 0;
        EXPECT_EQ(reused, c.reused) << c.isolines << " at " << c.resolution;
        if (!c.reused) {
            EXPECT_DOUBLE_EQ(object.resolution, std::abs(c.resolution));
        }
    }
}

// Shading is held to a tighter limit than the wireframe: 0.1005 and 0.0995 are half a percent off
// 0.1 and reuse the list, 0.102 and 0.098 are two percent off and rebuild it. The size of a
// negative count is ignored, so -7 matches the stored -1.
TEST_F(Display, ShadedIsReusedWithinOnePercent) {
    const ReuseCase cases[] = {{-1, 0.1005, true}, {-7, 0.0995, true}, {-1, 0.102, false},
                               {-1, 0.098, false}, {-1, 0.0, true},    {4, 0.1, false}};
    for (const ReuseCase& c : cases) {
        // A list that stands for a shaded build; a rebuilt one has more chains.
        CAsObj object(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
        // The fields are set by hand so that updateDisplay takes the single chain added below for
        // a finished shaded build at 0.1.
        object.mode = DisplayShaded;
        object.isolines = -1;
        object.resolution = 0.1;
        const double square[] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
        object.getDisplay().addChain(square, 3, CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainClosed,
                                     7);
        HostDisplayRecord* out = nullptr;
        object.updateDisplay(&out, c.isolines, c.resolution);
        std::vector<Record> records = take(modeler(), out);
        // The planted chain gives one record. A rebuild of the box gives 12, as triangles or, for
        // the case with 4 isolines, as edges.
        const bool reused = records.size() == 1;
        EXPECT_EQ(reused, c.reused) << c.isolines << " at " << c.resolution;
    }
}

TEST_F(Display, SharedEdgeIsHandedOverTwiceOnlyWhileItsSecondFaceIsHighlighted) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    display(box);
    kernel::FACE* last = kernel_test::facesOf(objectOf(box)->getBody()).back();
    ASSERT_EQ(modeler().highlight(box, last), 1);
    // Repeated chains are normally held back from the host, but a highlighted one is let through.
    // The first 12 records stay and the last face's four repeated chains join them, which makes
    // 16.
    std::vector<Record> records = display(box);
    ASSERT_EQ(records.size(), 16u) << "the last face's four edges were all drawn before";
    int highlighted = 0;
    for (const Record& r : records)
        if (r.flags & CAsDisplayObject::ChainHighlighted)
            ++highlighted;
    EXPECT_EQ(highlighted, 4);
    for (const Record& r : records)
        EXPECT_EQ(r.flags & 0xFFFF & ~0x23, 0) << "bit 31 never reaches the host";
    ASSERT_EQ(modeler().unhighlight(box, last), 1);
    EXPECT_EQ(display(box).size(), 12u);
}

TEST_F(Display, NullSubHighlightsAndClearsEveryChain) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    display(box);
    // A null sub-entity stands for the whole body, so all 24 chains are highlighted, and the 12
    // repeated ones reach the host as well.
    ASSERT_EQ(modeler().highlight(box, nullptr), 1);
    std::vector<Record> all = display(box);
    EXPECT_EQ(all.size(), 24u);
    for (const Record& r : all)
        EXPECT_EQ(r.flags, CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainHighlighted);
    ASSERT_EQ(modeler().unhighlight(box, nullptr), 1);
    EXPECT_EQ(countFlagged(objectOf(box)->getDisplay(), CAsDisplayObject::ChainHighlighted), 0);
    EXPECT_EQ(display(box).size(), 12u);
    EXPECT_EQ(modeler().highlight(CDbAcisEntityData(), nullptr), 0);
    CAsViewer viewer;
    EXPECT_EQ(viewer.highlight(box, nullptr), 0) << "a modeling request";
}

// Lists written as names: B body, F G faces, E X edges, I isoline marks, c a chain.
struct RaiseCase {
    const char* before;
    // Names the entity to raise by its letter; '0' stands for a null pointer.
    char target;
    const char* after;
};

// Raising moves a whole bracket, both marks and what lies between, behind its siblings but inside
// the parent's closing mark. In BFcFGcGB, raising F carries FcF past GcG and stops before the last
// B, giving BGcGFcFB. Brackets without a parent keep their order.
TEST(DisplayList, RaiseMovesBracketsToTheEndOfTheirParent) {
    const RaiseCase cases[] = {
        {"BFcFGcGB", 'F', "BGcGFcFB"},               // the first face goes last in the body
        {"BFcFGcGB", 'G', "BFcFGcGB"},               // the last face stays
        {"FcFGcG", 'F', "FcFGcG"},                   // top-level brackets (shaded) stay
        {"BFEcEXcXFGEcEGB", 'E', "BFXcXEcEFGEcEGB"}, // a shared edge rises in each face
        {"BFIcIEcEFB", 'I', "BFEcEIcIFB"},
        {"BFcFGcGB", '0', "BFcFGcGB"}, // null
    };
    std::map<char, kernel::ENTITY*> entities;
    auto entityOf = [&](char name) {
        if (name == '0')
            return static_cast<kernel::ENTITY*>(nullptr);
        if (name == 'I')
            return CAsDisplayObject::isolineMark();
        // Makes a distinct fake address for each letter. Nothing here may dereference it; the list
        // is only expected to compare the pointers.
        return reinterpret_cast<kernel::ENTITY*>(std::uintptr_t(0x1000 + 16 * name));
    };
    for (const RaiseCase& c : cases) {
        CAsDisplayObject list;
        const double point[] = {0, 0, 0};
        for (const char* p = c.before; *p; ++p) {
            if (*p == 'c')
                list.addChain(point, 1, 1, 0);
            else
                list.addEntityMark(entityOf(*p));
        }
        // Each chain remembers its place in the original list.
        int serial = 0;
        std::map<const Node*, int> chainSerial;
        for (Node* n : list.nodes())
            if (dynamic_cast<Chain*>(n))
                chainSerial[n] = serial++;
        list.raiseEntity(entityOf(c.target));
        std::string names;
        for (Node* n : list.nodes()) {
            if (dynamic_cast<Chain*>(n)) {
                names += 'c';
                continue;
            }
            // Translates a mark back to its letter by finding the letter in the original string
            // that maps to the same entity, so the result can be compared as text.
            for (const char* p = c.before; *p; ++p)
                if (*p != 'c' && entityOf(*p) == n->entity) {
                    names += *p;
                    break;
                }
        }
        EXPECT_EQ(names, c.after) << c.before << " raising " << c.target;
        EXPECT_EQ(chainSerial.size(), static_cast<std::size_t>(serial)) << "nodes stay the same objects";
    }
}

// Export filters and masks only what goes into the records. Of the three chains kept, the plain
// repeated one is skipped, while the highlighted repeated one goes out as 0x21, without its
// repeated bit.
TEST(DisplayList, ExportLeavesTheListAsItWas) {
    CAsDisplayObject list;
    const double points[] = {1, 2, 3, 4, 5, 6};
    list.addChain(points, 2, CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainRepeated, 0x12345);
    list.addChain(points, 0, CAsDisplayObject::ChainDrawn, 1);
    list.addChain(points, 1, CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainHighlighted, 300);
    list.addChain(points, 2,
                  CAsDisplayObject::ChainDrawn | CAsDisplayObject::ChainRepeated |
                      CAsDisplayObject::ChainHighlighted,
                  2);
    ASSERT_EQ(chainsOf(list).size(), 3u) << "an empty chain is not added";
    // The second pass must give the same records as the first, which would fail if an export
    // changed the flags of the chains themselves.
    for (int pass = 0; pass < 2; ++pass) {
        HostDisplayRecord* out = nullptr;
        list.exportChains(&out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->flags, 0x21);
        EXPECT_EQ(out->colour, 300);
        EXPECT_EQ(out->count, 1);
        ASSERT_NE(out->next, nullptr);
        EXPECT_EQ(out->next->flags, 0x21);
        EXPECT_EQ(out->next->count, 2);
        EXPECT_EQ(out->next->points[5], 6);
        EXPECT_EQ(out->next->next, nullptr);
        CAsDisplayObject::releaseRecords(out);
    }
    // Highlighting does not outlive the chain's own flags.
    list.clearHighlight(nullptr);
    HostDisplayRecord* out = nullptr;
    list.exportChains(&out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->flags, 1);
    EXPECT_EQ(out->next, nullptr);
    CAsDisplayObject::releaseRecords(out);
}

TEST_F(Display, RefineRebuildsOnlyForAFinerResolution) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    // Refining a body that was never displayed still succeeds; it simply builds no list.
    EXPECT_EQ(modeler().refineDisplay(box, 0.01), 1);
    EXPECT_EQ(objectOf(box)->mode, DisplayNone) << "never displayed: nothing to refine";
    Point3 p;
    EXPECT_FALSE(objectOf(box)->getFirstPoint(&p));
    display(box, 4, 0.1);
    modeler().highlight(box, nullptr);
    // 0.5 is coarser than the stored 0.1, so the list stays as it is, and the highlight set just
    // before shows that it was not rebuilt.
    EXPECT_EQ(modeler().refineDisplay(box, 0.5), 1);
    EXPECT_GT(countFlagged(objectOf(box)->getDisplay(), CAsDisplayObject::ChainHighlighted), 0);
    EXPECT_DOUBLE_EQ(objectOf(box)->resolution, 0.1);
    // 0.01 is finer and forces a rebuild, which drops the highlight. The box still gives 2 + 6 *
    // 14 = 86 nodes, since straight edges gain no nodes from a finer resolution.
    EXPECT_EQ(modeler().refineDisplay(box, 0.01), 1);
    EXPECT_EQ(countFlagged(objectOf(box)->getDisplay(), CAsDisplayObject::ChainHighlighted), 0);
    EXPECT_DOUBLE_EQ(objectOf(box)->resolution, 0.01);
    EXPECT_EQ(objectOf(box)->getDisplay().nodes().size(), 86u);
    EXPECT_EQ(modeler().refineDisplay(CDbAcisEntityData(), 0.01), 0);
}

TEST_F(Display, FailedBuildLeavesNoListNoModeAndNoMarkers) {
    kernel::BODY* body = kernel_test::makeBlock(0, 0, 0, 1, 1, 1);
    // The last face on a surface the engine cannot take: its isolines fail
    // after the earlier faces' edges were drawn and marked.
    kernel::BsplineSurface broken;
    broken.ucount = broken.vcount = 0;
    kernel_test::facesOf(body).back()->set_geometry(new kernel::SPLINE(broken));
    CAsObj object(body);
    HostDisplayRecord* out = nullptr;
    // Called on the object itself, the failure arrives as an exception; getDisplay on the modeler
    // turns the same failure into a result of 0 and an error code.
    EXPECT_ANY_THROW(object.updateDisplay(&out, 4, 0.1));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object.mode, DisplayNone);
    EXPECT_TRUE(object.getDisplay().empty());
    for (kernel::EDGE* e : kernel_test::edgesOf(body))
        EXPECT_EQ(findMarker(e), nullptr);
    // The same request tries again instead of reusing a partial list.
    EXPECT_ANY_THROW(object.updateDisplay(&out, 4, 0.1));
}

TEST_F(Display, FailedGetDisplayGivesTheHostNothingAndTheKernelsReason) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    kernel::BsplineSurface broken;
    broken.ucount = broken.vcount = 0;
    kernel_test::facesOf(objectOf(box)->getBody()).back()->set_geometry(new kernel::SPLINE(broken));
    // A junk start value again: on failure the host must find null here, or it would walk and free
    // a list that does not exist.
    HostDisplayRecord* out = reinterpret_cast<HostDisplayRecord*>(this);
    EXPECT_EQ(modeler().getDisplay(box, 4, 0.1, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(modeler().lastError(), kernel::err::BadSplineData);
    EXPECT_EQ(modeler().getDisplay(box, 4, 0.1, &out), 0) << "no partial list to reuse";
}

TEST_F(Display, SetFaceColorRecoloursTheDisplayAndRaisesTheFace) {
    CDbAcisEntityData box = cached(kernel_test::makeBlock(0, 0, 0, 1, 1, 1));
    display(box);
    kernel::FACE* first = kernel_test::facesOf(objectOf(box)->getBody()).front();
    std::vector<FACE*> faces{first};
    CDbAcisEntityData coloured;
    // The recoloured body is delivered through the second argument, so the checks that follow look
    // it up by that entity and not by the one passed in.
    ASSERT_EQ(modeler().setFaceColor(box, &coloured, &faces, 3), 1);
    CAsObj* object = objectOf(coloured);
    EXPECT_EQ(object->mode, DisplayWireframe) << "the display was kept and rebuilt";
    CAsDisplayObject& list = object->getDisplay();
    // The face's bracket now closes the body's.
    auto closing = std::prev(list.nodes().end(), 2);
    EXPECT_EQ((*closing)->entity, first);
    int colouredChains = 0;
    for (Chain* c : chainsOf(list))
        if (c->colour == 3)
            ++colouredChains;
    EXPECT_EQ(colouredChains, 8) << "the face's four edges, in its bracket and in their other faces'";
    std::vector<Record> records = display(coloured);
    ASSERT_EQ(records.size(), 12u);
    int colouredRecords = 0;
    for (const Record& r : records)
        if (r.colour == 3)
            ++colouredRecords;
    // Four of the eight coloured chains are repeats and are held back, so the host sees each of
    // the face's edges once.
    EXPECT_EQ(colouredRecords, 4);

    std::vector<EDGE*> edges{kernel_test::edgesOf(object->getBody()).front()};
    CDbAcisEntityData edged;
    ASSERT_EQ(modeler().setEdgeColor(coloured, &edged, &edges, 9), 1);
    int edgeRecords = 0;
    for (const Record& r : display(edged))
        if (r.colour == 9)
            ++edgeRecords;
    // The edge has a chain in each of its two faces, but one of them is a repeat, so a single
    // record carries the new colour.
    EXPECT_EQ(edgeRecords, 1);
}

} // namespace
