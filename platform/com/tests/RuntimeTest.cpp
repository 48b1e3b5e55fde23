// BSTRs, VARIANT coercion, GUID texts, memory streams, the standard font,
// the free-threaded marshaler and description-driven dispatch.
#include "com/Runtime.h"
#include "base/Text.h"
#include "com/ComPtr.h"
#include "com/ConnectionPoint.h"
#include "com/Dispatch.h"
#include "draw/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <thread>

namespace {

// A BSTR points at its characters, with a 32-bit count of bytes just before them. "ab" is two
// UTF-16 units, so the count is 4 while SysStringLen gives 2; the terminator is in neither.
TEST(Bstr, carriesItsByteCountAndANul) {
    BSTR s = SysAllocString(u"ab");
    ASSERT_NE(s, nullptr);
    std::uint32_t count;
    std::memcpy(&count, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(SysStringLen(s), 2u);
    EXPECT_EQ(s[2], 0);
    SysFreeString(s);
    // The length is passed in, so the NUL in the middle is data and does not end the string.
    BSTR embedded = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(embedded), 3u);
    SysFreeString(embedded);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // 0x7FFFFFFF units take 4294967294 bytes, and the count and the terminator push that past 32
    // bits. Null shows that the size did not wrap round to a small block.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr) << "a size that cannot be held";
}

// Release only counts and never deletes, so the object can live on the stack and its count can be
// read after the last release.
struct Counted : IUnknown {
    int refs = 1;
    HRESULT QueryInterface(REFIID riid, void** o) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *o = this;
            ++refs;
            return S_OK;
        }
        *o = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
};

// The count goes from 1 to 2 with the AddRef for v, to 3 with the copy, and back to 1 once both
// variants are cleared.
TEST(Variant, clearReleasesWhatItOwns) {
    Counted object;
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = &object;
    // Storing the pointer in v does not count it, yet VariantClear will release it, so v needs a
    // reference of its own.
    object.AddRef();
    VARIANT copy;
    ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
    EXPECT_EQ(object.refs, 3);
    VariantClear(&copy);
    VariantClear(&v);
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(v.vt, VT_EMPTY);
}

// One conversion. text is used when from is VT_BSTR and value otherwise; expect is read only when
// the conversion succeeds to something other than a string. name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct ChangeCase {
    const char* name;
    VARTYPE from;
    LONG value;
    const char16_t* text;
    VARTYPE to;
    HRESULT hr;
    LONG expect;
    // Makes a failure print the case's name instead of the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const ChangeCase& c) { return os << c.name; }
};

// The limits are the point: 40000 is above 32767, the most a VT_I2 holds, and -1 has no unsigned
// value. VARIANT_TRUE is -1, so a true converts to -1 and not to 1.
const ChangeCase kChanges[] = {
    {"i4_to_ui4", VT_I4, 7, nullptr, VT_UI4, S_OK, 7},
    {"negative_to_ui4_overflows", VT_I4, -1, nullptr, VT_UI4, DISP_E_OVERFLOW, 0},
    {"i4_to_i2_overflows", VT_I4, 40000, nullptr, VT_I2, DISP_E_OVERFLOW, 0},
    {"bstr_to_i4", VT_BSTR, 0, u"-42", VT_I4, S_OK, -42},
    {"bad_bstr_to_i4", VT_BSTR, 0, u"4x", VT_I4, DISP_E_TYPEMISMATCH, 0},
    {"i4_to_bstr", VT_I4, 15, nullptr, VT_BSTR, S_OK, 15},
    {"bool_to_i4", VT_BOOL, VARIANT_TRUE, nullptr, VT_I4, S_OK, -1},
    {"i4_to_dispatch", VT_I4, 1, nullptr, VT_DISPATCH, DISP_E_TYPEMISMATCH, 0},
};

class ChangeTypeTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTypeTest, coerces) {
    const ChangeCase& c = GetParam();
    VARIANT in, out;
    in.vt = c.from;
    // The union member filled must be the one that vt names, or the conversion would read
    // something else.
    if (c.from == VT_BSTR)
        in.bstrVal = SysAllocString(c.text);
    else if (c.from == VT_BOOL)
        in.boolVal = VARIANT_BOOL(c.value);
    else
        in.lVal = c.value;
    HRESULT hr = VariantChangeType(&out, &in, 0, c.to);
    EXPECT_EQ(hr, c.hr);
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(out.vt, c.to);
        // The expected string is fixed to that of the one case that converts to text. Another such
        // case would need its own expected text in ChangeCase.
        if (c.to == VT_BSTR)
            EXPECT_EQ(std::u16string(out.bstrVal), u"15");
        else
            EXPECT_EQ(out.lVal, c.expect);
    }
    // Both are cleared whatever the outcome, which frees the strings that the BSTR cases allocate.
    VariantClear(&in);
    VariantClear(&out);
}

