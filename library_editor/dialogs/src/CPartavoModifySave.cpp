// Save ("保存"): the grid becomes the record's entries, the record is written
// to its library file, and the library and view pictures go into the cache.
// The old file stays until the new one is complete, and nothing reports
// success that did not happen.
#include "ModifyShared.h"
#include "dialogs/CPartavoDlg.h"
#include "dialogs/CPartavoModify.h"
#include "files/AtomicFile.h"
#include "files/FileOps.h"
#include "files/Folders.h"
#include "folders/LibraryFolders.h"
#include "folders/LibraryPaths.h"
#include "store/SaveLock.h"
#include "ui/CWinApp.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::filesystem::path toPath(const CString& text) {
    return std::filesystem::path(text.toUtf8());
}

const char16_t* extensionOf(LibType type) {
    return type != LibType::Std ? u".mdb" : u".std";
}

// Puts a picture into the cache at target; the record's path changes only
// when the file really is there.
void placeInCache(CString& recordPath, const CString& target, bool move, std::vector<std::string>& failures) {
    if (recordPath.IsEmpty() || recordPath == target)
        return;
    const auto from = toPath(recordPath);
    const auto to = toPath(target);
    std::error_code ec;
    if (std::filesystem::exists(to, ec) && std::filesystem::equivalent(from, to, ec)) {
        recordPath = target;
        return;
    }
    const base::Status done = move ? files::moveFile(from, to) : files::copyFile(from, to);
    if (done)
        recordPath = target;
    else
        failures.push_back(recordPath.toUtf8() + "：" + done.error().text);
}

void reportFailure(const std::string& what) {
    AfxMessageBox("入库失败，原有的库文件未被改动。\n" + what);
}

// The record's tables into a new file at file; false, with the failure
// shown, when the file could not be made or written whole.
bool writeLibraryFile(LibData& r, const CString& file) {
    // The tables read the drawing and preview bytes from the record's paths
    // as they are now, before anything moves into the cache.
    r.CloseDatabase();
    if (!r.CreateDatabase(file)) {
        reportFailure("无法创建库文件：" + file.toUtf8());
        return false;
    }
    const bool written = r.CreateTables();
    if (!written || !r.StoreFailures.empty()) {
        std::string why;
        for (const CString& failure : r.StoreFailures)
            why += failure.toUtf8() + "\n";
        if (why.empty())
            why = "无法写入库文件：" + file.toUtf8();
        r.CloseDatabase();
        reportFailure(why);
        return false;
    }
    return true;
}

// The library's and the views' pictures into the library's cache folder;
// answers what could not be placed.
std::vector<std::string> placePicturesInCache(LibData& r) {
    std::vector<std::string> cacheFailures;
    auto cache = folders::createLibraryCacheFolder(r.Path);
    if (!cache) {
        cacheFailures.push_back(cache.error().text);
        return cacheFailures;
    }
    const CString c = cache.value();
    files::removeStaleTemporariesIn(toPath(c));
    if (auto name = folders::libraryPreviewFileName(r.Name))
        placeInCache(r.PreviewFile, c + name.value(), true, cacheFailures);
    for (ViewType* v : r.Views) {
        auto drawing = folders::viewDrawingFileName(r.Name, v->Rows, v->PictureType);
        auto preview = folders::viewPreviewFileName(r.Name, v->Rows, v->PictureType);
        if (!drawing || !preview) {
            cacheFailures.push_back(v->PictureType.toUtf8() + "：" +
                                    (drawing ? preview.error().text : drawing.error().text));
            continue;
        }
        placeInCache(v->PictureFile, c + drawing.value(), false, cacheFailures);
        placeInCache(v->PreviewFile, c + preview.value(), true, cacheFailures);
    }
    return cacheFailures;
}

} // namespace

void CPartavoModify::OnOK() {
    LibData* found = GetCurrentLibrary();
    CPartavoDlg* main = partavo_modify::mainDialog();
    if (!found || !main)
        return;
    LibData& r = *found;

    const CString root = GetLibraryRoot();
    auto target = folders::libraryFile(root, r.Path, r.Name, extensionOf(r.Type));
    if (!target) {
        reportFailure(target.error().text);
        return;
    }
    const CString file = target.value();
    if (auto made = files::createFolders(toPath(file).parent_path()); !made) {
        reportFailure("无法创建库文件夹：" + made.error().text);
        return;
    }
    // Held to the end: the library, the old file and the cache are one
    // save, and a second program saving the same library waits its turn.
    const LibrarySaveLock lock(file);
    if (lock.busy()) {
        AfxMessageBox("另一个程序正在保存库“" + r.Name.toUtf8() +
                      "”，这次没有保存，所做的更改都还在。请稍后再保存。");
        return;
    }
    // What killed saves left beside the file goes (a running save's stays).
    files::removeStaleTemporariesIn(toPath(file).parent_path());

    for (LibContItem* e : r.Entries)
        DeleteLibContItem(e);
    r.Entries.RemoveAll();
    for (const auto& [row, col, text] : CollectEntries()) {
        auto* e = new LibContItem;
        e->Rows = row;
        e->ListIndex = col;
        e->Value = text;
        r.Entries.Add(e);
    }
    // Only the file of the type last saved is the record's own.
    CString oldFile;
    if (!r.SavedName.IsEmpty())
        if (auto old =
                folders::libraryFile(root, r.SavedPath, r.SavedName, extensionOf(main->GetSavedType())))
            oldFile = old.value();

    if (!writeLibraryFile(r, file))
        return;
    // The new file is complete: only now may a renamed or moved library's
    // old file go. A file left behind is harmless, so its failure is not shown.
    if (!oldFile.IsEmpty() && oldFile != file && files::isFile(toPath(oldFile)))
        (void)files::deleteFile(toPath(oldFile));
    r.SavedPath = r.Path;
    r.SavedName = r.Name;
    main->SetSavedType(r.Type);
    m_saved = 1;

    const std::vector<std::string> cacheFailures = placePicturesInCache(r);
    // Taken once the pictures have their cache paths, which the next save
    // stores as they are now.
    MarkClean();
    if (!cacheFailures.empty()) {
        std::string text = "库已写入，但以下图形未能放入缓存文件夹：";
        for (const std::string& f : cacheFailures)
            text += "\n" + f;
        AfxMessageBox(text);
        return;
    }
    AfxMessageBox("入库成功！");
}
