// Roamset, the profile manager.
#include "roamset/CSetwrightApp.h"

CSetwrightApp theApp;

int main(int argc, char** argv) {
    return ui::runApplication(theApp, argc, argv);
}
