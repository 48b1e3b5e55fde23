// Writing a library: a new Jet file built beside the old one, the five
// tables in their fixed order, and the rename that replaces the old file
// only when every table was written.
#include "store/LibData.h"

#include "files/AtomicFile.h"
#include "jet/CDaoDatabase.h"
#include "jet/CDaoException.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include <filesystem>

namespace {

// An empty text is stored as Null instead of a zero-length string. Columns written with a plain
// COleVariant, such as Name and Value, bypass this and store the text as it is.
COleVariant textOrNull(const CString& s) {
    return s.IsEmpty() ? COleVariant::null() : COleVariant(s);
}
// Any nonzero value counts as set, so 1 and the -1 that a set flag reads back as are stored alike.
COleVariant flag(int32_t v) {
    return COleVariant(long(v != 0), VT_BOOL);
}

// One column, with its members in the order in which CreateTables passes them to
// CDaoTableDef::CreateField.
struct FieldDef {
    const char16_t* name;
    short type;
    long size;
    long attributes;
};

// Attributes of the id columns. The writers leave these columns out and let the engine number the
// rows; WritePictures depends on that numbering for PictureType.
constexpr long kAuto = dbAutoIncrField | dbFixedField;

// One row per property: ValueType holds the name of the column that carries the value, one of
// dbByte, dbText and dbLongBinary, and the other two stay unset.
const FieldDef kDeclare[] = {{u"DeclareID", dbLong, 4, kAuto},
                             {u"Name", dbText, 255, dbVariableField},
                             {u"ValueType", dbText, 20, dbVariableField},
                             {u"dbByte", dbByte, 2, dbFixedField},
                             {u"dbText", dbText, 255, dbVariableField},
                             {u"dbLongBinary", dbLongBinary, 255, dbVariableField}};
const FieldDef kDimensionList[] = {{u"ID", dbLong, 4, kAuto},
                                   {u"Name", dbText, 255, dbVariableField},
                                   {u"DispName", dbText, 255, dbVariableField},
                                   {u"Type", dbLong, 4, dbFixedField},
                                   {u"Flag", dbBoolean, 1, dbFixedField},
                                   {u"Description", dbText, 255, dbVariableField},
                                   {u"IsHide", dbBoolean, 1, dbFixedField},
                                   {u"ListIndex", dbLong, 4, dbFixedField}};
// One row per cell, found by its Rows number and its ListIndex. Value takes at most 255
// characters; a longer one makes the engine throw and the save fail.
const FieldDef kDimensionValue[] = {{u"ID", dbLong, 4, kAuto},
                                    {u"Rows", dbLong, 4, dbFixedField},
                                    {u"ListIndex", dbLong, 4, dbFixedField},
                                    {u"Value", dbText, 255, dbVariableField}};
const FieldDef kPictureType[] = {{u"PictureTypeID", dbLong, 4, kAuto},
                                 {u"PictureType", dbText, 255, dbVariableField}};
// PictureTypeID refers to PictureType by number alone. No relation is declared between the two
// tables, so the match depends on the writers.
const FieldDef kPictures[] = {{u"PicturesID", dbLong, 4, kAuto},
                              {u"Rows", dbLong, 4, dbFixedField},
                              {u"PictureTypeID", dbLong, 4, dbFixedField},
                              {u"PictureName", dbText, 255, dbVariableField},
                              {u"Picture", dbLongBinary, 255, dbVariableField},
                              {u"PreviewName", dbText, 255, dbVariableField},
                              {u"Preview", dbLongBinary, 255, dbVariableField}};

// Everything CreateTables needs to build and fill one table. An unused statement slot is nullptr
// and gets skipped; writer is a LibData member that runs once the table and its keys exist.
struct TableShape {
    const char16_t* name;
    const FieldDef* fields;
    size_t fieldCount;
    const char16_t* statements[2];
    bool (LibData::*writer)(CDaoTableDef&);
};

// The order matters for the last two entries: WritePictureType fills PictureTypes, and
// WritePictures looks its ids up there. With the two swapped, the pictures would be stored with
// type id 0.
const TableShape kTables[] = {
    {u"Declare",
     kDeclare,
     std::size(kDeclare),
     {u"ALTER TABLE Declare ADD PRIMARY KEY (DeclareID)", nullptr},
     &LibData::WriteDeclare},
    {u"DimensionList",
     kDimensionList,
     std::size(kDimensionList),
     {u"ALTER TABLE DimensionList ADD PRIMARY KEY (ID)",
      u"CREATE UNIQUE INDEX ListIndex ON DimensionList (ListIndex)"},
     &LibData::WriteDimensionList},
    {u"DimensionValue",
     kDimensionValue,
     std::size(kDimensionValue),
     {u"ALTER TABLE DimensionValue ADD PRIMARY KEY (ID)", nullptr},
     &LibData::WriteDimensionValue},
    {u"PictureType",
     kPictureType,
     std::size(kPictureType),
     {u"ALTER TABLE PictureType ADD PRIMARY KEY (PictureTypeID)", nullptr},
     &LibData::WritePictureType},
    {u"Pictures",
     kPictures,
     std::size(kPictures),
     {u"ALTER TABLE Pictures ADD PRIMARY KEY (PicturesID)", nullptr},
     &LibData::WritePictures},
};

} // namespace

