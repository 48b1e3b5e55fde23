// The persisted stream: its record bytes, round trips, and loading of
// truncated or hostile streams and saving into a failing one.
#include "Container.h"

#include "com/Guids.h"
#include "com/Runtime.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using com::ComPtr;

// Round trips are judged by comparing State snapshots, taken by stateOf through the public
// getters, and by comparing raw bytes. save and load each use a memory stream of their own, so
// tests can cut or alter the bytes in between. A State records only whether a font is present;
// differences within the font show up in the byte comparisons alone.
struct State {
    std::u16string numerator, denominator;
    LONG zoom = 0, layout = 0, width = 0, height = 0, size = 0;
    OLE_COLOR text = 0, line = 0;
    bool font = false;
    bool operator==(const State&) const = default;
};

// The getter's strings belong to the caller and are freed here. Their lengths come from
// SysStringLen, which gives 0 for null and does not stop at an embedded NUL. BackColor goes into
// text and ForeColor into line, matching what each one paints.
State stateOf(IFraction* control) {
    State s;
    BSTR n = nullptr, d = nullptr;
    control->GetNumeratorAndDenominator(&n, &d);
    s.numerator.assign(n, SysStringLen(n));
    s.denominator.assign(d, SysStringLen(d));
    SysFreeString(n);
    SysFreeString(d);
    control->get_Zoom(&s.zoom);
    tagFracType t;
    control->get_FractionType(&t);
    s.layout = t;
    control->get_Width(&s.width);
    control->get_Height(&s.height);
    control->get_FractionSize(&s.size);
    control->get_BackColor(&s.text);
    control->get_ForeColor(&s.line);
    ComPtr<IFontDisp> font;
    control->get_Font(font.put());
    s.font = bool(font);
    return s;
}

void setTexts(IFraction* control, const std::u16string& n, const std::u16string& d) {
    BSTR a = SysAllocStringLen(n.data(), UINT(n.size())), b = SysAllocStringLen(d.data(), UINT(d.size()));
    control->SetNumeratorAndDenominator(a, b);
    SysFreeString(a);
    SysFreeString(b);
}

// Passing TRUE clears the dirty flag on success, so a test that needs a dirty control must change
// it again afterwards. The bytes written so far are returned even when Save fails, and result
// tells the two apart.
std::string save(IFraction* control, HRESULT* result = nullptr) {
    ComPtr<IPersistStreamInit> persist;
    control->QueryInterface(IID_IPersistStreamInit, persist.putVoid());
    ComPtr<IStream> stream;
    com::createMemoryStream(stream.put());
    HRESULT hr = persist->Save(stream.get(), TRUE);
    if (result)
        *result = hr;
    return com::streamBytes(stream.get());
}

HRESULT load(IFraction* control, const std::string& bytes) {
    ComPtr<IPersistStreamInit> persist;
    control->QueryInterface(IID_IPersistStreamInit, persist.putVoid());
    ComPtr<IStream> stream;
    com::createMemoryStream(stream.put());
    stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
    LARGE_INTEGER zero;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return persist->Load(stream.get());
}

