/*
 * Runs the import and export commands of the entries grid, from the file dialog to the message
 * shown on failure. The extension of the chosen path decides between the text and the workbook
 * format. An import reads the whole file into lines before it touches the table, so a failed read
 * changes nothing. The grid commands wrap the grid as a table for the length of one call, and
 * connectEntriesCommands hooks them into the dialog's message map.
 */
#include "importexport/EntriesCommands.h"

#include "grid/CGridCtrl.h"
#include "importexport/EntriesText.h"
#include "importexport/EntriesWorkbook.h"
#include "ui/CWinApp.h"
#include "ui/Prompts.h"

#include <filesystem>
#include <system_error>

namespace importexport {
namespace {

// Going through u8string makes the path read the bytes as UTF-8; a plain std::string would be
// taken in the platform's narrow encoding.
std::filesystem::path toPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string fileNameOf(const std::string& path) {
    // Without a "/" the search gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    return path.substr(path.find_last_of('/') + 1);
}

bool askReplace(const std::string& path) {
    return AfxMessageBox(fileNameOf(path) + " 已存在。\n要替换它吗？", MB_YESNO | MB_ICONEXCLAMATION) ==
           IDYES;
}

void reportFailure(const base::Error& error) {
    AfxMessageBox("导出失败：" + error.text);
}

} // namespace

bool isTextPath(const std::string& path) {
    // The folders are cut off first so that a dot in one of them is not taken for the extension:
    // "/x.txt/list" is not a text file, "/x/list.Txt" is.
    const std::string name = fileNameOf(path);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& ch : ext)
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
    return ext == "TXT";
}

bool importEntries(CWnd* owner, EntriesTable& table) {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kImportFilter, owner);
    if (dialog.DoModal() != IDOK)
        return false;
    const std::string path = dialog.GetPathName();

    base::Result<EntryLines> lines = EntryLines();
    if (isTextPath(path)) {
        lines = readEntriesText(toPath(path));
    } else {
        // Asked for only on this branch, so text files can be imported even when the server does
        // not start.
        if (!startWorkbookServer()) {
            AfxMessageBox(kServerMessage);
            return false;
        }
        lines = readEntriesWorkbook(toPath(path), table.columnCount());
    }
    // An unreadable file, a file in another format and an empty one all
    // leave the grid as it was.
    if (!lines || lines.value().empty()) {
        AfxMessageBox(kNoDataMessage);
        return false;
    }
    putLines(table, lines.value());
    return true;
}

void exportEntries(CWnd* owner, const EntriesTable& table, const std::string& libraryName) {
    // No overwrite prompt from the dialog itself: an existing workbook is
    // updated, not replaced, so only the cases below ask.
    CFileDialog dialog(FALSE, "xls", (libraryName + ".xls").c_str(), OFN_HIDEREADONLY, kExportFilter, owner);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();

    if (isTextPath(path)) {
        std::error_code ec;
        // With the error code, a check that fails answers false instead of throwing.
        if (std::filesystem::exists(toPath(path), ec) && !askReplace(path))
            return;
        if (base::Status written = writeEntriesText(toPath(path), table); !written)
            reportFailure(written.error());
        return;
    }
    if (!startWorkbookServer()) {
        AfxMessageBox(kServerMessage);
        return;
    }
    // Whether to ask is known only once the file has been tried as a workbook, so the question is
    // handed over as a callback.
    base::Status written = writeEntriesWorkbook(toPath(path), table, [&] { return askReplace(path); });
    // A cancelled export was the user's own answer and needs no message.
    if (!written && written.error().code != kCancelled)
        reportFailure(written.error());
}

void OnImportEntries(CWnd* owner, CGridCtrl& grid) {
    GridEntriesTable table(grid);
    if (importEntries(owner, table))
        grid.Invalidate();
}

void OnExportEntries(CWnd* owner, CGridCtrl& grid, const std::string& libraryName) {
    const GridEntriesTable table(grid);
    exportEntries(owner, table, libraryName);
}

void connectEntriesCommands(CWnd& dialog, CGridCtrl& grid) {
    // The stored lambdas hold references, so the grid must exist for as long as the dialog can run
    // these commands.
    dialog.messageMap().command(kImportCommand, [&dialog, &grid] { OnImportEntries(&dialog, grid); });
    dialog.messageMap().command(kExportCommand, [&dialog, &grid] {
        CWnd* name = dialog.GetDlgItem(kLibraryNameControl);
        // Without the name control the proposed file name is just ".xls".
        OnExportEntries(&dialog, grid, name ? name->GetWindowText() : std::string());
    });
}

} // namespace importexport
