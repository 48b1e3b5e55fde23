// Loads the bridge as the drafting host does: dlopen by path, the two
// exports by name. The library stays in the process once loaded (libraries
// with unique C++ symbols are never unloaded), so a test that needs the
// process-wide words at 0 asks fresh(); under ctest every test runs in its
// own process.
#pragma once
#include <host/CModeler.h>

#include <string>

class BridgeLoader {
public:
    BridgeLoader();
    ~BridgeLoader();
    BridgeLoader(const BridgeLoader&) = delete;
    BridgeLoader& operator=(const BridgeLoader&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    const std::string& error() const { return m_error; }
    // Whether the library was new in the process when this loader opened it.
    bool fresh() const { return m_fresh; }

    CModeler* createViewer() const;
    CModeler* createModeler() const;
    unsigned componentFlags() const;
    void forgetComponentFlags() const;
    // Whether the kernel's modeller runs (kernel::modeller_started).
    bool modellerStarted() const;
    // The kernel's test hook that makes the base component refuse to start.
    void refuseBaseStart(bool refuse) const;

private:
    void* symbol(const char* name) const;

    // The objects handed out; their caches are emptied before the library
    // is let go, as a host does when it closes its drawings.
    mutable CModeler* m_viewer = nullptr;
    mutable CModeler* m_modeler = nullptr;
    void* m_handle = nullptr;
    bool m_fresh = false;
    std::string m_error;
};

// SAT text of a fixture file.
std::string fixtureText(const char* relative);
