// The edit dialog's "从文件导入..." and "导出到文件..." commands: the file
// dialogs, the import into the entries grid and the export from it.
#pragma once
#include <string>

class CWnd;
class CGridCtrl;

namespace importexport {

class EntriesTable;

inline constexpr const char* kImportFilter = "导入文件 (*.TXT;*.XLS)|*.TXT;*.XLS||";
inline constexpr const char* kExportFilter = "导出文件 (*.XLS;*.TXT)|*.XLS;*.TXT||";
inline constexpr const char* kNoDataMessage = "没有读取到数据，请确认文件格式！";
inline constexpr const char* kServerMessage = "启动Excel服务器失败!";

// A path whose extension, upper-cased, is exactly "TXT" is a text file;
// anything else is a workbook.
bool isTextPath(const std::string& path);

// Asks for a file and fills the table from it; answers whether it changed.
bool importEntries(CWnd* owner, EntriesTable& table);
// Asks for a file (proposing libraryName + ".xls") and writes the table.
void exportEntries(CWnd* owner, const EntriesTable& table, const std::string& libraryName);

// The same on the dialog's grid; a changed grid is repainted.
void OnImportEntries(CWnd* owner, CGridCtrl& grid);
void OnExportEntries(CWnd* owner, CGridCtrl& grid, const std::string& libraryName);

// Commands 1009 and 1010 of the edit dialog onto its entries grid; export
// proposes the text of control 1008, the library name. The dialog must
// outlive neither its grid nor these commands: call it from its constructor.
inline constexpr int kImportCommand = 1009;
inline constexpr int kExportCommand = 1010;
inline constexpr int kLibraryNameControl = 1008;
void connectEntriesCommands(CWnd& dialog, CGridCtrl& grid);

} // namespace importexport
