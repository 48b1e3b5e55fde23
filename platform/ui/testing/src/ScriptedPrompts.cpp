/*
 * Stands in for the person at the prompts. Each request is recorded before an answer is looked
 * for, so an unexpected prompt also shows up in the record. The three kinds have separate queues,
 * each used first in, first out, so order matters only within one kind.
 */
#include "ui_testing/UiTest.h"

#include <gtest/gtest.h>

namespace ui_testing {

int ScriptedPrompts::messageBox(const ui::MessageRequest& request) {
    m_messages.push_back(request);
    // The mask drops icon and default-button flags, so MB_YESNO | MB_ICONQUESTION still counts as
    // a yes/no box.
    const bool yesNo = (request.type & MB_TYPEMASK) == MB_YESNO;
    if (m_messageAnswers.empty()) {
        ADD_FAILURE() << "unexpected message box: \"" << request.text << "\"";
        return yesNo ? IDNO : IDCANCEL;
    }
    const int answer = m_messageAnswers.front();
    m_messageAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedPrompts::chooseFile(const ui::FileRequest& request) {
    m_files.push_back(request);
    if (m_fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog with filter \"" << request.filter << "\"";
        return std::nullopt;
    }
    std::optional<std::string> answer = std::move(m_fileAnswers.front());
    m_fileAnswers.pop_front();
    return answer;
}

UINT ScriptedPrompts::trackPopupMenu(const ui::MenuRequest& request) {
    std::vector<std::string> items;
    // A request without a popup is recorded as an empty list, keeping one entry per call.
    if (request.popup)
        for (const auto& item : request.popup->items)
            items.push_back(item.text);
    m_menus.push_back(std::move(items));
    if (m_menuAnswers.empty()) {
        ADD_FAILURE() << "unexpected popup menu";
        return 0;
    }
    const UINT answer = m_menuAnswers.front();
    m_menuAnswers.pop_front();
    return answer;
}

void ScriptedPrompts::clear() {
    m_messageAnswers.clear();
    m_fileAnswers.clear();
    m_menuAnswers.clear();
    m_messages.clear();
    m_files.clear();
    m_menus.clear();
}

} // namespace ui_testing