INSTANTIATE_TEST_SUITE_P(Variant, ChangeTypeTest, testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Formatting gives upper case, while parsing takes lower case too. The two refused texts differ
// from the good one by a missing last digit and by a G, which is not a hexadecimal digit.
TEST(Guid, formatsAndParses) {
    GUID g = {0x83255EA4, 0xA7A4, 0x4CA0, {0xBF, 0x65, 0x4C, 0xDE, 0xE1, 0x2F, 0x9A, 0x4F}};
    EXPECT_EQ(com::formatGuid(g), "{83255EA4-A7A4-4CA0-BF65-4CDEE12F9A4F}");
    auto back = com::parseGuid("{83255ea4-a7a4-4ca0-bf65-4cdee12f9a4f}");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), g);
    EXPECT_FALSE(com::parseGuid("{83255EA4-A7A4-4CA0-BF65-4CDEE12F9A4}").ok());
    EXPECT_FALSE(com::parseGuid("{83255EA4-A7A4-4CA0-BF65-4CDEE12F9A4G}").ok());
    // The text has 38 characters with its braces, so 39 is the least that also holds the NUL. The
    // return value counts the NUL, and a buffer of 38 gives 0 instead of a cut text.
    OLECHAR text[39];
    EXPECT_EQ(StringFromGUID2(g, text, 39), 39);
    CLSID parsed;
    EXPECT_EQ(CLSIDFromString(text, &parsed), S_OK);
    EXPECT_EQ(parsed, g);
    EXPECT_EQ(StringFromGUID2(g, text, 38), 0);
}

