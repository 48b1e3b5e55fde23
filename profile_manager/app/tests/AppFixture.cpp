/*
 * Gives every test a private environment around the main dialog and removes it again afterwards.
 * SetUp redirects the registry store and PATH before the resource library is loaded, so nothing
 * the test starts sees the real ones. A test then fills the registry with makeProfiles, calls
 * open, queues its answers and clicks; the answers have to be queued first because a click that
 * opens a modal dialog returns after that dialog has closed. The environment variables belong to
 * the whole process, so TearDown puts the saved values back for the next test.
 */
#include "AppFixture.h"

#include "registry/Registry.h"
#include "resources/ResourceModule.h"
#include "roamset/AppText.h"
#include "roamset/CCopyProfileDlg.h"
#include "roamset/Resource.h"
#include "roamset/ShowSystemError.h"
#include "roamset/StoreStrings.h"
#include "ui/CHyperLink.h"
#include "ui/CListCtrl.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace roamset_test {

namespace reg = registry;

void AppFixture::SetUp() {
    // getenv returns null for an unset variable, and building a std::string from null is
    // undefined, hence the fallback to an empty string here and below.
    const char* path = std::getenv("PATH");
    m_oldPath = path ? path : "";
    const char* store = std::getenv("PROJECT_REGISTRY_DIR");
    m_oldRegistry = store ? store : "";
    setenv("PROJECT_REGISTRY_DIR", (m_home.root() / "registry").c_str(), 1);

    // Stand-in hosts that write each argument on a line of its own.
    m_hosts = m_home.root() / "hosts";
    std::filesystem::create_directories(m_hosts);
    for (const char* program : {"Brennox.exe", "acad.exe"}) {
        const auto script = m_hosts / program;
        const auto record = m_hosts / (std::string(program) + ".args");
        // The script writes to a ".part" file and renames it at the end, so hostArguments, which
        // waits for the final name to exist, can't read a half-written list. The stream is a
        // temporary: it is closed at the end of this statement, before the file is made
        // executable.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << record.string() << ".part'\nmv '" << record.string() << ".part' '"
                              << record.string() << "'\n";
        ::chmod(script.c_str(), 0755);
    }
    setenv("PATH", (m_hosts.string() + ":" + PROGRAM_DIR + ":" + m_oldPath).c_str(), 1);

    m_app.m_resourceLibrary = std::string(PROGRAM_DIR) + "/SetwrightRes.dll";
    ASSERT_TRUE(m_app.LoadResourceLibrary());
    // The callback captures this fixture, so TearDown has to replace it before the fixture is
    // gone.
    ui::setUrlOpener([this](const std::string& url, int) -> std::intptr_t {
        m_opened.push_back(url);
        return 42;
    });
}

// The dialog goes first, while the resource library, the link opener and the loaders it may use
// are still in place. Freeing the library comes after that.
void AppFixture::TearDown() {
    if (m_dlg)
        m_dlg->DestroyWindow();
    m_dlg.reset();
    ui_testing::settle();
    ui::setUrlOpener({});
    SetStoreStringLoader(nullptr);
    SetSystemErrorHandler(nullptr);
    if (resources::HINSTANCE h = resources::AfxGetResourceHandle())
        resources::FreeLibrary(h);
    setenv("PATH", m_oldPath.c_str(), 1);
    // An empty saved value stands for "was not set", so the variable is removed instead of being
    // left behind as an empty path.
    if (m_oldRegistry.empty())
        unsetenv("PROJECT_REGISTRY_DIR");
    else
        setenv("PROJECT_REGISTRY_DIR", m_oldRegistry.c_str(), 1);
}

// Opens the key if it exists already, so repeated calls are harmless. A failed ASSERT leaves this
// helper but not its caller, which carries on with the test marked as failed.
void AppFixture::makeKey(const std::string& path) {
    reg::HKEY k = nullptr;
    ASSERT_EQ(reg::RegCreateKeyExA(reg::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, reg::KEY_ALL_ACCESS,
                                   nullptr, &k, nullptr),
              reg::ERROR_SUCCESS);
    reg::RegCloseKey(k);
}

// A null name writes the key's default value, which is where descriptions and the current
// profile's name are kept.
void AppFixture::setString(const std::string& path, const char* name, const std::string& text) {
    reg::HKEY k = nullptr;
    ASSERT_EQ(reg::RegCreateKeyExA(reg::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, reg::KEY_ALL_ACCESS,
                                   nullptr, &k, nullptr),
              reg::ERROR_SUCCESS);
    // The stored size counts the terminating zero, and getString relies on that: "B" is stored as
    // 2 bytes and read back as 2 - 1 = 1 character.
    reg::RegSetValueExA(k, name, 0, reg::REG_SZ, reinterpret_cast<const reg::BYTE*>(text.c_str()),
                        static_cast<reg::DWORD>(text.size() + 1));
    reg::RegCloseKey(k);
}

