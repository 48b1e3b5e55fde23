/*
 * Checks a Jet file against the tables a test expects by asking other programs to read it: the
 * mdb-* command-line tools and a Node script. Each tool runs through a shell, and its text or JSON
 * output is compared with the same values rendered in that tool's own notation. expectReadersAgree
 * first compares the table names, then puts every expected table through the schema, export, JSON
 * and mdb-reader checks. A fatal assertion inside one of those checks ends only that check, so the
 * others still report on the table.
 */
#include "IndependentReaders.h"

#include "base/Text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace jet_testing {

// For Text the size counts UTF-16 units, not bytes; checkMdbReader doubles it to get the byte
// size.
jet::Column column(const char* name, jet::ColumnType type, int size, bool autoIncrement) {
    jet::Column c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.autoIncrement = autoIncrement;
    return c;
}

// The argument is the column's zero-based position in Table::columns, which is how the index
// checks look up its name.
jet::Index primaryKey(int column) {
    jet::Index i;
    i.name = "PrimaryKey";
    i.columns = {column};
    i.primary = i.unique = true;
    return i;
}

using jet::Bytes;
using jet::Column;
using jet::ColumnType;
using jet::Table;
using jet::Value;
using nlohmann::json;

// Makes one shell word of a path. Nothing is special between single quotes except the quote
// itself, so that one closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string quote(const std::filesystem::path& p) {
    std::string s = "'";
    for (char c : p.string()) {
        if (c == '\'')
            s += "'\\''";
        else
            s += c;
    }
    return s + "'";
}

// Returns what the command prints on standard output. A command that cannot start or exits with a
// non-zero status marks the test as failed but does not stop it, so callers must cope with empty
// or partial output.
std::string run(const std::string& command) {
    std::string out;
    FILE* f = ::popen(command.c_str(), "r");
    if (!f) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    std::array<char, 65536> buf;
    size_t n;
    // Appending by length keeps zero bytes in the output. The pipe is read to its end before
    // pclose, since a command still writing into a closed pipe would be cut off.
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
        out.append(buf.data(), n);
    int rc = ::pclose(f);
    EXPECT_EQ(rc, 0) << command;
    return out;
}