TEST(Stream, readsWhatWasWrittenAndReportsShortReads) {
    com::ComPtr<IStream> s;
    ASSERT_EQ(com::createMemoryStream(s.put()), S_OK);
    ULONG n = 0;
    EXPECT_EQ(s->Write("abcdef", 6, &n), S_OK);
    EXPECT_EQ(n, 6u);
    LARGE_INTEGER zero;
    // Writing leaves the position behind the last byte, so a read without this seek would find
    // nothing.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    // Zero filled, so the six bytes read are followed by a NUL and can be compared as a string.
    char buffer[10] = {};
    // Asking for more than there is still succeeds; only the count tells. StdFont's Load checks
    // the count for that reason.
    EXPECT_EQ(s->Read(buffer, 10, &n), S_OK);
    EXPECT_EQ(n, 6u);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(com::streamBytes(s.get()), "abcdef");
    // Seven back from the end of six bytes would be position -1, and a seek to before the start
    // must fail.
    LARGE_INTEGER back{-7};
    EXPECT_EQ(s->Seek(back, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
}

// Three of the four bytes are used, so one byte of "de" still fits. The write fails but reports
// that one byte.
TEST(Stream, limitedStreamFailsTheWriteThatDoesNotFit) {
    com::ComPtr<IStream> s;
    ASSERT_EQ(com::createLimitedStream(4, s.put()), S_OK);
    ULONG n = 0;
    EXPECT_EQ(s->Write("abc", 3, &n), S_OK);
    EXPECT_EQ(s->Write("de", 2, &n), STG_E_MEDIUMFULL);
    EXPECT_EQ(n, 1u);
}

TEST(Storage, keepsNamedStreams) {
    com::ComPtr<IStorage> storage;
    ASSERT_EQ(com::createMemoryStorage(storage.put()), S_OK);
    com::ComPtr<IStream> s;
    ASSERT_EQ(storage->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE, 0, 0, s.put()), S_OK);
    s->Write("xy", 2, nullptr);
    // Letting go of the stream before it is opened again shows that the storage, not the caller's
    // pointer, keeps the bytes.
    s.reset();
    ASSERT_EQ(storage->OpenStream(u"Contents", nullptr, STGM_READ, 0, s.put()), S_OK);
    char buffer[2];
    ULONG n = 0;
    s->Read(buffer, 2, &n);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(storage->OpenStream(u"Other", nullptr, STGM_READ, 0, s.put()), STG_E_FILENOTFOUND);
}

// Saves one font and loads it into another that starts with the defaults. The copy must then equal
// the first and produce a GDI font to match.
TEST(StdFont, savesAndLoadsItsDescription) {
    FONTDESC desc;
    OLECHAR name[] = u"DejaVu Serif";
    desc.lpstrName = name;
    desc.cySize.int64 = 120000;
    desc.sWeight = 700;
    desc.fItalic = TRUE;
    com::ComPtr<IFont> font;
    ASSERT_EQ(OleCreateFontIndirect(&desc, IID_IFont, font.putVoid()), S_OK);
    com::ComPtr<IPersistStream> persist;
    ASSERT_EQ(font.as(IID_IPersistStream, persist), S_OK);
    com::ComPtr<IStream> stream;
    com::createMemoryStream(stream.put());
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);

    com::ComPtr<IFont> other;
    ASSERT_EQ(OleCreateFontIndirect(nullptr, IID_IFont, other.putVoid()), S_OK);
    // The two must differ here, or the equality after Load would prove nothing.
    EXPECT_EQ(font->IsEqual(other.get()), S_FALSE);
    com::ComPtr<IPersistStream> otherPersist;
    other.as(IID_IPersistStream, otherPersist);
    LARGE_INTEGER zero;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(otherPersist->Load(stream.get()), S_OK);
    EXPECT_EQ(font->IsEqual(other.get()), S_OK);
    HFONT h = nullptr;
    ASSERT_EQ(other->get_hFont(&h), S_OK);
    LOGFONTA lf;
    ASSERT_TRUE(GetObjectA(h, sizeof lf, &lf));
    // 120000 gives (11520000 + 360000) / 720000, which is 16.5 and is cut to 16.
    EXPECT_EQ(lf.lfHeight, -16); // 12 points at 96 per inch
    EXPECT_EQ(lf.lfWeight, 700);

    com::ComPtr<IStream> cut;
    com::createMemoryStream(cut.put());
    // Two bytes of the eleven that Load reads first, so the load stops before it has a
    // description.
    cut->Write("\x01\x00", 2, nullptr);
    cut->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(otherPersist->Load(cut.get()), STG_E_READFAULT);
    EXPECT_EQ(font->IsEqual(other.get()), S_OK) << "a failed load changes nothing";
}

