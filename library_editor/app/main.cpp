// Partavo, the resource library editor.
#include "dialogs/CPartavoApp.h"

CPartavoApp theApp;

int main(int argc, char** argv) {
    return ui::runApplication(theApp, argc, argv);
}