// Starts a save without touching the file at path: rows go to a temporary until CreateTables
// flushes it. Returns false when the temporary or the empty database cannot be made, for instance
// because the folder is missing. StoreFailures gets no entry for that, so the caller has to supply
// its own message.
bool LibData::CreateDatabase(const CString& path) {
    CloseDatabase();
    m_targetPath = path;
    const std::filesystem::path target(path.toUtf8());
    files::removeStaleTemporaries(target); // of saves that were killed
    auto build = files::AtomicFile::create(target);
    if (!build)
        return false;
    // The engine builds the file in the temporary and commits it itself at
    // the end of CreateTables: one sync and one rename per save.
    auto db = std::make_unique<CDaoDatabase>();
    try {
        // The temporary is moved into the engine, which owns it from here on.
        db->Create(std::move(build.value()), dbLangGeneral, 0);
    } catch (const CDaoException&) {
        return false;
    }
    // Set only after Create has succeeded, so a null Database is how CreateTables recognises a
    // save that did not start.
    Database = std::move(db);
    return true;
}

// Builds and fills the tables, then commits the file. False means no database was open; true means
// only that the attempt was made, so a caller must also find StoreFailures empty before treating
// the library as saved. After success Database stays open, after a failure it is closed.
bool LibData::CreateTables() {
    if (!Database)
        return false;
    StoreFailures.clear();
    CDaoTableDef def(Database.get());
    for (const auto& shape : kTables) {
        // Zero means the table itself is still being built. The writers raise it before each
        // AddNew, so the handler below can tell a failed table from a failed record: if the second
        // cell is too long, the message names record 2.
        m_writingRecord = 0;
        try {
            def.Create(shape.name, 0, nullptr, nullptr);
            for (size_t i = 0; i < shape.fieldCount; ++i)
                def.CreateField(shape.fields[i].name, shape.fields[i].type, shape.fields[i].size,
                                shape.fields[i].attributes);
            // The table has to be in the database before the SQL statements below can name it, and
            // the keys are in place before the first row arrives.
            def.Append();
            for (const char16_t* sql : shape.statements)
                if (sql)
                    Database->Execute(sql, dbFailOnError);
            (this->*shape.writer)(def);
        } catch (const CDaoException& e) {
            CString text;
            if (m_writingRecord > 0)
                text.Format(u"表“%s”第 %d 条记录没有写入：%s", shape.name, m_writingRecord,
                            e.GetDescription());
            else
                text.Format(u"表“%s”没有建成：%s", shape.name, e.GetDescription());
            // The loop goes on after a failure, so one save reports each table that has a problem.
            // An exception ends that table's writer, hence at most one message per table here.
            // Later tables are still written, but one entry in the list is enough to prevent the
            // flush.
            StoreFailures.push_back(text);
        }
        // Reached on both paths, because the next pass reuses def for another table.
        def.Close();
    }
    // WritePictures clears the list at its end, but an exception there skips that. Names left over
    // would shift the ids of the next save.
    PictureTypes.clear();
    if (StoreFailures.empty()) {
        // The whole file is written once, here, and then takes the old one's place.
        try {
            Database->Flush();
            return true;
        } catch (const CDaoException& e) {
            StoreFailures.push_back(CString::fromUtf8("无法写入资源库文件 " + m_targetPath.toUtf8() + "：" +
                                                      e.GetDescription().toUtf8()));
        }
    }
    // The old library stays as it was (or, when only the last folder sync
    // failed, the new one is in place whole); the unfinished one goes.
    CloseDatabase();
    return true;
}

