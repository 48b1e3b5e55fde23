#include "Painting.h"

#include "Handles.h"

namespace ui::detail {
namespace {
wxWindow* g_target = nullptr;

struct TargetScope {
    explicit TargetScope(wxWindow* w) : m_previous(g_target) { g_target = w; }
    ~TargetScope() { g_target = m_previous; }
    wxWindow* m_previous;
};
} // namespace

wxWindow* currentPaintTarget() { return g_target; }

void paintWindowItself(wxWindow* window, wxDC& dc) {
    TargetScope scope(window);
    if (CWnd* owner = permanentOf(window))
        owner->dispatchPaint();
}

void paintChildThroughParent(wxWindow* child, wxDC& dc) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    TargetScope scope(child);
    if (CWnd* owner = permanentOf(child->GetParent()))
        owner->dispatchPaint();
}

} // namespace ui::detail