namespace {

// The case matters because cells are compared as text: mdb-export is expected to print AF where
// mdb-reader gives af.
std::string hex(const Bytes& b, bool upper) {
    static const char* lo = "0123456789abcdef";
    static const char* up = "0123456789ABCDEF";
    const char* d = upper ? up : lo;
    std::string s;
    s.reserve(b.size() * 2);
    for (uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

std::string base64(const Bytes& b) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    size_t i = 0;
    // Writing the bound as i + 2 < size, not i < size - 2, keeps the unsigned arithmetic from
    // wrapping for inputs under two bytes.
    for (; i + 2 < b.size(); i += 3) {
        uint32_t v = (uint32_t(b[i]) << 16) | (uint32_t(b[i + 1]) << 8) | b[i + 2];
        s += t[v >> 18];
        s += t[(v >> 12) & 63];
        s += t[(v >> 6) & 63];
        s += t[v & 63];
    }
    // One or two bytes may be left over, and padding brings the last group to four characters: the
    // single byte 0x4D gives "TQ==". With nothing left over, neither branch runs.
    if (i + 1 == b.size()) {
        uint32_t v = uint32_t(b[i]) << 16;
        s += t[v >> 18];
        s += t[(v >> 12) & 63];
        s += "==";
    } else if (i + 2 == b.size()) {
        uint32_t v = (uint32_t(b[i]) << 16) | (uint32_t(b[i + 1]) << 8);
        s += t[v >> 18];
        s += t[(v >> 12) & 63];
        s += t[(v >> 6) & 63];
        s += '=';
    }
    return s;
}

bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}
int64_t intOf(const Value& v) {
    return std::get<int64_t>(v);
}

// Gives one more piece than there are separators, empty ones included: "a,b," yields "a", "b" and
// "", and an empty string yields one empty piece. Callers drop the empty tail that a closing
// separator leaves.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The type as mdb-schema is expected to write it for its access output. A column type without a
// case here becomes "?", so a table using one needs its case added first.
std::string accessType(const Column& c) {
    switch (c.type) {
    case ColumnType::Boolean:
        return "Boolean NOT NULL";
    case ColumnType::Byte:
        return "Byte";
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::Long:
        return "Long Integer";
    case ColumnType::Text:
        return "Text (" + std::to_string(c.size) + ")";
    case ColumnType::LongBinary:
        return "OLE (255)";
    case ColumnType::Memo:
        return "Memo/Hyperlink (255)";
    case ColumnType::Double:
        return "Double";
    case ColumnType::DateTime:
        return "DateTime";
    default:
        return "?";
    }
}

// An OLE automation date (days since 30 December 1899) as "%Y-%m-%d %H:%M:%S".
std::string dateText(double days, char between = ' ') {
    using namespace std::chrono;
    // The whole part counts days and the fraction gives the time: 46000.5 is day 46000 plus 43200
    // seconds, so "2025-12-09 12:00:00". Rounding to the nearest second keeps a time stored
    // slightly low as a binary fraction from showing one second early.
    double whole = std::floor(days);
    long seconds = std::lround((days - whole) * 86400.0);
    year_month_day ymd{sys_days{1899y / December / 30} + std::chrono::days{long(whole)}};
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u%c%02ld:%02ld:%02ld", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), between, seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return out;
}

// Must print what dateText prints with its default separator, or every date cell would differ. The
// spaces at both ends part it from its neighbours on the command line.
constexpr const char* kDateFormat = " -T '%Y-%m-%d %H:%M:%S' ";

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes; hence the cast.
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads the schema in two dialects, since each shows something different: the access form is
// checked for column types and order, the postgres form for auto-increment columns and indexes.
void checkSchema(const std::filesystem::path& file, const Table& t) {
    std::string access = run("mdb-schema -T " + quote(t.name) + " " + quote(file) + " access 2>/dev/null");
    for (const auto& c : t.columns) {
        std::string line = "[" + c.name + "]\t\t\t" + accessType(c);
        EXPECT_NE(access.find(line), std::string::npos) << "mdb-schema lacks " << line << " in\n" << access;
    }
    // Columns appear in column order.
    size_t at = 0;
    // Each search starts where the previous column was found, so a column listed too early is
    // missed and reported. A missing column leaves the position alone, and the rest can still be
    // checked.
    for (const auto& c : t.columns) {
        size_t p = access.find("[" + c.name + "]", at);
        EXPECT_NE(p, std::string::npos) << c.name;
        at = p == std::string::npos ? at : p;
    }
    std::string pg =
        run("mdb-schema --indexes -T " + quote(t.name) + " " + quote(file) + " postgres 2>/dev/null");
    // Names in the postgres output are expected in lower case, so every name is lowered before it
    // is compared.
    std::string tl = lower(t.name);
    for (const auto& c : t.columns)
        if (c.autoIncrement) {
            std::string line = "\"" + lower(c.name) + "\"\t\t\tSERIAL";
            EXPECT_NE(pg.find(line), std::string::npos) << "no auto-increment " << c.name << " in\n" << pg;
        }
    size_t indexLines = 0;
    for (const auto& ix : t.indexes) {
        std::string cols;
        for (int k : ix.columns)
            cols += (cols.empty() ? "\"" : ", \"") + lower(t.columns[size_t(k)].name) + "\"";
        // An index ByName on column Name of table Items is looked for as CREATE INDEX
        // "items_byname_idx" ON "items" ("name"); while a primary key is named after the table
        // alone and its own index name is ignored.
        std::string line =
            ix.primary
                ? "ALTER TABLE \"" + tl + "\" ADD CONSTRAINT \"" + tl + "_pkey\" PRIMARY KEY (" + cols + ");"
                : std::string(ix.unique ? "CREATE UNIQUE INDEX \"" : "CREATE INDEX \"") + tl + "_" +
                      lower(ix.name) + "_idx\" ON \"" + tl + "\" (" + cols + ");";
        EXPECT_NE(pg.find(line), std::string::npos) << "mdb-schema lacks " << line << " in\n" << pg;
        ++indexLines;
    }
    // The searches above prove only that the expected indexes are there; counting the statements
    // also shows up extra ones. CREATE TABLE is passed over by the two prefix comparisons, and
    // primary keys are counted apart because they come as ALTER TABLE.
    size_t count = 0;
    for (size_t p = pg.find("CREATE "); p != std::string::npos; p = pg.find("CREATE ", p + 1))
        if (pg.compare(p, 13, "CREATE INDEX ") == 0 || pg.compare(p, 20, "CREATE UNIQUE INDEX ") == 0)
            ++count;
    for (size_t p = pg.find("PRIMARY KEY"); p != std::string::npos; p = pg.find("PRIMARY KEY", p + 1))
        ++count;
    EXPECT_EQ(count, indexLines) << pg;
}

std::string exportCell(const Column& c, const Value& v) {
    // A null Boolean goes on to the switch and is expected as "0", the same as false; every other
    // null takes the marker that checkExport hands to the tool.
    if (isNull(v) && c.type != ColumnType::Boolean)
        return "<NULL>";
    switch (c.type) {
    case ColumnType::Boolean:
        return isNull(v) || intOf(v) == 0 ? "0" : "1";
    case ColumnType::Text:
    case ColumnType::Memo:
        return base::utf16ToUtf8(std::get<std::u16string>(v));
    case ColumnType::LongBinary:
    case ColumnType::Binary:
        return hex(std::get<Bytes>(v), true);
    case ColumnType::DateTime:
        return dateText(std::get<double>(v));
    // Only integer types may get this far. A non-null Double would make std::get throw, which is
    // why checkExport compares those itself.
    default:
        return std::to_string(intOf(v));
    }
}

void checkExport(const std::filesystem::path& file, const Table& t) {
    // Control characters 0x1F and 0x1E separate cells and records, so commas, quotes and line
    // breaks in text need no quoting. Binary data goes out as hex and cannot be mistaken for a
    // separator. The null marker tells a null from an empty text. Test texts must contain neither
    // separator nor consist of the marker.
    std::string out =
        run("mdb-export -Q -d \"$(printf '\\037')\" -R \"$(printf '\\036')\" -0 '<NULL>' -b hex" +
            std::string(kDateFormat) + quote(file) + " " + quote(t.name));
    auto records = split(out, '\x1e');
    if (!records.empty() && records.back().empty())
        records.pop_back();
    // The extra record is the header line. This has to be fatal, because the code below indexes
    // the records by row number.
    ASSERT_EQ(records.size(), t.rows.size() + 1) << "mdb-export rows of " << t.name;
    auto header = split(records[0], '\x1f');
    ASSERT_EQ(header.size(), t.columns.size());
    for (size_t i = 0; i < header.size(); ++i)
        EXPECT_EQ(header[i], t.columns[i].name);
    for (size_t r = 0; r < t.rows.size(); ++r) {
        auto cells = split(records[r + 1], '\x1f');
        ASSERT_EQ(cells.size(), t.columns.size()) << "row " << r;
        for (size_t i = 0; i < cells.size(); ++i) {
            std::string where =
                "mdb-export " + t.name + " row " + std::to_string(r) + " column " + t.columns[i].name;
            // Doubles are printed however the tool likes; their value counts.
            if (t.columns[i].type == ColumnType::Double && !isNull(t.rows[r][i]))
                EXPECT_EQ(std::strtod(cells[i].c_str(), nullptr), std::get<double>(t.rows[r][i])) << where;
            else
                EXPECT_EQ(cells[i], exportCell(t.columns[i], t.rows[r][i])) << where;
        }
    }
}

void checkJson(const std::filesystem::path& file, const Table& t) {
    std::string out = run("mdb-json" + std::string(kDateFormat) + quote(file) + " " + quote(t.name));
    std::istringstream lines(out);
    std::string line;
    size_t r = 0;
    // Expects one JSON object per line, in the order of the expected rows; r moves on only for
    // lines that hold one.
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        // Stops before t.rows[r] could be read past its end when the tool prints too many rows.
        ASSERT_LT(r, t.rows.size()) << "mdb-json gives more rows for " << t.name;
        json j = json::parse(line);
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const Column& c = t.columns[i];
            const Value& v = t.rows[r][i];
            std::string where = "mdb-json " + t.name + " row " + std::to_string(r) + " column " + c.name;
            if (c.type == ColumnType::Boolean) {
                // The default of -1 matches neither 0 nor 1, so a Boolean left out of the object
                // fails even when false is expected.
                EXPECT_EQ(j.value(c.name, -1), isNull(v) || intOf(v) == 0 ? 0 : 1) << where;
                continue;
            }
            // Here a null shows as a missing key, not as a JSON null.
            if (isNull(v)) {
                EXPECT_FALSE(j.contains(c.name)) << where;
                continue;
            }
            ASSERT_TRUE(j.contains(c.name)) << where;
            if (c.type == ColumnType::Text || c.type == ColumnType::Memo)
                EXPECT_EQ(j[c.name].get<std::string>(), base::utf16ToUtf8(std::get<std::u16string>(v)))
                    << where;
            else if (c.type == ColumnType::LongBinary)
                EXPECT_EQ(j[c.name]["$binary"].get<std::string>(), base64(std::get<Bytes>(v))) << where;
            else if (c.type == ColumnType::Double)
                EXPECT_EQ(j[c.name].get<double>(), std::get<double>(v)) << where;
            else if (c.type == ColumnType::DateTime)
                EXPECT_EQ(j[c.name].get<std::string>(), dateText(std::get<double>(v))) << where;
            else
                EXPECT_EQ(j[c.name].get<int64_t>(), intOf(v)) << where;
        }
        ++r;
    }
    // Too many rows stop the loop above; this catches too few.
    EXPECT_EQ(r, t.rows.size()) << "mdb-json rows of " << t.name;
}

