/*
 * Checks what the bridge depends on in the host library: three type functions exported under
 * operator characters, and virtual tables whose entries are called by position. The type tests
 * look the symbols up in the running program and feed them pairs from a table, while the slot
 * tests read positions out of member pointers without needing an object. The remaining tests run
 * small geometry and data types on numbers that can be checked by hand. The modeler test changes a
 * static pointer and must put it back for whatever runs after it.
 */
#include "host/CModeler.h"
#include "host/EntityTypes.h"
#include "host/geodata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <ostream>

using EType = CDbAcisEntityData::EType;

namespace {

constexpr EType N = CDbAcisEntityData::None;
constexpr EType So = CDbAcisEntityData::Solid;
constexpr EType R = CDbAcisEntityData::Region;
constexpr EType Sh = CDbAcisEntityData::Sheet;

struct TypeCase {
    const char* name;
    const char* symbol;
    EType first;
    EType second;
    EType expected;
    // GoogleTest prints a parameter through this operator, so a failure shows the case name
    // instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const TypeCase& c) { return os << c.name; }
};

// In these rows a union with None gives the other operand, Solid outranks the rest, and Region
// survives only beside Region or None. An intersection gives None if either side is None, and
// Region if a Region meets a Solid or Sheet. Subtraction keeps the first type whatever the second
// is. EType(9) lies outside the named values and shows that a union treats such a type as Sheet.
const TypeCase typeCases[] = {
    {"union_none_takes_other", "+", N, R, R},
    {"union_none_none", "+", N, N, N},
    {"union_solid_region", "+", So, R, So},
    {"union_sheet_solid", "+", Sh, So, So},
    {"union_region_region", "+", R, R, R},
    {"union_region_sheet", "+", R, Sh, Sh},
    {"union_unknown_is_sheet", "+", EType(9), R, Sh},
    {"intersect_none", "*", So, N, N},
    {"intersect_solid_solid", "*", So, So, So},
    {"intersect_solid_region", "*", So, R, R},
    {"intersect_sheet_solid", "*", Sh, So, Sh},
    {"intersect_sheet_region", "*", Sh, R, R},
    {"subtract_keeps_first", "-", So, Sh, So},
    {"subtract_region_solid", "-", R, So, R},
    {"subtract_from_none", "-", N, So, N},
    {"subtract_none", "-", Sh, N, Sh},
};

class TypeFunctions : public ::testing::TestWithParam<TypeCase> {};

// Looked up by the undecorated names, as the bridge's host finds them.
TEST_P(TypeFunctions, CombineByExportedName) {
    const TypeCase& c = GetParam();
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    // A null file name makes dlopen return the running program itself, so dlsym finds the function
    // only if it is in the dynamic symbol table. The name is matched literally, "+" included. The
    // assertion below stops the test before a null pointer could be called.
    auto fn = reinterpret_cast<HostTypeFunction>(dlsym(self, c.symbol));
    ASSERT_NE(fn, nullptr) << "symbol " << c.symbol << " not exported";
    EXPECT_EQ(fn(c.first, c.second), c.expected);
    dlclose(self);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeFunctions, ::testing::ValuesIn(typeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TypeFunctions, CppNamesBindToTheExports) {
    void* self = dlopen(nullptr, RTLD_NOW);
    // Equal addresses prove that the C++ name and the exported symbol are one function, not two
    // with similar results.
    EXPECT_EQ(reinterpret_cast<void*>(&hostUnionType), dlsym(self, "+"));
    EXPECT_EQ(reinterpret_cast<void*>(&hostIntersectType), dlsym(self, "*"));
    EXPECT_EQ(reinterpret_cast<void*>(&hostSubtractType), dlsym(self, "-"));
    dlclose(self);
}

struct SamePointCase {
    const char* name;
    Point3 a, b;
    bool same;
    friend std::ostream& operator<<(std::ostream& os, const SamePointCase& c) { return os << c.name; }
};

// The tolerance is 1e-6 on each axis, and a difference equal to it already counts as different.
// The just_inside offsets are about 1.37e-6 apart in a straight line, so that case would fail if
// samePoint measured distance; its negative offset also requires an absolute difference.
const SamePointCase samePointCases[] = {
    {"equal", {1, 2, 3}, {1, 2, 3}, true},
    {"just_inside", {0, 0, 0}, {0.9e-6, -0.9e-6, 0.5e-6}, true},
    {"exactly_tolerance_differs", {0, 0, 0}, {0, 0, 1e-6}, false},
    {"one_coordinate_off", {5, 5, 5}, {5, 5.001, 5}, false},
};

class SamePoint : public ::testing::TestWithParam<SamePointCase> {};

TEST_P(SamePoint, ComparesEachCoordinateStrictly) {
    EXPECT_EQ(GetParam().a.samePoint(GetParam().b), GetParam().same);
    // Swapping the operands must not change the answer.
    EXPECT_EQ(GetParam().b.samePoint(GetParam().a), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Cases, SamePoint, ::testing::ValuesIn(samePointCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostMatrix, MapsThroughAxisImagesAndOrigin) {
    HostMatrix m;
    m.X = {0, 1, 0};
    m.Y = {-1, 0, 0};
    m.Z = {0, 0, 2};
    m.O = {10, 20, 30};
    // The result is 1*X + 2*Y + 3*Z + O: x = -2 + 10 = 8, y = 1 + 20 = 21, z = 6 + 30 = 36.
    // Swapping rows and columns would give other numbers.
    Point3 p = m.apply({1, 2, 3});
    EXPECT_DOUBLE_EQ(p.x, 8);
    EXPECT_DOUBLE_EQ(p.y, 21);
    EXPECT_DOUBLE_EQ(p.z, 36);
}

TEST(CDbAcisEntityData, CopiesAndClears) {
    CDbAcisEntityData a("text", CDbAcisEntityData::Region);
    CDbAcisEntityData b;
    b = a;
    EXPECT_EQ(b.getSat(), "text");
    EXPECT_EQ(b.getType(), CDbAcisEntityData::Region);
    b.clear();
    EXPECT_TRUE(b.getSat().empty());
    EXPECT_EQ(b.getType(), CDbAcisEntityData::None);
    // Clearing the copy must leave the source's text alone.
    EXPECT_EQ(a.getSat(), "text");
}

TEST(Geodata, EllipseEndPointsFollowParameters) {
    geodata::ellipse e;
    e.centre = {1, 1, 0};
    e.majorAxis = {2, 0, 0};
    e.ratio = 0.5;
    e.startParam = 0;
    // A quarter turn. With a major axis of length 2 and ratio 0.5 the minor axis is 1 long, so the
    // end lies at (1, 1 + 1, 0), and parameter 0 gives (1 + 2, 1, 0). The cosine of this angle is
    // not exactly zero in floating point, hence samePoint rather than equality.
    e.endParam = std::acos(-1.0) / 2;
    Point3 s, t;
    ASSERT_TRUE(e.startPoint(s));
    ASSERT_TRUE(e.endPoint(t));
    EXPECT_TRUE(s.samePoint({3, 1, 0}));
    EXPECT_TRUE(t.samePoint({1, 2, 0}));
    EXPECT_FALSE(e.isClosed());
    e.endParam = 2 * std::acos(-1.0);
    EXPECT_TRUE(e.isClosed());
    EXPECT_EQ(e.type(), int(geodata::CurveType::Ellipse));
}

TEST(Geodata, PolylineClosedFlagMovesEndPointToStart) {
    geodata::polyline p;
    p.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    Point3 end;
    ASSERT_TRUE(p.endPoint(end));
    EXPECT_TRUE(end.samePoint({1, 1, 0}));
    p.flags = geodata::PolylineClosed;
    ASSERT_TRUE(p.endPoint(end));
    EXPECT_TRUE(end.samePoint({0, 0, 0}));
    // Without points there is no start to report, so the call must return false.
    geodata::polyline empty;
    EXPECT_FALSE(empty.startPoint(end));
}

// The bridge's curve readers call the first five virtual entries by position;
// a pointer to a virtual member holds 1 + its byte offset in the table here.
template <typename F> std::ptrdiff_t slotOf(F f) {
    // Only the first word of the member pointer is copied, as the pointer may be wider. With
    // 8-byte table entries slot 2 is stored as 17, and (17 - 1) / 8 gives 2. This holds for
    // virtual members only; for others the word is a code address.
    std::ptrdiff_t raw;
    static_assert(sizeof(f) >= sizeof(raw));
    std::memcpy(&raw, &f, sizeof(raw));
    return (raw - 1) / std::ptrdiff_t(sizeof(void*));
}

TEST(Geodata, FirstFiveVirtualsInContractOrder) {
    EXPECT_EQ(slotOf(&geodata::curve::startPoint), 0);
    EXPECT_EQ(slotOf(&geodata::curve::endPoint), 1);
    EXPECT_EQ(slotOf(&geodata::curve::normal), 2);
    EXPECT_EQ(slotOf(&geodata::curve::isClosed), 3);
    EXPECT_EQ(slotOf(&geodata::curve::type), 4);
}

// The destructor takes two entries (complete and deleting), so operation k
// of the interface (the destructor being the first) sits in slot k, the last
// one in slot 88, and an implementation's first own operation in slot 89.
TEST(CModeler, OperationsSitInTheirTableSlots) {
    // The sampled slots locate a shift: a virtual added between combine and setCacheFlag would
    // leave 31 right and make 37 and the later ones fail.
    EXPECT_EQ(slotOf(&CModeler::queryCapabilityA), 2);
    EXPECT_EQ(slotOf(&CModeler::transformEntity), 8);
    EXPECT_EQ(slotOf(&CModeler::combine), 31);
    EXPECT_EQ(slotOf(&CModeler::setCacheFlag), 37);
    EXPECT_EQ(slotOf(&CModeler::getSnapPoints), 57);
    EXPECT_EQ(slotOf(&CModeler::lastError), 80);
    EXPECT_EQ(slotOf(&CModeler::getErrorText), 81);
    EXPECT_EQ(slotOf(&CModeler::unsupportedOperation), 88);
}

TEST(CModeler, GetReturnsTheRegisteredModeler) {
    CModeler* saved = CModeler::s_pModeler;
    // A made-up address is enough because get() is only compared here and the pointer is never
    // followed.
    CModeler::s_pModeler = reinterpret_cast<CModeler*>(0x10);
    EXPECT_EQ(CModeler::get(), reinterpret_cast<CModeler*>(0x10));
    CModeler::s_pModeler = saved;
    EXPECT_EQ(CModeler::get(), saved);
}

} // namespace
