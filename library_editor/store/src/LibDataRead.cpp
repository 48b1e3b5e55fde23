// Reading a library: the flagged tables in their fixed order, and the
// drawings and previews taken out into the library's cache folder.
#include "store/LibData.h"

#include "files/AtomicFile.h"
#include "folders/LibraryFolders.h"
#include "folders/LibraryPaths.h"
#include "jet/CDaoDatabase.h"
#include "jet/CDaoException.h"
#include "jet/CDaoRecordset.h"
#include "jet/CDaoTableDef.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Turns a cell into text. Whole numbers and booleans come out in decimal, so a true boolean cell
// reads as "-1", the value Jet stores for it. NULL and every type without a case here give an
// empty text, so a caller can't tell NULL from an empty string by the result.
CString textOf(const COleVariant& v) {
    switch (v.vt) {
    case VT_BSTR:
        return v.bstrVal();
    case VT_I4: {
        CString s;
        s.Format(u"%d", v.lVal());
        return s;
    }
    case VT_I2:
    case VT_BOOL: {
        CString s;
        s.Format(u"%d", v.iVal());
        return s;
    }
    case VT_UI1: {
        CString s;
        s.Format(u"%d", int(v.bVal()));
        return s;
    }
    default:
        return CString();
    }
}

// Text is not parsed: a cell holding "3" as a string gives 0, just as NULL does. Where NULL must
// mean something other than 0, the caller tests isNull() first, as the readers of the two Type
// values do.
long numberOf(const COleVariant& v) {
    switch (v.vt) {
    case VT_I4:
        return v.lVal();
    case VT_I2:
    case VT_BOOL:
        return v.iVal();
    case VT_UI1:
        return v.bVal();
    default:
        return 0;
    }
}

// The library's blob is the truth about a cache file: a file left from an
// earlier library of the same name, or by a save that stopped between the
// library and its cache, must not be taken for it (the next save would store
// it back). Sizes first; the bytes only when the sizes agree.
bool cacheFileHolds(const CString& path, const COleVariant& value) {
    const std::filesystem::path p(path.toUtf8());
    std::error_code ec;
    // The error_code overload reports a missing file through ec instead of throwing, so a first
    // read of a library simply finds "not held" and writes the file.
    const auto size = std::filesystem::file_size(p, ec);
    const auto& blob = value.bytes();
    if (ec || size != blob.size())
        return false;
    std::ifstream in(p, std::ios::binary);
    char buf[1 << 16];
    size_t done = 0;
    while (done < blob.size()) {
        // Compares in pieces of at most 64 KiB, so the file is not loaded whole next to the blob.
        // A blob of 150000 bytes takes three reads: 65536, 65536 and 18928. An empty blob needs
        // none, and an existing empty file matches it.
        const size_t want = std::min(sizeof buf, blob.size() - done);
        if (!in.read(buf, std::streamsize(want)) || std::memcmp(buf, blob.data() + done, want) != 0)
            return false;
        done += want;
    }
    return true;
}

// An unchanged cache file is left untouched, so reading the same library again rewrites nothing.
void refreshCacheFile(const CString& path, const COleVariant& value) {
    if (!cacheFileHolds(path, value))
        WriteBlobToFile(path, value);
}

// A view name as read from a file may hold anything; its cache file name
// keeps what is harmless and turns separators and control characters into
// "_", shortening a name too long for a file.
base::Result<CString> safeViewFileName(const CString& name, int row, const CString& view,
                                       const char16_t* ext) {
    // The name is tried as it stands first, so an acceptable view name keeps its exact spelling in
    // the cache.
    auto plain = folders::viewCacheBaseName(name, row, view);
    if (plain)
        return plain.value() + ext;
    // The base name is built from the library name too. If that one is refused, no change to the
    // view name can help, so its error is returned before any shortening starts.
    if (auto nameOk = folders::checkLibraryName(name); !nameOk)
        return nameOk.error();
    std::u16string safe = view.str();
    // For example, "A/B" becomes "A_B". Each replacement is one unit for one unit, so the length
    // stays the same here.
    for (auto& c : safe)
        if (c < 0x20 || c == 0x7f || c == u'/' || c == u'\\')
            c = u'_';
    // Drops one character from the end per round until the base name is accepted. The text shrinks
    // each time, so the loop ends at the latest with the empty view name, whose error is then
    // returned.
    while (true) {
        auto base = folders::viewCacheBaseName(name, row, CString(safe));
        if (base)
            return base.value() + ext;
        if (safe.empty())
            return base.error();
        safe.pop_back();
        // In UTF-16 a character outside the basic plane takes two units. When its second unit has
        // just been removed, the first (0xD800 to 0xDBFF) must go as well, or half a character
        // would stay in the file name.
        if (!safe.empty() && safe.back() >= 0xD800 && safe.back() < 0xDC00)
            safe.pop_back();
    }
}

