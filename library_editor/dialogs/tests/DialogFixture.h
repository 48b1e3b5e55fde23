// The definition dialog built for a test: a private home with its library
// folder, libraries written there through the store, the dialog created
// modeless as the application's main window, prompts answered from a script.
#pragma once
#include "dialogs/CPartavoDlg.h"
#include "dialogs/CPartavoModify.h"
#include "testing/TempHome.h"
#include "ui/CWinApp.h"
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dialogs_test {

struct FieldSpec {
    FieldSpec(std::string n, std::string d = {}, FieldType t = FieldType::String, int f = 0, int h = 0)
        : name(std::move(n)), dispName(std::move(d)), type(t), flag(f), hide(h) {}
    std::string name;
    std::string dispName;
    FieldType type = FieldType::String;
    int flag = 0;
    int hide = 0;
};

struct LibrarySpec {
    LibrarySpec(std::string p = {}, std::string n = {}, LibType t = LibType::Part,
                std::vector<FieldSpec> f = {FieldSpec("D", "直径")},
                std::vector<std::pair<int, std::string>> e = {}, std::string c = {}, std::string fmt = {})
        : path(std::move(p)), name(std::move(n)), type(t), fields(std::move(f)),
          entriesInColumn0(std::move(e)), custom(std::move(c)), format(std::move(fmt)) {}
    std::string path; // relative to the library root, "" for the root
    std::string name;
    LibType type = LibType::Part;
    std::vector<FieldSpec> fields;
    std::vector<std::pair<int, std::string>> entriesInColumn0; // row, value
    std::string custom;
    std::string format;
};

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path libraryRoot() const;
    // Writes the library through the store; answers its file.
    std::filesystem::path writeLibrary(const LibrarySpec& spec);
    // Builds the dialog (after SetCommandLine, when given) and shows it.
    void open(const std::string& path = "", const std::string& name = "", bool fromCommandLine = false);

    std::string comboText() const;
    std::string nameText() const;
    int partChecked() const;
    ui_testing::ScriptedPrompts& script() { return ui_testing::prompts(); }
    std::vector<std::string> messageTexts() const;

    testing_support::TempHome m_home;
    CWinApp m_app;
    std::unique_ptr<CPartavoDlg> m_dlg;
};

} // namespace dialogs_test
