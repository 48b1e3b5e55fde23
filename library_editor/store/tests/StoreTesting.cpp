/*
 * Works out which tables a saved library must hold and checks a real save against them.
 * saveChecked builds the expectation from the record first, then creates, fills and closes the
 * database, and at last hands the file and the expected tables to the independent readers.
 * expectedTables derives each row from the record without calling the store's writing code,
 * numbering rows from 1 in the order they are written. The cell helpers fix where an empty text is
 * stored as null, as empty text or as zero-length bytes, which the comparison depends on.
 */
#include "StoreTesting.h"

#include "IndependentReaders.h"

#include "base/Text.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace store_testing {

using namespace jet;

// Goes through UTF-8 in both directions. Lone surrogates, and malformed UTF-8 on the way back in
// str, become U+FFFD, so only well-formed names survive the round trip.
std::filesystem::path path(const CString& s) {
    return std::filesystem::path(s.toUtf8());
}
CString str(const std::filesystem::path& p) {
    return CString::fromUtf8(p.string());
}

// Replaces an existing file. Binary mode keeps line ends and other bytes as given.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {
Column col(const char* name, ColumnType type, int size = 0, bool autoInc = false) {
    Column c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.autoIncrement = autoInc;
    return c;
}
// column is the position in the table's column list, counted from 0.
Index pk(int column) {
    Index i;
    i.name = "PrimaryKey";
    i.columns = {column};
    i.primary = i.unique = true;
    return i;
}
// Keeps an empty text as an empty text, where txtOrNull below turns it into null. Which of the two
// a column uses is part of what is being checked.
Value txt(const CString& s) {
    return s.str();
}
Value txtOrNull(const CString& s) {
    return s.IsEmpty() ? Value{} : Value(s.str());
}
// No path, a missing file and a folder all give zero-length bytes, not null. The error_code
// overload answers false where the other one would throw.
Value fileBytes(const CString& p) {
    std::error_code ec;
    if (p.IsEmpty() || !std::filesystem::is_regular_file(path(p), ec))
        return Bytes{};
    std::string s = readFile(path(p));
    return Bytes(s.begin(), s.end());
}
} // namespace