// Writes seven fixed rows, then one row for each usable item of Custom, which is a text of the
// form name,value;name,value;
bool LibData::WriteDeclare(CDaoTableDef& table) {
    CDaoRecordset rs(Database.get());
    rs.Open(&table, dbOpenTable, 0);
    auto add = [&](const char16_t* name, const char16_t* valueType, const char16_t* column,
                   const COleVariant& value) {
        // Counted before the engine is called, so a row that throws is reported by its own number.
        ++m_writingRecord;
        rs.AddNew();
        rs.SetFieldValue(u"Name", COleVariant(name));
        rs.SetFieldValue(u"ValueType", COleVariant(valueType));
        rs.SetFieldValue(column, value);
        rs.Update();
    };
    add(u"Declare", u"dbText", u"dbText", textOrNull(Declare));
    // Std is stored as 0 and any other type as 1.
    add(u"Type", u"dbByte", u"dbByte", COleVariant(static_cast<unsigned char>(Type != LibType::Std ? 1 : 0)));
    add(u"PreviewName", u"dbText", u"dbText", textOrNull(PreviewName));
    std::vector<uint8_t> preview;
    // The result is ignored because a failed read leaves the vector empty. The Preview row is then
    // still written, with no bytes in it.
    ReadFileBytes(PreviewFile, preview);
    add(u"Preview", u"dbLongBinary", u"dbLongBinary", COleVariant(preview));
    add(u"Format", u"dbText", u"dbText", textOrNull(Format));
    add(u"Version", u"dbText", u"dbText", textOrNull(Version));
    add(u"Remark", u"dbText", u"dbText", textOrNull(Remark));

    CString work = Custom;
    int semicolon = work.Find(u';');
    // Find gives -1 when no semicolon is left and 0 when the rest starts with one, and both end
    // the loop. So "a,1;b,2" stores a alone, since b has no closing semicolon, and "a,1;;b,2;"
    // also stops after a.
    while (semicolon > 0) {
        CString item = work.Left(semicolon);
        work = work.Mid(semicolon + 1);
        // Blanks go from the ends of the item only: "  a,1  " becomes "a,1", while "a , 1" keeps
        // its inner ones. An item of nothing but blanks is passed over and the loop goes on.
        item.Trim();
        if (!item.IsEmpty()) {
            int comma = item.Find(u',');
            // The name must not be empty, so "x" and ",y" write no row. The first comma splits the
            // item, so "a,1,2" gives the name a and the value "1,2".
            if (comma > 0) {
                ++m_writingRecord;
                rs.AddNew();
                rs.SetFieldValue(u"Name", COleVariant(item.Left(comma)));
                CString value = item.Mid(comma + 1);
                // An item such as "a," still gets a row, with its Name set and both ValueType and
                // dbText left unset.
                if (!value.IsEmpty()) {
                    rs.SetFieldValue(u"ValueType", COleVariant(u"dbText"));
                    rs.SetFieldValue(u"dbText", COleVariant(value));
                }
                rs.Update();
            }
        }
        semicolon = work.Find(u';');
    }
    rs.Close();
    return true;
}

