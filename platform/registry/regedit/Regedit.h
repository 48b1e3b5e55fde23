// regedit: export and import of registry files over the per-user store.
//   regedit [/s] /e <file> [<key>]   export key (default HKEY_CURRENT_USER) and its sub-keys
//   regedit [/s] [/i] <file>         import (merge) a file
// /s keeps it silent. Exit code 0 on success, 1 on any failure, 2 for a bad
// command line. An import is applied in one store write, or not at all; an
// export is written whole, mode 0600, or not at all.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Runs regedit with the arguments after the program name; messages go to
// out and err. Returns the exit code.
int runRegedit(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