TEST(Stream, recordsComeInTheirOrder) {
    auto control = container::createDirect();
    setTexts(control.get(), u"1", u"2");
    const std::string bytes = save(control.get());
    // Each record is a two-byte little-endian VARTYPE and its data. Type 8 is VT_BSTR: a four-byte
    // length in bytes, then the text with its NUL, so "2" has length 4 and fills 10 bytes. Type 3
    // is VT_I4, where 0x64 is 100.
    const unsigned char expected[] = {
        0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, // denominator
        0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x31, 0x00, 0x00, 0x00, // numerator
        0x03, 0x00, 0x64, 0x00, 0x00, 0x00,                         // zoom 100
        0x03, 0x00, 0x01, 0x00, 0x00, 0x00};                        // layout 1
    // The four records take 10 + 10 + 6 + 6 = 32 bytes. This must stop the test on a shorter
    // stream, since substr throws when it starts past the end.
    ASSERT_GT(bytes.size(), sizeof expected);
    EXPECT_EQ(bytes.substr(0, sizeof expected),
              std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    // The property-map block: version, _cx, _cy, then BackColor as VT_UI4.
    EXPECT_EQ(bytes.substr(sizeof expected, 4), std::string("\x00\x0A\x00\x00", 4));
    // Version, _cx and _cy take 4 bytes each, which puts BackColor at offset 12. Type 0x13 is
    // VT_UI4, and the value 0x00FFFFFF is white, the default text colour. The explicit length
    // keeps the zero bytes in the literal.
    EXPECT_EQ(bytes.substr(sizeof expected + 12, 6), std::string("\x13\x00\xFF\xFF\xFF\x00", 6));
}

struct RoundTrip {
    const char* name;
    std::u16string numerator, denominator;
    LONG layout, zoom;
    bool font;
    friend std::ostream& operator<<(std::ostream& os, const RoundTrip& c) { return os << c.name; }
};

// The 70000 characters need a byte length of 140002 with the NUL, more than 16 bits can hold.
// Layout 9 and zoom -250 show that unusual values are kept as they are, neither clamped nor
// refused.
const RoundTrip kTrips[] = {
    {"empty_texts", u"", u"", fracHorizontal, 100, false},
    {"long_texts", std::u16string(5000, u'7'), std::u16string(70000, u'8'), fracHorizontal, 100, true},
    {"diagonal", u"1", u"16", fracDiagonal, 100, true},
    {"tolerance", u"+0.1", u"-0.1", fracTolerance, 100, true},
    {"unknown_layout", u"1", u"2", 9, 100, true},
    {"zoom", u"3", u"4", fracHorizontal, -250, true},
    {"chinese", u"上", u"下", fracTolerance, 100, true},
};

class RoundTripTest : public testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, comesBackButWidthHeightSizeDoNot) {
    const RoundTrip& c = GetParam();
    auto control = container::createDirect();
    setTexts(control.get(), c.numerator, c.denominator);
    control->put_FractionType(tagFracType(c.layout));
    control->put_Zoom(c.zoom);
    control->put_BackColor(0x102030);
    control->put_ForeColor(0x405060);
    control->put_Width(99);
    control->put_Height(98);
    control->put_FractionSize(97);
    if (c.font)
        control->putref_Font(container::makeFont(14).get());
    const std::string bytes = save(control.get());

    auto fresh = container::createDirect();
    // The defaults are read before loading, because width, height and size are expected to keep
    // them: the 99, 98 and 97 set above must not arrive through the stream.
    const State defaults = stateOf(fresh.get());
    ASSERT_EQ(load(fresh.get(), bytes), S_OK);
    State expected = stateOf(control.get());
    expected.width = defaults.width;
    expected.height = defaults.height;
    expected.size = defaults.size;
    EXPECT_EQ(stateOf(fresh.get()), expected);
    ComPtr<IPersistStreamInit> persist;
    fresh.as(IID_IPersistStreamInit, persist);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    // Equal bytes also cover what State leaves out, such as the size of the font.
    EXPECT_EQ(save(fresh.get()), bytes) << "saving again gives the same bytes";
}