bool LibData::WriteDimensionList(CDaoTableDef& table) {
    CDaoRecordset rs(Database.get());
    rs.Open(&table, dbOpenTable, 0);
    for (int i = 0; i < Fields.GetSize(); ++i) {
        const LibDefineItem& f = *Fields[i];
        ++m_writingRecord;
        rs.AddNew();
        rs.SetFieldValue(u"Name", COleVariant(f.Name));
        rs.SetFieldValue(u"DispName", textOrNull(f.DispName));
        rs.SetFieldValue(u"Type", COleVariant(long(f.Type)));
        rs.SetFieldValue(u"Flag", flag(f.Flag));
        rs.SetFieldValue(u"Description", COleVariant::null());
        rs.SetFieldValue(u"IsHide", flag(f.IsHide));
        // The position in Fields, counted from 0. Positions cannot repeat, which satisfies the
        // unique index on this column.
        rs.SetFieldValue(u"ListIndex", COleVariant(long(i)));
        rs.Update();
    }
    rs.Close();
    return true;
}

bool LibData::WriteDimensionValue(CDaoTableDef& table) {
    CDaoRecordset rs(Database.get());
    rs.Open(&table, dbOpenTable, 0);
    for (const LibContItem* e : Entries) {
        ++m_writingRecord;
        rs.AddNew();
        rs.SetFieldValue(u"Rows", COleVariant(long(e->Rows)));
        rs.SetFieldValue(u"ListIndex", COleVariant(long(e->ListIndex)));
        rs.SetFieldValue(u"Value", COleVariant(e->Value));
        rs.Update();
    }
    rs.Close();
    return true;
}

// Writes each distinct view name once, in order of first appearance, and keeps the same order in
// PictureTypes for WritePictures. The list must be empty on entry.
bool LibData::WritePictureType(CDaoTableDef& table) {
    CDaoRecordset rs(Database.get());
    rs.Open(&table, dbOpenTable, 0);
    for (const ViewType* v : Views) {
        bool known = false;
        for (const auto& name : PictureTypes)
            if (name == v->PictureType)
                known = true;
        if (known)
            continue;
        // List and table grow together, so the name at position i is the row numbered i + 1. Views
        // named 主视图, 左视图, 主视图 give rows 1 and 2, and the pictures then refer to 1, 2, 1.
        PictureTypes.push_back(v->PictureType);
        ++m_writingRecord;
        rs.AddNew();
        rs.SetFieldValue(u"PictureType", COleVariant(v->PictureType));
        rs.Update();
    }
    rs.Close();
    return true;
}

bool LibData::WritePictures(CDaoTableDef& table) {
    CDaoRecordset rs(Database.get());
    rs.Open(&table, dbOpenTable, 0);
    std::vector<uint8_t> bytes;
    for (const ViewType* v : Views) {
        long typeId = 0;
        for (size_t i = 0; i < PictureTypes.size(); ++i)
            if (PictureTypes[i] == v->PictureType) {
                typeId = long(i + 1);
                break;
            }
        ++m_writingRecord;
        rs.AddNew();
        rs.SetFieldValue(u"Rows", COleVariant(long(v->Rows)));
        rs.SetFieldValue(u"PictureTypeID", COleVariant(typeId));
        // A view without a drawing file leaves PictureName and Picture unset; the preview pair
        // below works the same way.
        if (!v->PictureFile.IsEmpty()) {
            rs.SetFieldValue(u"PictureName", COleVariant(v->PictureName));
            // The buffer is shared by all reads of the loop. ReadFileBytes clears it first, so
            // bytes of an earlier file cannot end up in this row.
            ReadFileBytes(v->PictureFile, bytes);
            rs.SetFieldValue(u"Picture", COleVariant(bytes));
        }
        if (!v->PreviewFile.IsEmpty()) {
            rs.SetFieldValue(u"PreviewName", COleVariant(v->PreviewName));
            ReadFileBytes(v->PreviewFile, bytes);
            rs.SetFieldValue(u"Preview", COleVariant(bytes));
        }
        rs.Update();
    }
    rs.Close();
    PictureTypes.clear();
    return true;
}