std::deque<Table> expectedTables(const LibData& d) {
    using T = ColumnType;
    // All five tables are made at once, so the references taken below stay valid while the rows
    // are filled in.
    std::deque<Table> out(5);
    Table& decl = out[0];
    decl.name = "Declare";
    decl.columns = {col("DeclareID", T::Long, 4, true), col("Name", T::Text, 255),
                    col("ValueType", T::Text, 20),      col("dbByte", T::Byte, 1),
                    col("dbText", T::Text, 255),        col("dbLongBinary", T::LongBinary)};
    decl.indexes = {pk(0)};
    // One counter serves fixed and custom rows: the seven fixed ones take 1 to 7, and the first
    // custom property gets 8.
    int64_t id = 1;
    auto fixed = [&](const char* name, const char* type, Value byte, Value text, Value bin) {
        decl.rows.push_back(
            {id++, txt(CString::fromUtf8(name)), txt(CString::fromUtf8(type)), byte, text, bin});
    };
    fixed("Declare", "dbText", {}, txtOrNull(d.Declare), {});
    fixed("Type", "dbByte", int64_t(d.Type != LibType::Std ? 1 : 0), {}, {});
    fixed("PreviewName", "dbText", {}, txtOrNull(d.PreviewName), {});
    fixed("Preview", "dbLongBinary", {}, {}, fileBytes(d.PreviewFile));
    fixed("Format", "dbText", {}, txtOrNull(d.Format), {});
    fixed("Version", "dbText", {}, txtOrNull(d.Version), {});
    fixed("Remark", "dbText", {}, txtOrNull(d.Remark), {});
    CString work = d.Custom;
    // Takes "name,value;" items from the front. It ends when no semicolon is left, so a tail
    // without one is ignored, and also at an empty item: "a,1;;b,2;" gives only a, because the
    // rest then starts with a semicolon.
    for (int semi = work.Find(u';'); semi > 0; semi = work.Find(u';')) {
        CString item = work.Left(semi);
        work = work.Mid(semi + 1);
        item.Trim();
        int comma = item.Find(u',');
        // An item without a comma or with nothing before it gives no row and uses up no number.
        if (item.IsEmpty() || comma <= 0)
            continue;
        // Only the first comma divides: "a,1,2" gives the name a and the value "1,2". For "b," the
        // value is empty, and both ValueType and dbText are null.
        CString value = item.Mid(comma + 1);
        decl.rows.push_back({id++,
                             txt(item.Left(comma)),
                             value.IsEmpty() ? Value{} : txt(CString(u"dbText")),
                             {},
                             txtOrNull(value),
                             {}});
    }

    Table& list = out[1];
    list.name = "DimensionList";
    list.columns = {col("ID", T::Long, 4, true),   col("Name", T::Text, 255),
                    col("DispName", T::Text, 255), col("Type", T::Long, 4),
                    col("Flag", T::Boolean, 1),    col("Description", T::Text, 255),
                    col("IsHide", T::Boolean, 1),  col("ListIndex", T::Long, 4)};
    // The second index forbids equal ListIndex values. The rows below take theirs from the
    // position in Fields, so they cannot clash.
    Index unique;
    unique.name = "ListIndex";
    unique.columns = {7};
    unique.unique = true;
    list.indexes = {pk(0), unique};
    for (int i = 0; i < d.Fields.GetSize(); ++i) {
        const auto& f = *d.Fields[i];
        // The number in ID runs one ahead of ListIndex. Flags are brought to 0 or 1, so a Flag of
        // -1 in memory is expected as 1.
        list.rows.push_back({int64_t(i + 1),
                             txt(f.Name),
                             txtOrNull(f.DispName),
                             int64_t(f.Type),
                             int64_t(f.Flag != 0),
                             {},
                             int64_t(f.IsHide != 0),
                             int64_t(i)});
    }

    Table& values = out[2];
    values.name = "DimensionValue";
    values.columns = {col("ID", T::Long, 4, true), col("Rows", T::Long, 4), col("ListIndex", T::Long, 4),
                      col("Value", T::Text, 255)};
    values.indexes = {pk(0)};
    id = 1;
    for (const auto* e : d.Entries)
        values.rows.push_back({id++, int64_t(e->Rows), int64_t(e->ListIndex), txt(e->Value)});

    Table& types = out[3];
    types.name = "PictureType";
    types.columns = {col("PictureTypeID", T::Long, 4, true), col("PictureType", T::Text, 255)};
    types.indexes = {pk(0)};
    // Each distinct view name once, in order of first use, an empty name included. Views named
    // top, side, top give two rows, and the pictures then refer to types 1, 2 and 1.
    std::vector<CString> names;
    for (const auto* v : d.Views)
        if (std::find(names.begin(), names.end(), v->PictureType) == names.end())
            names.push_back(v->PictureType);
    for (size_t i = 0; i < names.size(); ++i)
        types.rows.push_back({int64_t(i + 1), txt(names[i])});

    Table& pics = out[4];
    pics.name = "Pictures";
    pics.columns = {col("PicturesID", T::Long, 4, true), col("Rows", T::Long, 4),
                    col("PictureTypeID", T::Long, 4),    col("PictureName", T::Text, 255),
                    col("Picture", T::LongBinary),       col("PreviewName", T::Text, 255),
                    col("Preview", T::LongBinary)};
    pics.indexes = {pk(0)};
    id = 1;
    for (const auto* v : d.Views) {
        int64_t typeId = std::find(names.begin(), names.end(), v->PictureType) - names.begin() + 1;
        std::vector<Value> row = {id++, int64_t(v->Rows), typeId, {}, {}, {}, {}};
        // The path decides, not the name: without one, name and bytes both stay null, while a path
        // to a missing file gives the name and zero-length bytes.
        if (!v->PictureFile.IsEmpty()) {
            row[3] = txt(v->PictureName);
            row[4] = fileBytes(v->PictureFile);
        }
        if (!v->PreviewFile.IsEmpty()) {
            row[5] = txt(v->PreviewName);
            row[6] = fileBytes(v->PreviewFile);
        }
        pics.rows.push_back(std::move(row));
    }
    return out;
}

void saveChecked(LibData& data, const std::filesystem::path& file) {
    // Taken before the save, so nothing the save might change in data can leak into the
    // expectation.
    auto expected = expectedTables(data);
    ASSERT_TRUE(data.CreateDatabase(str(file)));
    ASSERT_TRUE(data.CreateTables());
    // CreateTables can answer true although a cell was not stored, so each reported failure is
    // turned into a test failure here.
    for (const auto& f : data.StoreFailures)
        ADD_FAILURE() << f.toUtf8();
    data.CloseDatabase();
    jet_testing::expectReadersAgree(file, expected);
}

} // namespace store_testing