// A property is recognised by the pair of its name and the column its value is stored in;
// valueType is the name of that column in the Declare table.
struct FixedProperty {
    const char16_t* name;
    const char16_t* valueType;
};
const FixedProperty kFixed[] = {{u"Declare", u"dbText"},     {u"Type", u"dbByte"},
                                {u"PreviewName", u"dbText"}, {u"Preview", u"dbLongBinary"},
                                {u"Format", u"dbText"},      {u"Version", u"dbText"},
                                {u"Remark", u"dbText"}};

} // namespace

// Path and Name of this record must be set before the call: the path argument just opens the
// database, while the cache folder and file names come from the members. A flagged table that is
// missing or won't open is skipped, its members keep what they held, and the result is still TRUE.
bool LibData::OpenDatabase(const CString& path, int readDeclare, int readDimensionList,
                           int readDimensionValue, int readPictures) {
    CloseDatabase();
    auto db = std::make_unique<CDaoDatabase>();
    try {
        db->Open(path, false, true, u"");
    } catch (const CDaoException&) {
        return false;
    }
    // The member must be set before the tables are read, because OpenTable and the view name
    // lookup in ReadPictures work through Database.
    Database = std::move(db);
    try {
        // Each recordset lives in its own block, so it is gone before CloseDatabase runs, on the
        // normal path and after an exception alike.
        if (readDeclare) {
            CDaoRecordset rs(Database.get());
            if (OpenTable(rs, u"Declare"))
                ReadDeclare(rs);
        }
        if (readDimensionList) {
            CDaoRecordset rs(Database.get());
            if (OpenTable(rs, u"DimensionList"))
                ReadDimensionList(rs);
        }
        if (readDimensionValue) {
            CDaoRecordset rs(Database.get());
            if (OpenTable(rs, u"DimensionValue"))
                ReadDimensionValue(rs);
        }
        if (readPictures) {
            CDaoRecordset rs(Database.get());
            if (OpenTable(rs, u"Pictures"))
                ReadPictures(rs);
        }
    } catch (const CDaoException&) {
        // Records read before the failure stay in Fields, Entries and Views; the caller gets the
        // exception with a partly filled record.
        CloseDatabase();
        throw;
    }
    CloseDatabase();
    return true;
}

std::vector<CString> ForeignTables(const CString& path) {
    static const char16_t* const kLibraryTables[] = {u"Declare", u"DimensionList", u"DimensionValue",
                                                     u"PictureType", u"Pictures"};
    std::vector<CString> foreign;
    CDaoDatabase db;
    try {
        db.Open(path, false, true, u"");
        const int count = db.GetTableDefCount();
        for (int i = 0; i < count; ++i) {
            CDaoTableDefInfo info;
            db.GetTableDefInfo(i, info);
            // Attributes are combined bits, hence the mask instead of a comparison.
            if (info.m_lAttributes & dbSystemObject)
                continue;
            if (std::none_of(std::begin(kLibraryTables), std::end(kLibraryTables),
                             [&](const char16_t* t) { return info.m_strName == t; }))
                foreign.push_back(info.m_strName);
        }
    } catch (const CDaoException&) {
        // A failure halfway also discards the names found so far, so the answer is never a partial
        // list.
        return {};
    }
    return foreign;
}

