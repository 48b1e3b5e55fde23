// regedit: export and import of registry files over the per-user store (Regedit.h).
#include "Regedit.h"

int main(int argc, char** argv) {
    return runRegedit(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
