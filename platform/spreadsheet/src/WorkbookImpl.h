// The state behind a Workbook: its sheets with their cells, and for Office Open
// XML packages the original bytes and the parts that saving may change.
#pragma once
#include "Xml.h"
#include "spreadsheet/Workbook.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace spreadsheet {

struct SheetModel {
    CString name;
    bool isWorksheet = true; // chart and dialog sheets have no cells
    bool loaded = false;
    std::map<std::pair<int, int>, CellValue> cells; // (row, column); only cells with a value
    // Office Open XML only:
    std::string part; // entry name, empty for a sheet added since the file was read
    xml::Document doc;
    bool dirty = false;
};

struct Package {
    std::string bytes; // the file as read
    std::string workbookPart;
    std::string workbookRelsPart;
    std::string calcChainPart;
    xml::Document workbook, rels, contentTypes;
    std::vector<CString> sharedStrings;
    std::vector<bool> dateStyles; // by cell format index
    bool structureChanged = false;
    bool dropCalcChain = false;
};

struct Workbook::Impl {
    WorkbookFormat format = WorkbookFormat::New;
    std::filesystem::path path;
    std::vector<SheetModel> sheets;
    int active = 0;
    Package package;
};

// Office Open XML: read the package, one sheet, write a cell, add a sheet, and
// produce the bytes of the updated package.
base::Status openPackage(Workbook::Impl& book, std::string bytes);
base::Status loadPackageSheet(Workbook::Impl& book, int sheet);
base::Status setPackageCell(Workbook::Impl& book, int sheet, int row, int column, const CString& text);
void addPackageSheet(Workbook::Impl& book, int at, const CString& name);
base::Result<std::string> buildPackage(Workbook::Impl& book);

// Excel 97-2003, read only. libfreexl runs in a child process; its answer
// comes back as bytes that decodeBiffSheets turns into the sheets.
base::Status openBiff(Workbook::Impl& book, const std::filesystem::path& path, std::string_view bytes);
base::Status decodeBiffSheets(Workbook::Impl& book, std::string_view answer,
                              const std::filesystem::path& path, std::string_view bytes);

// A new workbook written by libxlsxwriter to file.
base::Status writeNewWorkbook(const Workbook::Impl& book, const std::filesystem::path& file);

} // namespace spreadsheet
