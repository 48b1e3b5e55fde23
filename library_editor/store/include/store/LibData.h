// The library record of the resource library editor and its store: one
// LibData in memory, one Jet database on disk with the tables Declare,
// DimensionList, DimensionValue, PictureType and Pictures. Reading a library
// also takes its drawings and previews out into the LibraryCache.
#pragma once
#include "base/CString.h"
#include "store/CArray.h"

#include <cstdint>
#include <memory>
#include <vector>

class CDaoDatabase;
class CDaoRecordset;
class CDaoTableDef;
class COleVariant;

// The value type of a field.
enum class FieldType : int32_t {
    String = 1,
    Integer = 2,
    Float = 3,
    Boolean = 4,
    Date = 5,
};

// The texts of the type cells, in FieldType order ("字符串" ... "日期").
extern const char16_t* const FieldTypeTexts[5];
// The text of a type; a value outside 1..5 gives the text of String.
CString FieldTypeText(FieldType type);
// Exact, case-sensitive match against FieldTypeTexts; anything else is String.
FieldType FieldTypeFromText(const CString& text);

// The kind of library: a part library (".mdb", entries carry view drawings)
// or a standard library (".std").
enum class LibType : int32_t {
    Std = 0,
    Part = 1,
};

// The view names offered while a library has no view yet, in this order.
extern const char16_t* const DefaultViewNames[5];

struct LibDefineItem {
    LibDefineItem();
    ~LibDefineItem();
    CString Name;
    CString DispName;
    FieldType Type = FieldType::String;
    int32_t Flag = 0;   // nonzero: a primary-key field ("主键"); -1 when read back
    int32_t IsHide = 0; // nonzero: hidden ("隐藏")
};

struct LibContItem {
    LibContItem();
    ~LibContItem();
    int32_t Rows = 0;      // 1-based entry row
    int32_t ListIndex = 0; // 0-based field position
    CString Value;
};

struct ViewType {
    ViewType();
    ~ViewType();
    int32_t Rows = 0;
    CString PictureType; // the view name
    CString PictureName; // drawing file name as picked
    CString PreviewName; // preview file name as picked
    CString PictureFile; // full path of the drawing
    CString PreviewFile; // full path of the preview EMF
};

void DeleteLibDefineItem(LibDefineItem* item);
void DeleteLibContItem(LibContItem* item);
void DeleteViewType(ViewType* item);

class LibData {
public:
    LibData();
    ~LibData();
    LibData(const LibData&) = delete;
    LibData& operator=(const LibData&) = delete;

    CString SavedPath;
    CString SavedName;
    CString Path;
    CString Name;
    LibType Type = LibType::Part;
    CArray<LibDefineItem*, LibDefineItem*> Fields; // owned
    CString Declare;
    CString PreviewName;
    CString PreviewFile;
    CString Format;
    CString Version;
    CString Remark;
    CString Custom;
    CArray<LibContItem*, LibContItem*> Entries; // owned
    CArray<ViewType*, ViewType*> Views;         // owned
    std::unique_ptr<CDaoDatabase> Database;
    std::vector<CString> PictureTypes; // only while writing

    // What went wrong in the last CreateTables, one text per failed table
    // naming the table, the record and the engine's reason (a field too
    // small names the field). Empty after a complete save.
    std::vector<CString> StoreFailures;

    // Also drops a library begun by CreateDatabase that CreateTables did not finish.
    void CloseDatabase();
    // Starts a new library file for path. The file is built beside path
    // under a temporary name; an existing file at path is left alone until
    // CreateTables completes. FALSE (Database none) when the engine refuses.
    bool CreateDatabase(const CString& path);
    // Creates the five tables and writes the record into them. FALSE only
    // without a Database. When every table was written the new file replaces
    // the one at the path and the database stays open; when a table failed,
    // StoreFailures says why, the new file is dropped, the old one stays and
    // Database is none.
    bool CreateTables();
    // Reads the flagged tables of the library at path (read-only) and closes
    // it again. FALSE when it cannot be opened. Errors of the engine while
    // reading DimensionList, DimensionValue or Pictures pass to the caller
    // as CDaoException (the database is closed first).
    bool OpenDatabase(const CString& path, int readDeclare, int readDimensionList, int readDimensionValue,
                      int readPictures);

    bool WriteDeclare(CDaoTableDef& table);
    bool WriteDimensionList(CDaoTableDef& table);
    bool WriteDimensionValue(CDaoTableDef& table);
    bool WritePictureType(CDaoTableDef& table);
    bool WritePictures(CDaoTableDef& table);
    bool OpenTable(CDaoRecordset& recordset, const CString& name);
    bool ReadDeclare(CDaoRecordset& recordset);
    bool ReadDimensionList(CDaoRecordset& recordset);
    bool ReadDimensionValue(CDaoRecordset& recordset);
    bool ReadPictures(CDaoRecordset& recordset);

private:
    CString m_targetPath;    // where CreateTables puts the finished file
    int m_writingRecord = 0; // 1-based record of the table being written
};

void DeleteLibData(LibData* data);

// The tables of the database at path that are none of a library's five (the
// engine's own aside): what a save over that file would drop. Empty for a
// library, and for a file that cannot be read.
std::vector<CString> ForeignTables(const CString& path);

// The first PictureType record whose PictureTypeID (NULL as 0) equals id
// gives name (NULL as empty) and TRUE; none gives FALSE and an empty name.
bool LookupPictureType(CDaoRecordset& recordset, long id, CString& name);
// The whole file at path; an empty path, a missing file or one that cannot
// be read gives no bytes (and FALSE).
bool ReadFileBytes(const CString& path, std::vector<uint8_t>& bytes);
// Writes the value's bytes to path, replacing a file there; a NULL value
// writes nothing. The file appears whole or not at all.
bool WriteBlobToFile(const CString& path, const COleVariant& value);
