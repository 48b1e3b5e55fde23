/*
 * Queues work for the toolkit's event loop and drains that queue on request; without an
 * application object, tasks run at once and draining does nothing.
 */
#include "ui/Deferred.h"

#include "ui/CWnd.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <deque>

namespace ui {

void post(std::function<void()> task) {
    if (!wxTheApp) {
        task();
        return;
    }
    wxTheApp->CallAfter(std::move(task));
}

void deleteLater(std::unique_ptr<CWnd> window) {
    if (!window)
        return;
    window->ShowWindow(SW_HIDE);
    // std::function needs a copyable callable, which a captured unique_ptr would prevent.
    CWnd* raw = window.release();
    post([raw] { delete raw; });
}

void pumpEvents() {
    if (!wxTheApp)
        return;
    // Handling one event may queue another, hence several rounds.
    for (int round = 0; round < 4; ++round) {
        wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            while (loop->Pending())
                loop->Dispatch();
            loop->ProcessIdle(); // runs the deletion of destroyed top-level windows
        } else {
            wxTheApp->Yield(true);
        }
        wxTheApp->ProcessPendingEvents();
    }
}

} // namespace ui
