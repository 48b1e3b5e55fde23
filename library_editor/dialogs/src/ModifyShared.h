// What the edit dialog's source files share.
#pragma once

class CPartavoDlg;

namespace partavo_modify {
// The main window as the definition dialog, or none.
CPartavoDlg* mainDialog();
} // namespace partavo_modify
