// The application object: reads the command line (path and name, or a name
// alone) and runs the definition dialog modally as the main window; the
// program ends with it.
#pragma once
#include "ui/CWinApp.h"

class CPartavoApp : public CWinApp {
public:
    CPartavoApp();
    BOOL InitInstance() override;
};
