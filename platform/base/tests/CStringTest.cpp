/*
 * Checks the text class against tables of cases and a few direct tests. Editing and searching are
 * table-driven: a row holds a name, the input and the expected answer, and one parameterized body
 * runs it. Formatting, comparison and UTF-8 conversion have tests of their own, since their calls
 * differ in argument types.
 */
#include "base/CString.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

struct EditCase {
    // Becomes part of the test's name, so it must be unique and hold only ASCII letters, digits
    // and underscores.
    const char* name;
    std::u16string input;
    // Takes its text by value, so an operation may edit in place and return the result.
    std::function<CString(CString)> op;
    std::u16string expected;
    // Makes googletest print the row's name for the parameter instead of a dump of its bytes.
    friend std::ostream& operator<<(std::ostream& os, const EditCase& c) { return os << c.name; }
};

class Edits : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edits, GiveTheExpectedText) {
    const auto& c = GetParam();
    EXPECT_EQ(c.op(CString(c.input)).str(), c.expected);
}

// The rows pin the edge rules as well as plain use: counts past the end are cut, a negative start
// counts as 0, and negative counts give empty text.
const EditCase kEdits[] = {
    {"trim_blanks_both_ends", u"  A12 ", [](CString s) { return s.Trim(); }, u"A12"},
    {"trim_keeps_inner_blanks", u" a , 1 ", [](CString s) { return s.Trim(); }, u"a , 1"},
    {"trim_tabs_and_line_ends", u"\t\r\nM8\r\n", [](CString s) { return s.Trim(); }, u"M8"},
    {"trim_ideographic_space", u"\u3000主视图\u3000", [](CString s) { return s.Trim(); }, u"主视图"},
    {"trim_only_blanks", u" \t ", [](CString s) { return s.Trim(); }, u""},
    {"trim_left_only", u"  x  ", [](CString s) { return s.TrimLeft(); }, u"x  "},
    {"trim_right_only", u"  x  ", [](CString s) { return s.TrimRight(); }, u"  x"},
    {"mid_to_end", u"a,b;c", [](CString s) { return s.Mid(2); }, u"b;c"},
    {"mid_count_past_end", u"abc", [](CString s) { return s.Mid(1, 10); }, u"bc"},
    {"mid_start_past_end", u"abc", [](CString s) { return s.Mid(5); }, u""},
    {"mid_negative_start", u"abc", [](CString s) { return s.Mid(-2, 2); }, u"ab"},
    {"mid_negative_count", u"abc", [](CString s) { return s.Mid(1, -1); }, u""},
    {"left_past_end", u"abc", [](CString s) { return s.Left(9); }, u"abc"},
    {"left_negative", u"abc", [](CString s) { return s.Left(-1); }, u""},
    {"right_extension", u"C:/x/pic.emf", [](CString s) { return s.Right(3).MakeUpper(); }, u"EMF"},
    {"right_short_text", u"ab", [](CString s) { return s.Right(3); }, u"ab"},
    {"upper_latin1_and_fullwidth", u"dwgéｄ主", [](CString s) { return s.MakeUpper(); }, u"DWGÉＤ主"},
    {"lower", u"TXT", [](CString s) { return s.MakeLower(); }, u"txt"},
    {"replace_text", u"a\\b\\c",
     [](CString s) {
         // Replace returns the number of replacements, so the edited text has to be returned
         // separately.
         s.Replace(u"\\", u"/");
         return s;
     },
     u"a/b/c"},
    {"replace_grows", u"aXa",
     [](CString s) {
         // The new text contains the old one; this would not end if inserted text were searched
         // again.
         s.Replace(u"a", u"aa");
         return s;
     },
     u"aaXaa"},
    {"replace_no_overlap", u"aaa",
     [](CString s) {
         // The first two units match and become "b"; the single "a" left over cannot match.
         s.Replace(u"aa", u"b");
         return s;
     },
     u"ba"},
    {"replace_char", u"a,b,c",
     [](CString s) {
         // The char16_t literals select the overload for single characters, which edits without
         // rebuilding the string.
         s.Replace(u',', u';');
         return s;
     },
     u"a;b;c"},
    {"concat", u"M8", [](CString s) { return s + u"_" + CString(u"3") + u'x'; }, u"M8_3x"},
};

INSTANTIATE_TEST_SUITE_P(CString, Edits, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

struct FindCase {
    const char* name;
    std::u16string text;
    std::u16string sub;
    // May be negative or past the end; the rows cover both.
    int start;
    int expected;
    friend std::ostream& operator<<(std::ostream& os, const FindCase& c) { return os << c.name; }
};

class Finds : public ::testing::TestWithParam<FindCase> {};

TEST_P(Finds, AnswerThePositionOrMinusOne) {
    const auto& c = GetParam();
    EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected);
    // A one-unit pattern also runs through the character overload, which must give the same
    // answer.
    if (c.sub.size() == 1) {
        EXPECT_EQ(CString(c.text).Find(c.sub[0], c.start), c.expected);
    }
}