INSTANTIATE_TEST_SUITE_P(Stream, RoundTripTest, testing::ValuesIn(kTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stream, everyTruncationFailsAndChangesNothing) {
    auto control = container::createDirect();
    setTexts(control.get(), u"12", u"345");
    control->putref_Font(container::makeFont().get());
    const std::string bytes = save(control.get());
    auto target = container::createDirect();
    setTexts(target.get(), u"a", u"b");
    const State before = stateOf(target.get());
    // Every proper prefix is tried, from no bytes to all but the last. One target serves all cuts,
    // so a load may change the control only after the whole stream has been read; a cut in the
    // final record comes after many good ones.
    for (size_t n = 0; n < bytes.size(); ++n) {
        EXPECT_TRUE(FAILED(load(target.get(), bytes.substr(0, n)))) << "cut at " << n;
        // This stops at the first change, as every later cut would otherwise fail for the same
        // reason.
        ASSERT_EQ(stateOf(target.get()), before) << "cut at " << n;
    }
}

struct Hostile {
    const char* name;
    std::string bytes;
    friend std::ostream& operator<<(std::ostream& os, const Hostile& c) { return os << c.name; }
};

// The lengths read little-endian: 0xFFFFFFF0, then 0x1000 = 4096 with only 64 bytes behind it,
// then 3, which is no whole number of two-byte characters. Length 0 has no room for the NUL, and
// length 2 holds just the "1". The last case puts a VT_I4 where a text must stand.
const Hostile kHostile[] = {
    {"huge_length", std::string("\x08\x00\xF0\xFF\xFF\xFF", 6) + std::string(64, 'x')},
    {"length_beyond_data", std::string("\x08\x00\x00\x10\x00\x00", 6) + std::string(64, 'x')},
    {"odd_length", std::string("\x08\x00\x03\x00\x00\x00\x31\x00\x00", 9)},
    {"zero_length", std::string("\x08\x00\x00\x00\x00\x00", 6)},
    {"missing_nul", std::string("\x08\x00\x02\x00\x00\x00\x31\x00", 8)},
    {"integer_for_text", std::string("\x03\x00\x01\x00\x00\x00", 6)},
};

class HostileTest : public testing::TestWithParam<Hostile> {};

TEST_P(HostileTest, failsWithoutChange) {
    auto control = container::createDirect();
    const State before = stateOf(control.get());
    EXPECT_TRUE(FAILED(load(control.get(), GetParam().bytes)));
    EXPECT_EQ(stateOf(control.get()), before);
}

INSTANTIATE_TEST_SUITE_P(Stream, HostileTest, testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Stream, foreignClassInTheFontRecordIsRefused) {
    auto control = container::createDirect();
    std::string bytes = save(control.get());
    // The font record follows records 1-10 (empty texts), the block's first 12 bytes and BackColor.
    const size_t at = 8 + 8 + 6 + 6 + 12 + 6;
    ASSERT_EQ(bytes.substr(at, 2), std::string("\x09\x00", 2));
    // The class id starts right after the two type bytes. Only its first byte changes, so the
    // refusal can come from nothing but the class.
    bytes[at + 2] = 0x42; // some other class id
    auto fresh = container::createDirect();
    EXPECT_EQ(load(fresh.get(), bytes), STG_E_DOCFILECORRUPT);
}

TEST(Stream, aFailedWriteFailsTheSave) {
    auto control = container::createDirect();
    setTexts(control.get(), u"12", u"34");
    control->putref_Font(container::makeFont().get());
    const std::string full = save(control.get());
    // save cleared the flag, and the IsDirty check below needs it set. Zoom is a fixed four-byte
    // integer, so the stream keeps the length of full and each limit in the loop is still too
    // small.
    control->put_Zoom(101); // dirty again
    ComPtr<IPersistStreamInit> persist;
    control.as(IID_IPersistStreamInit, persist);
    for (ULONG limit = 1; limit < full.size(); ++limit) {
        ComPtr<IStream> stream;
        com::createLimitedStream(limit, stream.put());
        EXPECT_TRUE(FAILED(persist->Save(stream.get(), TRUE))) << "room for " << limit << " bytes";
        EXPECT_EQ(persist->IsDirty(), S_OK) << "a failed save keeps the control dirty";
    }
}

TEST(Stream, storageKeepsTheSameDataInContents) {
    auto control = container::createDirect();
    setTexts(control.get(), u"7", u"8");
    ComPtr<IPersistStorage> persist;
    ASSERT_EQ(control.as(IID_IPersistStorage, persist), S_OK);
    ComPtr<IStorage> storage;
    com::createMemoryStorage(storage.put());
    ASSERT_EQ(persist->Save(storage.get(), FALSE), S_OK);
    ComPtr<IStream> contents;
    ASSERT_EQ(storage->OpenStream(u"Contents", nullptr, STGM_READ, 0, contents.put()), S_OK);
    // Both persistence interfaces must write identical bytes, so a change to the format has to
    // reach them together.
    EXPECT_EQ(com::streamBytes(contents.get()), save(control.get()));
    auto fresh = container::createDirect();
    ComPtr<IPersistStorage> freshPersist;
    fresh.as(IID_IPersistStorage, freshPersist);
    ASSERT_EQ(freshPersist->Load(storage.get()), S_OK);
    EXPECT_EQ(stateOf(fresh.get()).numerator, u"7");
    ComPtr<IStorage> empty;
    com::createMemoryStorage(empty.put());
    // A storage without a "Contents" stream reports that error and is not taken as an empty
    // control.
    EXPECT_EQ(freshPersist->Load(empty.get()), STG_E_FILENOTFOUND);
}

TEST(Stream, textsOutsideTheCodePageComeBackChanged) {
    auto control = container::createDirect();
    // 0xD800 is half of a surrogate pair and has no meaning alone. It already reads back as U+FFFD
    // without any save or load, so the replacement happens between setting and getting the text.
    const char16_t lone[] = {u'1', char16_t(0xD800), 0};
    setTexts(control.get(), lone, u"2");
    State s = stateOf(control.get());
    EXPECT_EQ(s.numerator, u"1\uFFFD");
}

} // namespace
