/*
 * Starts the program and sees that a second start raises the running window instead of opening
 * another. InitInstance runs the steps in a fixed order: resources, store check, root,
 * single-instance lock, main dialog. The resources come first because the later messages take
 * their texts from them. While the dialog runs, requests from other instances arrive on the lock's
 * thread and are passed to the UI thread; m_serving, guarded by m_serveMutex, ends this before the
 * dialog goes away.
 */
#include "roamset/CSetwrightApp.h"

#include "registry/Registry.h"
#include "registry/Store.h"
#include "resources/ResourceModule.h"
#include "roamset/AppText.h"
#include "roamset/CProfileStore.h"
#include "roamset/CSetwrightDlg.h"
#include "roamset/Resource.h"
#include "roamset/ShowSystemError.h"
#include "roamset/StoreStrings.h"
#include "ui/Deferred.h"
#include "ui/DialogScript.h"
#include "ui/Prompts.h"
#include "ui/TopLevel.h"

#include <chrono>
#include <functional>
#include <future>

// A global and not a member, so the lock outlives the application object and is held until the
// process ends.
CSingleInstance theSingleInstance;

namespace {

constexpr unsigned kTemplates[] = {IDD_ABOUTBOX, IDD_SETWRIGHT_DIALOG, IDD_COPY_PROFILE, IDD_SETTINGS};

// The text is fixed in the code because the string table lies in the very library that failed to
// load.
void cantLoadResources() {
    ui::prompts().messageBox({nullptr, "Can't load SetwrightRes.dll", "Roamset", MB_ICONERROR});
}

} // namespace

CSetwrightApp::CSetwrightApp() {
    m_pszAppName = "Roamset";
}

CSetwrightApp::~CSetwrightApp() {
    // The answering thread calls into this object; the lock itself stays
    // until the program exits.
    if (m_servedHere && theSingleInstance.m_mutex)
        theSingleInstance.m_mutex->stopServing();
}

std::string CSetwrightApp::MutexName() {
    // Instances over different registry stores never meet, as sessions
    // don't on the system the program was written for.
    const std::size_t store = std::hash<std::string>{}(registry::storeFolder().string());
    return "setwright_." + std::to_string(store);
}

// The library becomes the resource handle only after all four templates have parsed; on a failure
// before that it is freed again.
bool CSetwrightApp::LoadResourceLibrary() {
    resources::HINSTANCE module = resources::LoadLibraryA(m_resourceLibrary.c_str());
    if (!module) {
        cantLoadResources();
        return false;
    }
    for (const unsigned id : kTemplates) {
        // A missing template is turned into an error result, so the one test below covers both a
        // missing and an unreadable script.
        const auto script = module->find(resources::RT_DIALOG, id);
        auto tmpl =
            script ? ui::parseDialogScript(*script) : base::Result<ui::DialogTemplate>(base::Error{2, ""});
        if (!tmpl) {
            resources::FreeLibrary(module);
            cantLoadResources();
            return false;
        }
        ui::registerDialogTemplate(id, std::move(tmpl).value());
    }
    // LoadResString depends on this handle, so nothing before this point may ask for a string.
    resources::AfxSetResourceHandle(module);
    SetStoreStringLoader([](unsigned id) { return resources::LoadString(id); });
    SetSystemErrorHandler(
        [](const std::string& message, const std::string&) { AfxMessageBox(message, MB_OK); });
    return true;
}

bool CSetwrightApp::ReadRootArgument() {
    // The first argument is the program itself, so fewer than two means that no root was given.
    if (m_arguments.size() < 2) {
        m_root = LoadResString(IDS_DEFAULT_ROOT);
        return true;
    }
    if (!NormalizeRoot(m_arguments[1], m_root)) {
        AfxMessageBox(FormatString(IDS_BAD_ROOT_ARGUMENT, {m_arguments[1]}), MB_OK);
        return false;
    }
    return true;
}