// Positions count UTF-16 units, not bytes: in the file name row, "M8_3_" takes five units, so the
// match is at 5. Starting at the length and one past it both answer -1.
const FindCase kFinds[] = {
    {"first_semicolon", u"a,1;b,2;", u";", 0, 3},
    {"leading_separator_at_zero", u";a,1", u";", 0, 0},
    {"absent", u"abc", u",", 0, -1},
    {"from_start", u"a;b;c", u";", 2, 3},
    {"start_past_end", u"abc", u"c", 4, -1},
    {"start_at_end", u"abc", u"c", 3, -1},
    {"negative_start", u"abc", u"a", -3, 0},
    {"fullwidth_comma", u"A1，B2", u"，", 0, 2},
    {"substring", u"M8_3_主视图.dwg", u"主视图", 0, 5},
    {"empty_substring", u"abc", u"", 1, 1},
};

INSTANTIATE_TEST_SUITE_P(CString, Finds, ::testing::ValuesIn(kFinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CStringFormat, CacheAndSuffixNames) {
    CString base;
    // Text arguments may be class objects, standard strings or literals; this test passes all
    // three kinds to %s.
    base.Format(u"%s_%d_%s", CString(u"M8"), 3, CString(u"主视图"));
    EXPECT_EQ(base, u"M8_3_主视图");

    CString suffix;
    suffix.Format(u"_%s_%d", std::u16string(u"左视图"), 12);
    EXPECT_EQ(suffix, u"_左视图_12");

    CString four;
    // The empty argument adds nothing but still uses up its directive, so the extension lands in
    // the fourth.
    four.Format(u"%s%s%s%s", u"/tmp/", u"modify", u"", u".emf");
    EXPECT_EQ(four, u"/tmp/modify.emf");
}

TEST(CStringFormat, IntegersKeepTheirFullWidth) {
    CString s;
    // The first number needs more than 32 bits although the directive says only %ld, and the
    // unsigned char must print as the number 200, not as a character or a negative value.
    s.Format(u"%ld|%d|%d", 10000000000LL, -2, static_cast<unsigned char>(200));
    EXPECT_EQ(s, u"10000000000|-2|200");
    // Covers right and left padding, zero fill with rounding to one decimal, and hexadecimal. The
    // %% takes no argument, so %c still gets the ideograph.
    s.Format(u"[%5d][%-4s][%05.1f][%x][%%][%c]", 42, u"ab", 3.14159, 255u, u'字');
    EXPECT_EQ(s, u"[   42][ab  ][003.1][ff][%][字]");
    s.Format(u"%.2s", u"abcdef");
    EXPECT_EQ(s, u"ab");
}

TEST(CStringCompare, OrdinalAndWithoutCase) {
    EXPECT_EQ(CString(u"abc").Compare(u"abd"), -1);
    // The first differing unit decides, so the shorter text is the greater one here.
    EXPECT_EQ(CString(u"b").Compare(u"abc"), 1);
    EXPECT_EQ(CString(u"M8").Compare(u"M8"), 0);
    EXPECT_EQ(CString(u"Bolts.MDB").CompareNoCase(u"bolts.mdb"), 0);
    // All three common units agree, and the shorter text then sorts first.
    EXPECT_EQ(CString(u"主视图").CompareNoCase(u"主视图X"), -1);
    EXPECT_NE(CString(u"主视图"), CString(u"左视图"));
    EXPECT_TRUE(CString(u"a") < CString(u"b"));
}

TEST(CStringUtf8, RoundTripsAndCountsUtf16Units) {
    const CString s = CString::fromUtf8("主视图 \xF0\x9F\x98\x80");
    EXPECT_EQ(s.GetLength(), 6); // three ideographs, a blank, a surrogate pair
    EXPECT_EQ(s.toUtf8(), "主视图 \xF0\x9F\x98\x80");
    // 0xFF cannot start a UTF-8 sequence, so it alone is replaced.
    EXPECT_EQ(CString::fromUtf8("a\xFF").str(), u"a\uFFFD");
    // The cast selects the constructor from a character pointer, which must accept null as empty
    // text.
    EXPECT_TRUE(CString(static_cast<const char16_t*>(nullptr)).IsEmpty());
    EXPECT_EQ(CString(u'-', 3), u"---");
}

} // namespace