std::string readerType(ColumnType t) {
    switch (t) {
    case ColumnType::Boolean:
        return "boolean";
    case ColumnType::Byte:
        return "byte";
    case ColumnType::Integer:
        return "integer";
    case ColumnType::Long:
        return "long";
    case ColumnType::Text:
        return "text";
    case ColumnType::LongBinary:
        return "ole";
    case ColumnType::Memo:
        return "memo";
    case ColumnType::Double:
        return "double";
    case ColumnType::DateTime:
        return "datetime";
    default:
        return "?";
    }
}

// Takes the JSON for the whole file, parsed once by the caller, and checks one table's part of it.
// The table must be found first, since looking up an absent key in a const JSON object is
// undefined.
void checkMdbReader(const json& all, const Table& t) {
    ASSERT_TRUE(all.contains(t.name)) << "mdb-reader lacks table " << t.name;
    const json& jt = all[t.name];
    EXPECT_EQ(jt["rowCount"].get<size_t>(), t.rows.size());
    ASSERT_EQ(jt["columns"].size(), t.columns.size());
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        const json& jc = jt["columns"][i];
        EXPECT_EQ(jc["name"].get<std::string>(), c.name);
        EXPECT_EQ(jc["type"].get<std::string>(), readerType(c.type)) << c.name;
        if (c.type == ColumnType::Text) {
            // The size is given in bytes, two for each UTF-16 unit, so a Text column of 255 must
            // report 510.
            EXPECT_EQ(jc["size"].get<int>(), c.size * 2) << c.name;
        }
        EXPECT_EQ(jc["autoLong"].get<bool>(), c.autoIncrement) << c.name;
    }
    // rowCount, checked above, is a separate field from the rows themselves, so the array needs
    // its own size check before it is indexed.
    ASSERT_EQ(jt["rows"].size(), t.rows.size());
    for (size_t r = 0; r < t.rows.size(); ++r)
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const Column& c = t.columns[i];
            const Value& v = t.rows[r][i];
            const json& jv = jt["rows"][r][i];
            std::string where = "mdb-reader " + t.name + " row " + std::to_string(r) + " column " + c.name;
            // Booleans come before the null test because a null one is expected as false, not as a
            // JSON null.
            if (c.type == ColumnType::Boolean) {
                EXPECT_EQ(jv.get<bool>(), !isNull(v) && intOf(v) != 0) << where;
            } else if (isNull(v)) {
                EXPECT_TRUE(jv.is_null()) << where;
            } else if (c.type == ColumnType::Text || c.type == ColumnType::Memo) {
                EXPECT_EQ(jv.get<std::string>(), base::utf16ToUtf8(std::get<std::u16string>(v))) << where;
            } else if (c.type == ColumnType::LongBinary) {
                EXPECT_EQ(jv["hex"].get<std::string>(), hex(std::get<Bytes>(v), false)) << where;
            } else if (c.type == ColumnType::Double) {
                EXPECT_EQ(jv.get<double>(), std::get<double>(v)) << where;
            } else if (c.type == ColumnType::DateTime) {
                // Dates are expected in ISO form, such as "2025-12-09T12:00:00.000Z". The
                // milliseconds are fixed at zero, so expected dates must fall on whole seconds.
                EXPECT_EQ(jv.get<std::string>(), dateText(std::get<double>(v), 'T') + ".000Z") << where;
            } else {
                EXPECT_EQ(jv.get<int64_t>(), intOf(v)) << where;
            }
        }
}

} // namespace