namespace {

// A stream holding these bytes, rewound so that Load starts at the first one.
com::ComPtr<IStream> bytesStream(const std::string& bytes) {
    com::ComPtr<IStream> stream;
    com::createMemoryStream(stream.put());
    stream->Write(bytes.data(), ULONG(bytes.size()), nullptr);
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

// Saves the font and returns exactly the bytes written: Stat gives the length and the seek goes
// back to the start. The check on Save is an EXPECT because an ASSERT cannot be used in a function
// that returns a value.
std::string savedStream(IPersistStream* font) {
    com::ComPtr<IStream> out;
    com::createMemoryStream(out.put());
    EXPECT_EQ(font->Save(out.get(), TRUE), S_OK);
    STATSTG st{};
    out->Stat(&st, STATFLAG_NONAME);
    std::string bytes(size_t(st.cbSize.QuadPart), '\0');
    LARGE_INTEGER zero{};
    out->Seek(zero, STREAM_SEEK_SET, nullptr);
    out->Read(bytes.data(), ULONG(bytes.size()), nullptr);
    return bytes;
}

// Version 1, charset 0, no flags, weight 400, 9 points, then the name.
std::string fontStream(const std::string& name) {
    // The explicit 10 keeps the zero bytes, at the first of which a plain literal would end. Low
    // byte first, 90 01 is 400 and 90 5f 01 00 is 90000. The length is one byte, so a name must
    // not exceed 255 bytes.
    return std::string("\x01\x00\x00\x00\x90\x01\x90\x5f\x01\x00", 10) + char(name.size()) + name;
}

} // namespace

// The name has at most 255 bytes in the stream. Each case gives the number expected after the cut,
// and the test checks that the rest is still whole UTF-8 and that a saved font loads.
TEST(StdFont, namesSaveAsWholeUtf8Characters) {
    struct Case {
        const char* what;
        std::u16string name;
        std::size_t savedNameBytes;
    };
    // Each of the Chinese characters takes three bytes. 86 of them make 258, and dropping the last
    // gives 255. With an "A" in front the total is 271, and the longest whole part is 1 + 84 * 3 =
    // 253.
    const Case cases[] = {
        {"short", u"宋体", 6},
        {"85 three-byte characters fit exactly", std::u16string(85, u'字'), 255},
        {"the 86th would cross the limit", std::u16string(86, u'字'), 255},
        {"one ASCII then three-byte ones", u"A" + std::u16string(90, u'字'), 253},
    };
    for (const Case& c : cases) {
        // A copy that can be written to, since lpstrName takes a pointer to non-const characters
        // and c is const.
        std::u16string name = c.name;
        FONTDESC desc{};
        desc.lpstrName = name.data();
        desc.cySize.int64 = 90000;
        com::ComPtr<IPersistStream> font;
        ASSERT_EQ(OleCreateFontIndirect(&desc, IID_IPersistStream, font.putVoid()), S_OK);
        const std::string bytes = savedStream(font.get());
        // Makes sure that the length byte at offset 10 exists before it is read; the name begins
        // at 11.
        ASSERT_GT(bytes.size(), 10u) << c.what;
        EXPECT_EQ(std::size_t(static_cast<unsigned char>(bytes[10])), c.savedNameBytes) << c.what;
        const std::string savedName = bytes.substr(11);
        // A character cut in half would come back from the conversion as U+FFFD, and the bytes
        // would differ.
        EXPECT_EQ(base::utf16ToUtf8(base::utf8ToUtf16(savedName)), savedName)
            << c.what << ": cut in a character";
        com::ComPtr<IPersistStream> back;
        ASSERT_EQ(OleCreateFontIndirect(nullptr, IID_IPersistStream, back.putVoid()), S_OK);
        EXPECT_EQ(back->Load(bytesStream(bytes).get()), S_OK) << c.what;
        // A second save must give the same bytes, so that loading and saving again does not keep
        // altering a document.
        EXPECT_EQ(savedStream(back.get()), bytes) << c.what;
    }
}

// Broken names are refused and not repaired. A repaired name would save as other bytes than were
// loaded.
TEST(StdFont, aNameThatIsNotUtf8IsRefused) {
    const std::pair<const char*, std::string> cases[] = {
        {"a lone continuation byte", "Ari\x97l"},
        {"a cut three-byte character", "\xe5\xad"},
        {"an overlong slash", "\xc0\xaf"},
    };
    for (const auto& [what, name] : cases) {
        com::ComPtr<IPersistStream> font;
        ASSERT_EQ(OleCreateFontIndirect(nullptr, IID_IPersistStream, font.putVoid()), S_OK);
        // Comparing saved bytes covers the whole description, so even a partly applied load would
        // show.
        const std::string before = savedStream(font.get());
        EXPECT_EQ(font->Load(bytesStream(fontStream(name)).get()), STG_E_DOCFILECORRUPT) << what;
        EXPECT_EQ(savedStream(font.get()), before) << what << ": a refused load changes nothing";
    }
    com::ComPtr<IPersistStream> font;
    ASSERT_EQ(OleCreateFontIndirect(nullptr, IID_IPersistStream, font.putVoid()), S_OK);
    // The same header with a proper name loads, which shows that the refusals above come from the
    // name and not from the bytes before it.
    EXPECT_EQ(font->Load(bytesStream(fontStream("Arial")).get()), S_OK);
}

// An object that aggregates the marshaler, as the control does.
struct Aggregator : IUnknown {
    // Stands for the test's own reference. Release does not delete, so the object can sit on the
    // stack.
    int refs = 1;
    IUnknown* marshaler = nullptr;
    HRESULT QueryInterface(REFIID riid, void** o) override {
        if (!o)
            return E_POINTER;
        if (riid == IID_IUnknown) {
            *o = this;
            AddRef();
            return S_OK;
        }
        // Only IMarshal goes to the inner object; the rest is answered here, as the outer object
        // decides what the whole supports.
        if (riid == IID_IMarshal)
            return marshaler->QueryInterface(riid, o);
        *o = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
};

// Checks two things: IMarshal leads back to the outer object's identity, and a pointer marshalled
// on one thread and unmarshalled on another is the same pointer, with no proxy between. The final
// count of 1 shows that each reference taken was given back.
TEST(FreeThreadedMarshaler, keepsIdentityAndCrossesThreadsAsTheSamePointer) {
    Aggregator outer;
    ASSERT_EQ(CoCreateFreeThreadedMarshaler(&outer, &outer.marshaler), S_OK);
    com::ComPtr<IMarshal> marshal;
    ASSERT_EQ(outer.QueryInterface(IID_IMarshal, marshal.putVoid()), S_OK);
    void* identity = nullptr;
    ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, &identity), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    // Returns the reference that the identity query took; a bare void pointer does not do so
    // itself.
    outer.Release();
    marshal.reset();