// Gives nullopt for a missing key, a missing value, another type than REG_SZ or data larger than
// the buffer. An empty string that is present has size 1 and comes back as "", so tests can tell
// it from a missing value.
std::optional<std::string> AppFixture::getString(const std::string& path, const char* name) {
    reg::HKEY k = nullptr;
    if (reg::RegOpenKeyExA(reg::HKEY_CURRENT_USER, path.c_str(), 0, reg::KEY_READ, &k) != reg::ERROR_SUCCESS)
        return std::nullopt;
    char buffer[2048];
    reg::DWORD size = sizeof(buffer), type = 0;
    const auto rc =
        reg::RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<reg::BYTE*>(buffer), &size);
    reg::RegCloseKey(k);
    // The test for size 0 also keeps size - 1 below from wrapping round to a huge length.
    if (rc != reg::ERROR_SUCCESS || type != reg::REG_SZ || size == 0)
        return std::nullopt;
    return std::string(buffer, size - 1);
}

bool AppFixture::keyExists(const std::string& path) {
    reg::HKEY k = nullptr;
    if (reg::RegOpenKeyExA(reg::HKEY_CURRENT_USER, path.c_str(), 0, reg::KEY_READ, &k) != reg::ERROR_SUCCESS)
        return false;
    reg::RegCloseKey(k);
    return true;
}

// The root key is created even when names is empty, which gives tests a root that exists without
// profiles. The current name isn't checked against names, so a test can also set a mark that
// points to no profile.
void AppFixture::makeProfiles(const std::string& root, const std::vector<std::string>& names,
                              const std::string& current) {
    makeKey(root);
    for (const std::string& name : names) {
        setString(root + "\\" + name, nullptr, "About " + name);
        setString(root + "\\" + name + "\\General", "Data", name);
    }
    if (!current.empty())
        setString(root, nullptr, current);
}

void AppFixture::open(const std::string& root) {
    // The assignment deletes the dialog object of an earlier call, so a test that opens twice
    // destroys the first window beforehand.
    m_dlg = std::make_unique<CSetwrightDlg>(root);
    ASSERT_TRUE(m_dlg->Create(IDD_SETWRIGHT_DIALOG));
    m_app.m_pMainWnd = m_dlg.get();
    m_dlg->ShowWindow(SW_SHOW);
    ui_testing::settle();
}

std::vector<std::string> AppFixture::listItems() const {
    std::vector<std::string> items;
    for (int i = 0; i < m_dlg->m_list.GetItemCount(); ++i)
        items.push_back(m_dlg->m_list.GetItemText(i, 0));
    return items;
}

std::string AppFixture::selected() const {
    std::string name;
    return m_dlg->GetSelectedProfile(name) ? name : std::string();
}

std::string AppFixture::text(int id) const {
    return m_dlg->GetDlgItem(id)->GetWindowText();
}

bool AppFixture::enabled(int id) const {
    return m_dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

void AppFixture::select(int index) {
    m_dlg->m_list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ui_testing::settle();
}

// The seen... pointers are written when the dialog runs, not during this call, so their targets
// must live until the click that opens it has returned. They are filled before anything is typed
// and therefore show what the dialog started with.
void AppFixture::answerName(std::vector<NameTry> tries, std::string* seenTitle, std::string* seenName,
                            std::string* seenDescription) {
    whenModal<CCopyProfileDlg>([tries, seenTitle, seenName, seenDescription](CCopyProfileDlg& dlg) {
        if (seenTitle)
            *seenTitle = dlg.GetWindowText();
        if (seenName)
            *seenName = dlg.GetDlgItem(IDC_NAME)->GetWindowText();
        if (seenDescription)
            *seenDescription = dlg.GetDlgItem(IDC_DESCRIPTION_EDIT)->GetWindowText();
        if (tries.empty()) {
            ui_testing::click(dlg, IDCANCEL);
            return;
        }
        // A further try goes to the same dialog object, so it makes sense only where the previous
        // OK was refused and the dialog stayed open.
        for (const NameTry& t : tries) {
            dlg.SetDlgItemText(IDC_NAME, t.name);
            if (t.description)
                dlg.SetDlgItemText(IDC_DESCRIPTION_EDIT, *t.description);
            ui_testing::click(dlg, IDOK);
        }
    });
}

std::vector<std::string> AppFixture::messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui_testing::prompts().messages())
        texts.push_back(m.text);
    return texts;
}

// Looks every 20 ms, the first time without waiting: waitMs 0 means one look, 5000 means 251. An
// argument that contains a line break would come back as two entries.
std::optional<std::vector<std::string>> AppFixture::hostArguments(const std::string& program,
                                                                  int waitMs) const {
    const auto record = m_hosts / (program + ".args");
    for (int waited = 0; waited <= waitMs; waited += 20) {
        if (std::filesystem::exists(record)) {
            std::ifstream in(record);
            std::vector<std::string> args;
            for (std::string line; std::getline(in, line);)
                args.push_back(line);
            return args;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

} // namespace roamset_test
