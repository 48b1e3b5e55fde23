/*
 * Checks the path between kernel bodies and SAT text, from single tokens up to whole files. The
 * first tables drive CAsSatStream alone, where a bad read raises KernelError. The SatChannel tests
 * then save through the stream and restore through CAsViewer::restoreFromSat, which reports
 * failure as a null object and leaves the reason in lastErrorCode. Many of them compare the number
 * of live kernel objects before and after, so whatever a test creates has to be deleted before the
 * second count. The last tests cover who owns a cached body and which face handles are accepted.
 */
#include "ACIS/AsSatStream.h"
#include "ACIS/AsError.h"
#include "ACIS/AsKernelOwners.h"
#include "ACIS/CAsCache.h"
#include "ACIS/CAsViewer.h"
#include "TestBodies.h"

#include "kernel_testing/TestBodies.h"
#include "testing/Fixtures.h"

#include <kernel/Kernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>

namespace {

// Line ends become visible escapes, so a failed comparison shows whether a carriage return or a
// line feed differs. Other characters pass unchanged.
std::string readable(const std::string& s) {
    std::string r;
    for (char c : s)
        r += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return r;
}

struct WriteCase {
    const char* name;
    std::function<void(CAsSatStream&)> write;
    std::string expected;
    friend std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }
};

// Most tokens bring their own separating space, while a string, a header and a terminator end the
// line. A single character adds nothing after itself, which is why the last case expects no space
// behind the x.
const WriteCase writeCases[] = {
    {"identifier_pieces_join_with_dashes",
     [](CAsSatStream& s) {
         // The number counts down to the last piece: 3 and 2 are followed by a dash, and 1 ends
         // the identifier with a space.
         s.writeIdentifier("color", 3);
         s.writeIdentifier("adesk", 2);
         s.writeIdentifier("attrib", 1);
     },
     "color-adesk-attrib "},
    {"string_is_counted_and_ends_the_line", [](CAsSatStream& s) { s.writeString("rava"); }, "4 rava\r\n"},
    {"double_has_fifteen_digits", [](CAsSatStream& s) { s.writeDouble(1.0 / 3.0); }, "0.333333333333333 "},
    {"double_whole_number", [](CAsSatStream& s) { s.writeDouble(1000.0); }, "1000 "},
    {"float_has_six_digits", [](CAsSatStream& s) { s.writeFloat(2.0f / 3.0f); }, "0.666667 "},
    {"pointer", [](CAsSatStream& s) { s.writePointer(-1); }, "$-1 "},
    {"sequence", [](CAsSatStream& s) { s.writeSequence(12); }, "-12 "},
    {"header", [](CAsSatStream& s) { s.writeHeader(600, 0, 1, 0); }, "600 0 1 0 \r\n"},
    {"terminator", [](CAsSatStream& s) { s.writeTerminator(); }, "#\r\n"},
    {"braces",
     [](CAsSatStream& s) {
         s.writeOpenBrace();
         s.writeCloseBrace();
     },
     "{ } "},
    {"logical", [](CAsSatStream& s) { s.writeLogical(1, "forward", "reversed"); }, "reversed "},
    {"enum_by_name", [](CAsSatStream& s) { s.writeEnum(1, kernel::sense_table); }, "reversed "},
    {"short_and_char",
     [](CAsSatStream& s) {
         s.writeShort(-7);
         s.writeChar('x');
     },
     "-7 x"},
};

class StreamWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(StreamWrites, ExactBytes) {
    CAsSatStream s;
    GetParam().write(s);
    // Both sides go through the same conversion, so the comparison still depends on the exact line
    // ends.
    EXPECT_EQ(readable(s.written()), readable(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamWrites, ::testing::ValuesIn(writeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LogicalCase {
    const char* name;
    const char* text;
    int expected; // -1: read error
    friend std::ostream& operator<<(std::ostream& os, const LogicalCase& c) { return os << c.name; }
};

// Besides the two words, the reader takes the digits 0 and 1 and a shortened word, so "for" counts
// as "forward" and gives 0. An unrelated word or blanks up to the end raise the error.
const LogicalCase logicalCases[] = {
    {"false_text", "forward ", 0}, {"true_text", " reversed ", 1}, {"number_one", "1 ", 1},
    {"number_zero", "0 ", 0},      {"prefix_of_false", "for ", 0}, {"other_word", "sideways ", -1},
    {"end_of_text", "  ", -1},
};

class ReadLogical : public ::testing::TestWithParam<LogicalCase> {};

TEST_P(ReadLogical, ReadsOrRaises) {
    const LogicalCase& c = GetParam();
    CAsSatStream s(c.text, std::strlen(c.text));
    if (c.expected < 0)
        EXPECT_THROW(s.readLogical("forward", "reversed"), kernel::KernelError);
    else
        EXPECT_EQ(s.readLogical("forward", "reversed"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadLogical, ::testing::ValuesIn(logicalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An absent sequence number is not an error: the read gives -1 and must not consume the dollar
// sign, or the pointer read after it would fail. The length 3 leaves out the literal's closing
// NUL.
TEST(StreamReads, SequenceBeforePointerLeavesThePointer) {
    const char text[] = "$7 ";
    CAsSatStream s(text, 3);
    EXPECT_EQ(s.readSequence(), -1);
    EXPECT_EQ(s.readPointer(), 7);
}

TEST(StreamReads, HeaderAtTheEndGivesZeroAndRewinds) {
    std::string text = "600 0 1 0 \r\n";
    CAsSatStream s(text.data(), text.size());
    long v, r, e, f;
    // Nothing follows the header here, so the result is 0 and the position goes back to the start.
    // With a string behind it, as in the second text, the same header gives 1 and the position
    // stays after it.
    EXPECT_EQ(s.readHeader(v, r, e, f), 0);
    EXPECT_EQ(s.tell(), 0);
    std::string more = "600 0 1 0 \r\n4 rava\r\n";
    CAsSatStream t(more.data(), more.size());
    EXPECT_EQ(t.readHeader(v, r, e, f), 1);
    EXPECT_EQ(v, 600);
    char buffer[8];
    // The result is the length without the terminator: 4 characters, with a fifth byte of the
    // buffer taken by the NUL.
    EXPECT_EQ(t.readStringInto(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "rava");
}

TEST(StreamReads, ItemsByTheirFirstCharacter) {
    std::string text = " $12 { } # comment\r\n  some text$";
    CAsSatStream s(text.data(), text.size());
    std::unique_ptr<kernel::SatItem> item(s.readItem());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->tag(), kernel::SatItem::Pointer);
    EXPECT_EQ(item->pointer(), 12);
    item.reset(s.readItem());
    EXPECT_EQ(item->tag(), kernel::SatItem::OpenBrace);
    item.reset(s.readItem());
    EXPECT_EQ(item->tag(), kernel::SatItem::CloseBrace);
    // The hash ends a record and is reported as null, not as an item. The next read gives "some
    // text", so the rest of the hash's line must have been skipped.
    EXPECT_EQ(s.readItem(), nullptr);
    item.reset(s.readItem());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->tag(), kernel::SatItem::Text);
    // Text keeps its inner space, loses the blanks before it and stops in front of the dollar
    // sign. The length is passed along, so the check does not rely on a terminator.
    EXPECT_EQ(std::string(item->text(), item->length()), "some text");
}

TEST(StreamReads, IdentifierFillingTheBufferIsCutAndRaises) {
    std::string text = "abcdefgh ";
    CAsSatStream s(text.data(), text.size());
    char buffer[5];
    EXPECT_THROW(s.readIdentifier(buffer, sizeof buffer), kernel::KernelError);
    // The buffer holds four characters and the NUL even though the call raised, so a caller that
    // catches the error still finds a terminated string.
    EXPECT_STREQ(buffer, "abcd");
}

// Texts a hostile or damaged drawing may hold; each must raise the kernel's
// error, never read or write outside its buffers.
struct MalformedCase {
    const char* name;
    std::string text;
    // Performs the one read that has to raise. Its result is not looked at, since no value may
    // come back.
    std::function<void(CAsSatStream&)> read;
    friend std::ostream& operator<<(std::ostream& os, const MalformedCase& c) { return os << c.name; }
};

// The cases cover lengths that do not fit the buffer or the text, numbers that are not numbers,
// tokens missing at the end of the text, and a position outside it. The position 4 is refused for
// the text "abc" because its length is 3.
const MalformedCase malformedCases[] = {
    {"string_exactly_fills_buffer", "4 rava",
     [](CAsSatStream& s) {
         // The four characters would fit, but the terminator would need a fifth byte, so a count
         // equal to the buffer size has to be refused.
         char buffer[4];
         s.readStringInto(buffer, sizeof buffer);
     }},
    {"string_longer_than_text", "400 rava",
     [](CAsSatStream& s) {
         char buffer[8];
         s.readStringInto(buffer, sizeof buffer);
     }},
    {"string_negative_length", "-3 abc",
     [](CAsSatStream& s) {
         int n;
         // The free matters only when the read wrongly succeeds; then the test fails without also
         // leaking the string.
         kernel::kernelFree(s.readStringAlloc(n));
     }},
    {"huge_count", "99999999999999999999 x",
     [](CAsSatStream& s) {
         // Twenty nines exceed the range of a 64-bit integer, so the count has to be refused while
         // it is being parsed and not after it has wrapped to something small.
         int n;
         kernel::kernelFree(s.readStringAlloc(n));
     }},
    {"pointer_without_dollar", "body 7 ", [](CAsSatStream& s) { s.readPointer(); }},
    {"pointer_at_end", "   ", [](CAsSatStream& s) { s.readPointer(); }},
    {"integer_with_garbage", "12x ", [](CAsSatStream& s) { s.readLong(); }},
    {"number_at_end", "", [](CAsSatStream& s) { s.readDouble(); }},
    {"over_long_number", std::string(250, '1') + " ", [](CAsSatStream& s) { s.readDouble(); }},
    {"identifier_at_end", " ",
     [](CAsSatStream& s) {
         char buffer[16];
         s.readIdentifier(buffer, sizeof buffer);
     }},
    {"terminator_at_end", "#", [](CAsSatStream& s) { delete s.readItem(); }},
    {"seek_past_end", "abc", [](CAsSatStream& s) { s.seek(4); }},
    {"unknown_enum_name", "sideways ", [](CAsSatStream& s) { s.readEnum(kernel::sense_table); }},
};

class MalformedRead : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRead, RaisesTheReadError) {
    // A heap copy without a NUL, so the sanitizers see any read past the end.
    const std::string& text = GetParam().text;
    std::unique_ptr<char[]> bytes(new char[text.size() + 1]);
    std::memcpy(bytes.get(), text.data(), text.size());
    CAsSatStream s(bytes.get(), text.size());
    EXPECT_THROW(GetParam().read(s), kernel::KernelError);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedRead, ::testing::ValuesIn(malformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Saved texts are compared byte for byte, so everything in the header that could vary between two
// saves is fixed before each test.
class SatChannel : public ::testing::Test {
protected:
    void SetUp() override {
        kernel::api_start_modeller(0);
        // The date is part of the saved text; with the clock running, two saves of one body could
        // differ.
        kernel::set_save_date("Fri Dec 18 12:00:00 2026");
        // Version 6.0 is what puts 600 at the start of the texts, which the tests below look for.
        checkOutcome(kernel::api_save_version(6, 0));
        kernel::FileInfo info;
        // This name appears in the header as the counted string "4 rava", which one test searches
        // for and one kind of damage replaces.
        info.set_product_id("rava");
        info.set_units(1000.0);
        checkOutcome(kernel::api_set_file_info(kernel::FileIdent | kernel::FileUnits, info));
    }
    void TearDown() override { kernel::set_save_date(nullptr); }

    static std::string save(kernel::BODY* body) {
        std::size_t length = 0;
        // The text is an array, so the pointer needs the array deleter. The reported length leaves
        // out the closing NUL, which the next line checks.
        TAutoPtr<char, TDeleteArray<char>> text(saveBodyToSat(body, &length));
        EXPECT_EQ(text.get()[length], '\0');
        return std::string(text.get(), length);
    }

    // Saves whatever the list holds without asking for a single body, which lets tests produce
    // texts that the restore must refuse. The list keeps its entities, and the caller deletes
    // them.
    static std::string saveList(const kernel::ENTITY_LIST& list) {
        CAsSatStream stream;
        checkOutcome(kernel::api_save_entity_list_file(&stream, list));
        return stream.written();
    }
};

TEST_F(SatChannel, SavedBodyRestoresToOneBodyAndSavesAlike) {
    TAutoPtr<kernel::BODY, CDeleteEntity> body(makeTestBody(3));
    std::string text = save(body.get());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("600 ", 0), 0u);
    EXPECT_NE(text.find("4 rava\r\n"), std::string::npos) << readable(text.substr(0, 120));
    TAutoPtr<CAsObj, TDelete<CAsObj>> object(
        CAsViewer::restoreFromSat(CDbAcisEntityData(text, CDbAcisEntityData::Solid)));
    ASSERT_TRUE(object);
    ASSERT_NE(object->getBody(), nullptr);
    EXPECT_EQ(kernel_test::facesOf(object->getBody()).size(), 3u);
    // Saving the restored body must give the same bytes, which covers more than the face count: a
    // lost or reordered record would show here.
    EXPECT_EQ(save(object->getBody()), text);
}

TEST_F(SatChannel, EmptyTextRestoresToNothingWithoutTheKernel) {
    // A leftover number from an earlier call must not survive, so 99 has to be set back to 0 even
    // though there is nothing to read.
    lastErrorCode = 99;
    EXPECT_EQ(CAsViewer::restoreFromSat(CDbAcisEntityData("", CDbAcisEntityData::Solid)), nullptr);
    EXPECT_EQ(lastErrorCode, 0);
}

TEST_F(SatChannel, GarbageRestoresToNothingWithTheKernelsNumber) {
    EXPECT_EQ(CAsViewer::restoreFromSat(CDbAcisEntityData("600 0 1 0 #", CDbAcisEntityData::Solid)), nullptr);
    EXPECT_NE(lastErrorCode, 0);
}

struct NotOneBodyCase {
    const char* name;
    std::function<kernel::ENTITY_LIST()> make;
    friend std::ostream& operator<<(std::ostream& os, const NotOneBodyCase& c) { return os << c.name; }
};

const NotOneBodyCase notOneBodyCases[] = {
    {"two_bodies",
     [] {
         kernel::ENTITY_LIST list;
         list.add(makeTestBody(2));
         list.add(makeTestBody(1, 10));
         return list;
     }},
    {"a_surface_alone",
     [] {
         kernel::ENTITY_LIST list;
         // The text is valid for the kernel, but its only entity is geometry and not a body.
         list.add(new kernel::PLANE(kernel::SPAposition(0, 0, 0), kernel::SPAunit_vector(0, 0, 1)));
         return list;
     }},
};

class NotOneBody : public SatChannel, public ::testing::WithParamInterface<NotOneBodyCase> {};

TEST_P(NotOneBody, IsRefusedWithoutLeaking) {
    kernel::ENTITY_LIST list = GetParam().make();
    std::string text = saveList(list);
    for (kernel::ENTITY* e : list)
        kernel::api_del_entity(e);
    // Counted after the source entities are deleted, so a difference can come only from the
    // restore. The bodies it read and then refused must be gone again.
    std::size_t before = kernel::kernelLiveObjects();
    EXPECT_EQ(CAsViewer::restoreFromSat(CDbAcisEntityData(text, CDbAcisEntityData::Solid)), nullptr);
    EXPECT_EQ(kernel::kernelLiveObjects(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotOneBody, ::testing::ValuesIn(notOneBodyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Damaged texts of a real body: each must give no object, a kernel error
// number, and leave no kernel object behind.
struct DamagedCase {
    const char* name;
    // Gets the good text and returns the damaged one, so the cuts and replacements adapt to what
    // the kernel really wrote.
    std::function<std::string(const std::string&)> damage;
    friend std::ostream& operator<<(std::ostream& os, const DamagedCase& c) { return os << c.name; }
};

// Changes the first occurrence only and returns the text unchanged when there is none. The test
// that uses it therefore asserts that the damage took effect.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

const DamagedCase damagedCases[] = {
    {"cut_after_header", [](const std::string& t) { return t.substr(0, 12); }},
    {"cut_in_the_middle", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
    {"cut_before_the_end_marker", [](const std::string& t) { return t.substr(0, t.rfind("End-of")); }},
    {"end_marker_cut", [](const std::string& t) { return t.substr(0, t.rfind("End-of") + 6); }},
    {"pointer_out_of_range", [](const std::string& t) { return replaced(t, "$1 ", "$999 "); }},
    {"unknown_geometry_record",
     [](const std::string& t) { return replaced(t, "plane-surface", "blob-surface"); }},
    {"huge_string_count", [](const std::string& t) { return replaced(t, "4 rava", "99999999999 rava"); }},
    {"number_replaced_by_word", [](const std::string& t) { return replaced(t, "1e-06", "tiny"); }},
    // A NUL is consumed by no read: each reader must refuse it, not stand on it.
    {"nul_in_an_unknown_record",
     [](const std::string& t) {
         // The length is given because the literal holds a NUL, at which a plain conversion would
         // stop. The 20 characters are 18 up to the x, then the NUL and the y.
         return replaced(t, "plane-surface $-1", std::string("blob-surface $-1 x\0y", 20));
     }},
    {"nul_in_a_number", [](const std::string& t) { return replaced(t, "1e-06", std::string("1e\0-06", 6)); }},
    {"nul_in_a_record_name",
     [](const std::string& t) { return replaced(t, "plane-surface", std::string("plane\0surface", 13)); }},
};

class DamagedText : public SatChannel, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedText, RestoresToNothingWithAnErrorNumber) {
    TAutoPtr<kernel::BODY, CDeleteEntity> body(makeTestBody(3));
    std::string good = save(body.get());
    std::string bad = GetParam().damage(good);
    // If the kernel wrote a text without the searched words, the damage would do nothing and the
    // case would test an intact body.
    ASSERT_NE(bad, good);
    // The good body is still alive and is counted on both sides, so only remains of the failed
    // restore can change the number.
    std::size_t before = kernel::kernelLiveObjects();
    EXPECT_EQ(CAsViewer::restoreFromSat(CDbAcisEntityData(bad, CDbAcisEntityData::Solid)), nullptr);
    EXPECT_NE(lastErrorCode, 0);
    EXPECT_EQ(kernel::kernelLiveObjects(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedText, ::testing::ValuesIn(damagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts of other programs, handed over as a host reads them from drawings:
// each restores to one body, or fails with the kernel's number, or holds
// something other than one body (refused with the number 0).
TEST_F(SatChannel, EveryFixtureRestoresOrFailsCleanly) {
    std::filesystem::path folder = testing_support::fixture("sat");
    int restored = 0, files = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() != ".sat")
            continue;
        ++files;
        SCOPED_TRACE(file.path().filename().string());
        std::ifstream in(file.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t before = kernel::kernelLiveObjects();
        CAsObj* object = CAsViewer::restoreFromSat(CDbAcisEntityData(text, CDbAcisEntityData::Solid));
        if (object) {
            ++restored;
            EXPECT_TRUE(kernel::is_BODY(object->getBody()));
            // Deleting the object also deletes its body, which the count at the end of the round
            // depends on.
            delete object;
        } else if (lastErrorCode == 0) {
            // Null with the number 0 claims that the text was readable but not a single body.
            // Reading it again directly through the kernel proves this: the read must succeed and
            // give something else.
            CAsSatStream stream(text.data(), text.size());
            kernel::ENTITY_LIST list;
            ASSERT_TRUE(kernel::api_restore_entity_list_file(&stream, list).ok());
            EXPECT_FALSE(list.count() == 1 && kernel::is_BODY(list[0]));
            for (kernel::ENTITY* e : list)
                kernel::api_del_entity(e);
        }
        EXPECT_EQ(kernel::kernelLiveObjects(), before);
    }
    // Without this, an empty or misplaced folder would let the test pass without reading anything.
    EXPECT_GT(files, 0);
    // How many fixtures restore is only recorded, as a text that fails with a kernel number is
    // also an accepted outcome.
    RecordProperty("restored", restored);
}

// Seeded damage to every fixture: whatever the channel restores writes a
// text that restores to the same text again, the kernel's own form of the
// same entities reads through the channel to that text too, and nothing is
// left behind.
TEST_F(SatChannel, DamagedFixturesThatRestoreReadBackInBothForms) {
    std::filesystem::path folder = testing_support::fixture("sat");
    // Pieces that mean something to the reader, such as record ends, pointer signs, braces and
    // line ends, reach deeper into the parsing than random bytes would.
    const char* pieces[] = {" ", "#", "$", "{", "}", "-", "\r\n", "\f", "ref ", "x", "@"};
    int restored = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() != ".sat")
            continue;
        std::ifstream in(file.path(), std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The seed depends on the file alone, so the damage is the same in every run and does not
        // change with the order in which the folder is listed. The generator's sequence is fixed
        // by the C++ standard.
        std::mt19937 random(static_cast<unsigned>(original.size()));
        for (int round = 0; round < 60; ++round) {
            std::string text = original;
            // The remainder keeps the position inside the text and needs a file that is not empty.
            std::size_t at = random() % text.size();
            switch (random() % 4) {
            case 0:
                // The new byte may equal the old one, so a round can leave the text intact; it
                // then simply has to restore.
                text[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                text.insert(at, pieces[random() % std::size(pieces)]);
                break;
            case 2:
                // Removes one to eight characters; near the end, erase stops at the end of the
                // text.
                text.erase(at, 1 + random() % 8);
                break;
            default:
                text.insert(at, 1, '\0');
                break;
            }
            SCOPED_TRACE(file.path().filename().string() + " round " + std::to_string(round));
            std::size_t before = kernel::kernelLiveObjects();
            kernel::ENTITY_LIST list;
            CAsSatStream damaged(text.data(), text.size());
            // A failed restore needs no cleanup here: the count below requires that the kernel has
            // already removed whatever it had read.
            if (kernel::api_restore_entity_list_file(&damaged, list).ok()) {
                ++restored;
                std::string first = saveList(list);
                // The kernel's own stream may lay out the same entities differently, so its text
                // is not compared directly but read back through the channel first.
                kernel::SatTextStream kernelForm;
                ASSERT_TRUE(kernel::api_save_entity_list_file(&kernelForm, list).ok());
                for (kernel::ENTITY* e : list)
                    kernel::api_del_entity(e);
                for (const std::string& again : {first, kernelForm.text()}) {
                    kernel::ENTITY_LIST back;
                    CAsSatStream stream(again.data(), again.size());
                    ASSERT_TRUE(kernel::api_restore_entity_list_file(&stream, back).ok());
                    // Both forms have to arrive at the text of the first save. That one is the
                    // reference, and not the damaged input, whose spacing or comments need not
                    // survive a save.
                    EXPECT_EQ(saveList(back), first);
                    for (kernel::ENTITY* e : back)
                        kernel::api_del_entity(e);
                }
            }
            // Stops at the first round that leaves something behind; the trace names the file and
            // the round needed to repeat it.
            ASSERT_EQ(kernel::kernelLiveObjects(), before);
        }
    }
    // If every damaged text were refused, the comparison above would never have run.
    EXPECT_GT(restored, 0);
}

// The cache takes ownership in both calls. The body already stored stays, because callers may hold
// its object, and the second one is deleted at once, so its pointer must not be used after the
// call.
TEST_F(SatChannel, CacheAddUnderAPresentKeyDeletesTheNewBody) {
    CAsCache cache;
    CDbAcisEntityData key("some text", CDbAcisEntityData::Solid);
    kernel::BODY* first = makeTestBody(1);
    kernel::BODY* second = makeTestBody(1);
    cache.add(key, first);
    cache.add(key, second);
    EXPECT_TRUE(kernel::is_alive(first));
    EXPECT_FALSE(kernel::is_alive(second));
    EXPECT_EQ(cache.getObject(key)->getBody(), first);
    cache.clear();
    EXPECT_FALSE(kernel::is_alive(first));
}

TEST_F(SatChannel, CacheRestoresTheHostsTextOnAMiss) {
    TAutoPtr<kernel::BODY, CDeleteEntity> body(makeTestBody(2));
    CDbAcisEntityData key(save(body.get()), CDbAcisEntityData::Solid);
    CAsCache cache;
    CAsObj* object = cache.getObject(key);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(kernel_test::facesOf(object->getBody()).size(), 2u);
    // The second lookup gives the same object, so the text is restored once and then served from
    // the cache.
    EXPECT_EQ(cache.getObject(key), object);
}

TEST_F(SatChannel, HandlesAreCheckedAgainstTheBodysLiveEntities) {
    TAutoPtr<kernel::BODY, CDeleteEntity> body(makeTestBody(3));
    std::vector<kernel::FACE*> faces = kernel_test::facesOf(body.get());
    EXPECT_NO_THROW(checkHandles(body.get(), faces));

    kernel::BODY* other = makeTestBody(1);
    std::vector<kernel::FACE*> foreign = kernel_test::facesOf(other);
    lastErrorCode = 0;
    // These faces are alive, but they belong to another body, and they are refused with the same
    // number as dead ones.
    EXPECT_THROW(checkHandles(body.get(), foreign), std::exception);
    EXPECT_EQ(lastErrorCode, kernel::err::NotAlive);

    kernel::api_del_entity(other); // the handle now dangles
    // The pointer now refers to a deleted face, so it can only be compared with the faces the body
    // has, not followed.
    EXPECT_FALSE(isHandleOf(body.get(), foreign[0]));
    // One bad handle is enough: the first face is valid, and the null behind it still makes the
    // whole list fail.
    EXPECT_THROW(checkHandles(body.get(), std::vector<kernel::FACE*>{faces[0], nullptr}), std::exception);
}

TEST_F(SatChannel, DestroyedViewerEmptiesItsCacheAndUnregisters) {
    kernel::BODY* body = makeTestBody(1);
    {
        CAsViewer viewer;
        // The static pointer does not own the viewer. The viewer's destructor has to clear it, or
        // it would point to a dead object after the inner block.
        CModeler::s_pModeler = &viewer;
        viewer.cache().add(CDbAcisEntityData("text", CDbAcisEntityData::Solid), body);
    }
    EXPECT_EQ(CModeler::s_pModeler, nullptr);
    // Adding the body handed it to the cache, so it dies with the viewer, and deleting it here
    // would be a second delete.
    EXPECT_FALSE(kernel::is_alive(body));
}

} // namespace
