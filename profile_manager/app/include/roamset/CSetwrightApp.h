// The application: loads the resource library, reads the profiles root from
// the command line, lets one instance run and shows the main dialog.
#pragma once
#include "process/InstanceLock.h"
#include "ui/CWinApp.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The single-instance mutex of the run: the error its creation left and the
// lock itself, held until the program exits.
struct CSingleInstance {
    std::uint32_t m_error = 0;
    std::unique_ptr<process::InstanceLock> m_mutex;
};

class CSetwrightApp : public CWinApp {
public:
    CSetwrightApp();
    ~CSetwrightApp() override;

    BOOL InitInstance() override;

    // Loads "SetwrightRes.dll" beside the program and makes it the resource
    // handle; false, after the fixed error box, when it can't be loaded.
    bool LoadResourceLibrary();
    // False, after a message naming the file, when the registry store can't
    // be read (a damaged file is left for a person to look at).
    bool StoreReadable();
    // The root from the command line, or string 126; false after message 116.
    bool ReadRootArgument();
    // Asks the running instance to raise its window; true when it did.
    bool ActivateRunningInstance();
    // The running instance's side: raises this program's window titled so,
    // restoring it and bringing its topmost dialog forward. UI thread only.
    static bool RaiseWindowTitled(const std::string& title);
    // The lock's name: the same for every root, one per registry store.
    static std::string MutexName();

    std::string m_root;
    // The resource library: a bare name lies beside the program.
    std::string m_resourceLibrary = "SetwrightRes.dll";

private:
    void ServeActivation();
    void StopServing();

    std::mutex m_serveMutex;
    bool m_serving = false;
    bool m_servedHere = false;
};

extern CSingleInstance theSingleInstance;
