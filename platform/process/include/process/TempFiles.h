// The temporary-file calls: the temporary folder and unique file names that
// are created empty at once, so two callers never get the same name.
#pragma once
#include <cstdint>

namespace process {

using DWORD = std::uint32_t;

// $TMPDIR (when absolute), else /tmp, with a trailing '/'. Returns the
// length; with a buffer too short, the size needed (NUL included); 0 when
// the folder does not exist.
DWORD GetTempPathA(DWORD nBufferLength, char* lpBuffer);

// Creates an empty new file "<prefix>XXXXXX.tmp" in lpPathName (the file
// name's letters differ from the system's four hex digits, the form is the
// same) and writes its full path into lpTempFileName (260 bytes). uUnique
// must be 0: the file is always created. Returns non-zero on success; 0 with
// GetLastError() set when the folder is missing or the name is too long.
unsigned GetTempFileNameA(const char* lpPathName, const char* lpPrefixString, unsigned uUnique,
                          char* lpTempFileName);

} // namespace process
