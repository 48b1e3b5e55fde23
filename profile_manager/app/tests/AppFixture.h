// The main dialog built for a test: a private registry store (through
// PROJECT_REGISTRY_DIR), regedit and stand-in drafting hosts on PATH that
// record their arguments, the real resource library, and prompts and modal
// dialogs answered from the test's script.
#pragma once
#include "roamset/CSetwrightApp.h"
#include "roamset/CSetwrightDlg.h"
#include "testing/TempHome.h"
#include "ui/CDialog.h"
#include "ui/Deferred.h"
#include "ui/TopLevel.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace roamset_test {

inline constexpr const char* kBrennoxRoot = "Software\\Tarnwick\\IntelliCAD 8.1\\Profiles";
inline constexpr const char* kAcadRoot = "Software\\AutoCAD\\Profiles";
inline constexpr const char* kOtherRoot = "Software\\Other\\Profiles";

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registry helpers, paths below HKEY_CURRENT_USER.
    static void makeKey(const std::string& path);
    static void setString(const std::string& path, const char* name, const std::string& text);
    static std::optional<std::string> getString(const std::string& path, const char* name);
    static bool keyExists(const std::string& path);
    // Profiles under root, each with a value "Data" = its name and a description.
    static void makeProfiles(const std::string& root, const std::vector<std::string>& names,
                             const std::string& current = {});

    // Builds the main dialog over root and shows it.
    void open(const std::string& root);
    std::vector<std::string> listItems() const;
    std::string selected() const;
    std::string text(int id) const;
    bool enabled(int id) const;
    void select(int index);

    // Runs f on the topmost dialog of type D once the next modal run has
    // started; fails the test when there is none.
    template <typename D> void whenModal(std::function<void(D&)> f) {
        ui::post([this, f] {
            HWND top = m_dlg ? ui::GetLastActivePopup(m_dlg->m_hWnd) : nullptr;
            auto* d = dynamic_cast<D*>(CWnd::FromHandlePermanent(top));
            if (!d) {
                ADD_FAILURE() << "no modal dialog of the expected kind is running";
                return;
            }
            f(*d);
        });
    }
    // Answers the next name dialog: each try sets the name (and, when given,
    // the description) and presses OK; an empty list of tries cancels.
    struct NameTry {
        NameTry(std::string n, std::optional<std::string> d = std::nullopt)
            : name(std::move(n)), description(std::move(d)) {}
        std::string name;
        std::optional<std::string> description;
    };
    void answerName(std::vector<NameTry> tries, std::string* seenTitle = nullptr,
                    std::string* seenName = nullptr, std::string* seenDescription = nullptr);

    // Texts of the message boxes shown so far.
    std::vector<std::string> messageTexts() const;
    ui_testing::ScriptedPrompts& script() { return ui_testing::prompts(); }
    // The arguments a stand-in host recorded, waiting for it to run.
    std::optional<std::vector<std::string>> hostArguments(const std::string& program,
                                                          int waitMs = 5000) const;

    testing_support::TempHome m_home;
    std::filesystem::path m_hosts;
    std::string m_oldPath;
    std::string m_oldRegistry;
    CSetwrightApp m_app;
    std::unique_ptr<CSetwrightDlg> m_dlg;
    std::vector<std::string> m_opened; // addresses given to the link opener
};

} // namespace roamset_test
