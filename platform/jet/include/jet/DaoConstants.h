// Numbers of the DAO interface as callers pass them.
#pragma once

// Field types.
enum : short {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbBinary = 9,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
};

// Field attributes.
enum : long {
    dbFixedField = 1,
    dbVariableField = 2,
    dbAutoIncrField = 16,
};

// Table attributes.
enum : long {
    dbSystemObject = -2147483646, // 0x80000002
};

// Recordset types, Execute options, GetTableDefInfo detail.
enum : int {
    dbOpenTable = 1,
    dbFailOnError = 128,
    AFX_DAO_PRIMARY_INFO = 1,
    AFX_DAO_SECONDARY_INFO = 2,
    AFX_DAO_ALL_INFO = 3,
};

// The collating locale of the general sort order.
inline constexpr const char16_t* dbLangGeneral = u";LANGID=0x0409;CP=1252;COUNTRY=0";
