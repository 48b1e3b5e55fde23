/*
 * Checks library paths, library names and view names as text and joins the accepted ones into file
 * and folder paths. Every builder runs its checks before joining, and the first rule broken
 * decides the error. Only building a folder from a non-empty path consults the disk, through
 * staysInside, because a link cannot be seen in the text. libraryFile rests on libraryFolder, and
 * both view file names on viewCacheBaseName, so each rule is kept in one place.
 */
#include "folders/LibraryPaths.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace folders {
namespace {

// File names on this system hold at most 255 bytes. A library name keeps room
// for its extension.
constexpr size_t kMaxLevelBytes = 255;
// 250 bytes plus ".mdb" or ".std" make 254, within the limit for a level. The count is in UTF-8
// bytes, not characters: at three bytes per Chinese character, 83 fit (249) and 84 do not (252).
constexpr size_t kMaxNameBytes = 250;

bool isControl(char16_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}
// A backslash counts as well, because normalizeLibraryPath later turns it into a real separator.
bool isSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

bool hasControl(const CString& text) {
    for (char16_t c : text.str())
        if (isControl(c))
            return true;
    return false;
}

// The text as it may appear in a message: control characters shown as "?".
CString shown(const CString& text) {
    std::u16string out = text.str();
    for (auto& c : out)
        if (isControl(c))
            c = u'?';
    return CString(out);
}

base::Error error(PathError code, const char16_t* format, const CString& text) {
    CString message;
    // The text goes in as an argument and never as the format, so a "%" in a name is printed as it
    // stands.
    message.Format(format, shown(text));
    return base::Error{code, message.toUtf8()};
}

size_t utf8Bytes(const CString& text) {
    return text.toUtf8().size();
}

// A path checked level by level can still leave its root through a link
// among the levels that exist: what they resolve to must stay below the root.
base::Status staysInside(const CString& root, const CString& folder, const CString& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(fs::path(root.toUtf8()), ec);
    if (ec)
        return {};
    // weakly_canonical resolves the levels that exist and appends the rest, so a folder that is
    // yet to be made can be checked too.
    const fs::path f = fs::weakly_canonical(fs::path(folder.toUtf8()), ec);
    if (ec)
        return error(kOutsideRoot, u"库路径“%s”无法解析", path);
    // The folder is inside when the root's elements run out first. With root /r and a link /r/x
    // that leads to /other, the folder resolves to /other and differs from the root at the first
    // name.
    auto [fi, ri] = std::mismatch(f.begin(), f.end(), r.begin(), r.end());
    // weakly_canonical may leave an empty last element for a trailing "/".
    if (ri != r.end() && !(std::next(ri) == r.end() && ri->empty()))
        return error(kOutsideRoot, u"库路径“%s”经由链接指向库目录之外", path);
    return {};
}

} // namespace

base::Status checkLibraryName(const CString& name) {
    if (name.IsEmpty())
        return base::Error{kBadLibraryName, CString(u"库名称不能为空").toUtf8()};
    if (hasControl(name))
        return error(kBadLibraryName, u"库名称“%s”含有控制字符", name);
    for (char16_t c : name.str())
        if (isSeparator(c))
            return error(kBadLibraryName, u"库名称“%s”不能含有“/”或“\\”", name);
    // Only these two exact names are refused; a name that merely contains dots, such as "M8.old",
    // passes.
    if (name == u"." || name == u"..")
        return error(kBadLibraryName, u"库名称不能是“%s”", name);
    if (utf8Bytes(name) > kMaxNameBytes)
        return error(kBadLibraryName, u"库名称“%s”太长", name);
    return {};
}

base::Status checkLibraryPath(const CString& path) {
    if (path.IsEmpty())
        return {};
    if (hasControl(path))
        return error(kBadLibraryPath, u"库路径“%s”含有控制字符", path);
    // path[0] may be read because the empty path has already returned. Without this test a leading
    // separator would be reported as an empty level.
    if (isSeparator(path[0]))
        return error(kBadLibraryPath, u"库路径“%s”必须是库目录下的相对路径", path);
    int start = 0;
    // Runs one step past the last character so that the final level is checked as well. For
    // "Standard/Bolts" the level ends are i = 8, giving Mid(0, 8), and i = 14, giving Mid(9, 5).
    // "a//b" and "a/" are refused because one of their levels is empty.
    for (int i = 0; i <= path.GetLength(); ++i) {
        if (i < path.GetLength() && !isSeparator(path[i]))
            continue;
        const CString level = path.Mid(start, i - start);
        if (level == u"..")
            return error(kBadLibraryPath, u"库路径“%s”不能含有“..”", path);
        if (level.IsEmpty() || level == u".")
            return error(kBadLibraryPath, u"库路径“%s”含有空的或“.”的一级", path);
        if (utf8Bytes(level) > kMaxLevelBytes)
            return error(kBadLibraryPath, u"库路径“%s”的一级太长", path);
        start = i + 1;
    }
    return {};
}

