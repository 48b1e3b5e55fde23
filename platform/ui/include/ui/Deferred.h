// Work run after the current handler returns: posted tasks and the deferred
// destruction of a window released from inside its own handler.
#pragma once
#include <functional>
#include <memory>

class CWnd;

namespace ui {

// Runs task from the event loop once the current event has been handled.
void post(std::function<void()> task);

// Hides the window now and destroys the object after the current handler
// returns, so a dialog may be released from inside its own button handler.
void deleteLater(std::unique_ptr<CWnd> window);

// Handles pending events and posted tasks (tests, and the end of a run).
void pumpEvents();

} // namespace ui
