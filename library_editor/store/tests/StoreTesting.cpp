/*
 * Builds in memory the tables that a saved library must contain, then saves the library and has
 * the file compared with them. expectedTables derives the tables from the LibData record and the
 * files it names, and saveChecked hands them to the independent readers together with the path of
 * the saved file. Row ids count from 1 in the order of the record's lists. The picture type names
 * are gathered once, because two of the tables must agree on their numbering.
 */
#include "StoreTesting.h"

#include "IndependentReaders.h"

#include "base/Text.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace store_testing {

using namespace jet;

std::filesystem::path path(const CString& s) {
    return std::filesystem::path(s.toUtf8());
}
CString str(const std::filesystem::path& p) {
    return CString::fromUtf8(p.string());
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {
using jet_testing::column;
using jet_testing::primaryKey;
// Keeps an empty string as text, where txtOrNull makes it null.
Value txt(const CString& s) {
    return s.str();
}
Value txtOrNull(const CString& s) {
    return s.IsEmpty() ? Value{} : Value(s.str());
}
// An empty path, a missing file or a folder gives zero bytes, never null. The error_code overload
// keeps a failed lookup from throwing.
Value fileBytes(const CString& p) {
    std::error_code ec;
    if (p.IsEmpty() || !std::filesystem::is_regular_file(path(p), ec))
        return Bytes{};
    std::string s = readFile(path(p));
    return Bytes(s.begin(), s.end());
}
} // namespace

namespace {

// One function per table the store writes, each with the rows it expects.
using T = ColumnType;

Table expectedDeclare(const LibData& d) {
    Table decl;
    decl.name = "Declare";
    decl.columns = {column("DeclareID", T::Long, 4, true), column("Name", T::Text, 255),
                    column("ValueType", T::Text, 20),      column("dbByte", T::Byte, 1),
                    column("dbText", T::Text, 255),        column("dbLongBinary", T::LongBinary)};
    decl.indexes = {primaryKey(0)};
    int64_t id = 1;
    // Adds one row and uses up one id; each call below fills at most one of the three value
    // columns and leaves the others null.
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
    // Only items closed by a semicolon count: "A,1;B,;C" gives A with value 1 and B with null type
    // and value, while C adds no row. An empty item at the front of the remaining text ends the
    // loop, because semi is then 0.
    for (int semi = work.Find(u';'); semi > 0; semi = work.Find(u';')) {
        CString item = work.Left(semi);
        work = work.Mid(semi + 1);
        item.Trim();
        int comma = item.Find(u',');
        // An item without a comma, or with nothing before it, adds no row and takes no id, so the
        // ids stay without gaps.
        if (item.IsEmpty() || comma <= 0)
            continue;
        // Only the first comma splits, so "A,1,2" gives the value "1,2". Blanks around that comma
        // stay, since Trim worked on the whole item.
        CString value = item.Mid(comma + 1);
        decl.rows.push_back({id++,
                             txt(item.Left(comma)),
                             value.IsEmpty() ? Value{} : txt(CString(u"dbText")),
                             {},
                             txtOrNull(value),
                             {}});
    }
    return decl;
}

Table expectedDimensionList(const LibData& d) {
    Table list;
    list.name = "DimensionList";
    list.columns = {column("ID", T::Long, 4, true),   column("Name", T::Text, 255),
                    column("DispName", T::Text, 255), column("Type", T::Long, 4),
                    column("Flag", T::Boolean, 1),    column("Description", T::Text, 255),
                    column("IsHide", T::Boolean, 1),  column("ListIndex", T::Long, 4)};
    Index unique;
    unique.name = "ListIndex";
    unique.columns = {7};
    unique.unique = true;
    list.indexes = {primaryKey(0), unique};
    for (int i = 0; i < d.Fields.GetSize(); ++i) {
        const auto& f = *d.Fields[i];
        // ID counts from 1 and ListIndex from 0: the third field gets 3 and 2. Flag and IsHide
        // become 0 or 1, and Description is always null.
        list.rows.push_back({int64_t(i + 1),
                             txt(f.Name),
                             txtOrNull(f.DispName),
                             int64_t(f.Type),
                             int64_t(f.Flag != 0),
                             {},
                             int64_t(f.IsHide != 0),
                             int64_t(i)});
    }
    return list;
}

Table expectedDimensionValue(const LibData& d) {
    Table values;
    values.name = "DimensionValue";
    values.columns = {column("ID", T::Long, 4, true), column("Rows", T::Long, 4),
                      column("ListIndex", T::Long, 4), column("Value", T::Text, 255)};
    values.indexes = {primaryKey(0)};
    int64_t id = 1;
    for (const auto* e : d.Entries)
        values.rows.push_back({id++, int64_t(e->Rows), int64_t(e->ListIndex), txt(e->Value)});
    return values;
}

// The views' picture types in order of first use; a view's type id is its
// place here plus one.
std::vector<CString> pictureTypeNames(const LibData& d) {
    std::vector<CString> names;
    for (const auto* v : d.Views)
        if (std::find(names.begin(), names.end(), v->PictureType) == names.end())
            names.push_back(v->PictureType);
    return names;
}

Table expectedPictureType(const std::vector<CString>& names) {
    Table types;
    types.name = "PictureType";
    types.columns = {column("PictureTypeID", T::Long, 4, true), column("PictureType", T::Text, 255)};
    types.indexes = {primaryKey(0)};
    for (size_t i = 0; i < names.size(); ++i)
        types.rows.push_back({int64_t(i + 1), txt(names[i])});
    return types;
}

Table expectedPictures(const LibData& d, const std::vector<CString>& names) {
    Table pics;
    pics.name = "Pictures";
    pics.columns = {column("PicturesID", T::Long, 4, true), column("Rows", T::Long, 4),
                    column("PictureTypeID", T::Long, 4),    column("PictureName", T::Text, 255),
                    column("Picture", T::LongBinary),       column("PreviewName", T::Text, 255),
                    column("Preview", T::LongBinary)};
    pics.indexes = {primaryKey(0)};
    int64_t id = 1;
    for (const auto* v : d.Views) {
        // With views of types Front, Top, Front, names holds two entries and the ids are 1, 2, 1.
        // names must come from the same record, or a type might not be found in it.
        int64_t typeId = std::find(names.begin(), names.end(), v->PictureType) - names.begin() + 1;
        std::vector<Value> row = {id++, int64_t(v->Rows), typeId, {}, {}, {}, {}};
        // No file path leaves name and bytes both null, even if PictureName is set. A path to a
        // missing file still gives the name, with empty bytes.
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
    return pics;
}

} // namespace

std::deque<Table> expectedTables(const LibData& d) {
    const std::vector<CString> names = pictureTypeNames(d);
    std::deque<Table> out;
    out.push_back(expectedDeclare(d));
    out.push_back(expectedDimensionList(d));
    out.push_back(expectedDimensionValue(d));
    out.push_back(expectedPictureType(names));
    out.push_back(expectedPictures(d, names));
    return out;
}

void saveChecked(LibData& data, const std::filesystem::path& file) {
    // Taken before the save, which can change data, so that such changes cannot leak into the
    // expectation.
    auto expected = expectedTables(data);
    // A failed ASSERT returns from this function only; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(data.CreateDatabase(str(file)));
    ASSERT_TRUE(data.CreateTables());
    for (const auto& f : data.StoreFailures)
        ADD_FAILURE() << f.toUtf8();
    data.CloseDatabase();
    jet_testing::expectReadersAgree(file, expected);
}

} // namespace store_testing
