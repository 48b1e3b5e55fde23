/*
 * Makes the per-user folders, seeds an empty root, and walks folder trees to copy, list or clean
 * them. The exported functions take and give CString and convert at the edge, while the helpers
 * work on filesystem paths. The three recursive walks list a folder and go down only into entries
 * of kind Folder, so a link ends its branch. They differ on failure: copying stops and reports it,
 * whereas listing and cleaning pass over a folder that cannot be listed.
 */
#include "folders/LibraryFolders.h"

#include "files/AtomicFile.h"
#include "files/FileOps.h"
#include "files/Folders.h"
#include "files/KnownFolders.h"
#include "folders/LibraryPaths.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path toPath(const CString& text) {
    return fs::path(text.toUtf8());
}
CString toText(const fs::path& path) {
    return CString::fromUtf8(path.string());
}

// <local application data>/Tarnwick/Tarnwick CAD/8.1/<last>, each level made
// in turn as the shell's CreateDirectory would; a failed level is passed over.
CString productFolder(const char* last) {
    auto appData = files::localAppData();
    if (!appData)
        return CString();
    fs::path folder = appData.value();
    for (const char* level : {"Tarnwick", "Tarnwick CAD", "8.1", last}) {
        // The path grows by one level per pass, so a parent is tried before its child. The result
        // of each creation is dropped and the full path is returned regardless; a caller notices a
        // missing folder only when using it.
        folder /= level;
        (void)files::createFolder(folder);
    }
    return toText(folder);
}

CString withoutTrailingSeparator(const CString& path) {
    // The length test keeps a lone "/" from turning into an empty text, which CopyFolderTree
    // refuses.
    if (path.GetLength() > 1 && path.Right(1) == u"/")
        return path.Left(path.GetLength() - 1);
    return path;
}

// Compares whole path elements after resolving links, so /a/bc does not count as inside /a/b, as
// it would in a text comparison. Equal paths do count as inside. weakly_canonical is used because
// the inner folder need not exist yet.
bool isInside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const auto a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const auto b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    auto [ib, ob] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ob == b.end();
}

bool copyTree(const fs::path& source, const fs::path& target) {
    (void)files::createFolder(target);
    auto entries = files::listFolder(source);
    if (!entries)
        return false;
    for (const auto& entry : entries.value()) {
        const auto from = source / entry.name;
        const auto to = target / entry.name;
        switch (entry.kind) {
        case files::EntryKind::Folder:
            if (!copyTree(from, to))
                return false;
            break;
        case files::EntryKind::File:
            if (!files::copyFile(from, to))
                return false;
            break;
        case files::EntryKind::FolderLink:
        case files::EntryKind::Other:
            break; // never followed: a link may loop back into the tree
        }
    }
    return true;
}

void collectLibraryPaths(const fs::path& folder, const CString& prefix, std::vector<CString>& out) {
    auto entries = files::listFolder(folder);
    if (!entries)
        return;
    for (const auto& entry : entries.value()) {
        if (entry.kind != files::EntryKind::Folder)
            continue;
        const CString name = CString::fromUtf8(entry.name);
        if (!folders::checkLibraryName(name))
            continue;
        // The prefix is empty only directly below the root, which keeps a leading "/" out of the
        // result: first "Standard", then "Standard/Bolts".
        const CString path = prefix.IsEmpty() ? name : prefix + u"/" + name;
        out.push_back(path);
        collectLibraryPaths(folder / entry.name, path, out);
    }
}

// Names that library saves and cache writes gave their temporaries before
// they went through the safe save; machines may still hold some.
constexpr std::string_view kEarlierTags[] = {".saving-", ".blob-"};

// Cleans the folder itself before going down. If it cannot be listed afterwards, the count so far
// is still returned.
int removeStaleBelow(const fs::path& folder) {
    int removed = files::removeStaleTemporariesIn(folder);
    for (auto tag : kEarlierTags)
        removed += files::removeStaleFilesTagged(folder, tag);
    auto entries = files::listFolder(folder);
    if (!entries)
        return removed;
    for (const auto& entry : entries.value())
        if (entry.kind == files::EntryKind::Folder)
            removed += removeStaleBelow(folder / entry.name);
    return removed;
}

} // namespace

CString GetLibraryRoot() {
    // When the program folder is unknown the seed text is empty, which turns seeding off; the root
    // is still made and returned.
    auto program = files::programFolder();
    return folders::libraryRootSeededFrom(program ? toText(program.value() / "Partavo") : CString());
}

CString GetCacheFolder() {
    const CString cache = productFolder("PartavoCache");
    // The separator is added only to a known folder. An empty text must stay empty, since callers
    // test for that and "/" alone would name the top of the file system.
    return cache.IsEmpty() ? cache : cache + u"/";
}

bool CopyFolderTree(const CString& source, const CString& target) {
    const fs::path from = toPath(withoutTrailingSeparator(source));
    const fs::path to = toPath(withoutTrailingSeparator(target));
    if (from.empty() || to.empty())
        return false;
    // A target inside the source would be copied into itself without end.
    if (isInside(to, from))
        return false;
    return copyTree(from, to);
}

namespace folders {

CString libraryRootSeededFrom(const CString& seedFolder) {
    const CString root = productFolder("Partavo");
    if (root.IsEmpty())
        return root;
    // Two cases lead to seeding: the listing failed, or it worked and found nothing. A root that
    // already has content is left alone, because the copy would overwrite files of the same name.
    auto empty = files::isFolderEmpty(toPath(root));
    if ((!empty || empty.value()) && !seedFolder.IsEmpty())
        (void)CopyFolderTree(seedFolder, root); // a failed seeding shows as a partly filled root
    return root;
}

std::vector<CString> listLibraryPaths(const CString& root) {
    std::vector<CString> paths;
    if (!root.IsEmpty())
        collectLibraryPaths(toPath(root), CString(), paths);
    return paths;
}

base::Result<CString> createLibraryCacheFolder(const CString& libraryPath) {
    // Checked before GetCacheFolder is called, so a refused path creates nothing and is reported
    // as such even when the cache folder is unknown.
    if (auto ok = checkLibraryPath(libraryPath); !ok)
        return ok.error();
    auto folder = libraryCacheFolder(GetCacheFolder(), libraryPath);
    if (!folder)
        return folder.error();
    // For the empty path the result is the cache folder itself, whose levels GetCacheFolder has
    // just tried to make.
    if (!libraryPath.IsEmpty())
        if (auto made = files::createFolders(toPath(folder.value())); !made)
            return made.error();
    return folder;
}

int removeStaleTemporariesBelow(const CString& folder) {
    return folder.IsEmpty() ? 0 : removeStaleBelow(toPath(withoutTrailingSeparator(folder)));
}

} // namespace folders
