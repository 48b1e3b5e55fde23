// The root-key history: the profiles roots the user chose, most recent
// first, kept as values Key0, Key1, ... of the key named by string 124.
// The settings dialog's members CSettingDlg::LoadRootHistory and
// SaveRootHistory are these two.
#pragma once
#include <string>
#include <vector>

// Empties roots, then reads Key0, Key1, ... up to the first value that is
// missing, not a string or longer than 259 bytes. A missing key reads as none.
void LoadRootHistory(std::vector<std::string>& roots);

// Replaces the whole history by roots in one store change.
void SaveRootHistory(const std::vector<std::string>& roots);
