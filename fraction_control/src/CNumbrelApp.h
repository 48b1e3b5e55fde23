// The module's application object: it starts and stops the module state
// (the object map with its one class and the type library) with the module.
#pragma once

namespace numbrel {

class CNumbrelApp {
public:
    CNumbrelApp() { InitInstance(); }
    ~CNumbrelApp() { ExitInstance(); }
    bool InitInstance();
    int ExitInstance();
};

} // namespace numbrel
