// Test support for programs that open windows. Link platform_ui_testing
// (it provides main): the toolkit starts once, prompts are answered from a
// script, and an unexpected modal window or toolkit assert fails the test
// instead of waiting for a person.
#pragma once
#include "ui/Prompts.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CWnd;

namespace ui_testing {

// Answers prompts from queues and records every request. A prompt with no
// queued answer fails the test and is answered Cancel/No/nothing.
class ScriptedPrompts : public ui::Prompts {
public:
    int messageBox(const ui::MessageRequest& request) override;
    std::optional<std::string> chooseFile(const ui::FileRequest& request) override;
    UINT trackPopupMenu(const ui::MenuRequest& request) override;

    void answerMessage(int answer) { m_messageAnswers.push_back(answer); }
    // none: the user cancels the file dialog.
    void answerFile(std::optional<std::string> path) { m_fileAnswers.push_back(std::move(path)); }
    void answerMenu(UINT command) { m_menuAnswers.push_back(command); }

    const std::vector<ui::MessageRequest>& messages() const { return m_messages; }
    const std::vector<ui::FileRequest>& files() const { return m_files; }
    // Texts of each menu shown, item by item.
    const std::vector<std::vector<std::string>>& menus() const { return m_menus; }
    void clear();
    bool allAnswersUsed() const {
        return m_messageAnswers.empty() && m_fileAnswers.empty() && m_menuAnswers.empty();
    }

private:
    std::deque<int> m_messageAnswers;
    std::deque<std::optional<std::string>> m_fileAnswers;
    std::deque<UINT> m_menuAnswers;
    std::vector<ui::MessageRequest> m_messages;
    std::vector<ui::FileRequest> m_files;
    std::vector<std::vector<std::string>> m_menus;
};

// The script of the running test, fresh for every test.
ScriptedPrompts& prompts();

// While alive, CDialog::DoModal may run (end-to-end tests); otherwise a modal
// run fails the test and answers -1 at once.
class AllowModalRuns {
public:
    AllowModalRuns();
    ~AllowModalRuns();
    AllowModalRuns(const AllowModalRuns&) = delete;
    AllowModalRuns& operator=(const AllowModalRuns&) = delete;
};

// Handles pending events, posted tasks and repaints.
void settle();

// Saves what the screen shows of the window (children included) as PNG.
bool saveScreenshot(const CWnd& window, const std::filesystem::path& png);

} // namespace ui_testing

namespace ui_testing {

// Real toolkit events from the dialog's child with this id, so that the
// dialog's event routing and message map are exercised as by a user.
void click(const CWnd& dialog, int id); // push button or check box
void selectTab(const CWnd& dialog, int id, int index);
void selectComboItem(const CWnd& dialog, int id, int index);
// Closes a top-level window as its close box does.
void closeBox(const CWnd& window);

} // namespace ui_testing

namespace ui_testing {

// A PNG read back: size and 0xRRGGBB pixels; width 0 when it cannot be read.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};
Picture readPng(const std::filesystem::path& png);

} // namespace ui_testing