bool CSetwrightApp::RaiseWindowTitled(const std::string& title) {
    HWND window = ui::FindWindowA(nullptr, title.c_str());
    if (!window)
        return false;
    ui::RestoreWindow(window);
    // While a modal dialog is open the main window is disabled; the last active popup is the
    // window that can take input. Without such a dialog this is the main window itself.
    ui::SetForegroundWindow(ui::GetLastActivePopup(window));
    return true;
}

bool CSetwrightApp::ActivateRunningInstance() {
    // The title sent is string 104, which the main dialog also sets as its caption;
    // RaiseWindowTitled in the running instance finds the window by it.
    return process::InstanceLock::requestActivation(MutexName(), LoadResString(IDS_TITLE), 3000);
}

void CSetwrightApp::ServeActivation() {
    if (!theSingleInstance.m_mutex || !theSingleInstance.m_mutex->held())
        return;
    {
        std::lock_guard lock(m_serveMutex);
        m_serving = true;
    }
    m_servedHere = true;
    // The request comes on the lock's own thread; the windows belong to the
    // UI thread, which answers unless it is busy (a regedit run) for long.
    theSingleInstance.m_mutex->serve([this](const std::string& title) {
        // Shared with the posted call, which may run after the wait below has given up; the
        // promise must still exist then.
        auto answer = std::make_shared<std::promise<bool>>();
        auto result = answer->get_future();
        {
            std::lock_guard lock(m_serveMutex);
            // Test and post happen under one lock, so once StopServing has returned no further
            // call is posted. The wait stays outside the lock, or StopServing on the UI thread
            // would block on it.
            if (!m_serving)
                return false;
            ui::post([answer, title] { answer->set_value(RaiseWindowTitled(title)); });
        }
        // A UI thread that does not answer within two seconds counts as a refusal.
        return result.wait_for(std::chrono::seconds(2)) == std::future_status::ready && result.get();
    });
}

void CSetwrightApp::StopServing() {
    std::lock_guard lock(m_serveMutex);
    m_serving = false;
}

bool CSetwrightApp::StoreReadable() {
    auto store = registry::readStore();
    if (store)
        return true;
    AfxMessageBox(FormatString(IDS_DAMAGED_STORE, {registry::storeFile().string(), store.error().text}),
                  MB_OK | MB_ICONERROR);
    return false;
}

// Returns FALSE on every path, even after a normal run: DoModal has its own message loop, and
// FALSE tells the framework not to start another.
BOOL CSetwrightApp::InitInstance() {
    if (!LoadResourceLibrary() || !StoreReadable())
        return FALSE;
    RemoveStaleTempFiles();
    // Creates the default root if it is not there yet, before the root argument is checked. The
    // handle is closed at once because only the key's existence matters here.
    registry::HKEY key = nullptr;
    if (registry::RegCreateKeyExA(registry::HKEY_CURRENT_USER, LoadResString(IDS_DEFAULT_ROOT).c_str(), 0,
                                  nullptr, 0, registry::KEY_READ | registry::KEY_WRITE, nullptr, &key,
                                  nullptr) == registry::ERROR_SUCCESS)
        registry::RegCloseKey(key);
    if (!ReadRootArgument())
        return FALSE;

    // A later run within the same process keeps the lock it already has and would not mistake
    // itself for another instance.
    if (!theSingleInstance.m_mutex) {
        theSingleInstance.m_mutex = std::make_unique<process::InstanceLock>(MutexName());
        theSingleInstance.m_error = theSingleInstance.m_mutex->lastError();
    }
    // Both conditions are needed: when another instance holds the lock but doesn't answer, this
    // one goes on and opens its own window.
    if (theSingleInstance.m_error == process::ERROR_ALREADY_EXISTS && ActivateRunningInstance())
        return FALSE;
    ServeActivation();

    CSetwrightDlg dlg(m_root);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // Must come before dlg is destroyed, and m_pMainWnd is cleared for the same reason: it points
    // to a local object.
    StopServing();
    m_pMainWnd = nullptr;
    return FALSE;
}