// The expected tables must be in the order in which mdb-tables lists them, since the name lists
// are compared as sequences.
void expectReadersAgree(const std::filesystem::path& file, const std::deque<Table>& expected) {
    std::string tables = run("mdb-tables -1 " + quote(file));
    std::vector<std::string> names;
    for (auto& n : split(tables, '\n'))
        if (!n.empty())
            names.push_back(n);
    std::vector<std::string> want;
    for (const auto& t : expected)
        want.push_back(t.name);
    EXPECT_EQ(names, want) << "mdb-tables";
    std::string dump =
        run("node " + quote(std::filesystem::path(JET_NODE_DIR) / "dump.mjs") + " " + quote(file));
    // With exceptions turned off, bad output gives a discarded value instead of a throw, and the
    // assertion then ends the comparison with a clear message.
    json all = json::parse(dump, nullptr, false);
    ASSERT_FALSE(all.is_discarded()) << "mdb-reader output is not JSON";
    // The loop below looks up expected tables only, so a surplus table in the mdb-reader output
    // would show up here alone.
    EXPECT_EQ(all.size(), expected.size()) << "mdb-reader tables";
    for (const auto& t : expected) {
        SCOPED_TRACE("table " + t.name);
        checkSchema(file, t);
        checkExport(file, t);
        checkJson(file, t);
        checkMdbReader(all, t);
    }
}

} // namespace jet_testing