// Asks for the table's definition first, which turns a missing table into FALSE instead of an
// exception.
bool LibData::OpenTable(CDaoRecordset& recordset, const CString& name) {
    try {
        CDaoTableDefInfo info;
        Database->GetTableDefInfo(name, info, AFX_DAO_PRIMARY_INFO);
    } catch (const CDaoException&) {
        return false;
    }
    try {
        CDaoTableDef def(Database.get());
        def.Open(name);
        // A table-type recordset knows its exact record count at once. The loops of the readers
        // run up to GetRecordCount() without first moving to the last record, so they depend on
        // this type.
        recordset.Open(&def, dbOpenTable, 0);
    } catch (const CDaoException&) {
        return false;
    }
    return true;
}

// Declare holds one property per record: Name says which, ValueType names the column that holds
// the value. Properties not recognised as fixed are gathered in Custom as "name,value;" pairs, for
// example "Color,red;Size,10;".
bool LibData::ReadDeclare(CDaoRecordset& rs) {
    bool fixedSeen[std::size(kFixed)] = {};
    for (long i = 0; i < rs.GetRecordCount(); ++i) {
        // A record that names no value column is passed over; the rest of
        // the table is still read.
        try {
            CString name = textOf(rs.GetFieldValue(u"Name"));
            CString valueType = textOf(rs.GetFieldValue(u"ValueType"));
            // The column name comes from the record itself. If no such column exists the engine
            // throws, and the catch below passes over this one record.
            COleVariant value = rs.GetFieldValue(valueType);
            // A fixed property is its first row of the fixed value type; a
            // custom property that happens to have the same name stays custom.
            int fixed = -1;
            // With two records "Remark"/"dbText", the first sets Remark and the second goes to
            // Custom, since fixedSeen is already set. A record "Type"/"dbText" is custom as well,
            // because the fixed Type is stored in dbByte.
            for (size_t k = 0; k < std::size(kFixed); ++k)
                if (name == kFixed[k].name && valueType == kFixed[k].valueType && !fixedSeen[k])
                    fixed = int(k);
            if (fixed >= 0)
                fixedSeen[fixed] = true;
            CString text = textOf(value);
            if (fixed < 0) {
                if (!text.IsEmpty())
                    Custom += name + u"," + text + u";";
            } else if (name == u"Declare") {
                Declare = text;
            } else if (name == u"PreviewName") {
                PreviewName = text;
            } else if (name == u"Format") {
                Format = text;
            } else if (name == u"Version") {
                Version = text;
            } else if (name == u"Remark") {
                Remark = text;
            } else if (name == u"Type") {
                // NULL has to be tested here, because numberOf would turn it into 0, which is
                // LibType::Std and not the default Part.
                Type = value.isNull() ? LibType::Part : LibType(numberOf(value));
            } else if (name == u"Preview" && !value.isNull()) {
                auto folder = folders::createLibraryCacheFolder(Path);
                auto file = folders::libraryPreviewFileName(Name);
                // If the folder can't be made or the name is refused, the preview is left out and
                // the rest of the table is still read.
                if (folder && file) {
                    PreviewFile = folder.value() + file.value();
                    refreshCacheFile(PreviewFile, value);
                }
            }
        } catch (const CDaoException&) {
        }
        // Stands outside the try so that a passed-over record is also left behind; inside, a
        // failed record would be read again in the next round.
        rs.MoveNext();
    }
    return true;
}

// Replaces the whole list: the old items are owned here and must be deleted before RemoveAll drops
// their pointers.
bool LibData::ReadDimensionList(CDaoRecordset& rs) {
    for (auto* f : Fields)
        DeleteLibDefineItem(f);
    Fields.RemoveAll();
    for (long i = 0; i < rs.GetRecordCount(); ++i) {
        // The unique_ptr frees the item if one of the field reads throws; ownership passes to
        // Fields with release().
        auto item = std::make_unique<LibDefineItem>();
        item->Name = textOf(rs.GetFieldValue(u"Name"));
        item->DispName = textOf(rs.GetFieldValue(u"DispName"));
        COleVariant type = rs.GetFieldValue(u"Type");
        long t = type.isNull() ? 1 : numberOf(type);
        // Values 2 to 5 are taken as they are; 1, NULL and anything out of range, such as 0 or 9,
        // become String, so the enum holds a known value.
        item->Type = (t >= 2 && t <= 5) ? FieldType(t) : FieldType::String;
        // Going through short brings a yes/no value to the same -1 whichever integer width it
        // arrives in: 65535 from a long column becomes -1, as does a boolean true.
        item->Flag = int32_t(short(numberOf(rs.GetFieldValue(u"Flag"))));
        item->IsHide = int32_t(short(numberOf(rs.GetFieldValue(u"IsHide"))));
        Fields.Add(item.release());
        rs.MoveNext();
    }
    return true;
}