    com::ComPtr<IStream> stream;
    com::createMemoryStream(stream.put());
    ASSERT_EQ(
        CoMarshalInterface(stream.get(), IID_IUnknown, &outer, MSHCTX_INPROC, nullptr, MSHLFLAGS_NORMAL),
        S_OK);
    void* unmarshalled = nullptr;
    // The position is behind the marshalled data, so the new thread rewinds before it unmarshals.
    std::thread other([&] {
        LARGE_INTEGER zero;
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        CoUnmarshalInterface(stream.get(), IID_IUnknown, &unmarshalled);
    });
    // The result may be read only after the join, as nothing else orders the two threads.
    other.join();
    EXPECT_EQ(unmarshalled, static_cast<IUnknown*>(&outer));
    // Gives back the reference that came with the unmarshalled pointer.
    outer.Release();
    EXPECT_EQ(outer.refs, 1);
    // The inner object is released through the pointer its creation returned, after everything
    // that used it.
    outer.marshaler->Release();
}

// The instance behind the table below. The members receive it as a void pointer and cast it back.
struct Sample {
    LONG value = 0;
};

const com::DispatchParam kValueParam[] = {{u"value", VT_I4}};
// The true marks an out parameter: the caller passes the address of a BSTR and then owns the
// string put there.
const com::DispatchParam kOutParam[] = {{u"text", VT_BSTR, true}};
// Get and put of Value are two entries with one id, told apart by their kind. The order matters
// too, since the type information test asks for Describe by its position, 2.
const com::DispatchMember kMembers[] = {
    {u"Value", 1, DISPATCH_PROPERTYGET, nullptr, 0, VT_I4,
     [](void* self, VARIANT*, VARIANT* r) {
         r->vt = VT_I4;
         r->lVal = static_cast<Sample*>(self)->value;
         return S_OK;
     },
     nullptr},
    {u"Value", 1, DISPATCH_PROPERTYPUT, kValueParam, 1, VT_EMPTY,
     [](void* self, VARIANT* a, VARIANT*) {
         // Reads lVal without looking at vt, relying on the dispatch code to have converted the
         // argument to the VT_I4 of kValueParam.
         static_cast<Sample*>(self)->value = a[0].lVal;
         return S_OK;
     },
     nullptr},
    {u"Describe", 2, DISPATCH_METHOD, kOutParam, 1, VT_EMPTY,
     [](void*, VARIANT* a, VARIANT*) {
         *a[0].pbstrVal = SysAllocString(u"sample");
         return S_OK;
     },
     nullptr},
};
// The 3 is the length of kMembers and must follow it when an entry is added or removed.
const com::DispatchInterface kSample{u"ISample", IID_IDispatch, kMembers, 3, nullptr};

TEST(Dispatch, invokesByDescription) {
    Sample sample;
    VARIANT arg;
    // Passes a string to a member that wants VT_I4. The value 12 afterwards shows that the
    // argument was converted on the way.
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(u"12");
    // A property put names its value argument with this id by Automation's convention.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&arg, &named, 1, 1};
    EXPECT_EQ(com::dispatchInvoke(kSample, &sample, 1, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr), S_OK);
    EXPECT_EQ(sample.value, 12);
    VariantClear(&arg);

    DISPPARAMS none{};
    VARIANT result;
    EXPECT_EQ(com::dispatchInvoke(kSample, &sample, 1, DISPATCH_PROPERTYGET, &none, &result, nullptr), S_OK);
    EXPECT_EQ(result.lVal, 12);
    // The same id with the put flag finds the put entry, which lacks its one argument here; an
    // unknown id gives a different error.
    EXPECT_EQ(com::dispatchInvoke(kSample, &sample, 1, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
    EXPECT_EQ(com::dispatchInvoke(kSample, &sample, 9, DISPATCH_METHOD, &none, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);

    BSTR text = nullptr;
    VARIANT out;
    // An out argument is passed by reference: the variant holds the address of text, and the
    // member writes through it.
    out.vt = VT_BYREF | VT_BSTR;
    out.pbstrVal = &text;
    DISPPARAMS call{&out, nullptr, 1, 0};
    EXPECT_EQ(com::dispatchInvoke(kSample, &sample, 2, DISPATCH_METHOD, &call, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(text), u"sample");
    SysFreeString(text);
    // A plain VT_I4 has no place to store a string and must be refused before the member runs.
    VARIANT wrong;
    wrong.vt = VT_I4;
    DISPPARAMS bad{&wrong, nullptr, 1, 0};
    // Starts at a value that cannot be right, so that the 0 below proves the index was written.
    UINT argError = 99;
    EXPECT_EQ(com::dispatchInvoke(kSample, &sample, 2, DISPATCH_METHOD, &bad, nullptr, &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 0u);

    // Lookup ignores case: "vALUE" finds Value.
    OLECHAR name[] = u"vALUE";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(com::dispatchIdsOfNames(kSample, names, 1, &id), S_OK);
    EXPECT_EQ(id, 1);
}

} // namespace

#include "com/TypeInfo.h"

namespace {

// Goes the way a container would: from the class to its event interface by index and reference,
// then to the default interface, its members and a call. The descriptions are declared before the
// information objects and so outlive them, as they must.
TEST(TypeInfo, describesAClassAndItsInterfaces) {
    // An interface without members needs no table: the pointer is null and the count 0.
    const com::DispatchInterface events{
        u"_ISampleEvents", {0xE0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}}, nullptr, 0, "events", false};
    const com::ClassDescription cls{u"Sample",      {0xC0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}},
                                    &kSample,       &events,
                                    "Sample Class", TYPEFLAG_FCANCREATE};
    com::ComPtr<ITypeInfo> info;
    ASSERT_EQ(com::createClassTypeInfo(cls, info.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_EQ(attr->cImplTypes, 2);
    info->ReleaseTypeAttr(attr);
    INT flags = 0;
    // Index 1 is the event source, so the source flag comes with the default flag.
    ASSERT_EQ(info->GetImplTypeFlags(1, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    HREFTYPE ref = 0;
    ASSERT_EQ(info->GetRefTypeOfImplType(1, &ref), S_OK);
    com::ComPtr<ITypeInfo> source;
    ASSERT_EQ(info->GetRefTypeInfo(ref, source.put()), S_OK);
    source->GetTypeAttr(&attr);
    EXPECT_EQ(attr->guid, events.iid);
    EXPECT_EQ(attr->cFuncs, 0);
    source->ReleaseTypeAttr(attr);
    // With two interfaces the valid indexes are 0 and 1, so 2 is the first to fail.
    EXPECT_EQ(info->GetRefTypeOfImplType(2, &ref), TYPE_E_ELEMENTNOTFOUND);

    com::ComPtr<ITypeInfo> iface;
    ASSERT_EQ(info->GetRefTypeInfo(0, iface.put()), S_OK);
    FUNCDESC* func = nullptr;
    // This 2 is a position in kMembers, not an id; Describe happens to have both.
    ASSERT_EQ(iface->GetFuncDesc(2, &func), S_OK);
    EXPECT_EQ(func->memid, 2);
    EXPECT_EQ(func->invkind, INVOKE_FUNC);
    ASSERT_EQ(func->cParams, 1);
    // An out parameter appears as a pointer, with its real type one step further.
    EXPECT_EQ(func->lprgelemdescParam[0].tdesc.vt, VT_PTR);
    EXPECT_EQ(func->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_BSTR);
    iface->ReleaseFuncDesc(func);
    // Room for exactly the member's name and its one parameter; each string returned is the test's
    // to free.
    BSTR names[2] = {};
    UINT count = 0;
    ASSERT_EQ(iface->GetNames(2, names, 2, &count), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(std::u16string(names[0]), u"Describe");
    EXPECT_EQ(std::u16string(names[1]), u"text");
    SysFreeString(names[0]);
    SysFreeString(names[1]);
    Sample sample{5};
    VARIANT result;
    DISPPARAMS none{};
    ASSERT_EQ(iface->Invoke(&sample, 1, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.lVal, 5);
}

} // namespace