// Dots are accepted because a view name never forms a level alone; it follows the library name and
// row. Its length is judged in viewCacheBaseName, where the whole file name is known.
base::Status checkViewName(const CString& view) {
    if (hasControl(view))
        return error(kBadViewName, u"视图名称“%s”含有控制字符", view);
    for (char16_t c : view.str())
        if (isSeparator(c))
            return error(kBadViewName, u"视图名称“%s”不能含有“/”或“\\”", view);
    return {};
}

base::Result<CString> normalizeLibraryPath(const CString& path) {
    if (auto ok = checkLibraryPath(path); !ok)
        return ok.error();
    CString normal = path;
    // Done after the check, which understands both separators, so an error quotes the path as the
    // caller wrote it.
    normal.Replace(u'\\', u'/');
    return normal;
}

base::Result<CString> libraryFolder(const CString& root, const CString& path) {
    if (root.IsEmpty())
        return base::Error{kNoFolderRoot, CString(u"找不到资源库目录").toUtf8()};
    auto normal = normalizeLibraryPath(path);
    if (!normal)
        return normal.error();
    // Nothing is appended to the root here, so there is no link to check.
    if (normal.value().IsEmpty())
        return root;
    const CString folder = root + u"/" + normal.value();
    if (auto inside = staysInside(root, folder, path); !inside)
        return inside.error();
    return folder;
}

base::Result<CString> libraryFile(const CString& root, const CString& path, const CString& name,
                                  const CString& extension) {
    if (auto ok = checkLibraryName(name); !ok)
        return ok.error();
    auto folder = libraryFolder(root, path);
    if (!folder)
        return folder.error();
    // For root /r, path "Standard\Bolts", name "M8" and extension ".mdb" this gives
    // /r/Standard/Bolts/M8.mdb.
    return folder.value() + u"/" + name + extension;
}

base::Result<CString> libraryCacheFolder(const CString& cache, const CString& path) {
    if (cache.IsEmpty())
        return base::Error{kNoFolderRoot, CString(u"找不到资源库缓存目录").toUtf8()};
    auto normal = normalizeLibraryPath(path);
    if (!normal)
        return normal.error();
    if (normal.value().IsEmpty())
        return cache;
    // The cache text already ends with "/", so none is put in front of the path. That ending is
    // also why staysInside tolerates an empty last element in the root.
    const CString folder = cache + normal.value() + u"/";
    if (auto inside = staysInside(cache, folder, path); !inside)
        return inside.error();
    return folder;
}

base::Result<CString> libraryPreviewFileName(const CString& name) {
    if (auto ok = checkLibraryName(name); !ok)
        return ok.error();
    return name + u".emf";
}

base::Result<CString> viewCacheBaseName(const CString& name, int row, const CString& view) {
    if (auto ok = checkLibraryName(name); !ok)
        return ok.error();
    if (auto ok = checkViewName(view); !ok)
        return ok.error();
    CString base;
    base.Format(u"%s_%d_%s", name, row, view);
    // The 4 is the length of ".dwg" and ".emf", which leaves 251 bytes for the base. Name "M8",
    // row 3 and view "Top" give "M8_3_Top", 8 bytes.
    if (utf8Bytes(base) + 4 > kMaxLevelBytes)
        return error(kBadViewName, u"视图名称“%s”太长", view);
    return base;
}

base::Result<CString> viewDrawingFileName(const CString& name, int row, const CString& view) {
    auto base = viewCacheBaseName(name, row, view);
    if (!base)
        return base.error();
    // Needs no length check of its own, since viewCacheBaseName has kept room for the extension.
    return base.value() + u".dwg";
}

base::Result<CString> viewPreviewFileName(const CString& name, int row, const CString& view) {
    auto base = viewCacheBaseName(name, row, view);
    if (!base)
        return base.error();
    return base.value() + u".emf";
}

} // namespace folders