// Entries keep the order of the records in the table. A value's place in the library is given by
// its Rows and ListIndex, not by its position in this list.
bool LibData::ReadDimensionValue(CDaoRecordset& rs) {
    for (auto* e : Entries)
        DeleteLibContItem(e);
    Entries.RemoveAll();
    for (long i = 0; i < rs.GetRecordCount(); ++i) {
        auto item = std::make_unique<LibContItem>();
        item->Rows = int32_t(numberOf(rs.GetFieldValue(u"Rows")));
        item->ListIndex = int32_t(numberOf(rs.GetFieldValue(u"ListIndex")));
        item->Value = textOf(rs.GetFieldValue(u"Value"));
        Entries.Add(item.release());
        rs.MoveNext();
    }
    return true;
}

// Needs Database still open, since each record looks up its view name in a second table. That name
// must be known before the files are written, because it is part of their names.
bool LibData::ReadPictures(CDaoRecordset& rs) {
    for (auto* v : Views)
        DeleteViewType(v);
    Views.RemoveAll();
    bool folderAsked = false;
    // Starts as an error, so it counts as "no folder" until the first record asks for one. A
    // library without pictures therefore creates no folder.
    base::Result<CString> folder = base::Error{};
    for (long i = 0; i < rs.GetRecordCount(); ++i) {
        auto view = std::make_unique<ViewType>();
        view->Rows = int32_t(numberOf(rs.GetFieldValue(u"Rows")));
        view->PictureName = textOf(rs.GetFieldValue(u"PictureName"));
        view->PreviewName = textOf(rs.GetFieldValue(u"PreviewName"));
        COleVariant typeId = rs.GetFieldValue(u"PictureTypeID");
        if (!typeId.isNull()) {
            // A fresh recordset per record keeps the position of rs untouched. If PictureType
            // can't be opened or has no such id, the view stays with an empty name.
            CDaoRecordset types(Database.get());
            if (OpenTable(types, u"PictureType"))
                LookupPictureType(types, numberOf(typeId), view->PictureType);
        }
        // One folder for every record: asked for (and made) once per read.
        if (!folderAsked) {
            folder = folders::createLibraryCacheFolder(Path);
            folderAsked = true;
            if (folder) // what a killed read was writing
                files::removeStaleTemporariesIn(std::filesystem::path(folder.value().toUtf8()));
        }
        COleVariant picture = rs.GetFieldValue(u"Picture");
        if (!picture.isNull() && folder) {
            // Drawing and preview share one base name and differ in the extension. Without a
            // usable name or folder the path stays empty, but the view itself is still added with
            // its row and names.
            if (auto file = safeViewFileName(Name, view->Rows, view->PictureType, u".dwg")) {
                view->PictureFile = folder.value() + file.value();
                refreshCacheFile(view->PictureFile, picture);
            }
        }
        COleVariant preview = rs.GetFieldValue(u"Preview");
        if (!preview.isNull() && folder) {
            if (auto file = safeViewFileName(Name, view->Rows, view->PictureType, u".emf")) {
                view->PreviewFile = folder.value() + file.value();
                refreshCacheFile(view->PreviewFile, preview);
            }
        }
        Views.Add(view.release());
        rs.MoveNext();
    }
    return true;
}

bool LookupPictureType(CDaoRecordset& rs, long id, CString& name) {
    name.Empty();
    long count = rs.GetRecordCount();
    // Must come before MoveFirst, which the engine refuses on a recordset without records.
    if (count == 0)
        return false;
    // The search starts at the first record wherever the recordset stood, and on a match leaves it
    // on the record found.
    rs.MoveFirst();
    for (long i = 0; i < count; ++i) {
        COleVariant v = rs.GetFieldValue(u"PictureTypeID");
        if ((v.isNull() ? 0 : numberOf(v)) == id) {
            name = textOf(rs.GetFieldValue(u"PictureType"));
            return true;
        }
        rs.MoveNext();
    }
    return false;
}
