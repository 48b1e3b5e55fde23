// Partavo's two per-user folder trees: the LibraryRoot with the library files,
// seeded from the "Partavo" folder beside the program whenever it is found
// empty, and the LibraryCache with the drawings and previews taken out of the
// libraries. Paths are joined with "/"; nothing is remembered between calls.
#pragma once
#include "base/CString.h"
#include "base/Result.h"

#include <vector>

// <local application data>/Tarnwick/Tarnwick CAD/8.1/Partavo, without a
// trailing separator. Creates each missing level (a level that cannot be made
// is passed over) and, when the root is empty or cannot be listed, copies the
// seed folder into it. An empty text when the local application data folder
// cannot be found or made.
CString GetLibraryRoot();

// <local application data>/Tarnwick/Tarnwick CAD/8.1/PartavoCache/, with a
// trailing separator. Creates each missing level; never copies anything. An
// empty text as for GetLibraryRoot.
CString GetCacheFolder();

// Copies the folder tree source into target (created when missing), each file
// over any existing one. True when everything was copied; the first failure
// ends the copy and what was copied stays. Links to folders are neither
// entered nor copied, and neither are pipes, devices or dangling links, so a
// link loop cannot make the copy endless. A source that cannot be listed, or a
// target inside the source, gives false.
bool CopyFolderTree(const CString& source, const CString& target);

namespace folders {

// GetLibraryRoot with the seed taken from the given folder instead of the
// "Partavo" folder beside the program.
CString libraryRootSeededFrom(const CString& seedFolder);

// Every folder below the root at any depth, as library paths relative to it
// joined with "/", each folder before its sub-folders, names in order within a
// folder. Links to folders are not entered, and folders whose names could not
// be a library path level (see checkLibraryName) are left out with what lies
// below them.
std::vector<CString> listLibraryPaths(const CString& root);

// The cache folder of the library at path: GetCacheFolder() followed by the
// path and "/" when the path is not empty; created with every missing level.
// Errors: the path is refused (see LibraryPaths.h), the LibraryCache is not
// known, or the folder cannot be made.
base::Result<CString> createLibraryCacheFolder(const CString& libraryPath);

// Removes the temporaries that saves of processes now gone left in the folder
// and every folder below it (links are not entered); those of a running save
// stay. Answers how many went.
int removeStaleTemporariesBelow(const CString& folder);

} // namespace folders
