// Paths and names inside the library trees, built only from parts that cannot
// leave them: every builder checks its library path, library name and view
// name first and answers an error that can be shown to the user. Library paths
// may be written with "/" or "\" between levels; built paths use "/".
#pragma once
#include "base/CString.h"
#include "base/Result.h"

namespace folders {

// base::Error codes of the checks and builders.
enum PathError : int {
    kBadLibraryPath = 1, // absolute, "..", "." or empty level, control character, level too long
    kBadLibraryName = 2, // empty, "." or "..", a separator, control character, too long
    kBadViewName = 3,    // a separator or control character, too long for a file name
    kNoFolderRoot = 4,   // the LibraryRoot or LibraryCache text is empty (no local application data)
    kOutsideRoot = 5,    // a level of the path is a link that leads out of the root
};

// The empty path (the root itself) is valid.
base::Status checkLibraryPath(const CString& path);
// One level: also used for folder names found under the root.
base::Status checkLibraryName(const CString& name);
// May be empty (a drawing whose view name was not found).
base::Status checkViewName(const CString& view);

// The path with "\" turned into "/", after checking it.
base::Result<CString> normalizeLibraryPath(const CString& path);

// root, then "/" and the path when it is not empty. Refused when the levels
// that exist lead, through links, to a folder outside the root.
base::Result<CString> libraryFolder(const CString& root, const CString& path);

// libraryFolder + "/" + name + extension (".mdb" for a part library, ".std"
// otherwise; the extension is the caller's and not checked).
base::Result<CString> libraryFile(const CString& root, const CString& path, const CString& name,
                                  const CString& extension);

// cache (which ends with "/"), then the path and "/" when it is not empty.
// Nothing is created. Refused, as libraryFolder, when links lead outside.
base::Result<CString> libraryCacheFolder(const CString& cache, const CString& path);

// "<name>.emf", the library preview in its cache folder.
base::Result<CString> libraryPreviewFileName(const CString& name);

// The base name of a view's cache files, "%s_%d_%s" of name, row and view,
// and the drawing (base + ".dwg") and preview (base + ".emf") built on it.
base::Result<CString> viewCacheBaseName(const CString& name, int row, const CString& view);
base::Result<CString> viewDrawingFileName(const CString& name, int row, const CString& view);
base::Result<CString> viewPreviewFileName(const CString& name, int row, const CString& view);

} // namespace folders
